// Calculation types: how a concept's value depends on the salary.
// TipoDeCalculo reads the type from "Frt:TpRtr" once and takes four steps:
// the factors, the value by type (one case per type, each type a routine
// whose last line is its formula), the final values (rounding, the day
// factor "Frt:FactDiasPag") and the acceptance with the concept code and
// operation of its novelty.
//
// Names in the formulas are the procedure's: w_DA/w_DD the days before and
// from the change date, SlrDiaAnt/SlrDiaAct the old and new daily salaries
// (average included), rtr.SLRANT/SLRACT the hourly ones, TNM:Hrs_Dia the
// hours of a day, rtr.VLRPGDCPT/HORPGDCPT what was paid and its hours.
#include "retro/retro.h"

#include "platform/values.h"

namespace frtgn {

bool Retro::TipoDeCalculo() {
    const TipoRtr tipo = TipoDeTexto(frt.TPRTR);
    if (NecesitaPago(tipo) && rtr.VLRPGDCPT <= 0) {
        Motivo(ConceptOutcome::NoPayment);
        return false;
    }
    FactoresDelConcepto();
    const std::optional<double> total = ValorPorTipo(tipo);
    if (!total) return false;
    if (explaining_) ExplicarValor(*total);
    if (!ValoresFinales(tipo, *total)) return false;
    return AceptarConcepto();
}

void Retro::FactoresDelConcepto() {
    frt.FACTORPGD = NumberOfDiv(Cpt("Frt:FactorPgd"), 100);
    if (frt.FACTORPGD <= 0) frt.FACTORPGD = 1;
    frt.FACTOR = NumberOfDiv(Cpt("Frt:Factor"), 1000);
    if (frt.FACTOR <= 0) frt.FACTOR = rtr.FCTBSC;
    if (frt.FACTOR <= 0) frt.FACTOR = 1;
    rtr.FCTBSC = frt.FACTOR;
    frt.FACTDIASPAG = NumberOfDiv(Cpt("Frt:FactDiasPag"), 100);
    frt.FACTDIASPER = NumberOfDiv(Cpt("Frt:FactDiasPer"), 100);
}

// The table of calculation types: each fills the line's hours before and
// after the change (and, where it revalues it, the paid value) and gives
// the total before rounding; no value when the type cannot be calculated.
std::optional<double> Retro::ValorPorTipo(TipoRtr tipo) {
    switch (tipo) {
        case TipoRtr::V: return TipoV();
        case TipoRtr::DF: return TipoDF();
        case TipoRtr::VU: return TipoVU();
        case TipoRtr::VN:
        case TipoRtr::VH: return TipoVN(tipo == TipoRtr::VH);
        case TipoRtr::H: return TipoH();
        case TipoRtr::P: return TipoP();
        case TipoRtr::T: return TipoT();
        case TipoRtr::TN: return TipoTN();
        case TipoRtr::DS: return TipoDS();
        case TipoRtr::DD: return TipoDD();
        case TipoRtr::HE: return TipoHE();
        case TipoRtr::PV: return TipoPV();
        case TipoRtr::BV: return TipoBV();
        case TipoRtr::CW: return TipoCW();
        case TipoRtr::VD: return TipoVD();
        case TipoRtr::PTUD: return TipoPTUD();
        case TipoRtr::FLEX: return TipoFLEX();
        case TipoRtr::PP: return TipoPP();
        case TipoRtr::Otro: return TipoOtro();
    }
    return TipoOtro();
}

double Retro::Hrs_Dia() const { return db.TNM.rec.HRS_DIA; }

double Retro::TipoV() {
    rtr.HORANTCPT = w.w_DA * Hrs_Dia();
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    return (w.w_DA * w.SlrDiaAnt + w.w_DD * w.SlrDiaAct) * frt.FACTOR;
}

double Retro::TipoDF() {
    const double total = TipoV();
    Trace(CptDebug(), " Valor Total ", total, " w_DA$ ", w.w_DA, " SlrDiaAnt$ ", w.SlrDiaAnt, " w_DD$ ", w.w_DD,
          " SlrDiaAct$ ", w.SlrDiaAct, " Frt:Factor ", frt.FACTOR, " Rtr:HorAntCpt  ", rtr.HORANTCPT, " rtr:HorActCpt ",
          rtr.HORACTCPT);
    return total;
}

double Retro::TipoVU() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    rtr.VLRTTLCPT = (w.SlrDiaAct - w.SlrDiaAnt) * w.w_DD * frt.FACTOR;
    measure.BuscarOBase();  // adds the growth of the split base
    return rtr.VLRTTLCPT;
}

