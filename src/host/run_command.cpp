// The host side of a run: request checks, the process record and globals,
// the register of runs, the run's transaction, and the outcome.
#include "host/run_command.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "backend/backend.h"
#include "external/data_library.h"
#include "host/run_checks.h"
#include "host/run_novelties.h"
#include "output/page_export.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string LoginName() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
    return "";
}

std::string LocalTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

const char* kDestinations[] = {"Pantalla", "Impresora", "Disco", "Archivo", "MetaFile"};

void CheckSchema(Backend& be, const std::string& target) {
    for (const char* t : {"EMP", "HSL", "CPT", "CAD", "TNM", "CPR", "PRT", "NVN", "RRU", "RUN", "RNV", "VSV", "VCP"})
        if (!be.hasTable(t))
            throw UsageError("database '" + shownTarget(target) + "' has no frtgn schema (table " + t +
                             " is missing): run frtgn init --db " + shownTarget(target));
}

int64_t StartRegister(Backend& be, const RunRequest& r, const std::string& user, const std::string& origin) {
    std::vector<std::string> cols{"PROCESO", "TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "USUARIO", "INICIO",
                                  "FIN", "MODO", "ESTADO", "NOVEDADES", "VALOR", "HORAS", "FALLIDAS", "ORIGEN"};
    std::vector<Cell> vals{Cell::text(r.process), Cell::text(r.payrollType), Cell::text(r.payrollClass),
                           Cell::text(r.year), Cell::text(r.month), Cell::text(r.period),
                           Cell::text(CutChars(user, 20)), Cell::text(LocalTime()), Cell::text(""),
                           Cell::text(r.headless || r.explain ? "web" : "desktop"), Cell::text("running"),
                           Cell::integer(0), Cell::real(0), Cell::real(0), Cell::integer(0), Cell::text(origin)};
    return be.insertReturningId("RUN", cols, vals);
}

void FinishRegister(Backend& be, int64_t id, const std::string& status, const RunOutcome& o) {
    Cell p[] = {Cell::text(LocalTime()), Cell::text(status), Cell::integer(o.novelties), Cell::real(o.value),
                Cell::real(o.hours), Cell::integer(o.failed), Cell::integer(id)};
    be.execute("UPDATE RUN SET FIN = ?, ESTADO = ?, NOVEDADES = ?, VALOR = ?, HORAS = ?, FALLIDAS = ? WHERE ID = ?", p);
}

// One employee's lines of a debug trace: from its " Inicia empleado " line
// up to the blank line that opens the next employee; every time the
// selection gave the employee.
std::vector<std::string> EmployeeTrace(const std::vector<std::string>& trace, const std::string& employee) {
    const std::string opening = " Inicia empleado ";
    const std::string mine = opening + Pad(Clip(employee), 20) + " ";
    std::vector<std::string> lines;
    bool in = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string& line = trace[i];
        if (line.rfind(opening, 0) == 0) in = line.rfind(mine, 0) == 0;
        // the blank line that opens the next employee (the last line when
        // the next employee's own lines were not kept)
        const bool opensNext =
            line.empty() && (i + 1 == trace.size() || trace[i + 1].rfind(opening, 0) == 0);
        if (in && !opensNext) lines.push_back(line);
    }
    return lines;
}

// The run's novelties go; its trace log stays (for explain, only the
// explained employee's lines: the rest is a full debug trace of the company).
void RollBackKeepingTrace(Backend& be, int64_t runId, std::vector<std::string>& trace,
                          const std::string* explained = nullptr) {
    trace = RunTrace(be, runId);
    if (explained) trace = EmployeeTrace(trace, *explained);
    be.rollback();
    be.begin();
    std::vector<std::string> cols{"RUN_ID", "TEXTO"};
    for (const auto& line : trace) {
        Cell v[] = {Cell::integer(runId), Cell::text(line)};
        be.insert("RRU", cols, v);
    }
    be.commit();
}

