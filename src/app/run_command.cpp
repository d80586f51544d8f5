// The host side of a run: the request checked, the globals filled, the run
// in the register, the procedure called inside one transaction, and the
// outcome. The pieces live beside this file: run_request (checks),
// run_globals (what the procedure is handed), run_register (the register
// and the trace kept), explain (one employee's lines).
#include "app/run_command.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/cross_references.h"
#include "app/explain.h"
#include "app/row_reader.h"
#include "app/run_checks.h"
#include "app/run_globals.h"
#include "app/run_novelties.h"
#include "app/run_progress.h"
#include "app/run_register.h"
#include "app/run_request.h"
#include "app/run_start.h"
#include "backend/backend.h"
#include "external/data_library.h"
#include "platform/language.h"
#include "platform/output_files.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

namespace {

// Why a run was asked to stop, in the user's language ("asked to stop
// before employee E00012" is the register's English).
std::string StopForPeople(const std::string& why) {
    const std::string before = "asked to stop before employee ";
    if (why.rfind(before, 0) == 0)
        return Say(N_("asked to stop before employee {employee}"), fmt::arg("employee", why.substr(before.size())));
    return why;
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
// to show an --append; its transaction is rolled back anyway. The count of
// the novelties deleted.
int64_t DeleteReplacedNovelties(DataLibrary& db, const RunRequest& r) {
    if (!(r.replace || ((r.dryRun || r.explain) && !r.append))) return 0;
    Cell p[] = {Cell::text(r.payrollType), Cell::text(r.payrollClass), Cell::text(r.year),
                Cell::text(r.month),       Cell::text(r.period),       Cell::text(Clip(db.PRT.rec.ORIGEN))};
    const std::string where = " FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
                              "AND PERIODO = ? AND ORIGEN = ?";
    const std::optional<Cell> held = FirstValue(db.backend(), "SELECT COUNT(*)" + where, p);
    const int64_t count = held ? held->asInteger() : 0;
    if (count > 0) db.backend().execute("DELETE" + where, p);
    return count;
}

// An employee of no payroll type, class or state (NULL), or whose type or
// class ends in blanks, is never selected by the employee statement, whose
// comparisons a NULL fails and whose payroll code keeps the blanks: the row
// is named and counted as the row not read it is, before the procedure
// starts.
void NameUnselectableEmployees(DataLibrary& db) {
    if (!db.EMP.SetStatement("SELECT * FROM EMP WHERE TIPO_NOM IS NULL OR CLASE_NOM IS NULL OR ESTADO IS NULL "
                             "OR TIPO_NOM LIKE '% ' OR CLASE_NOM LIKE '% '"))
        return;
    while (db.EMP.Next()) {
    }
    db.EMP.Close();
    db.EMP.Clear();
}


// A test stops the process at a named point (FRTGN_TEST_STOP_AT=committed:
// between the commit and the renaming of the files; registered: once the
// register shows the run running, before its first employee) to kill it
// there, to change what follows or to start another run beside it.
void StopHereForTests(std::string_view point) {
    const char* at = std::getenv("FRTGN_TEST_STOP_AT");
    if (at && point == at) raise(SIGSTOP);
}

// How a run that did not complete ends: its novelties rolled back, its
// trace and register row kept. When even that fails (the database is gone
// or full), the row stays "running" and `runs` shows it interrupted.
RegisterEnd RolledBack(Backend& be, RunOutcome& out, RegisterEnd end, int exitCode, const std::string& error) {
    out.exitCode = exitCode;
    out.error = error;
    try {
        RollBackKeepingTrace(be, out.runId, out.trace, end, out);
    } catch (const std::exception& e) {
        try {
            be.rollback();
        } catch (...) {}
        out.error += std::string("; the register could not be written: ") + e.what();
    }
    return end;
}

// The run's work once the procedure is back: a committing run writes its
// register row and puts its files in place in its own transaction, so
// exit 0 means every part of it is there.
RegisterEnd Complete(Backend& be, const RunRequest& r, RunNoveltyRecorder& novelties, OutputFiles& files,
                     RunOutcome& out, bool completed, const RunHooks* hooks) {
    if (!files.error().empty()) throw OutputError(files.error());
    if (completed && r.dryRun) {
        RegisterEnd end{RunStatus::DryRun, ""};
        RollBackKeepingTrace(be, out.runId, out.trace, end, out);
        novelties.WriteKept();
        files.putInPlace();
        out.summary = Summary("dry run: ", out);
        out.exitCode = 0;
        return end;
    }
    if (completed && hooks && hooks->beforeCommit) {
        if (std::string veto = hooks->beforeCommit(be, out.runId); !veto.empty()) {
            files.discard();
            RegisterEnd refused = RolledBack(be, out, {RunStatus::Refused, veto}, 1, veto);
            out.novelties = 0;
            out.summary.clear();
            return refused;
        }
    }
    // Committed first, then the files renamed: a file under its final name
    // is always one of a committed run. Until they are in place the register
    // row says so, and keeps saying so when the run ends in between.
    const bool placing = files.pending();
    RegisterEnd end{completed ? RunStatus::Completed : RunStatus::Cancelled, placing ? kFilesNotYetInPlace : ""};
    FinishRegister(be, out.runId, end, out);
    be.commit();
    StopHereForTests("committed");
    out.summary = completed ? Summary("completed: ", out) : "cancelled";
    out.exitCode = completed ? 0 : 3;
    if (!placing) return end;
    try {
        files.putInPlace();
        end.message.clear();
    } catch (const std::exception& e) {
        // the novelties stay (they are committed); the run says the file is missing
        end.message = std::string(kFileMissing) + e.what();
        out.error = "the run " + std::string(completed ? "completed" : "was cancelled") + " and " + end.message;
        out.exitCode = 1;
    }
    try {
        be.begin();
        SetRegisterMessage(be, out.runId, end.message);
        be.commit();
    } catch (const DatabaseError& e) {
        try {
            be.rollback();
        } catch (...) {}
        out.notes.push_back(std::string("the register row could not be told the files are in place: ") + e.what());
    }
    return end;
}

// Why the procedure cancelled the run, in the user's language: what the
// data shows of the cause it met (the words of check), else the cause.
std::string CancelReason(Backend& be, const RunRequest& r, StartCancel cause) {
    using Cause = StartCancellation::Cause;
    const auto of = [&](Cause c) -> std::string {
        for (auto& found : StartUpCancellations(be, r.process, r.payrollType))
            if (found.cause == c) return std::move(found.text);
        return {};
    };
    const auto p = fmt::arg("process", r.process);
    std::string why;
    switch (cause) {
        case StartCancel::ConceptNotDefined:
            why = of(Cause::ConceptNotDefined);
            return why.empty() ? Say(N_("process {process}: its concept PRT.CPT_RET is not a concept of CPT: the run "
                                        "was cancelled"),
                                     p)
                               : why;
        case StartCancel::PayrollTypeNotDefined:
            why = of(Cause::PayrollTypeNotDefined);
            return why.empty() ? Say(N_("payroll type {type} is not a row of TNM: the run was cancelled"),
                                     fmt::arg("type", r.payrollType))
                               : why;
        case StartCancel::NoConcepts:
            why = of(Cause::NoConcepts);
            return why.empty() ? Say(N_("process {process} has no concept to pay (PRT.CPT_RET, PRT.AGRUP_CPT and "
                                        "CAD): the run was cancelled"),
                                     p)
                               : why;
        case StartCancel::DeviceAbandoned: return _("no output device was chosen: the run was cancelled");
        case StartCancel::None: break;
    }
    return _("the procedure cancelled the run (its trace log tells where: frtgn trace)");
}

// The procedure and the end of its transaction; the end registered, or
// nothing when the database was lost (the register cannot be written).
std::optional<RegisterEnd> RunInTransaction(DataLibrary& db, const RunRequest& r, RunHost host,
                                            RunNoveltyRecorder& novelties, RunOutcome& out, const RunHooks* hooks) {
    Backend& be = db.backend();
    OutputFiles files;
    host.outputFiles = &files;
    TransactionGuard guard(be);  // what the handlers below do not catch
    try {
        out.replaced = DeleteReplacedNovelties(db, r);
        NameUnselectableEmployees(db);
        db.FindUnreadableRows();
        FrtgnRun run(db, std::move(host));
        run.FRTGN();
        const Globals& g = db.GLO;
        // every novelty is within 1e15, so their totals are finite; were
        // one not, the summary and the register would show it as 0
        if (!std::isfinite(g.VALORES) || !std::isfinite(g.HORAS))
            throw NoveltyOutOfBounds(Say(N_("the run's totals (value {value}, hours {hours}) are not finite numbers; "
                                            "the run stops and writes no novelty"),
                                         fmt::arg("value", g.VALORES), fmt::arg("hours", g.HORAS)));
        out.novelties = g.NUMERO;
        out.value = g.VALORES;
        out.hours = g.HORAS;
        out.failed = run.failedAdds;
        out.refusedRows = db.refusedRows;
        out.concepts = run.lib.conceptsEvaluated();
        RoundTotals(out);
        out.alreadyPaid = run.skippedAlreadyPaid;
        NoteAlreadyPaid(out);
        if (g.GLOBALRESPONSE != 1) out.cancelReason = CancelReason(be, r, run.cancelled);
        return Complete(be, r, novelties, files, out, g.GLOBALRESPONSE == 1, hooks);
    } catch (const StopRequested& e) {
        // the command line's stop is a signal's (130, 143); a host's own
        // stop button ends the run like any other stop
        return RolledBack(be, out, {RunStatus::Stopped, e.what()}, r.stopRequested ? kExitStopRequested : 1,
                          Say(N_("stopped: {why}; the run's novelties were rolled back"),
                              fmt::arg("why", StopForPeople(e.what()))));
    } catch (const NoveltyOutOfBounds& e) {
        return RolledBack(be, out, {RunStatus::Stopped, e.what()}, 1, e.what());
    } catch (const RunStopped& e) {
        return RolledBack(
            be, out, {RunStatus::Stopped, e.what()}, 1,
            Say(N_("the run was stopped by a refused statement; its novelties were rolled back: {error}"),
                fmt::arg("error", e.what())));
    } catch (const ConnectionError& e) {
        try {
            be.rollback();
        } catch (...) {}
        out.error = std::string("lost the database: ") + e.what() + "; the run's novelties were not written";
        out.exitCode = 1;
        return std::nullopt;
    } catch (const DatabaseError& e) {
        files.withdraw();
        if (be.isStorageError(e))
            return RolledBack(be, out, {RunStatus::Failed, e.what()}, 1,
                              std::string("the run failed; its novelties were rolled back: ") + e.what());
        // A statement refused below the procedure's own tables (a payroll
        // library sum, ...): stopped like a refused statement, so the
        // register and the trace log still tell the story.
        return RolledBack(be, out, {RunStatus::Stopped, e.what()}, 1,
                          std::string("the run was stopped by an error; its novelties were rolled back: ") + e.what());
    } catch (const std::exception& e) {
        files.withdraw();
        // an output file that could not be written, a commit that failed
        return RolledBack(be, out, {RunStatus::Failed, e.what()}, 1,
                          std::string("the run failed; its novelties were rolled back: ") + e.what());
    }
}

}  // namespace

void CheckRunBeforeItStarts(const RunRequest& request, Backend& be) {
    DataLibrary db(be);
    CheckRequestAgainstDatabase(db, request);
}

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
    std::vector<std::string> notes = CheckRequestAgainstDatabase(db, r);

