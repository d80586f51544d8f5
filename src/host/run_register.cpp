// The register of runs and the trace log kept of each run.
#include "host/run_register.h"

#include <ctime>

#include "backend/backend.h"
#include "host/run_options.h"
#include "platform/values.h"

namespace frtgn {

std::string LocalTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    // The format yields 19 characters plus the terminator, so 32 bytes suffice, and the
    // zero-padded fields make text order match time order.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// ExecuteRun calls this before the run's transaction begins, so rolling back the novelties leaves
// this row in place for FinishRegister to close.
int64_t StartRegister(Backend& be, const RunRequest& r, const std::string& user, const std::string& origin) {
    std::vector<std::string> cols{"PROCESO", "TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "USUARIO", "INICIO",
                                  "FIN", "MODO", "ESTADO", "NOVEDADES", "VALOR", "HORAS", "FALLIDAS", "ORIGEN",
                                  "OPCIONES"};
    // Values pair with `cols` by position, so a new column needs its value at the same place in
    // both lists. FIN starts empty and the totals at zero until the run ends.
    std::vector<Cell> vals{Cell::text(r.process), Cell::text(r.payrollType), Cell::text(r.payrollClass),
                           Cell::text(r.year), Cell::text(r.month), Cell::text(r.period),
                           Cell::text(CutChars(user, 20)), Cell::text(LocalTime()), Cell::text(""),
                           Cell::text(r.headless || r.explain ? "web" : "desktop"), Cell::text("running"),
                           Cell::integer(0), Cell::real(0), Cell::real(0), Cell::integer(0), Cell::text(origin),
                           Cell::text(RunOptionsText(OptionsOf(r)))};
    try {
        return be.insertReturningId("RUN", cols, vals);
    } catch (const DatabaseError& e) {
        // a register made by an earlier version: init adds what it lacks
        if (std::string(e.what()).find("column") == std::string::npos) throw;
        // Only an error whose text mentions "column" becomes a usage error with advice; any other
        // database error passes through unchanged.
        throw UsageError(std::string("the register of runs lacks a column this version writes (") + e.what() +
                         "): run frtgn init --db " + shownTarget(r.db) + " to add it");
    }
}

// Not reached when the database was lost: ExecuteRun returns first, and the row keeps "running"
// and its empty FIN.
void FinishRegister(Backend& be, int64_t id, const std::string& status, const RunOutcome& o) {
    Cell p[] = {Cell::text(LocalTime()), Cell::text(status), Cell::integer(o.novelties), Cell::real(o.value),
                Cell::real(o.hours), Cell::integer(o.failed), Cell::integer(id)};
    be.execute("UPDATE RUN SET FIN = ?, ESTADO = ?, NOVEDADES = ?, VALOR = ?, HORAS = ?, FALLIDAS = ? WHERE ID = ?", p);
}

// Expects the run's transaction to be open and leaves none open on return.
void RollBackKeepingTrace(Backend& be, int64_t runId, std::vector<std::string>& trace) {
    // Must come before the rollback, which also discards the RRU lines written inside the
    // transaction.
    trace = RunTrace(be, runId);
    be.rollback();
    be.begin();
    std::vector<std::string> cols{"RUN_ID", "TEXTO"};
    // Lines go back in the order read, because RunTrace sorts by the ID each insert receives.
    for (const auto& line : trace) {
        Cell v[] = {Cell::integer(runId), Cell::text(line)};
        be.insert("RRU", cols, v);
    }
    be.commit();
}

// A run without trace lines gives an empty vector.
std::vector<std::string> RunTrace(Backend& be, int64_t runId) {
    std::vector<std::string> lines;
    Cell p[] = {Cell::integer(runId)};
    auto c = be.query("SELECT TEXTO FROM RRU WHERE RUN_ID = ? ORDER BY ID", p);
    std::vector<Cell> row;
    while (c->next(row)) lines.push_back(row[0].asText());
    return lines;
}

}  // namespace frtgn
