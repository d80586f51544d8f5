// Employee processing and the concept loop: for each selected employee the
// salary search decides whether there is a change to process; then every
// concept line is read afresh from the list, gets its parameters, salaries,
// average, payments and days, is valued by its calculation type and, when
// accepted, is printed, written to the text file and paid as a novelty.
#include "retro/retro.h"

#include "platform/values.h"
#include "state/novelty_operation.h"

namespace frtgn {

Retro::Retro(RunState& s, RunLog& runLog, SalaryHistory& salaryHistory, Measure& measures, Hours& hoursBased,
             Output& outputs)
    : RunModule(s, runLog),
      history(salaryHistory),
      measure(measures),
      hours(hoursBased),
      output(outputs),
      loc(s.loc),
      frt(s.frt),
      rpt(s.rpt),
      RTR(s.RTR),
      rtr(s.rtr),
      w(s.w),
      prm(s.prm),
      host(s.host),
      replaying(s.replaying),
      trialNovelty(s.trialNovelty) {}

void Retro::ProcesarEmpleado() {
    const EmpRecord& emp = db.EMP.rec;
    // the lines written after it (a later employee's row not read as the
    // loop reads on) are no longer this employee's
    struct OwnerEnds {
        const RunHost& host;
        ~OwnerEnds() {
            if (host.traceOwner) host.traceOwner({});
        }
    } ownerEnds{host};
    if (host.stopRequested && host.stopRequested->load())
        throw StopRequested("asked to stop before employee " + Clip(emp.EMPLEADO));
    withheldFor_.clear();
    loc.APENMB = Pad(Clip(emp.APELLIDO) + " " + Clip(emp.NOMBRE), 30);
    if (!IsWebHost()) {
        log.ActualizarProgreso();
        PasoEventos();
    }
    loc.TOTHRSRET = 0;
    loc.HRSRETCPT = 0;
    w.ChgSal = 0;
    if (host.traceOwner) host.traceOwner({});
    Trace(RunDebug(), " ");
    if (host.traceOwner) host.traceOwner(replaying ? std::string_view() : std::string_view(emp.EMPLEADO));
    // explain tells of the explained employee's own processing only, not of
    // its trials
    explaining_ = !replaying && !trialNovelty && (host.employeeExplained || host.conceptExplained) &&
                  Clip(emp.EMPLEADO) == Clip(host.explainEmployee);
    Trace(RunDebug(), " Inicia empleado ", emp.EMPLEADO, " Antes de BuscarSlr ", emp.APELLIDO);
    // the employee's rows the run cannot read are named before its search
    // reads any of them
    db.EmployeeInHand(Clip(emp.EMPLEADO));
    BuscarSlr();
    loc.SlrHorAntOrg = loc.SLRHORANT;
    loc.SlrHorActOrg = loc.SLRHORACT;
    Trace(RunDebug(), " empleado Despues de BuscarSlr ", emp.EMPLEADO, " ChgSal# ", w.ChgSal);
    if (explaining_) ExplicarEmpleado();
    if (w.ChgSal == 0) return;
    log.MostrarEmpleado(Clip(loc.APENMB), Clip(emp.EMPLEADO));
    db.GLO.W_F_CAMBIO = emp.F_ULT_SALAR;
    Trace(RunDebug(), " 1-.EMPLEADO ", emp.EMPLEADO, " RECORDS(RTR) ", RTR.size(), " GLO:w_f_cambio ",
          Dots(db.GLO.W_F_CAMBIO));
    lib.O_CARGARACU(rpt.FCHINI, rpt.FCHINI, emp.EMPLEADO, "1");
    const size_t lines = RTR.size();
    for (size_t i = 0; i < lines; ++i) {
        rtr = RTR[i];
        ProcesarConcepto();
    }
}

// CalcularConcepto leaves early in several cases. Wrapping it here lets the host receive the
// explanation of rejected concepts as well, with whatever was filled in up to that point.
void Retro::ProcesarConcepto() {
    if (explaining_) {
        ex_ = ConceptExplanation{};
        ex_.employee = Clip(db.EMP.rec.EMPLEADO);
        ex_.conceptCode = Clip(rtr.CONCEPTO);
        ex_.description = Clip(rtr.DESCRIPCION);
    }
    CalcularConcepto();
    if (explaining_ && host.conceptExplained) host.conceptExplained(ex_);
}

void Retro::CalcularConcepto() {
    // The global concept buffer holds the concept in hand.
    db.GLO.TAB_C.Concepto = rtr.CONCEPTO;
    PasoEventos();
    SalariosDelConcepto();
    // Cleared before the early returns below, so a concept that stops there shows zeros and not
    // the figures it was read with.
    w.w_DA = 0;
    w.w_DD = 0;
    rtr.HORANTCPT = rtr.HORACTCPT = rtr.HORPGDCPT = 0;
    rtr.VLRPGDCPT = rtr.VLRTTLCPT = rtr.VLRRETCPT = 0;
    rtr.SLRANT = rtr.SLRACT = 0;
    frt.NPAG = Pad(Cpt("Frt:Npag"), 1);
    if (frt.NPAG == "S") {
        Trace(CptDebug(), " Concepto no Liquidado ", rtr.CONCEPTO, " por  Frt:Npag ", frt.NPAG);
        Motivo(ConceptOutcome::NotPaid);
        return;
    }
    if (!ConceptParametersInRange()) return;
    if (!SalariosDiarios()) {
        Motivo(ConceptOutcome::NoAverageGrouping);
        return;
    }
    measure.BuscarPago();
    if (explaining_) ExplicarPago();
    // Needed before the steps below: ExplicarDias and TipoDeCalculo both take the type from this
    // field. BuscarPago has already run, since TipoDeCalculo rejects types that need a payment
    // when VLRPGDCPT is not above 0.
    frt.TPRTR = Pad(Cpt("Frt:TpRtr"), 12);
    measure.BuscarDias();
    if (explaining_) ExplicarDias(TipoDeTexto(frt.TPRTR));
    if (!TipoDeCalculo()) return;
    EntregarConcepto();
}

void Retro::SalariosDelConcepto() {
    const EmpRecord& emp = db.EMP.rec;
    frt.DEBUG = SwitchOf(Cpt("Frt:Debug"));
    if (host.conceptDebug) frt.DEBUG = 1;
    frt.BUSCAREMPM = Pad(Cpt("Frt:BuscarEMPM"), 4);
    frt.AGRUPFLEX = Pad(Cpt("Frt:AgrupFlex"), 4);
    frt.TIPSLRFLEX = Pad(Cpt("Frt:TipSlrFlex"), 4);
    // Restored before the lookups below, so a salary put here for one concept does not become the
    // starting point of the next.
    loc.SLRHORANT = loc.SlrHorAntOrg;
    loc.SLRHORACT = loc.SlrHorActOrg;
    if (RunDebug() || CptDebug()) {
        Write(" --EMPLEADO ", emp.EMPLEADO, " Rtr:Concepto ", rtr.CONCEPTO, " Frt:Debug ", frt.DEBUG, " Frt:AgrupFlex ",
              frt.AGRUPFLEX);
        Write(" --loc:SlrHorAnt ", loc.SLRHORANT, " loc:SlrHorAct ", loc.SLRHORACT, " loc:SlrHorAntOrg ",
              loc.SlrHorAntOrg, " loc:SlrHorActOrg ", loc.SlrHorActOrg, " Frt:RevSalPost ", frt.REVSALPOST,
              " Frt:TipSlrFlex ", frt.TIPSLRFLEX);
    }
    AsignaturaEMPM();
    BuscarEMPC();
    if (CptDebug()) {
        Write(" Despues de BuscarEMPC EMPLEADO ", emp.EMPLEADO, " Rtr:Concepto ", rtr.CONCEPTO, " Frt:Debug ",
              frt.DEBUG);
        Write(" Inicia Concepto ", rtr.CONCEPTO, " Empleado ", emp.APELLIDO);
    }
}

// False just when an average is asked for without a grouping. The average is a daily amount added
// to both salaries: with 8 hours a day, hourly salaries of 10 and 12 and an average of 20, the
// days are 100 and 116 and the hourly figures in rtr become 12.5 and 14.5. It cancels out in types
// that use the difference of the daily salaries, but counts in those that multiply each one by its
// days.
bool Retro::SalariosDiarios() {
    w.Promedio = 0;
    frt.TIPCLD = Pad(Cpt("Frt:TipCld"), 1);
    frt.PROMEDIO = Pad(Cpt("Frt:promedio"), 12);
    if (EqualsNoCase(frt.PROMEDIO, "S")) {
        frt.AGRPROMEDIO = Pad(Cpt("Frt:Agrpromedio"), 4);
        if (IsBlank(frt.AGRPROMEDIO)) return false;
        measure.promedio();
    }
    const double hd = db.TNM.rec.HRS_DIA;
    w.SlrDiaAnt = loc.SLRHORANT * hd + w.Promedio;
    w.SlrDiaAct = loc.SLRHORACT * hd + w.Promedio;
    rtr.SLRANT = SafeDiv(w.SlrDiaAnt, hd);
    rtr.SLRACT = SafeDiv(w.SlrDiaAct, hd);
    Trace(CptDebug(), " SlrDiaAnt$ ", w.SlrDiaAnt, " SlrDiaAct$ ", w.SlrDiaAct, " rtr:SlrAnt ", rtr.SLRANT,
          " rtr:SlrAct ", rtr.SLRACT, " Frt:TipCld ", frt.TIPCLD, " Frt:promedio ", frt.PROMEDIO);
    return true;
}

void Retro::EntregarConcepto() {
    // a row of the employee was not read (it breaks the data rules): what
    // was computed lacks it, and is neither shown nor paid
    if (db.UnreadRowMet()) {
        if (withheldFor_.empty()) {
            withheldFor_ = db.EMP.rec.EMPLEADO;
            Write("employee ", ClippedText{db.EMP.rec.EMPLEADO},
                  ": a row of the employee was not read; no novelty is paid to the employee from concept ",
                  ClippedText{rtr.CONCEPTO}, " on");
        }
        return;
    }
    if (!IsWebHost()) output.ImprimirDetalle();
    output.EscribirLinea();
    NoveltyOutcome written = output.GenerarNVN();
    if (explaining_) ExplicarNovedad(written);
    if (!EqualsNoCase(frt.AFECACU, "S")) return;
    frt.ANOACU = Pad(Cpt("Frt:AnoAcu"), 4);
    frt.MESACU = Pad(Cpt("Frt:MesAcu"), 2);
    frt.PERACU = Pad(Cpt("Frt:PerAcu"), 2);
    frt.CPTACU = Pad(Cpt("Frt:CptAcu"), 4);
    if (IsBlank(frt.ANOACU) || IsBlank(frt.MESACU) || IsBlank(frt.PERACU) || IsBlank(frt.CPTACU)) return;
    // the same value once more, to the accumulator of the period it names
    loc.ANOACU = frt.ANOACU;
    loc.MESACU = frt.MESACU;
    loc.PERACU = frt.PERACU;
    loc.OPERACION = kAccumulatorOperation;
    loc.CPTO = frt.CPTACU;
    written = output.GenerarNVN();
    if (explaining_) ExplicarNovedad(written);
    loc.CPTO = Pad(db.PRT.rec.CPT_RET, 4);
}

}  // namespace frtgn
