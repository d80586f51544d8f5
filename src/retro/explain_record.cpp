// The records of explain: what retro saw of the employee the host names, taken
// at the points of the calculation where each figure is final (the payment
// window right after BuscarPago, the days right after BuscarDias, the line
// right after the formula). Nothing here runs for any other employee.
#include "retro/retro.h"

#include "platform/values.h"

namespace frtgn {

void Retro::ExplicarEmpleado() {
    if (!host.employeeExplained) return;
    const EmpRecord& emp = db.EMP.rec;
    EmployeeExplanation e;
    e.employee = Clip(emp.EMPLEADO);
    e.name = Clip(emp.APELLIDO) + " " + Clip(emp.NOMBRE);
    e.found = true;
    // ProcesarEmpleado calls this before it tests ChgSal, so both outcomes occur here, and the
    // salaries below are the employee's own, before a concept's lookup.
    e.processed = w.ChgSal != 0;
    e.noRaiseInRange = !e.processed;
    e.payroll = Clip(emp.TIPO_NOM) + Clip(emp.CLASE_NOM);
    e.processPayroll = Clip(db.PRT.rec.NOMINA);
    e.sinFAum = Clip(prm.SinFAum);
    e.fecha = prm.Fecha;
    e.lastRaise = emp.F_ULT_SALAR;
    e.rangeFrom = rpt.FCHINI;
    e.rangeTo = rpt.FCHFNL;
    e.payFrom = rpt.DIAINI;
    e.payTo = rpt.DIAFIN;
    e.slrHorAnt = loc.SLRHORANT;
    e.slrHorAct = loc.SLRHORACT;
    host.employeeExplained(e);
}

// When neither case applies, salarySource keeps the value of the fresh explanation made in
// ProcesarConcepto.
void Retro::ExplicarPago() {
    const std::string type = Clip(loc.TPSALARIO);
    if (type == "F" && !IsBlank(frt.AGRUPFLEX))
        ex_.salarySource = "flexible salary of grouping " + Clip(frt.AGRUPFLEX) +
                           (ClipUpper(frt.TIPSLRFLEX) == "AD" ? ", on top of the salary" : "");
    else if (type == "M" && ClipUpper(frt.BUSCAREMPM) == "S" && !IsBlank(frt.AGRUPEMPM))
        ex_.salarySource = "salary by subject of grouping " + Clip(frt.AGRUPEMPM);
    // The salaries are copied ahead of the return below, so they are reported even for a concept
    // without a payment grouping.
    ex_.slrHorAnt = loc.SLRHORANT;
    ex_.slrHorAct = loc.SLRHORACT;
    ex_.promedio = w.Promedio;
    ex_.hrsDia = Hrs_Dia();
    ex_.slrDiaAnt = w.SlrDiaAnt;
    ex_.slrDiaAct = w.SlrDiaAct;
    ex_.slrAnt = rtr.SLRANT;
    ex_.slrAct = rtr.SLRACT;
    ex_.agrPago = Clip(frt.AGRPAGO);
    if (ex_.agrPago.empty()) return;  // nothing was paid; the window was left alone
    ex_.agrHrsPago = Clip(frt.AGRHRSPAGO);
    ex_.payFrom = WholeDay(w.f_ini);
    ex_.payTo = WholeDay(w.f_fin);
    ex_.hrsPago = w.HrsPago;
    ex_.vlrPago = w.VlrPago;
}

void Retro::ExplicarDias(TipoRtr tipo) {
    ex_.tpRtr = Clip(frt.TPRTR);
    ex_.tipo = tipo;
    ex_.measured = true;
    ex_.commercial = frt.TIPCLD == "C";
    ex_.vacationDays = CuentaDiasDeVacacion(tipo);
    // The vacation date counts just for types that measure vacation days; for the others it is
    // ignored, whatever it holds.
    ex_.vacationFound = ex_.vacationDays && w.fvac != 0;
    // ExplicarPago copied these same two fields before BuscarDias ran. Here they are taken after
    // it, so the payment window and the day window are kept apart.
    ex_.windowFrom = WholeDay(w.f_ini);
    ex_.windowTo = WholeDay(w.f_fin);
    ex_.change = db.GLO.W_F_CAMBIO;
    // without a vacation the days are not counted, nor is February
    ex_.februaryDays = ex_.vacationDays && !ex_.vacationFound ? 0 : w.DIASFEB;
    ex_.w_DA = w.w_DA;
    ex_.w_DD = w.w_DD;
}

// Called between the formula and ValoresFinales, so the total is still unrounded: 1234.6 stays so
// here and becomes 1235 in vlrTtlCpt.
void Retro::ExplicarValor(double total) {
    ex_.valued = true;
    ex_.total = total;
    // These are the factors after FactoresDelConcepto has scaled them and applied its defaults: a
    // "Frt:Factor" of 1500 shows as 1.5.
    ex_.factor = frt.FACTOR;
    ex_.factorPgd = frt.FACTORPGD;
    ex_.factDiasPag = frt.FACTDIASPAG;
    ex_.horAntCpt = rtr.HORANTCPT;
    ex_.horActCpt = rtr.HORACTCPT;
    ex_.horPgdCpt = rtr.HORPGDCPT;
    ex_.vlrPgdCpt = rtr.VLRPGDCPT;
    // Relies on ExplicarDias having set the type earlier for the same concept.
    switch (ex_.tipo) {
        case TipoRtr::T:
        case TipoRtr::TN:
            ex_.years = w.w_TAnt;
            // Same rule as PorcentajeAntiguedad: without seniority the table row is not read and
            // the percentage is 0.
            ex_.porcentaje = w.w_TAnt > 0 ? db.TAG.rec.PORCENTAJE : 0.0;
            ex_.fctInt = frt.FCTINT;
            break;
        case TipoRtr::VU:
            ex_.agrOBase = Clip(frt.AGROBASE);
            // Without a grouping for the split base its three amounts are left unset, not copied
            // from w.
            if (ex_.agrOBase.empty()) break;
            ex_.valorAntes = w.ValorAntes;
            ex_.valorDespues = w.ValorDespues;
            ex_.valorObase = w.ValorObase;
            break;
        case TipoRtr::PTUD:
            ex_.valorLiq = loc.VALORLIQ;
            ex_.totHrsRet = loc.TOTHRSRET;
            break;
        default: break;
    }
}

// Copies the novelty buffer as it stands, whatever the outcome. A concept can have two entries, in
// the order written: its own novelty, then the one for the accumulator with operation 5.
void Retro::ExplicarNovedad(NoveltyOutcome outcome) {
    const NvnRecord& n = db.NVN.rec;
    NoveltyExplanation e;
    e.consecutivo = n.CONSECUTIVO;
    e.concepto = Clip(n.CONCEPTO);
    e.operacion = n.OPERACION;
    e.anoAcu = Clip(n.ANO_ACU);
    e.mesAcu = Clip(n.MES_ACU);
    e.perAcu = Clip(n.PER_ACU);
    e.horas = n.HORAS;
    e.valor = n.VALOR;
    e.outcome = outcome;
    ex_.novelties.push_back(std::move(e));
}

}  // namespace frtgn
