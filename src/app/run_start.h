// The start of a run: the database's write lock taken first (waited for up
// to --wait seconds on SQLite, saying who holds it), then, under it, the
// checks that another run could make untrue (the same run running, the
// period already paid), the register's "running" row in a transaction of
// its own, and the run's transaction begun at once.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_types.h"

namespace frtgn {

class DataLibrary;

// Returns the new run's id with its transaction begun; throws UsageError
// when the run is refused (nothing written then).
int64_t StartRun(DataLibrary& db, const RunRequest& request, const std::string& user);

}  // namespace frtgn