// VN and VH: what was paid is revalued at the old hourly salary.
double Retro::TipoVN(bool hoursAfter) {
    rtr.HORPGDCPT = w.HrsPago;
    rtr.HORANTCPT = w.w_DA * Hrs_Dia();
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    rtr.VLRPGDCPT = rtr.HORPGDCPT * rtr.SLRANT * frt.FACTOR;
    const double total = (w.w_DA * w.SlrDiaAnt + w.w_DD * w.SlrDiaAct) * frt.FACTOR;
    Trace(CptDebug(), " Valor Total ", total, " w_DA$ ", w.w_DA, " Rtr:HorAntCpt ", rtr.HORANTCPT, " w_DD$ ", w.w_DD,
          " rtr:HorActCpt ", rtr.HORACTCPT, " rtr:SlrAct ", rtr.SLRACT, " SlrDiaAct$ ", w.SlrDiaAct, " Valor Pagado ",
          rtr.VLRPGDCPT, " Horas pagadas ", rtr.HORPGDCPT, " Frt:Factor ", frt.FACTOR, " rtr:SlrAnt ", rtr.SLRANT);
    if (hoursAfter) rtr.HORPGDCPT = rtr.HORACTCPT;
    Trace(CptDebug(), " Horas pagadas ", rtr.HORPGDCPT, " rtr:HorActCpt ", rtr.HORACTCPT);
    return total;
}

double Retro::TipoH() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = frt.FACTDIASPAG;
    return (w.SlrDiaAct - w.SlrDiaAnt) * frt.FACTOR;
}

double Retro::TipoP() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = frt.FACTORPGD;
    return rtr.VLRPGDCPT * frt.FACTORPGD + rtr.VLRPGDCPT;
}

// The seniority percentage of the table row found (0 without seniority).
double Retro::PorcentajeAntiguedad() {
    measure.BuscarAntiguedad();
    return w.w_TAnt > 0 ? db.TAG.rec.PORCENTAJE : 0.0;
}

double Retro::TipoT() {
    const double Porcentaje = PorcentajeAntiguedad();  // reads "FRT:FctInt" too
    rtr.HORANTCPT = w.w_DA * Hrs_Dia();
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    return (frt.FCTINT / 100) * ((Porcentaje / 100) * (w.w_DA * w.SlrDiaAnt + w.w_DD * w.SlrDiaAct)) * frt.FACTOR;
}

double Retro::TipoTN() {
    const double Porcentaje = PorcentajeAntiguedad();
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = Porcentaje / 100;
    rtr.VLRPGDCPT = 0;
    return (frt.FCTINT / 100) * ((Porcentaje / 100) * ((w.SlrDiaAct - w.SlrDiaAnt) * (w.w_DA + w.w_DD))) * frt.FACTOR;
}

double Retro::TipoDS() {
    rtr.HORANTCPT = w.w_DA * Hrs_Dia();
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    rtr.VLRPGDCPT = 0;
    return (w.SlrDiaAct - w.SlrDiaAnt) * (w.w_DA + w.w_DD) * frt.FACTOR;
}

double Retro::TipoDD() {
    rtr.HORANTCPT = w.w_DA * Hrs_Dia();
    rtr.HORACTCPT = 0;
    rtr.VLRPGDCPT = 0;
    return (w.SlrDiaAct - w.SlrDiaAnt) * w.w_DA * frt.FACTOR;
}

double Retro::TipoHE() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = 0;
    return rtr.VLRPGDCPT * frt.FACTOR / 10;
}

double Retro::TipoCW() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = w.w_DD * Hrs_Dia();
    rtr.VLRPGDCPT = 0;
    return (w.SlrDiaAct - w.SlrDiaAnt) * w.w_DD * frt.FACTOR;
}

double Retro::TipoVD() {
    rtr.HORANTCPT = rtr.HORPGDCPT;
    rtr.HORACTCPT = rtr.HORPGDCPT;
    rtr.VLRPGDCPT = 0;
    return (rtr.SLRACT - rtr.SLRANT) * rtr.HORPGDCPT * frt.FACTOR;
}

double Retro::TipoPTUD() {
    hours.LiquidarPTUD();
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = rtr.HORPGDCPT;
    const double total = loc.VALORLIQ;
    Trace(CptDebug(), " rtr:HorPgdCpt ", rtr.HORPGDCPT, " TNM:Hrs_Dia ", Hrs_Dia(), " LOC:VALORLIQ ", loc.VALORLIQ,
          " Rtr:VlrTtlCpt ", total);
    return total;
}

double Retro::TipoFLEX() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = 0;
    return loc.VALORFLEX;
}

double Retro::TipoOtro() {
    rtr.HORANTCPT = 0;
    rtr.HORACTCPT = rtr.HORPGDCPT;
    const double total = SafeDiv(rtr.HORPGDCPT, Hrs_Dia()) * w.SlrDiaAct * frt.FACTOR;
    Trace(CptDebug(), " rtr:HorPgdCpt ", rtr.HORPGDCPT, " TNM:Hrs_Dia ", Hrs_Dia(), " Slr_Act_Dia ", w.SlrDiaAct,
          " Frt:Factor ", frt.FACTOR, " Rtr:VlrTtlCpt ", total, " Frt:TpRtr - No esta en la lista DEFAULT ", frt.TPRTR);
    return total;
}

}  // namespace frtgn
