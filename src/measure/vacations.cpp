// Vacation periods for the vacation calculation types. BuscarVAC reads the
// vacation table (approved rows only), BuscarHVA the vacation history; both
// take the employee's vacations that touch the retroactive window, span them
// from the earliest leave date to the return date of the last one in year
// order, narrow the window to that span and, when the concept asks for it,
// move the employee's change date forward to the first day of the vacation.
// A moved change date stays for the employee's remaining concepts.
#include "measure/measure.h"

#include <cmath>

#include "platform/values.h"

namespace frtgn {

namespace {
// Above any real leave date: the first qualifying row always replaces it.
constexpr double kNoLeaveYet = 999999;
}  // namespace

void Measure::VacacionDelPeriodo(int32_t leave, int32_t back, std::string_view table) {
    const std::string t(table);
    if (CptDebug()) Write(" " + t + ":F_Reg_R " + DateDots(back) + " Frt:FIniRtr " + DateDots(frt.FINIRTR) + " " +
                          (t == "VAC" ? "Vac" : t) + ":F_Sal_R " + DateDots(leave) + " Frt:FFinRtr " +
                          DateDots(frt.FFINRTR));
    if (back < frt.FINIRTR) return;    // back before the window began
    if (leave > frt.FFINRTR) return;   // left after the window ended
    if (CptDebug()) Write(" Frt:VerFSalR " + frt.VERFSALR + " " + (t == "VAC" ? "Vac" : t) + ":F_Sal_R " +
                          DateDots(leave) + " Frt:FIniRtr " + DateDots(frt.FINIRTR));
    if (ClipUpper(frt.VERFSALR) == "S" && leave < frt.FINIRTR) return;
    if (leave <= w.fsv) {
        w.FchSalVac = leave;
        w.fsv = leave;
    }
    // the last qualifying row in year order gives the return, even when an
    // earlier row returned later
    w.FchRegVac = back;
    w.fvac = 1;
}

void Measure::VentanaDeVacacion() {
    if (w.fvac == 0) return;
    w.f_ini = w.FchSalVac;
    w.f_fin = w.FchRegVac - 1;  // the return date is a working day
    if (ClipUpper(frt.VALFVAC) != "S") return;
    // A change date before the vacation moves to its first day, and stays
    // moved for the employee's later concepts.
    if (db.GLO.W_F_CAMBIO < w.f_ini) {
        db.GLO.W_F_CAMBIO = WholeDay(w.f_ini);
        if (CptDebug()) Write(" Frt:ValFVac " + frt.VALFVAC + " Fecha Inicial " + DateDots(WholeDay(w.f_ini)) +
                              " Fecha Final " + DateDots(WholeDay(w.f_fin)) + " Fecha Cambio " +
                              DateDots(db.GLO.W_F_CAMBIO));
    }
}

void Measure::BuscarVAC() {
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM VAC WHERE  VAC.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " AND " +
                 " VAC.ESTADO  >= " + Fmt("1") + " ORDER BY VAC.ANO";
    if (CptDebug()) Write(" FILTRADO VAC " + Clip(loc.FILTER));
    if (!db.VAC.SetStatement(Clip(loc.FILTER))) StopB(" VAC ");
    while (db.VAC.Next()) VacacionDelPeriodo(db.VAC.rec.F_SAL_R, db.VAC.rec.F_REG_R, "VAC");
    db.VAC.Close();
    if (CptDebug()) Write(" fvac$ " + TraceNumber(w.fvac) + " Fecha Salida " + DateDots(WholeDay(w.FchSalVac)) +
                          " Fecha Regreso " + DateDots(WholeDay(w.FchRegVac)) + " fsv$ " +
                          DateDots(WholeDay(w.fsv)) + " Frt:ValFVac " + frt.VALFVAC);
    VentanaDeVacacion();
}

void Measure::BuscarHVA() {
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM HVA WHERE  HVA.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " ORDER BY HVA.ANO";
    if (CptDebug()) Write(" FILTRADO HVA " + Clip(loc.FILTER));
    if (!db.HVA.SetStatement(Clip(loc.FILTER))) StopB(" HVA ");
    while (db.HVA.Next()) VacacionDelPeriodo(db.HVA.rec.F_SAL_R, db.HVA.rec.F_REG_R, "HVA");
    db.HVA.Close();
    if (CptDebug()) Write(" fvac$ " + TraceNumber(w.fvac) + " FchSalVac$ " + DateDots(WholeDay(w.FchSalVac)) +
                          " FchRegVac$ " + DateDots(WholeDay(w.FchRegVac - 1)) + " Fecha Cambio " +
                          DateDots(db.GLO.W_F_CAMBIO) + " Frt:ValFVac " + frt.VALFVAC);
    VentanaDeVacacion();
}

}  // namespace frtgn
