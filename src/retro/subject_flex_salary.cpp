// Salary by subject and flexible salary. For employees whose current salary
// row is of type "M" (made of subjects) or "F" (flexible), the hourly
// salaries found by the salary search are not the ones a concept must use:
// AsignaturaEMPM values the old and the current row through the employee's
// subject salaries, BuscarEMPC through a grouping of flexible-salary
// concepts (optionally on top of the found salary). Both replace the old and
// new hourly salary of the concept in hand only; the salary type, links and
// raise date they leave in LOC are not restored, so later steps and concepts
// see the last salary row read here.
#include "retro/retro.h"

#include "platform/values.h"

namespace frtgn {

void Retro::AsignaturaEMPM() {
    const HslRecord& hsl = db.HSL.rec;
    if (ClipUpper(frt.BUSCAREMPM) != "S") return;
    frt.AGRUPEMPM = Pad(Cpt("Frt:AgrupEMPM"), 4);
    if (IsBlank(frt.AGRUPEMPM)) return;
    // the salary type is a code: only the upper-case letter counts
    if (Clip(loc.TPSALARIO) != "M") return;
    loc.SLRHORANT = 0;
    loc.SLRHORACT = 0;

    // the previous row is valued whatever its own type
    BUSCAHSLANT();
    SalarioEMPM();
    loc.SLRHORANT = w.W_SAL_BH;

    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL == 0) {
        loc.CNSEMD = Pad(hsl.CNSEMD, 12);
        loc.TPSALARIO = Pad(hsl.TPSALARIO, 1);
        SalarioEMPM();
        loc.SLRHORACT = w.W_SAL_BH;
    }
    Trace(RunDebug(), " ASIGNATURA HSL:TPSALARIO ", hsl.TPSALARIO, " AGRUPACION ", frt.AGRUPEMPM);
}

void Retro::BuscarEMPC() {
    const HslRecord& hsl = db.HSL.rec;
    const bool debug = RunDebug() || CptDebug();
    if (debug) {
        Write(" BuscarEMPC Frt:AgrupFlex ", frt.AGRUPFLEX, " LOC:TPSALARIO ", loc.TPSALARIO, " loc:SlrHorAnt ",
              loc.SLRHORANT, " loc:SlrHorAct ", loc.SLRHORACT, " Frt:TipSlrFlex ", frt.TIPSLRFLEX);
        Write(" loc:SlrHorAntOrg ", loc.SlrHorAntOrg, " loc:SlrHorActOrg ", loc.SlrHorActOrg);
    }
    if (IsBlank(frt.AGRUPFLEX)) return;
    if (Clip(loc.TPSALARIO) != "F") return;
    loc.SLRHORANT = 0;
    loc.SLRHORACT = 0;

    // With "AD" the flexible salary comes on top of the salary the search
    // found; otherwise it is the salary.
    const bool added = ClipUpper(frt.TIPSLRFLEX) == "AD";

    BUSCAHSLANT();
    if (Clip(loc.TPSALARIO) != "F") return;  // no flexible row before the change: no salaries
    SalarioEMPC();
    Trace(debug, " Despues de Flexible W_SAL_BH$ ", w.W_SAL_BH, " loc:SlrHorAnt ", loc.SLRHORANT, " Frt:TipSlrFlex ",
          frt.TIPSLRFLEX, " loc:SlrHorAntOrg ", loc.SlrHorAntOrg);
    loc.SLRHORANT = added ? loc.SlrHorAntOrg + w.W_SAL_BH : w.W_SAL_BH;
    Trace(debug, " loc:SlrHorAnt ", loc.SLRHORANT);

    db.HSL.Clear();
    w.CNSHSL = lib.O_CNSHSL();
    if (w.CNSHSL == 0) {
        loc.CNSEMD = Pad(hsl.CNSEMD, 12);
        loc.TPSALARIO = Pad(hsl.TPSALARIO, 1);
        loc.CNSEMPB = Pad(hsl.CNSEMPB, 12);
        if (Clip(loc.TPSALARIO) != "F") {
            loc.SLRHORANT = 0;
            loc.SLRHORACT = 0;
            return;
        }
        SalarioEMPC();
        Trace(debug, " Despues de Flexible W_SAL_BH$ ", w.W_SAL_BH, " loc:SlrHorAct ", loc.SLRHORACT,
              " Frt:TipSlrFlex ", frt.TIPSLRFLEX, " loc:SlrHorActOrg ", loc.SlrHorActOrg);
        loc.SLRHORACT = added ? loc.SlrHorActOrg + w.W_SAL_BH : w.W_SAL_BH;
        Trace(debug, " loc:SlrHorAct ", loc.SLRHORACT);
    }
    Trace(debug, " FLEXIBLE HSL:TPSALARIO ", hsl.TPSALARIO, " Frt:AgrupFlex ", frt.AGRUPFLEX, " loc:SlrHorAnt ",
          loc.SLRHORANT, " loc:SlrHorAct ", loc.SLRHORACT);
}

void Retro::BUSCAHSLANT() {
    const HslRecord& hsl = db.HSL.rec;
    loc.CNSEMD = Pad("0", 12);
    loc.TPSALARIO = Pad("", 1);
    AbrirHistoria(RunDebug() || CptDebug());
    while (history.SiguienteSalarioAnterior()) {
        loc.CNSEMD = Pad(hsl.CNSEMD, 12);
        loc.TPSALARIO = Pad(hsl.TPSALARIO, 1);
        loc.F_AUMENTO = hsl.F_AUMENTO;
        loc.CNSEMPB = Pad(hsl.CNSEMPB, 12);
    }
    db.HSL.Close();
    Trace(RunDebug() || CptDebug(), " BUSCAHSLANT LOC:CNSEMD ", loc.CNSEMD, " LOC:TPSALARIO ", loc.TPSALARIO,
          " LOC:F_AUMENTO ", Slashes(loc.F_AUMENTO));
}

void Retro::SalarioEMPM() {
    const HslRecord& hsl = db.HSL.rec;
    // the subject salaries are valued per hour already
    w.W_SAL_BH = lib.O_SALEMPM(db.EMP.rec.EMPLEADO, loc.CNSEMD, loc.TPSALARIO, frt.AGRUPEMPM);
    Trace(RunDebug(), " SALARIO HORA ", w.W_SAL_BH, " HSL:CNSEMD ", hsl.CNSEMD, " HSL:TPSALARIO ", hsl.TPSALARIO,
          " AGRUPACION ", frt.AGRUPEMPM);
}

void Retro::SalarioEMPC() {
    const TnmRecord& tnm = db.TNM.rec;
    const bool debug = RunDebug() || CptDebug();
    w.W_SAL_BH = 0;
    w.W_SAL_BH = lib.O_SALEMPC(db.EMP.rec.EMPLEADO, loc.CNSEMPB, loc.TPSALARIO, frt.AGRUPFLEX);
    Trace(debug, " FLEXIBLE SALARIO ", w.W_SAL_BH, " LOC:CNSEMPB ", loc.CNSEMPB, " LOC:TPSALARIO ", loc.TPSALARIO,
          " Frt:AgrupFlex ", frt.AGRUPFLEX);
    // the flexible salary is an amount of a pay period: per hour it is over
    // the period's days and the day's hours
    w.W_SAL_BH = SafeDiv(w.W_SAL_BH, tnm.DIAS_P * tnm.HRS_DIA);
    Trace(debug, " FLEXIBLE SALARIO HORA ", w.W_SAL_BH, " TNM:Dias_P ", tnm.DIAS_P, " TNM:Hrs_Dia ", tnm.HRS_DIA);
}

}  // namespace frtgn
