// Vacation periods for the vacation calculation types. BuscarVAC reads the
// vacation table (approved rows only), BuscarHVA the vacation history; both
// take the employee's vacations that touch the retroactive window, span them
// from the earliest leave date to the return date of the last one in year
// order, narrow the window to that span and, when the concept asks for it,
// move the employee's change date forward to the first day of the vacation.
// A moved change date stays for the employee's remaining concepts.
#include <cmath>

#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

namespace {
// Above any real leave date: the first qualifying row always replaces it.
constexpr double kNoLeaveYet = 999999;
}  // namespace

void FrtgnRun::BuscarVAC() {
    const VacRecord& vac = db.VAC.rec;
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM VAC WHERE  VAC.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " AND " +
                 " VAC.ESTADO  >= " + Fmt("1") + " ORDER BY VAC.ANO";
    Trace(CptDebug(), " FILTRADO VAC " + Clip(loc.FILTER));
    if (!db.VAC.SetStatement(Clip(loc.FILTER))) StopB(" VAC ");
    while (db.VAC.Next()) {
        Trace(CptDebug(), " VAC:F_Reg_R " + DateDots(vac.F_REG_R) + " Frt:FIniRtr " + DateDots(frt.FINIRTR) +
                              " Vac:F_Sal_R " + DateDots(vac.F_SAL_R) + " Frt:FFinRtr " + DateDots(frt.FFINRTR));
        if (vac.F_REG_R < frt.FINIRTR) continue;  // back before the window began
        if (vac.F_SAL_R > frt.FFINRTR) continue;  // left after the window ended
        Trace(CptDebug(), " Frt:VerFSalR " + frt.VERFSALR + " Vac:F_Sal_R " + DateDots(vac.F_SAL_R) +
                              " Frt:FIniRtr " + DateDots(frt.FINIRTR));
        if (ClipUpper(frt.VERFSALR) == "S" && vac.F_SAL_R < frt.FINIRTR) continue;
        if (vac.F_SAL_R <= w.fsv) {
            w.FchSalVac = vac.F_SAL_R;
            w.fsv = vac.F_SAL_R;
        }
        // the last qualifying row in year order gives the return, even when
        // an earlier row returned later
        w.FchRegVac = vac.F_REG_R;
        w.fvac = 1;
    }
    db.VAC.Close();
    Trace(CptDebug(), " fvac$ " + TraceNumber(w.fvac) + " Fecha Salida " + DateDots(WholeDay(w.FchSalVac)) +
                          " Fecha Regreso " + DateDots(WholeDay(w.FchRegVac)) + " fsv$ " +
                          DateDots(WholeDay(w.fsv)) + " Frt:ValFVac " + frt.VALFVAC);
    if (w.fvac == 0) return;
    w.f_ini = w.FchSalVac;
    w.f_fin = w.FchRegVac - 1;  // the return date is a working day
    if (ClipUpper(frt.VALFVAC) != "S") return;
    if (db.GLO.W_F_CAMBIO < w.f_ini) {
        db.GLO.W_F_CAMBIO = WholeDay(w.f_ini);
        Trace(CptDebug(), " Frt:ValFVac " + frt.VALFVAC + " Fecha Inicial " + DateDots(WholeDay(w.f_ini)) +
                              " Fecha Final " + DateDots(WholeDay(w.f_fin)) + " Fecha Cambio " +
                              DateDots(db.GLO.W_F_CAMBIO));
    }
}

void FrtgnRun::BuscarHVA() {
    const HvaRecord& hva = db.HVA.rec;
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM HVA WHERE  HVA.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " ORDER BY HVA.ANO";
    Trace(CptDebug(), " FILTRADO HVA " + Clip(loc.FILTER));
    if (!db.HVA.SetStatement(Clip(loc.FILTER))) StopB(" HVA ");
    while (db.HVA.Next()) {
        Trace(CptDebug(), " HVA:F_Reg_R " + DateDots(hva.F_REG_R) + " Frt:FIniRtr " + DateDots(frt.FINIRTR) +
                              " HVA:F_Sal_R " + DateDots(hva.F_SAL_R) + " Frt:FFinRtr " + DateDots(frt.FFINRTR));
        if (hva.F_REG_R < frt.FINIRTR) continue;
        if (hva.F_SAL_R > frt.FFINRTR) continue;
        Trace(CptDebug(), " Frt:VerFSalR " + frt.VERFSALR + " HVA:F_Sal_R " + DateDots(hva.F_SAL_R) +
                              " Frt:FIniRtr " + DateDots(frt.FINIRTR));
        if (ClipUpper(frt.VERFSALR) == "S" && hva.F_SAL_R < frt.FINIRTR) continue;
        if (hva.F_SAL_R <= w.fsv) {
            w.FchSalVac = hva.F_SAL_R;
            w.fsv = hva.F_SAL_R;
        }
        w.FchRegVac = hva.F_REG_R;
        w.fvac = 1;
    }
    db.HVA.Close();
    Trace(CptDebug(), " fvac$ " + TraceNumber(w.fvac) + " FchSalVac$ " + DateDots(WholeDay(w.FchSalVac)) +
                          " FchRegVac$ " + DateDots(WholeDay(w.FchRegVac - 1)) + " Fecha Cambio " +
                          DateDots(db.GLO.W_F_CAMBIO) + " Frt:ValFVac " + frt.VALFVAC);
    if (w.fvac == 0) return;
    w.f_ini = w.FchSalVac;
    w.f_fin = w.FchRegVac - 1;
    if (ClipUpper(frt.VALFVAC) != "S") return;
    if (db.GLO.W_F_CAMBIO < w.f_ini) {
        db.GLO.W_F_CAMBIO = WholeDay(w.f_ini);
        Trace(CptDebug(), " Frt:ValFVac " + frt.VALFVAC + " Fecha Inicial " + DateDots(WholeDay(w.f_ini)) +
                              " Fecha Final " + DateDots(WholeDay(w.f_fin)) + " Fecha Cambio " +
                              DateDots(db.GLO.W_F_CAMBIO));
    }
}

}  // namespace frtgn
