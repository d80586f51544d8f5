// The start of a run under the database's write lock.
#include "app/run_start.h"
#include "app/run_status.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "app/run_register.h"
#include "app/run_request.h"
#include "backend/backend.h"
#include "external/data_library.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// A run of the register as a message names it.
std::string RunNamed(const std::vector<Cell>& row) {
    // ID, PROCESO, ANO, MES, PERIODO, USUARIO, INICIO, EQUIPO, PID
    return "run " + row[0].asText() + " (process " + Clip(row[1].asText()) + ", " + row[2].asText() + "-" +
           row[3].asText() + " period " + row[4].asText() + ", user " + Clip(row[5].asText()) + ", started " +
           row[6].asText() + ", process id " + row[8].asText() + " on " + Clip(row[7].asText()) + ")";
}

// The live "running" rows of the register, newest first; with `same`, only
// those of the request's process, payroll and paying period.
std::vector<std::vector<Cell>> LiveRuns(Backend& be, const RunRequest& r, bool same) {
    std::string sql = "SELECT ID, PROCESO, ANO, MES, PERIODO, USUARIO, INICIO, EQUIPO, PID FROM RUN WHERE ESTADO = " +
                      StatusLiteral(RunStatus::Running);
    std::vector<Cell> p;
    if (same) {
        sql += " AND PROCESO = ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PERIODO = ?";
        p = {Cell::text(r.process), Cell::text(r.payrollType), Cell::text(r.payrollClass),
             Cell::text(r.year),    Cell::text(r.month),       Cell::text(r.period)};
    }
    sql += " ORDER BY ID DESC";
    std::vector<std::vector<Cell>> rows;
    {
        auto c = be.query(sql, p);
        std::vector<Cell> row;
        while (c->next(row)) rows.push_back(row);
    }
    std::vector<std::vector<Cell>> live;
    for (auto& row : rows)
        if (const std::string running(StatusText(RunStatus::Running));
            ShownStatus(be, row[0].asInteger(), running, Clip(row[7].asText()), row[8].asInteger()) == running)
            live.push_back(std::move(row));
    return live;
}

void RefuseSameRunRunning(Backend& be, const RunRequest& r) {
    if (r.dryRun || r.explain) return;
    auto live = LiveRuns(be, r, true);
    if (!live.empty())
        throw UsageError(RunNamed(live[0]) +
                         " is running this process and paying period: wait for it to end "
                         "(see frtgn runs); nothing was written");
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
    try {
        // the checks of two starts of one period are made one after the other
        be.lockUntilEnd(r.process + "|" + r.payrollType + "|" + r.payrollClass + "|" + r.year + "|" + r.month + "|" +
                        r.period);
        RefuseSameRunRunning(be, r);
        CheckRerun(db, r);
        id = StartRegister(be, r, user, Clip(db.PRT.rec.ORIGEN));
        be.commit();
    } catch (...) {
        try {
            be.rollback();
        } catch (...) {}
        throw;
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

std::string LockHolder(Backend& be) {
    try {
        auto live = LiveRuns(be, RunRequest{}, false);
        if (!live.empty()) return RunNamed(live[0]);
    } catch (const DatabaseError&) {}
    return "another program";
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
                throw UsageError("the database " + shownTarget(target) + " is locked by " + LockHolder(be) +
                                 ": gave up after " + std::to_string(seconds) +
                                 " s (--wait SECONDS waits longer); nothing was written");
            if (!told) {
                std::cerr << "frtgn: waiting up to " << seconds << " s for the database, locked by " << LockHolder(be)
                          << "\n";
                told = true;
            }
        }
    }
    // later statements wait as long (a rolled-back run keeps its trace)
    be.setLockWait(std::max(seconds, 10) * 1000);
}

}  // namespace frtgn
