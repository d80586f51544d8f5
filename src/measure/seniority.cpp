// Seniority for the calculation types "T" and "TN". BuscarAntiguedad reads
// the concept's seniority parameters, moves the seniority date back by the
// days worked in earlier employments when the concept asks for it, and asks
// the payroll library's seniority table for the whole years and the table
// row (whose percentage the caller applies). DiasReingresos counts the
// earlier employments of EMR, by calendar or commercial days, with or
// without both ends as CargarVLD finds the setting in VLD.
#include "measure/measure.h"

#include <cmath>

#include "platform/values.h"

namespace frtgn {

void Measure::BuscarAntiguedad() {
    const EmpRecord& emp = db.EMP.rec;
    w.w_TAnt = 0;
    frt.FCTINT = NumberOf(Cpt("FRT:FctInt"));
    if (frt.FCTINT <= 0) frt.FCTINT = 100;
    frt.TABLAANTG = Pad(Cpt("FRT:TablaAntg"), 4);
    if (IsBlank(frt.TABLAANTG)) return;

    frt.TIPO_CTL = Pad(Cpt("FRT:Tipo_ctl"), 4);
    w.FANTIG = emp.F_ANTIGUEDAD;
    w.F_CUMPLE = emp.F_ANTIGUEDAD;
    w.F_IniAntg = frt.FINIRTR;
    w.F_FinAntg = frt.FFINRTR;
    frt.DIASANO = NumberOfDiv(Cpt("FRT:DiasAno"), 100);
    if (frt.DIASANO <= 0) frt.DIASANO = 365;
    Trace(CptDebug(), " Buscar Antiguedad del ", Dots(w.F_IniAntg), " al ", Dots(frt.FFINRTR), " Dias Ano ",
          frt.DIASANO, " Tabla Antiguedad  Antiguedad Vigente ", Dots(emp.F_ANTIGUEDAD));

    w.DIASRETIROS = 0;
    frt.VEREMR = Pad(Cpt("FRT:VerEMR"), 4);
    if (Clip(frt.VEREMR) == "S") CargarVLD();
    Trace(CptDebug(), " Dias Trabajados por Multiples Retiros ", w.DIASRETIROS, " FRT:VerEMR ", frt.VEREMR);

    if (Clip(frt.TIPCLD) == "C") {
        const auto days = TruncInt64(w.DIASRETIROS);
        w.FANTIG = PayrollLibrary::O_FCHCOMERCIAL(WholeDay(w.FANTIG), days, "-");
        w.F_CUMPLE = PayrollLibrary::O_FCHCOMERCIAL(WholeDay(w.F_CUMPLE), days, "-");
    } else {
        w.FANTIG -= w.DIASRETIROS;
        w.F_CUMPLE -= w.DIASRETIROS;
    }

    frt.TPLIMITE = Pad(Cpt("FRT:Tplimite"), 4);
    Trace(CptDebug(), " Dias de Antiguedad del ", Dots(w.FANTIG), " al ", Dots(frt.FFINRTR), " Cumplimiento ",
          Dots(w.F_CUMPLE), " Tabla ant: ", frt.TABLAANTG, " Tipo_ctl: ", frt.TIPO_CTL, " F_FINAL: ", Dots(frt.FFINRTR),
          " F_ini$: ", Dots(w.F_IniAntg), " F_Fin$: ", Dots(w.F_FinAntg), " Tplimite: ", frt.TPLIMITE, " wPagVac# ",
          w.wPagVac, " FRT:diasAno: ", frt.DIASANO);

    const double years =
        lib.O_TBTAG(frt.TABLAANTG, frt.TIPO_CTL, frt.FFINRTR, WholeDay(w.FANTIG), WholeDay(w.F_CUMPLE),
                    WholeDay(w.F_IniAntg), WholeDay(w.F_FinAntg), frt.TPLIMITE, w.wPagVac, frt.DIASANO, frt.DEBUG);
    w.w_TAnt = TruncInt32(years);
    Trace(CptDebug(), " w_TAnt# ", w.w_TAnt);
}

void Measure::CargarVLD() {
    statement = "SELECT * FROM VLD ";
    Trace(CptDebug(), statement);
    if (!db.VLD.SetStatement(Clip(statement))) StopC();
    // only the first row carries the setting; an empty table leaves the buffer as it was
    db.VLD.Next();
    db.VLD.Close();
    DiasReingresos();
}

void Measure::DiasReingresos() {
    const EmpRecord& emp = db.EMP.rec;
    const EmrRecord& emr = db.EMR.rec;
    frt.TIPCLDEMR = Pad(Cpt("FRT:TipCldEMR"), 4);
    const bool commercial = Clip(frt.TIPCLDEMR) == "C";
    const bool bothEnds = Clip(db.VLD.rec.INCLUYE_DIA) == "S";
    statement = "SELECT * FROM EMR  WHERE  EMR.EMPLEADO = " + Fmt(emp.EMPLEADO) + " ORDER BY EMR.F_ANTIGUEDAD";
    Trace(CptDebug(), statement);
    if (!db.EMR.SetStatement(Clip(statement))) StopC();
    while (db.EMR.Next()) {
        // employments from the current seniority date on are the current one
        if (emr.F_ANTIGUEDAD >= emp.F_ANTIGUEDAD) break;
        double days;
        if (commercial) {
            int ys, ms, ds, ye, me, de;
            YearMonthDay(emr.F_ANTIGUEDAD, ys, ms, ds);
            YearMonthDay(emr.F_RETIRO, ye, me, de);
            days = static_cast<double>((ye - ys) * 360 + (me - ms) * 30 + (de - ds));
        } else {
            days = static_cast<double>(emr.F_RETIRO - emr.F_ANTIGUEDAD);
        }
        if (bothEnds) days += 1;
        w.DIASRETIROS += days;
    }
    db.EMR.Close();
}

}  // namespace frtgn
