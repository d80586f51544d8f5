// The register of runs and the trace log kept of each run.
#include "app/run_register.h"
#include "app/register_model.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "app/run_options.h"
#include "backend/backend.h"
#include "platform/values.h"

namespace frtgn {

// Keeps one RUN row for a run from start to end. StartRegister inserts it as running and marks the
// run held, FinishRegister fills in its end, and ReleaseRun drops the mark afterwards. A run that
// is undone ends through RollBackKeepingTrace instead, which carries its trace lines across the
// rollback. ShownStatus reads the row from the other side and uses the mark, or the stored host
// and process id, to tell a live run from a dead one.
std::string LocalTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

namespace {

// Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as gone:
// EPERM means that it lives under another user. Ids of 0 or less are ruled out first, because kill
// takes them as process groups.
bool ProcessGone(int64_t pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string HostName() {
    // The buffer is zeroed and its last byte withheld from gethostname, so a name that fills it
    // still ends in a null.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return CutChars(name, 64);
}

int64_t StartRegister(Backend& be, const RunRequest& r, const std::string& user, const std::string& origin) {
    std::vector<std::string> cols{"PROCESO",  "TIPO_NOM", "CLASE_NOM", "ANO",    "MES",       "PERIODO", "USUARIO",
                                  "INICIO",   "FIN",      "MODO",      "ESTADO", "NOVEDADES", "VALOR",   "HORAS",
                                  "FALLIDAS", "ORIGEN",   "OPCIONES",  "EQUIPO", "PID"};
    // Values pair with `cols` by position, so a column added to one list needs its value at the
    // same place in the other.
    std::vector<Cell> vals{Cell::text(r.process),
                           Cell::text(r.payrollType),
                           Cell::text(r.payrollClass),
                           Cell::text(r.year),
                           Cell::text(r.month),
                           Cell::text(r.period),
                           Cell::text(CutChars(user, 20)),
                           Cell::text(LocalTime()),
                           Cell::text(""),
                           Cell::text(r.headless || r.explain ? "web" : "desktop"),
                           Cell::text(std::string(StatusText(RunStatus::Running))),
                           Cell::integer(0),
                           Cell::real(0),
                           Cell::real(0),
                           Cell::integer(0),
                           Cell::text(origin),
                           Cell::text(RunOptionsText(OptionsOf(r))),
                           Cell::text(HostName()),
                           Cell::integer(getpid())};
    int64_t id = 0;
    try {
        id = be.insertReturningId("RUN", cols, vals);
    } catch (const DatabaseError& e) {
        // a register made by an earlier version: init adds what it lacks
        if (std::string(e.what()).find("column") == std::string::npos) throw;
        throw UsageError(std::string("the register of runs lacks a column this version writes (") + e.what() +
                         "): run frtgn init --db " + shownTarget(r.db) + " to add it");
    }
    // ShownStatus asks for this mark through runHeld, so it is set as soon as the id is known.
    be.holdRun(id);
    return id;
}

void ReleaseRun(Backend& be, int64_t id) { be.releaseRun(id); }

void FinishRegister(Backend& be, int64_t id, const RegisterEnd& end, const RunOutcome& o) {
    // A status that keeps no totals registers zeros, whatever the outcome counted before the run
    // was undone.
    const bool kept = KeepsTotals(end.status);
    Cell p[] = {Cell::text(LocalTime()),
                Cell::text(std::string(StatusText(end.status))),
                Cell::integer(kept ? o.novelties : 0),
                Cell::real(kept ? o.value : 0),
                Cell::real(kept ? o.hours : 0),
                Cell::integer(kept ? o.failed : 0),
                Cell::text(CutChars(end.message, 255)),
                Cell::integer(id)};
    be.execute(
        "UPDATE RUN SET FIN = ?, ESTADO = ?, NOVEDADES = ?, VALOR = ?, HORAS = ?, FALLIDAS = ?, MENSAJE = ? "
        "WHERE ID = ?",
        p);
}

void SetRegisterMessage(Backend& be, int64_t id, const std::string& message) {
    Cell p[] = {Cell::text(CutChars(message, 255)), Cell::integer(id)};
    be.execute("UPDATE RUN SET MENSAJE = ? WHERE ID = ?", p);
}

void RollBackKeepingTrace(Backend& be, int64_t runId, std::vector<std::string>& trace, const RegisterEnd& end,
                          const RunOutcome& outcome) {
    // The lines must be in memory before the rollback, which removes those written in the open
    // transaction.
    trace = RunTrace(be, runId);
    be.rollback();
    // The trace lines and the end of the row share this new transaction, so neither is stored
    // without the other.
    be.begin();
    std::vector<std::string> cols{"RUN_ID", "TEXTO"};
    for (const auto& line : trace) {
        Cell v[] = {Cell::integer(runId), Cell::text(line)};
        be.insert("RRU", cols, v);
    }
    FinishRegister(be, runId, end, outcome);
    be.commit();
}

RunStatus ShownStatus(Backend& be, int64_t id, RunStatus stored, const std::string& host, int64_t pid) {
    // Only a stored Running is in doubt; an end once written is final.
    if (stored != RunStatus::Running) return stored;
    // a run is alive while its connection holds it, or else while its process lives
    if (const std::optional<bool> held = be.runHeld(id)) return *held ? stored : RunStatus::Interrupted;
    // A process id means something only on the machine that gave it, so a row from another host
    // stays as stored.
    return host == HostName() && ProcessGone(pid) ? RunStatus::Interrupted : stored;
}

std::vector<std::string> RunTrace(Backend& be, int64_t runId) {
    std::vector<std::string> lines;
    ForEachTraceLine(be, runId, [&lines](const std::string& line) { lines.push_back(line); });
    return lines;
}

}  // namespace frtgn
