// The calculation types that raise what was paid (PV, BV, PP), and the
// steps after the value: the final values and the acceptance of the concept.
#include "retro/retro.h"

#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

void Retro::SinSalarioAnterior(std::string_view type) {
    Write("  Por ", type, "  Para empleado ", db.EMP.rec.EMPLEADO,
          " el salario Anteriror loc:SlrHorAnt No se encontro REVISE EL HSL  EL CONCEPTO Rtr:Concepto ", rtr.CONCEPTO,
          " NO CALCULADO ");
}

void Retro::TraceValorActual(double total) {
    Trace(CptDebug(), " VALOR ACTUAL ", total, " SALARIO DIA ACTUAL ", w.SlrDiaAct, " VALOR PAGADO ", rtr.VLRPGDCPT,
          " SALARIO DIA ANTER  ", w.SlrDiaAnt, " Frt:Factor ", frt.FACTOR);
}

// PV: what was paid, in the proportion of the new daily salary to the old.
std::optional<double> Retro::TipoPV() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = 0;
    return EnProporcion("PV");
}

// What was paid raised in the proportion of the daily salaries (PV, and BV
// after its paid value); none without a salary before the raise.
std::optional<double> Retro::EnProporcion(std::string_view type) {
    if (loc.SLRHORANT <= 0) {
        Motivo(ConceptOutcome::NoOldSalary);
        SinSalarioAnterior(type);
        return std::nullopt;
    }
    const double total = SafeDiv(w.SlrDiaAct * rtr.VLRPGDCPT, w.SlrDiaAnt) * frt.FACTOR;
    TraceValorActual(total);
    return total;
}

// BV: what was paid per day paid, over the days after the change, then
// raised as PV (the factor applies to both).
std::optional<double> Retro::TipoBV() {
    const double paidAsCame = rtr.VLRPGDCPT;
    if (rtr.HORPGDCPT <= 0) {
        Motivo(ConceptOutcome::NoHoursPaid);
        Write("  Por BV  Para empleado ", db.EMP.rec.EMPLEADO,
              " el rtr:HorPgdCpt No se encontro REVISE  EL CONCEPTO Rtr:Concepto ", rtr.CONCEPTO, " NO CALCULADO ");
        return std::nullopt;
    }
    rtr.VLRPGDCPT = SafeDiv(rtr.VLRPGDCPT, SafeDiv(rtr.HORPGDCPT, Hrs_Dia())) * w.w_DD * frt.FACTOR;
    Trace(CptDebug(), " Valor pagado actual ", rtr.VLRPGDCPT, " total pago ", paidAsCame, " horas total pagadas ",
          rtr.HORPGDCPT, " w_DD$ ", w.w_DD, " TNM:Hrs_Dia ", Hrs_Dia(), " rtr:HorPgdCpt ", rtr.HORPGDCPT);
    return EnProporcion("BV");
}

// PP: the days after at the new daily salary, against what was paid per
// day paid over those days (the factor only in the paid value).
double Retro::TipoPP() {
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    w.Rtr_VlrPgdCpt = rtr.VLRPGDCPT;
    rtr.VLRPGDCPT =
        rtr.HORPGDCPT > 0 ? SafeDiv(rtr.VLRPGDCPT, SafeDiv(rtr.HORPGDCPT, Hrs_Dia())) * w.w_DD * frt.FACTOR : 0;
    const double total = w.w_DD * w.SlrDiaAct;
    Trace(CptDebug(), " POR PP rtr:VlrPgdCpt ", rtr.VLRPGDCPT, " rtr:HorPgdCpt ", rtr.HORPGDCPT, " TNM:Hrs_Dia ",
          Hrs_Dia(), " Rtr_VlrPgdCpt$ ", w.Rtr_VlrPgdCpt, " w_DD$ ", w.w_DD);
    Trace(CptDebug(), "        Rtr:VlrTtlCpt ", total, " w_DD$ ", w.w_DD, " SlrDiaAct$ ", w.SlrDiaAct,
          " rtr:HorActCpt ", rtr.HORACTCPT);
    return total;
}

