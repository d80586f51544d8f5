// The start of a run under the database's write lock.
#include "app/run_start.h"
#include "app/run_status.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "app/register_model.h"
#include "app/run_register.h"
#include "app/run_request.h"
#include "backend/backend.h"
#include "external/data_library.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// A run of the register as a message names it.
std::string RunNamed(const RegisteredRun& r) {
    return Say(N_("run {run} (process {process}, {year}-{month} period {period}, user {user}, started {started}, "
                  "process id {pid} on {host})"),
               fmt::arg("run", r.id), fmt::arg("process", r.process), fmt::arg("year", r.year),
               fmt::arg("month", r.month), fmt::arg("period", r.period), fmt::arg("user", r.user),
               fmt::arg("started", r.started), fmt::arg("pid", r.pid ? std::to_string(*r.pid) : ""),
               fmt::arg("host", r.host));
}

void RefuseSameRunRunning(Backend& be, const RunRequest& r) {
    if (r.dryRun || r.explain) return;
    const auto live = LiveRuns(be, &r);
    if (!live.empty())
        throw UsageError(Say(N_("{run} is running this process and paying period: wait for it to end (see frtgn "
                                "runs); nothing was written"),
                             fmt::arg("run", RunNamed(live[0]))));
}

// The lock that puts the starts of one process and paying period one after
// the other, until the open transaction ends.
void LockPeriod(Backend& be, const RunRequest& r) {
    be.lockUntilEnd(r.process + "|" + r.payrollType + "|" + r.payrollClass + "|" + r.year + "|" + r.month + "|" +
                    r.period);
}

// BEGIN with the database's write lock, waited for up to --wait seconds.
void BeginWaiting(Backend& be, const RunRequest& r) {
    WaitingForTheLock(be, r.db, r.waitSeconds, [&] { be.begin(); });
}

}  // namespace

int64_t StartRun(DataLibrary& db, const RunRequest& r, const std::string& user) {
    Backend& be = db.backend();
    // Refused at once when the register already shows it (reading needs no
    // lock); made again under the lock, where nothing stops another process
    // from passing the same check at the same moment.
    try {
        RefuseSameRunRunning(be, r);
    } catch (const DatabaseError& e) {
        if (!be.isLockedError(e)) throw;
    }
    BeginWaiting(be, r);
    int64_t id = 0;
    {
        TransactionGuard guard(be);
        // the checks of two starts of one period are made one after the other
        LockPeriod(be, r);
        RefuseSameRunRunning(be, r);
        CheckRerun(db, r);
        id = StartRegister(be, r, user, Clip(db.PRT.rec.ORIGEN));
        guard.commit();
    }
    // The run's own transaction at once; should another writer take the
    // lock in between, it is waited for like the first.
    try {
        BeginWaiting(be, r);
    } catch (const std::exception& e) {
        RunOutcome none;
        be.setLockWait(1000);
        try {
            FinishRegister(be, id, {RunStatus::Failed, e.what()}, none);
        } catch (...) {}
        throw;
    }
    return id;
}

void RefuseUndoWhileItsPeriodRuns(Backend& be, int64_t runId, const RunRequest& period) {
    LockPeriod(be, period);
    for (const auto& live : LiveRuns(be, &period))
        if (live.id != runId)
            throw UsageError(Say(N_("{running} is running this process and paying period, and may replace the "
                                    "novelties of run {run}: wait for it to end (see frtgn runs); nothing was undone"),
                                 fmt::arg("running", RunNamed(live)), fmt::arg("run", runId)));
}

std::string LockHolder(Backend& be) {
    try {
        auto live = LiveRuns(be);
        if (!live.empty()) return RunNamed(live[0]);
    } catch (const DatabaseError&) {}
    return _("another program");
}

void WaitingForTheLock(Backend& be, const std::string& target, int seconds, const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    bool told = false;
    be.setLockWait(seconds > 0 ? 1000 : 0);
    for (;;) {
        try {
            work();
            break;
        } catch (const DatabaseError& e) {
            if (!be.isLockedError(e)) throw;
            if (be.inTransaction()) be.rollback();
            if (Clock::now() >= deadline)
                throw UsageError(Say(N_("the database {db} is locked by {holder}: gave up after {seconds} s (--wait "
                                        "SECONDS waits longer); nothing was written"),
                                     fmt::arg("db", shownTarget(target)), fmt::arg("holder", LockHolder(be)),
                                     fmt::arg("seconds", seconds)));
            if (!told) {
                std::cerr << "frtgn: "
                          << Say(N_("waiting up to {seconds} s for the database, locked by {holder}"),
                                 fmt::arg("seconds", seconds), fmt::arg("holder", LockHolder(be)))
                          << "\n";
                told = true;
            }
        }
    }
    // later statements wait as long (a rolled-back run keeps its trace)
    be.setLockWait(std::max(seconds, 10) * 1000);
}

}  // namespace frtgn
