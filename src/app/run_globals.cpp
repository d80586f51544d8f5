// The globals a host fills before it calls the procedure, and the host's
// answers to the procedure's questions.
#include "app/run_globals.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/row_reader.h"
#include "backend/backend.h"
#include "external/data_library.h"

namespace frtgn {

std::string LoginName() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
    return "";
}

namespace {

std::string CompanySetting(Backend& be) {
    Cell p[] = {Cell::text("EMPRESA")};
    const std::optional<Cell> value = FirstValue(be, "SELECT VALOR FROM CFG WHERE upper(CLAVE) = ?", p);
    return value ? value->asText() : "";
}

}  // namespace

void FillGlobals(DataLibrary& db, const RunRequest& r) {
    Globals& g = db.GLO;
    g.TIPO_NOM = r.payrollType;
    g.CLASE_NOM = r.payrollClass;
    g.ANO = r.year;
    g.MES = r.month;
    g.PRD = r.period;
    g.USUARIO = r.userGiven ? r.user : LoginName();
    g.EMPRESA = r.companyGiven ? r.company : CompanySetting(db.backend());
    g.appPath = r.appPath.empty() ? std::filesystem::current_path().string() : r.appPath;
    if (g.appPath.back() != '/') g.appPath += '/';

    SysGlobals& syf = db.SYF;
    syf.PROCESO_WEB = r.headless ? std::string(kWebHostProcess) : "frtgn";
    syf.CNFOPCION = "frtgn 0.1";
    if (r.headless) return;
    // Device selection: the command line has chosen it.
    syf.DESTINO = r.destination;
    syf.TMPFILE = r.file;
    syf.NCOPIAS = r.copies;
    syf.LANDSCAPE = r.landscape;
    syf.GENPRINT = "PDF";
    if (!r.font.empty()) {
        auto comma = r.font.find(',');
        syf.SLCFONT = true;
        syf.TYPEFACE = r.font.substr(0, comma);
        syf.FONTSIZE = std::stoi(r.font.substr(comma + 1));
    }
}

RunHost MakeRunHost(const RunRequest& r, RunOutcome& out) {
    RunHost host;
    host.terminal = r.terminal;
    host.quiet = r.quiet || r.headless;
    host.answerPrint = r.print;
    host.answerNoPrint = r.noPrint;
    host.debugOverride = r.debug || r.explain ? 1 : -1;
    host.reconcile = r.reconcile;
    host.conceptDebug = r.explain;
    // explain: an employee's lines may show what the employees before it
    // left in the run's variables, as in a full run; the selection processes
    // those it needs
    if (!r.explain)
        host.employees = r.employees;
    else {
        host.explainEmployee = r.employees.at(0);
        host.explainWindow = r.explainWindow;
    }
    host.stopRequested = r.stopRequested;
    host.note = [&out](const std::string& n) { out.notes.push_back(n); };
    const bool terminal = r.terminal;
    host.askEnd = [terminal](const std::string& message) {
        std::cerr << "frtgn: statement refused: " << message << "\n";
        if (!terminal) return true;
        std::cerr << "end the program? [Y/n] " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer)) return true;
        return !(answer == "n" || answer == "N" || answer == "no");
    };
    return host;
}

}  // namespace frtgn
