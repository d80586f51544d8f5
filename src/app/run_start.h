// The start of a run: the database's write lock taken first (waited for up
// to --wait seconds on SQLite, saying who holds it), then, under it, the
// checks that another run could make untrue (the same run running, the
// period already paid), the register's "running" row in a transaction of
// its own, and the run's transaction begun at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/run_types.h"

namespace frtgn {

class Backend;
class DataLibrary;

// Returns the new run's id with its transaction begun; throws UsageError
// when the run is refused (nothing written then).
int64_t StartRun(DataLibrary& db, const RunRequest& request, const std::string& user);

// Who holds the database's write lock, as far as the register knows: the
// running run, with its user, process id and host; else "another program".
std::string LockHolder(Backend& backend);

// Inside the open transaction of the undo of run `runId`, whose process,
// payroll and paying period `period` names: a run of them that starts now
// waits for the undo to end, and one already running refuses the undo
// (UsageError naming it), the way SQLite's write lock refuses it.
void RefuseUndoWhileItsPeriodRuns(Backend& backend, int64_t runId, const RunRequest& period);

// Does `work` (a unit that leaves nothing written when it throws) while
// another connection holds the database's write lock: tried again for up to
// `seconds` (saying once on stderr that it waits, and for whom), then
// refused (UsageError, exit 2) naming what holds the lock. Every command
// that writes goes through it with its --wait SECONDS; engines that lock
// rows, not the database, never wait here.
void WaitingForTheLock(Backend& backend, const std::string& target, int seconds, const std::function<void()>& work);

}  // namespace frtgn
