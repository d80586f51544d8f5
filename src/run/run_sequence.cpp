// The procedure's body: start-up, run set-up, output set-up, the employee
// loop and finishing. Every way out, early or not, passes through `Salir`
// and the one clean-up step, so nothing a run allocates outlives it.
#include <chrono>
#include <ctime>

#include "platform/printing.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

FrtgnRun::FrtgnRun(DataLibrary& database, RunHost runHost)
    : RunState(database, std::move(runHost)),
      log(*this),
      history(db, frt),
      output(*this, log),
      measure(*this, log),
      hours(*this, log, history),
      retro(*this, log, history, measure, hours, output),
      selection(*this, log, retro, output) {}

FrtgnRun::~FrtgnRun() = default;

void FrtgnRun::Salir() {
    db.GLO.GLOBALRESPONSE = response == 0 ? 2 : response;
    throw RunExit{};
}

namespace {
void Today(int32_t& date, int32_t& time) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    date = DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    time = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 + 1;
}
}  // namespace

void FrtgnRun::FRTGN() {
    struct Cleanup {
        FrtgnRun& run;
        ~Cleanup() { run.Limpiar(); }
    } cleanup{*this};
    try {
        // start-up: everything of the run starts cleared
        frt = Frt{};
        rpt = Rpt{};
        RTR.clear();
        rtr = RtrLine{};
        QHCP.clear();
        QEMPM.clear();
        loc = Loc{};
        w = Work{};
        prog = Progress{};
        statement.clear();
        response = 2;
        cancelled = StartCancel::None;
        db.GLO.GLOBALREQUEST = 0;
        db.GLO.GLOBALRESPONSE = 0;
        lib.LoadParameters();
        LeerParametrosIniciales();
        IniciarENV();
        if (RTR.empty()) {
            if (log.IsWebHost())
                log.Write("Debe Definir Agrupacion o Concepto En Parametros");
            else if (host.note)
                host.note("En Parametros: Debe Definir Agrupacion o Concepto ");
            cancelled = StartCancel::NoConcepts;
            Salir();
        }
        LeerParametrosFinales();
        Today(db.GLO.FECHA, db.GLO.HORA);
        db.SYF.PROCESO = "FRTGN";
        PrepararSalida();
        selection.RecorrerEmpleados();
        response = 1;
        if (log.IsWebHost()) Salir();
        Terminar();
        Salir();
    } catch (const RunExit&) {}
}

void FrtgnRun::PrepararSalida() {
    if (log.IsWebHost()) {
        db.SYF.DESTINO = "ARCHIVO";
        db.SYF.TMPFILE = Clip(db.GLO.appPath) + Clip(db.SYF.PROCESO) + Clip(db.GLO.USUARIO) + ".txt";
        log.Write("  iniciando ", db.SYF.PROCESO, "syf:tmpfile ", ClippedText{db.SYF.TMPFILE});
        log.Write("  Frt:Debug ", prm.Debug, " VERSION ", ClippedText{db.SYF.CNFOPCION});
        output.PrepararArchivoTexto();
    } else {
        // The device was chosen on the command line before the run; a blank
        // process means the choice was abandoned.
        if (IsBlank(db.SYF.PROCESO)) {
            cancelled = StartCancel::DeviceAbandoned;
            Salir();
        }
        if (Clip(db.SYF.DESTINO) == "Disco") {
            // printing goes to the file through the generic printer; the
            // printer in use before is remembered
            db.SYF.SAVPRINTER = DefaultPrinterName();
        }
        if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") output.PrepararArchivoTexto();
    }
    loc.FILTER.clear();
    loc.TITINF = "Novedades de Retroactividad ";
    loc.TPFIL = "Empleado";
    prog.processed = 0;
    prog.total = db.EMP.Records();
    if (!IsBlank(db.PRT.rec.AGRUP_OCUP)) {
        loc.TPFIL = "Agrupacion";
        prog.total = db.OGR.Records();
    }
    prog.percent = 0;
    prog.shown = 0;
    if (!log.IsWebHost()) {
        log.AbrirProgreso(Clip(db.PRT.rec.DESCRIPCION), host.terminal && !host.quiet);
        output.AbrirReporte();
    }
}

void FrtgnRun::Terminar() {
    // the report is finished under the progress display, which shows the
    // run done (100 %) before the preview or the question to print
    output.TerminarReporte();
    log.CompletarProgreso();
    log.CerrarProgreso();
    if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") output.CerrarArchivoTexto();
}

void FrtgnRun::Limpiar() {
    log.CerrarProgreso();
    output.CerrarReporte();
    QEMPM.clear();
    QHCP.clear();
    RTR.clear();
    output.CerrarArchivoTexto();
}

}  // namespace frtgn