// The total rounded to units, the novelty's hours, the difference with what
// was paid, and that difference by the day factor "Frt:FactDiasPag" over
// the days of the period ("Frt:FactDiasPer", by default the payroll type's).
// False when nothing is owed.
bool Retro::ValoresFinales(TipoRtr tipo, double total) {
    rtr.VLRTTLCPT = RoundDecimal(total, 0);
    if (tipo == TipoRtr::PTUD)
        loc.HRSRETCPT = loc.TOTHRSRET;
    else if (tipo == TipoRtr::VH)
        loc.HRSRETCPT = rtr.HORACTCPT;
    else
        loc.HRSRETCPT = RoundDecimal(rtr.HORANTCPT + rtr.HORACTCPT, 2);
    rtr.VLRRETCPT = rtr.VLRTTLCPT - rtr.VLRPGDCPT;
    Trace(CptDebug(), " AL FINAL Valor Total ", rtr.VLRTTLCPT, " Valor Pagado ", rtr.VLRPGDCPT, " Valor Retrocactivo ",
          rtr.VLRRETCPT, " Frt:Factor ", frt.FACTOR, " Frt:TpRtr ", frt.TPRTR);
    if (explaining_) {
        ex_.finished = true;
        ex_.vlrTtlCpt = rtr.VLRTTLCPT;
        ex_.vlrPgdCpt = rtr.VLRPGDCPT;
        ex_.difference = rtr.VLRRETCPT;
        ex_.hrsRetCpt = loc.HRSRETCPT;
    }
    if (rtr.VLRRETCPT <= 0) {
        Motivo(ConceptOutcome::NothingOwed);
        return false;
    }
    if (frt.FACTDIASPER <= 0) frt.FACTDIASPER = db.TNM.rec.DIAS_P;
    w.FactDias = 1;
    if (frt.FACTDIASPAG > 0) w.FactDias = SafeDiv(frt.FACTDIASPAG, frt.FACTDIASPER);
    rtr.VLRRETCPT = RoundDecimal(rtr.VLRRETCPT * w.FactDias, 0);
    if (explaining_) {
        ex_.factDiasPag = frt.FACTDIASPAG;
        ex_.factDiasPer = frt.FACTDIASPER;
        ex_.factDias = w.FactDias;
        ex_.vlrRetCpt = rtr.VLRRETCPT;
    }
    return true;
}

// The novelty's settings ("Frt:NvAdicional": operation 2) and its concept:
// the process's concept, or the line's own when the grouping stands alone.
bool Retro::AceptarConcepto() {
    frt.NVADICIONAL = Pad(Cpt("Frt:NvAdicional"), 4);
    frt.AFECACU = Pad(Cpt("Frt:AfecACU"), 1);
    loc.OPERACION = " ";
    loc.ANOACU = "    ";
    loc.MESACU = "  ";
    loc.PERACU = "  ";
    if (Clip(frt.NVADICIONAL) == "S") loc.OPERACION = kAdditionalOperation;
    const PrtRecord& prt = db.PRT.rec;
    Trace(CptDebug(), " VALIDAR CONCEPTO loc:tipoLiq ", loc.TIPOLIQ, " PRT:Cpt_Ret ", prt.CPT_RET, " RTR:Concepto ",
          rtr.CONCEPTO, " loc:Cpto ", loc.CPTO);
    switch (loc.TIPOLIQ) {
        case 1:
        case 2: loc.CPTO = Pad(prt.CPT_RET, 4); break;
        case 3: loc.CPTO = rtr.CONCEPTO; break;
        default: Motivo(ConceptOutcome::NoNoveltyConcept); return false;
    }
    Trace(CptDebug(), " VALIDAR CONCEPTO loc:Cpto ", loc.CPTO, " PRT:Cpt_Ret ", prt.CPT_RET, " RTR:Concepto ",
          rtr.CONCEPTO, " Frt:AfecACU ", frt.AFECACU);
    return true;
}

}  // namespace frtgn