// Each novelty's hours are in hundredths and its value in whole units; their
// sums are shown (and registered) the same way, without the binary drift of
// adding thousands of reals.
void RoundTotals(RunOutcome& o) {
    o.value = RoundDecimal(o.value, 2);
    o.hours = RoundDecimal(o.hours, 2);
}

std::string Summary(const char* head, const RunOutcome& o) {
    std::string s = std::string(head) + std::to_string(o.novelties) + " novelties" +
                    (std::string(head) == "dry run: " ? " would be written" : "") + ", value " + TraceNumber(o.value) +
                    ", hours " + TraceNumber(o.hours);
    if (o.failed > 0) s += ", " + std::to_string(o.failed) + " not added";
    return s;
}

}  // namespace

std::vector<std::string> RunTrace(Backend& be, int64_t runId) {
    std::vector<std::string> lines;
    Cell p[] = {Cell::integer(runId)};
    auto c = be.query("SELECT TEXTO FROM RRU WHERE RUN_ID = ? ORDER BY ID", p);
    std::vector<Cell> row;
    while (c->next(row)) lines.push_back(row[0].asText());
    return lines;
}

void ValidatePeriod(RunRequest& r) {
    if (r.process.empty()) throw UsageError("--process is required");
    // a longer code would be cut to the key's width and find another process
    if (CharCount(r.process) > 4) throw UsageError("--process has at most 4 characters, got '" + r.process + "'");
    if (r.payrollType.empty()) throw UsageError("--payroll-type is required");
    if (r.payrollClass.empty()) throw UsageError("--payroll-class is required");
    if (r.year.size() != 4 || !AllDigits(r.year)) throw UsageError("--year must be 4 digits, got '" + r.year + "'");
    if (!AllDigits(r.month) || r.month.size() > 2 || std::stoi(r.month) < 1 || std::stoi(r.month) > 12)
        throw UsageError("--month must be 1 to 12, got '" + r.month + "'");
    if (r.month.size() == 1) r.month = "0" + r.month;
    if (r.period.empty() || CharCount(r.period) > 2) throw UsageError("--period must be 1 or 2 characters, got '" + r.period + "'");
    if (r.period.size() == 1 && AllDigits(r.period)) r.period = "0" + r.period;
    if (CharCount(r.payrollType) > 4) throw UsageError("--payroll-type has at most 4 characters, got '" + r.payrollType + "'");
    if (CharCount(r.payrollClass) > 4) throw UsageError("--payroll-class has at most 4 characters, got '" + r.payrollClass + "'");
    bool known = false;
    for (const char* d : kDestinations)
        if (EqualsNoCase(d, r.destination)) { r.destination = d; known = true; }
    if (!known)
        throw UsageError("unknown destination '" + r.destination +
                         "': use Pantalla, Impresora, Disco, Archivo or MetaFile");
    if ((r.destination == "Disco" || r.destination == "Archivo" || r.destination == "MetaFile") && r.file.empty() &&
        !r.headless)
        throw UsageError("destination " + r.destination + " needs --file PATH");
    if (!r.file.empty() && !r.headless) {
        auto parent = std::filesystem::path(r.file).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent))
            throw UsageError("the folder of --file '" + r.file + "' does not exist");
    }
    if (r.copies < 1) throw UsageError("--copies must be at least 1");
    if (!r.font.empty()) {
        auto comma = r.font.find(',');
        if (comma == std::string::npos || comma == 0 || !AllDigits(r.font.substr(comma + 1)))
            throw UsageError("--font must be FACE,SIZE (for example \"DejaVu Sans Mono,9\"), got '" + r.font + "'");
    }
    if (r.replace && r.append) throw UsageError("--replace and --append exclude each other");
}