    std::optional<Explanation> explanation;
    if (r.explain) explanation.emplace(r);
    FillGlobals(db, r);
    RunOutcome out;
    out.notes = std::move(notes);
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
        if (hooks->stopRequested) host.stopRequested = hooks->stopRequested;
        if (hooks->employeeStarting && !r.explain)
            host.traceOwner = [listener = hooks->employeeStarting, &db](std::string_view employee) {
                if (!employee.empty())
                    listener(employee, Clip(db.EMP.rec.APELLIDO) + " " + Clip(db.EMP.rec.NOMBRE));
            };
    }

    out.runId = StartRun(db, r, db.GLO.USUARIO);
    StopHereForTests("registered");
    db.runId = out.runId;
    if (hooks && hooks->registered) hooks->registered(out.runId);
    if (hooks && hooks->employeesExpected) hooks->employeesExpected(EmployeesOfRun(be, r));
    RunNoveltyRecorder novelties(be, r.dryRun, r.explain ? r.employees[0] : std::string());
    novelties.SetRun(out.runId);
    host.noveltyAdded = [&novelties, hooks](const NvnRecord& n, const RtrLine& l) {
        novelties.Add(n, l);
        if (hooks && hooks->noveltyWritten) hooks->noveltyWritten(n);
    };
    const std::optional<RegisterEnd> end = RunInTransaction(db, r, std::move(host), novelties, out, hooks);
    if (!end) return out;
    // Only explain shows the trace; a run's whole trace log (millions of
    // lines with "Frt:Debug" on) is not read back into memory.
    try {
        if (r.explain && out.trace.empty()) out.trace = RunTrace(be, out.runId);
        ReleaseRun(be, out.runId);
    } catch (const DatabaseError&) {}
    if (explanation) {
        out.explanation = explanation->text();
        if (!explanation->forPeople().employee.empty())
            out.forPeople = std::make_shared<const PeopleExplanation>(explanation->forPeople());
    }
    out.statements = be.statementCounts();
    return out;
}

}  // namespace frtgn
