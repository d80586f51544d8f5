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
    const std::string_view shown = table == "VAC" ? std::string_view("Vac") : table;
    Trace(CptDebug(), " ", table, ":F_Reg_R ", Dots(back), " Frt:FIniRtr ", Dots(frt.FINIRTR), " ", shown, ":F_Sal_R ",
          Dots(leave), " Frt:FFinRtr ", Dots(frt.FFINRTR));
    if (back < frt.FINIRTR) return;   // back before the window began
    if (leave > frt.FFINRTR) return;  // left after the window ended
    Trace(CptDebug(), " Frt:VerFSalR ", frt.VERFSALR, " ", shown, ":F_Sal_R ", Dots(leave), " Frt:FIniRtr ",
          Dots(frt.FINIRTR));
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
        Trace(CptDebug(), " Frt:ValFVac ", frt.VALFVAC, " Fecha Inicial ", Dots(w.f_ini), " Fecha Final ",
              Dots(w.f_fin), " Fecha Cambio ", Dots(db.GLO.W_F_CAMBIO));
    }
}

void Measure::BuscarVAC() {
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM VAC WHERE  VAC.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " AND " +
                 " VAC.ESTADO  >= " + Fmt("1") + " ORDER BY VAC.ANO";
    Trace(CptDebug(), " FILTRADO VAC ", ClippedText{loc.FILTER});
    if (!db.VAC.SetStatement(Clip(loc.FILTER))) StopB(" VAC ");
    while (db.VAC.Next()) VacacionDelPeriodo(db.VAC.rec.F_SAL_R, db.VAC.rec.F_REG_R, "VAC");
    db.VAC.Close();
    Trace(CptDebug(), " fvac$ ", w.fvac, " Fecha Salida ", Dots(w.FchSalVac), " Fecha Regreso ", Dots(w.FchRegVac),
          " fsv$ ", Dots(w.fsv), " Frt:ValFVac ", frt.VALFVAC);
    VentanaDeVacacion();
}

void Measure::BuscarHVA() {
    w.fvac = 0;
    w.fsv = kNoLeaveYet;
    loc.FILTER = " SELECT * FROM HVA WHERE  HVA.EMPLEADO = " + Fmt(db.EMP.rec.EMPLEADO) + " ORDER BY HVA.ANO";
    Trace(CptDebug(), " FILTRADO HVA ", ClippedText{loc.FILTER});
    if (!db.HVA.SetStatement(Clip(loc.FILTER))) StopB(" HVA ");
    while (db.HVA.Next()) VacacionDelPeriodo(db.HVA.rec.F_SAL_R, db.HVA.rec.F_REG_R, "HVA");
    db.HVA.Close();
    Trace(CptDebug(), " fvac$ ", w.fvac, " FchSalVac$ ", Dots(w.FchSalVac), " FchRegVac$ ", Dots(w.FchRegVac - 1),
          " Fecha Cambio ", Dots(db.GLO.W_F_CAMBIO), " Frt:ValFVac ", frt.VALFVAC);
    VentanaDeVacacion();
}

}  // namespace frtgn