RunOutcome ExecuteRun(const RunRequest& request, Backend* given) {
    RunRequest r = request;
    ValidatePeriod(r);
    if (r.explain && r.employees.size() != 1) throw UsageError("explain needs exactly one --employee CODE");
    std::unique_ptr<Backend> owned;
    if (!given) {
        const bool isUri = IsPostgresTarget(r.db);
        if (!isUri && !std::filesystem::exists(r.db))
            throw UsageError("database '" + r.db + "' does not exist (create it with frtgn init --db " + r.db +
                             " or frtgn demo --db " + r.db + ")");
        owned = openBackend(r.db, true);
        given = owned.get();
    }
    Backend& be = *given;
    CheckSchema(be, r.db);

    DataLibrary db(be);
    db.PRT.Clear();
    db.PRT.rec.PROCESO = Pad(r.process, 4);
    if (!db.PRT.GetByKey()) throw UsageError("process '" + r.process + "' is not in table PRT");
    for (const auto& e : r.employees) {
        Cell p[] = {Cell::text(Clip(e))};
        std::vector<Cell> row;
        if (CharCount(e) > 20 || !be.query("SELECT 1 FROM EMP WHERE EMPLEADO = ?", p)->next(row))
            throw UsageError("employee '" + e + "' is not in table EMP");
    }
    CheckPayingPeriod(db, r);
    db.NOM.Clear();
    db.NOM.rec.NOMINA = db.PRT.rec.NOMINA;
    db.NOM.GetByKey();

    // Novelties of the same period and origin already there?
    {
        Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                    Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(db.PRT.rec.ORIGEN))};
        auto c = be.query("SELECT COUNT(*) FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
                          "AND PERIODO = ? AND ORIGEN = ?", p);
        std::vector<Cell> row;
        int64_t existing = c->next(row) ? row[0].asInteger() : 0;
        if (existing > 0 && !r.replace && !r.append && !r.dryRun && !r.explain)
            throw UsageError("NVN already holds " + std::to_string(existing) + " novelties of payroll " + r.payrollType +
                             "/" + r.payrollClass + " " + r.year + "-" + r.month + " period " + r.period +
                             " origin '" + Clip(db.PRT.rec.ORIGEN) + "': use --replace to replace them or --append to add");
    }

    // The globals the host fills before the call.
    Globals& g = db.GLO;
    g.TIPO_NOM = r.payrollType;
    g.CLASE_NOM = r.payrollClass;
    g.ANO = r.year;
    g.MES = r.month;
    g.PRD = r.period;
    g.USUARIO = r.userGiven ? r.user : LoginName();
    if (r.companyGiven) {
        g.EMPRESA = r.company;
    } else {
        Cell p[] = {Cell::text("EMPRESA")};
        auto c = be.query("SELECT VALOR FROM CFG WHERE upper(CLAVE) = ?", p);
        std::vector<Cell> row;
        g.EMPRESA = c->next(row) ? row[0].asText() : "";
    }
    std::string explainDir;
    if (r.explain) {
        char tmpl[] = "/tmp/frtgn-explain-XXXXXX";
        if (char* d = mkdtemp(tmpl)) explainDir = d;
        r.appPath = explainDir;
        r.headless = true;
        r.dryRun = true;
    }
    g.appPath = r.appPath.empty() ? std::filesystem::current_path().string() : r.appPath;
    if (g.appPath.back() != '/') g.appPath += '/';

    SysGlobals& syf = db.SYF;
    syf.PROCESO_WEB = r.headless ? "Qorin.exe" : "frtgn";
    syf.CNFOPCION = "frtgn 0.1";
    if (!r.headless) {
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

    RunHost host;
    host.terminal = r.terminal;
    host.quiet = r.quiet || r.headless;
    host.answerPrint = r.print;
    host.debugOverride = r.debug || r.explain ? 1 : -1;
    host.conceptDebug = r.explain;
    // explain runs the whole selection: an employee's lines may show what the
    // employees before it left in the run's variables, as in a full run
    if (!r.explain) host.employees = r.employees;
    RunOutcome out;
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

    out.runId = StartRegister(be, r, g.USUARIO, Clip(db.PRT.rec.ORIGEN));
    db.runId = out.runId;
    std::string status;
    const std::string* explained = r.explain ? &r.employees[0] : nullptr;
    RunNoveltyRecorder novelties(be, r.dryRun, explained ? *explained : std::string());
    novelties.SetRun(out.runId);
    host.noveltyAdded = [&novelties](const NvnRecord& n, const RtrLine& l) { novelties.Add(n, l); };
    if (explained) {
        // Only the explained employee's lines are worth storing while the
        // whole selection runs with every switch on.
        auto in = std::make_shared<bool>(false);
        const std::string opening = " Inicia empleado ";
        const std::string mine = opening + Pad(Clip(*explained), 20) + " ";
        db.traceFilter = [in, opening, mine](std::string_view line) {
            if (line.rfind(opening, 0) == 0) *in = line.rfind(mine, 0) == 0;
            return *in;
        };
    }
    be.begin();
    try {
        // A dry run shows what a run with --replace would write, unless it
        // is asked to show an --append; its transaction is rolled back anyway.
        if (r.replace || ((r.dryRun || r.explain) && !r.append)) {
            Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                        Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(db.PRT.rec.ORIGEN))};
            be.execute("DELETE FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
                       "AND PERIODO = ? AND ORIGEN = ?", p);
        }
        FrtgnRun run(db, host);
        run.FRTGN();
        out.novelties = g.NUMERO;
        out.value = g.VALORES;
        out.hours = g.HORAS;
        out.failed = run.failedAdds;
        out.concepts = run.lib.conceptsEvaluated();
        RoundTotals(out);
        if (g.GLOBALRESPONSE == 1) {
            if (r.dryRun) {
                RollBackKeepingTrace(be, out.runId, out.trace, explained);
                novelties.WriteKept();
                status = "dry run";
                out.summary = Summary("dry run: ", out);
            } else {
                be.commit();
                status = "completed";
                out.summary = Summary("completed: ", out);
            }
            out.exitCode = 0;
        } else {
            be.commit();
            status = "cancelled";
            out.summary = "cancelled";
            out.exitCode = 3;
        }
    } catch (const RunStopped& e) {
        RollBackKeepingTrace(be, out.runId, out.trace, explained);
        status = "stopped";
        out.error = std::string("the run was stopped by a refused statement; its novelties were rolled back: ") + e.what();
        out.exitCode = 1;
    } catch (const ConnectionError& e) {
        try { be.rollback(); } catch (...) {}
        out.error = std::string("lost the database: ") + e.what() + "; the run's novelties were not written";
        out.exitCode = 1;
        if (!explainDir.empty()) std::filesystem::remove_all(explainDir);
        return out;
    } catch (const std::exception& e) {
        // A statement refused below the procedure's own tables (a payroll
        // library sum, ...) or another fatal error: stopped like a refused
        // statement, so the register and the trace log still tell the story.
        try {
            RollBackKeepingTrace(be, out.runId, out.trace, explained);
        } catch (...) {
            try { be.rollback(); } catch (...) {}
        }
        status = "stopped";
        out.error = std::string("the run was stopped by an error; its novelties were rolled back: ") + e.what();
        out.exitCode = 1;
    } catch (...) {
        try { be.rollback(); } catch (...) {}
        if (!explainDir.empty()) std::filesystem::remove_all(explainDir);
        throw;
    }
    // Only explain shows the trace; a run's whole trace log (millions of
    // lines with "Frt:Debug" on) is not read back into memory.
    if (r.explain && out.trace.empty()) out.trace = RunTrace(be, out.runId);
    FinishRegister(be, out.runId, status, out);
    out.statements = be.statementCounts();
    if (!explainDir.empty()) std::filesystem::remove_all(explainDir);
    return out;
}

}  // namespace frtgn
