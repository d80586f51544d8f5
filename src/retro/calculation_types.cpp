// Calculation types: how a concept's value depends on the salary. Each type
// fills the line's hours, paid and total value (one case per type, the
// formula as the payroll department writes it); then the final values are
// rounded, the day factor applied, and the concept accepted or rejected with
// the concept code and operation of its novelty.
#include "retro/retro.h"

#include "platform/values.h"

namespace frtgn {

bool Retro::TipoDeCalculo() {
    const std::string code = ClipUpper(frt.TPRTR);
    const std::string& emp = db.EMP.rec.EMPLEADO;
    auto N = [](double v) { return TraceNumber(v); };

    // Step 1: the types that value what was paid need a payment.
    if ((code == "VN" || code == "BV" || code == "VH") && rtr.VLRPGDCPT <= 0) return false;

    // Step 2: factors.
    frt.FACTORPGD = NumberOfDiv(Cpt("Frt:FactorPgd"), 100);
    if (frt.FACTORPGD <= 0) frt.FACTORPGD = 1;
    frt.FACTOR = NumberOfDiv(Cpt("Frt:Factor"), 1000);
    if (frt.FACTOR <= 0) frt.FACTOR = rtr.FCTBSC;
    if (frt.FACTOR <= 0) frt.FACTOR = 1;
    rtr.FCTBSC = frt.FACTOR;
    frt.FACTDIASPAG = NumberOfDiv(Cpt("Frt:FactDiasPag"), 100);
    frt.FACTDIASPER = NumberOfDiv(Cpt("Frt:FactDiasPer"), 100);

    // Step 3: the calculation type.
    const double DA = w.w_DA, DD = w.w_DD, Hd = db.TNM.rec.HRS_DIA;
    const double SA = w.SlrDiaAnt, SC = w.SlrDiaAct, RA = rtr.SLRANT, RC = rtr.SLRACT;
    const double F = frt.FACTOR, G = frt.FACTORPGD, K = frt.FACTDIASPAG;
    double& HA = rtr.HORANTCPT;
    double& HC = rtr.HORACTCPT;
    double& HP = rtr.HORPGDCPT;
    double& VP = rtr.VLRPGDCPT;
    double total = 0;
    auto seniorityPercent = [&] {
        measure.BuscarAntiguedad();
        return w.w_TAnt > 0 ? db.TAG.rec.PORCENTAJE : 0.0;
    };
    auto noOldSalary = [&](const char* type) {
        Write(std::string("  Por ") + type + "  Para empleado " + emp +
              " el salario Anteriror loc:SlrHorAnt No se encontro REVISE EL HSL " + " EL CONCEPTO Rtr:Concepto " +
              rtr.CONCEPTO + " NO CALCULADO ");
    };
    auto valorActualTrace = [&] {
        if (CptDebug()) Write(" VALOR ACTUAL " + N(total) + " SALARIO DIA ACTUAL " + N(SC) + " VALOR PAGADO " + N(VP) +
                                  " SALARIO DIA ANTER  " + N(SA) + " Frt:Factor " + N(F));
    };

    if (code == "V") {
        HA = DA * Hd;
        HC = DD * Hd;
        total = (DA * SA + DD * SC) * F;
    } else if (code == "VU") {
        HA = 0;
        HC = DD * Hd;
        rtr.VLRTTLCPT = (SC - SA) * DD * F;
        measure.BuscarOBase();
        total = rtr.VLRTTLCPT;
    } else if (code == "VN" || code == "VH") {
        HP = w.HrsPago;
        HA = DA * Hd;
        HC = DD * Hd;
        VP = HP * RA * F;
        total = (DA * SA + DD * SC) * F;
        if (CptDebug()) Write(" Valor Total " + N(total) + " w_DA$ " + N(DA) + " Rtr:HorAntCpt " + N(HA) + " w_DD$ " +
                                  N(DD) + " rtr:HorActCpt " + N(HC) + " rtr:SlrAct " + N(RC) + " SlrDiaAct$ " + N(SC) +
                                  " Valor Pagado " + N(VP) + " Horas pagadas " + N(HP) + " Frt:Factor " + N(F) +
                                  " rtr:SlrAnt " + N(RA));
        if (code == "VH") HP = HC;
        if (CptDebug()) Write(" Horas pagadas " + N(HP) + " rtr:HorActCpt " + N(HC));
    } else if (code == "H") {
        HA = 0;
        HC = K;
        total = (SC - SA) * F;
    } else if (code == "P") {
        HA = 0;
        HC = G;
        total = VP * G + VP;
    } else if (code == "T") {
        const double Pt = seniorityPercent(), Fi = frt.FCTINT;
        HA = DA * Hd;
        HC = DD * Hd;
        total = (Fi / 100) * ((Pt / 100) * (DA * SA + DD * SC)) * F;
    } else if (code == "TN") {
        const double Pt = seniorityPercent(), Fi = frt.FCTINT;
        HA = 0;
        HC = Pt / 100;
        VP = 0;
        total = (Fi / 100) * ((Pt / 100) * ((SC - SA) * (DA + DD))) * F;
    } else if (code == "DS") {
        HA = DA * Hd;
        HC = DD * Hd;
        VP = 0;
        total = (SC - SA) * (DA + DD) * F;
    } else if (code == "DD") {
        HA = DA * Hd;
        HC = 0;
        VP = 0;
        total = (SC - SA) * DA * F;
    } else if (code == "DF") {
        HA = DA * Hd;
        HC = DD * Hd;
        total = (DA * SA + DD * SC) * F;
        if (CptDebug())
            Write(" Valor Total " + N(total) + " w_DA$ " + N(DA) + " SlrDiaAnt$ " + N(SA) + " w_DD$ " + N(DD) +
                      " SlrDiaAct$ " + N(SC) + " Frt:Factor " + N(F) + " Rtr:HorAntCpt  " + N(HA) +
                      " rtr:HorActCpt " + N(HC));
    } else if (code == "HE") {
        HA = 0;
        HC = 0;
        total = VP * F / 10;
    } else if (code == "PV") {
        HA = 0;
        HC = 0;
        if (loc.SLRHORANT <= 0) {
            noOldSalary("PV");
            return false;
        }
        total = SafeDiv(SC * VP, SA) * F;
        valorActualTrace();
    } else if (code == "BV") {
        const double paidAsCame = VP;
        if (HP <= 0) {
            Write("  Por BV  Para empleado " + emp + " el rtr:HorPgdCpt No se encontro REVISE " +
                  " EL CONCEPTO Rtr:Concepto " + rtr.CONCEPTO + " NO CALCULADO ");
            return false;
        }
        VP = SafeDiv(VP, SafeDiv(HP, Hd)) * DD * F;
        if (CptDebug()) Write(" Valor pagado actual " + N(VP) + " total pago " + N(paidAsCame) +
                                  " horas total pagadas " + N(HP) + " w_DD$ " + N(DD) + " TNM:Hrs_Dia " + N(Hd) +
                                  " rtr:HorPgdCpt " + N(HP));
        if (loc.SLRHORANT <= 0) {
            noOldSalary("BV");
            return false;
        }
        total = SafeDiv(SC * VP, SA) * F;
        valorActualTrace();
    } else if (code == "CW") {
        HA = 0;
        HC = DD * Hd;
        VP = 0;
        total = (SC - SA) * DD * F;
    } else if (code == "VD") {
        HA = HP;
        HC = HP;
        VP = 0;
        total = (RC - RA) * HP * F;
    } else if (code == "PTUD") {
        hours.LiquidarPTUD();
        HA = 0;
        HC = HP;
        total = loc.VALORLIQ;
        if (CptDebug()) Write(" rtr:HorPgdCpt " + N(HP) + " TNM:Hrs_Dia " + N(Hd) + " LOC:VALORLIQ " + N(loc.VALORLIQ) +
                                  " Rtr:VlrTtlCpt " + N(total));
    } else if (code == "FLEX") {
        HA = 0;
        HC = 0;
        total = loc.VALORFLEX;
    } else if (code == "PP") {
        HC = DD * Hd;
        w.Rtr_VlrPgdCpt = VP;
        VP = HP > 0 ? SafeDiv(VP, SafeDiv(HP, Hd)) * DD * F : 0;
        total = DD * SC;
        if (CptDebug()) Write(" POR PP rtr:VlrPgdCpt " + N(VP) + " rtr:HorPgdCpt " + N(HP) + " TNM:Hrs_Dia " + N(Hd) +
                                  " Rtr_VlrPgdCpt$ " + N(w.Rtr_VlrPgdCpt) + " w_DD$ " + N(DD));
        if (CptDebug()) Write("        Rtr:VlrTtlCpt " + N(total) + " w_DD$ " + N(DD) + " SlrDiaAct$ " + N(SC) +
                                  " rtr:HorActCpt " + N(HC));
    } else {
        HA = 0;
        HC = HP;
        total = SafeDiv(HP, Hd) * SC * F;
        if (CptDebug()) Write(" rtr:HorPgdCpt " + N(HP) + " TNM:Hrs_Dia " + N(Hd) + " Slr_Act_Dia " + N(SC) +
                                  " Frt:Factor " + N(F) + " Rtr:VlrTtlCpt " + N(total) +
                                  " Frt:TpRtr - No esta en la lista DEFAULT " + frt.TPRTR);
    }

    // Step 4: final values.
    rtr.VLRTTLCPT = RoundDecimal(total, 0);
    if (code == "PTUD") loc.HRSRETCPT = loc.TOTHRSRET;
    else if (code == "VH") loc.HRSRETCPT = rtr.HORACTCPT;
    else loc.HRSRETCPT = RoundDecimal(rtr.HORANTCPT + rtr.HORACTCPT, 2);
    rtr.VLRRETCPT = rtr.VLRTTLCPT - rtr.VLRPGDCPT;
    if (CptDebug())
        Write(" AL FINAL Valor Total " + N(rtr.VLRTTLCPT) + " Valor Pagado " + N(rtr.VLRPGDCPT) +
                  " Valor Retrocactivo " + N(rtr.VLRRETCPT) + " Frt:Factor " + N(F) + " Frt:TpRtr " + frt.TPRTR);
    if (rtr.VLRRETCPT <= 0) return false;
    if (frt.FACTDIASPER <= 0) frt.FACTDIASPER = db.TNM.rec.DIAS_P;
    w.FactDias = 1;
    if (frt.FACTDIASPAG > 0) w.FactDias = SafeDiv(frt.FACTDIASPAG, frt.FACTDIASPER);
    rtr.VLRRETCPT = RoundDecimal(rtr.VLRRETCPT * w.FactDias, 0);

    // Step 5: novelty settings and validation.
    frt.NVADICIONAL = Pad(Cpt("Frt:NvAdicional"), 4);
    frt.AFECACU = Pad(Cpt("Frt:AfecACU"), 1);
    loc.OPERACION = " ";
    loc.ANOACU = "    ";
    loc.MESACU = "  ";
    loc.PERACU = "  ";
    if (Clip(frt.NVADICIONAL) == "S") loc.OPERACION = "2";
    const PrtRecord& prt = db.PRT.rec;
    if (CptDebug())
        Write(" VALIDAR CONCEPTO loc:tipoLiq " + std::to_string(loc.TIPOLIQ) + " PRT:Cpt_Ret " + prt.CPT_RET +
                  " RTR:Concepto " + rtr.CONCEPTO + " loc:Cpto " + loc.CPTO);
    switch (loc.TIPOLIQ) {
        case 1:
        case 2: loc.CPTO = Pad(prt.CPT_RET, 4); break;
        case 3: loc.CPTO = rtr.CONCEPTO; break;
        default: return false;
    }
    if (CptDebug()) Write(" VALIDAR CONCEPTO loc:Cpto " + loc.CPTO + " PRT:Cpt_Ret " + prt.CPT_RET + " RTR:Concepto " +
                              rtr.CONCEPTO + " Frt:AfecACU " + frt.AFECACU);
    return true;
}

}  // namespace frtgn
