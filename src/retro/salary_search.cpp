// Old and new salary search: the hourly salary in force before the change
// date from the salary history, the current one through the payroll
// library, and whether the employee is processed at all.
#include "retro/retro.h"

#include "platform/values.h"

namespace frtgn {

// Works out an employee's hourly salary before the change and now, then decides whether the
// employee is processed. BuscarSlr walks the history that AbrirHistoria opens on HSL, closes it,
// and then has the library look up the current row through the same record. The two salaries stay
// in loc and the decision in w.ChgSal.
void Retro::AbrirHistoria(bool traced) {
    db.GLO.FILTRADO = SalaryHistory::SearchStatement(db.EMP.rec.EMPLEADO);
    Trace(traced, db.GLO.FILTRADO);
    if (!db.HSL.SetStatement(Clip(db.GLO.FILTRADO))) Stop(std::to_string(db.ErrorCode()) + " " + db.Error());
}

void Retro::BuscarSlr() {
    const EmpRecord& emp = db.EMP.rec;
    const TnmRecord& tnm = db.TNM.rec;
    HslRecord& hsl = db.HSL.rec;
    loc.SLRHORANT = 0;
    loc.SLRHORACT = 0;
    AbrirHistoria(RunDebug());
    // Each row overwrites the one before, so the last row stands; with no row the old salary stays
    // 0. A salary of 1,200,000 over 30 days of 8 hours gives 1,200,000 / 240 = 5,000.
    while (history.SiguienteSalarioAnterior()) {
        loc.SLRHORANT = SafeDiv(hsl.SALARIO, tnm.DIAS_P * tnm.HRS_DIA);
        Trace(RunDebug(), " 1-Salario Anterior empleado ", emp.EMPLEADO, " HSL:Salario ", hsl.SALARIO, " TNM:Dias_P ",
              tnm.DIAS_P, " TNM:Hrs_Dia ", tnm.HRS_DIA, " loc:SlrHorAnt ", loc.SLRHORANT);
    }
    db.HSL.Close();

    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    // Any other result leaves the current salary at 0 and loc.TPSALARIO as it was.
    if (w.CNSHSL == 0) {
        loc.SLRHORACT = SafeDiv(hsl.SALARIO, tnm.DIAS_P * tnm.HRS_DIA);
        loc.TPSALARIO = hsl.TPSALARIO;
        Trace(RunDebug(), " 1-Salario Actual empleado ", emp.EMPLEADO, " HSL:Salario ", hsl.SALARIO, " TNM:Dias_P ",
              tnm.DIAS_P, " TNM:Hrs_Dia ", tnm.HRS_DIA, " loc:SlrHorAct ", loc.SLRHORACT);
    }
    Trace(RunDebug(), " EN BuscarSlr empleado ", emp.EMPLEADO, " loc:SlrHorAnt ", loc.SLRHORANT, " loc:SlrHorAct ",
          loc.SLRHORACT, " Frt:SinFAum ", prm.SinFAum, " Frt:Fecha ", Dots(prm.Fecha), " EMP:F_Ult_Salar ",
          Dots(emp.F_ULT_SALAR), " Rpt:FchIni ", Dots(rpt.FCHINI), " Rpt:FchFnl ", Dots(rpt.FCHFNL));

    const std::string rule = ClipUpper(prm.SinFAum);
    const bool inRange = rpt.FCHINI <= emp.F_ULT_SALAR && emp.F_ULT_SALAR <= rpt.FCHFNL;
    bool processed;
    // A set date demands exactly that raise date, even outside the period range; "E" ignores dates
    // and compares the salaries, and "C" ignores the set date.
    if (rule == "N" || rule == "S" || rule.empty())
        processed = prm.Fecha > 0 ? emp.F_ULT_SALAR == prm.Fecha : inRange;
    else if (rule == "E")
        processed = loc.SLRHORANT != loc.SLRHORACT;
    else if (rule == "C")
        processed = inRange;
    else
        processed = true;
    // A skipped employee leaves with w.ChgSal as the caller had it.
    if (!processed) return;
    w.ChgSal = 1;
    Trace(loc.SLRHORANT <= 0, "    Para empleado ", emp.EMPLEADO,
          " el salario Anteriror loc:SlrHorAnt No se encontro REVISE EL HSL");
}

}  // namespace frtgn
