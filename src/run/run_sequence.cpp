// The procedure's body: start-up, run set-up, output set-up, the employee
// loop and finishing. Every way out, early or not, passes through `Salir`
// and the one clean-up step, so nothing a run allocates outlives it.
#include <chrono>
#include <ctime>
#include <filesystem>

#include "output/retro_report.h"
#include "platform/printing.h"
#include "platform/progress.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

FrtgnRun::FrtgnRun(DataLibrary& database, RunHost runHost)
    : db(database), lib(database), host(std::move(runHost)) {}

FrtgnRun::~FrtgnRun() { CerrarArchivoTexto(); }

bool FrtgnRun::IsWebHost() const { return ClipUpper(db.SYF.PROCESO_WEB) == "QORIN.EXE"; }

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
        db.GLO.GLOBALREQUEST = 0;
        db.GLO.GLOBALRESPONSE = 0;
        lib.LoadParameters();
        LeerParametrosIniciales();
        IniciarENV();
        if (RTR.empty()) {
            if (IsWebHost()) Write("Debe Definir Agrupacion o Concepto En Parametros");
            else if (host.note) host.note("En Parametros: Debe Definir Agrupacion o Concepto ");
            Salir();
        }
        LeerParametrosFinales();
        Today(db.GLO.FECHA, db.GLO.HORA);
        db.SYF.PROCESO = "FRTGN";
        PrepararSalida();
        RecorrerEmpleados();
        response = 1;
        if (IsWebHost()) Salir();
        Terminar();
        Salir();
    } catch (const RunExit&) {
    }
}

void FrtgnRun::PrepararArchivoTexto() {
    CerrarArchivoTexto();
    std::string name = Clip(db.SYF.TMPFILE);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    textFile = std::fopen(name.c_str(), "w+");
}

void FrtgnRun::AbrirArchivoTexto() {
    if (textFile) return;
    textFile = std::fopen(Clip(db.SYF.TMPFILE).c_str(), "a+");
}

void FrtgnRun::CerrarArchivoTexto() {
    if (textFile) {
        std::fclose(textFile);
        textFile = nullptr;
    }
}

void FrtgnRun::PrepararSalida() {
    if (IsWebHost()) {
        db.SYF.DESTINO = "ARCHIVO";
        db.SYF.TMPFILE = Clip(db.GLO.appPath) + Clip(db.SYF.PROCESO) + Clip(db.GLO.USUARIO) + ".txt";
        Write("  iniciando " + db.SYF.PROCESO + "syf:tmpfile " + Clip(db.SYF.TMPFILE));
        Write("  Frt:Debug " + std::to_string(prm.Debug) + " VERSION " + Clip(db.SYF.CNFOPCION));
        PrepararArchivoTexto();
    } else {
        // The device was chosen on the command line before the run; a blank
        // process means the choice was abandoned.
        if (IsBlank(db.SYF.PROCESO)) Salir();
        if (Clip(db.SYF.DESTINO) == "Disco") {
            // printing goes to the file through the generic printer; the
            // printer in use before is remembered
            db.SYF.SAVPRINTER = DefaultPrinterName();
        }
        if (ClipUpper(db.SYF.DESTINO) == "ARCHIVO") PrepararArchivoTexto();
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
    if (!IsWebHost()) {
        progressDisplay = std::make_unique<ProgressDisplay>(Clip(db.PRT.rec.DESCRIPCION), host.terminal && !host.quiet);
        progressDisplay->SetText("");
        report = std::make_unique<RetroReport>();
        ReportHeaderData h;
        h.empresa = db.GLO.EMPRESA;
        h.titulo = loc.TITINF;
        h.usuario = db.GLO.USUARIO;
        h.nominaDescripcion = db.NOM.rec.DESCRIPCION;
        h.hora = db.GLO.HORA;
        h.fecha = db.GLO.FECHA;
        h.diaIni = rpt.DIAINI;
        h.diaFin = rpt.DIAFIN;
        h.fchIni = rpt.FCHINI;
        h.fchFnl = rpt.FCHFNL;
        ReportFont font;
        if (db.SYF.SLCFONT) {
            font.set = true;
            font.typeface = Clip(db.SYF.TYPEFACE);
            font.size = db.SYF.FONTSIZE;
            font.color = db.SYF.FONTCOLOR;
            font.style = db.SYF.FONTSTYLE;
        }
        report->open(h, font, db.SYF.LANDSCAPE);
    }
}

void FrtgnRun::Limpiar() {
    if (progressDisplay) progressDisplay->Close();
    progressDisplay.reset();
    report.reset();
    QEMPM.clear();
    QHCP.clear();
    RTR.clear();
    CerrarArchivoTexto();
}

}  // namespace frtgn
