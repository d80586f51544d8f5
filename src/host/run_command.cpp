// The host side of a run: the request checked, the globals filled, the run
// in the register, the procedure called inside one transaction, and the
// outcome. The pieces live beside this file: run_request (checks),
// run_globals (what the procedure is handed), run_register (the register
// and the trace kept), explain (one employee's lines).
#include "host/run_command.h"

#include <memory>
#include <optional>

#include "backend/backend.h"
#include "external/data_library.h"
#include "host/explain.h"
#include "host/run_checks.h"
#include "host/run_globals.h"
#include "host/run_novelties.h"
#include "host/run_register.h"
#include "host/run_request.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

namespace {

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
    if (!o.alreadyPaid.empty()) s += ", " + std::to_string(o.alreadyPaid.size()) + " already in NVN";
    if (o.refusedRows > 0) s += ", " + std::to_string(o.refusedRows) + " rows not read (see the trace)";
    return s;
}

// Each employee and concept an --append run did not add, named on stderr
// (the first ones; the trace log of the run names every one).
void NoteAlreadyPaid(RunOutcome& o) {
    constexpr size_t kNamed = 20;
    for (size_t i = 0; i < o.alreadyPaid.size() && i < kNamed; ++i)
        o.notes.push_back("not added, already in NVN for this period and origin: employee/concept " + o.alreadyPaid[i]);
    if (o.alreadyPaid.size() > kNamed)
        o.notes.push_back("... and " + std::to_string(o.alreadyPaid.size() - kNamed) +
                          " more not added (frtgn trace --run " + std::to_string(o.runId) + " names each)");
}

// A dry run shows what a run with --replace would write, unless it is asked
// to show an --append; its transaction is rolled back anyway.
void DeleteReplacedNovelties(DataLibrary& db, const RunRequest& r) {
    if (!(r.replace || ((r.dryRun || r.explain) && !r.append))) return;
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(db.PRT.rec.ORIGEN))};
    db.backend().execute("DELETE FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
                         "AND PERIODO = ? AND ORIGEN = ?",
                         p);
}

// The procedure and the end of its transaction; the register's status, or
// nothing when the database was lost (the register cannot be written).
std::optional<std::string> RunInTransaction(DataLibrary& db, const RunRequest& r, RunHost host,
                                            RunNoveltyRecorder& novelties, RunOutcome& out, const RunHooks* hooks) {
    Backend& be = db.backend();
    be.begin();
    try {
        DeleteReplacedNovelties(db, r);
        FrtgnRun run(db, std::move(host));
        run.FRTGN();
        const Globals& g = db.GLO;
        out.novelties = g.NUMERO;
        out.value = g.VALORES;
        out.hours = g.HORAS;
        out.failed = run.failedAdds;
        out.refusedRows = db.refusedRows;
        out.alreadyPaid = run.skippedAlreadyPaid;
        NoteAlreadyPaid(out);
        out.concepts = run.lib.conceptsEvaluated();
        RoundTotals(out);
        if (g.GLOBALRESPONSE != 1) {
            be.commit();
            out.summary = "cancelled";
            out.exitCode = 3;
            return "cancelled";
        }
        out.exitCode = 0;
        if (r.dryRun) {
            RollBackKeepingTrace(be, out.runId, out.trace);
            novelties.WriteKept();
            out.summary = Summary("dry run: ", out);
            return "dry run";
        }
        if (hooks && hooks->beforeCommit) {
            if (std::string veto = hooks->beforeCommit(be, out.runId); !veto.empty()) {
                RollBackKeepingTrace(be, out.runId, out.trace);
                out.novelties = 0;
                out.summary.clear();
                out.error = veto;
                out.exitCode = 1;
                return "refused";
            }
        }
        be.commit();
        out.summary = Summary("completed: ", out);
        return "completed";
    } catch (const RunStopped& e) {
        RollBackKeepingTrace(be, out.runId, out.trace);
        out.error = std::string("the run was stopped by a refused statement; its novelties were rolled back: ") + e.what();
        out.exitCode = 1;
        return "stopped";
    } catch (const ConnectionError& e) {
        try { be.rollback(); } catch (...) {}
        out.error = std::string("lost the database: ") + e.what() + "; the run's novelties were not written";
        out.exitCode = 1;
        return std::nullopt;
    } catch (const std::exception& e) {
        // A statement refused below the procedure's own tables (a payroll
        // library sum, ...) or another fatal error: stopped like a refused
        // statement, so the register and the trace log still tell the story.
        try {
            RollBackKeepingTrace(be, out.runId, out.trace);
        } catch (...) {
            try { be.rollback(); } catch (...) {}
        }
        out.error = std::string("the run was stopped by an error; its novelties were rolled back: ") + e.what();
        out.exitCode = 1;
        return "stopped";
    } catch (...) {
        try { be.rollback(); } catch (...) {}
        throw;
    }
}

}  // namespace

RunOutcome ExecuteRun(const RunRequest& request, Backend* given, const RunHooks* hooks) {
    RunRequest r = request;
    CheckRequest(r);
    std::unique_ptr<Backend> owned;
    if (!given) {
        owned = OpenRunDatabase(r);
        given = owned.get();
    }
    Backend& be = *given;
    DataLibrary db(be);
    CheckRequestAgainstDatabase(db, r);
    CheckRerun(db, r);

    std::optional<Explanation> explanation;
    if (r.explain) explanation.emplace(r);
    FillGlobals(db, r);
    RunOutcome out;
    RunHost host = MakeRunHost(r, out);
    if (r.append) {
        NoveltiesThere there = ReadNoveltiesThere(be, r, db.PRT.rec.ORIGEN);
        host.firstNovelty = there.highest + 1;
        host.alreadyPaid = std::move(there.paid);
    }
    // Only the explained employee's lines are worth storing while the whole
    // selection runs with every switch on.
    if (r.explain) {
        Explanation::follow(db, host, r.employees[0]);
        if (!r.explainTrace) explanation->tell(host, r.employees[0]);
    }
    if (hooks) {
        host.stopRequested = hooks->stopRequested;
        if (hooks->employeeStarting && !r.explain)
            host.traceOwner = [listener = hooks->employeeStarting](std::string_view employee) {
                if (!employee.empty()) listener(employee);
            };
    }

    out.runId = StartRegister(be, r, db.GLO.USUARIO, Clip(db.PRT.rec.ORIGEN));
    db.runId = out.runId;
    if (hooks && hooks->registered) hooks->registered(out.runId);
    RunNoveltyRecorder novelties(be, r.dryRun, r.explain ? r.employees[0] : std::string());
    novelties.SetRun(out.runId);
    host.noveltyAdded = [&novelties](const NvnRecord& n, const RtrLine& l) { novelties.Add(n, l); };
    const std::optional<std::string> status = RunInTransaction(db, r, std::move(host), novelties, out, hooks);
    if (!status) return out;
    // Only explain shows the trace; a run's whole trace log (millions of
    // lines with "Frt:Debug" on) is not read back into memory.
    if (r.explain && out.trace.empty()) out.trace = RunTrace(be, out.runId);
    if (explanation) out.explanation = explanation->text();
    FinishRegister(be, out.runId, *status, out);
    out.statements = be.statementCounts();
    return out;
}

}  // namespace frtgn
