// Old and new salary search: the hourly salary in force before the change
// date from the salary history, the current one through the payroll
// library, and whether the employee is processed at all.
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

bool FrtgnRun::SiguienteSalarioAnterior() {
    const int32_t change = db.EMP.rec.F_ULT_SALAR;
    const bool laterRowsCount = Clip(frt.REVSALPOST) == "S";
    while (db.HSL.Next()) {
        if (!laterRowsCount) return db.HSL.rec.F_AUMENTO < change;
        if (db.HSL.rec.F_AUMENTO != change) return true;
    }
    return false;
}

void FrtgnRun::BuscarSlr() {
    const EmpRecord& emp = db.EMP.rec;
    const TnmRecord& tnm = db.TNM.rec;
    HslRecord& hsl = db.HSL.rec;
    loc.SLRHORANT = 0;
    loc.SLRHORACT = 0;
    db.GLO.FILTRADO = " SELECT * FROM HSL  WHERE  HSL.Empleado = " + Fmt(emp.EMPLEADO) + " ORDER BY HSL.F_AUMENTO ";
    if (!db.HSL.SetStatement(Clip(db.GLO.FILTRADO))) Stop(std::to_string(db.ErrorCode()) + " " + db.Error());
    while (SiguienteSalarioAnterior()) {
        loc.SLRHORANT = SafeDiv(hsl.SALARIO, tnm.DIAS_P * tnm.HRS_DIA);
        if (RunDebug())
            Write(" 1-Salario Anterior empleado " + emp.EMPLEADO + " HSL:Salario " + TraceNumber(hsl.SALARIO) +
                      " TNM:Dias_P " + TraceNumber(tnm.DIAS_P) + " TNM:Hrs_Dia " + TraceNumber(tnm.HRS_DIA) +
                      " loc:SlrHorAnt " + TraceNumber(loc.SLRHORANT));
    }
    db.HSL.Close();

    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL == 0) {
        loc.SLRHORACT = SafeDiv(hsl.SALARIO, tnm.DIAS_P * tnm.HRS_DIA);
        loc.TPSALARIO = hsl.TPSALARIO;
        if (RunDebug())
            Write(" 1-Salario Actual empleado " + emp.EMPLEADO + " HSL:Salario " + TraceNumber(hsl.SALARIO) +
                      " TNM:Dias_P " + TraceNumber(tnm.DIAS_P) + " TNM:Hrs_Dia " + TraceNumber(tnm.HRS_DIA) +
                      " loc:SlrHorAct " + TraceNumber(loc.SLRHORACT));
    }
    if (RunDebug()) Write(" EN BuscarSlr empleado " + emp.EMPLEADO + " loc:SlrHorAnt " + TraceNumber(loc.SLRHORANT) +
                              " loc:SlrHorAct " + TraceNumber(loc.SLRHORACT) + " Frt:SinFAum " + prm.SinFAum +
                              " Frt:Fecha " + DateDots(prm.Fecha) + " EMP:F_Ult_Salar " + DateDots(emp.F_ULT_SALAR) +
                              " Rpt:FchIni " + DateDots(rpt.FCHINI) + " Rpt:FchFnl " + DateDots(rpt.FCHFNL));

    const std::string rule = ClipUpper(prm.SinFAum);
    const bool inRange = rpt.FCHINI <= emp.F_ULT_SALAR && emp.F_ULT_SALAR <= rpt.FCHFNL;
    bool processed;
    if (rule == "N" || rule == "S" || rule.empty())
        processed = prm.Fecha > 0 ? emp.F_ULT_SALAR == prm.Fecha : inRange;
    else if (rule == "E")
        processed = loc.SLRHORANT != loc.SLRHORACT;
    else if (rule == "C")
        processed = inRange;
    else
        processed = true;
    if (!processed) return;
    w.ChgSal = 1;
    if (loc.SLRHORANT <= 0)
        Write("    Para empleado " + emp.EMPLEADO + " el salario Anteriror loc:SlrHorAnt No se encontro REVISE EL HSL");
}

}  // namespace frtgn
