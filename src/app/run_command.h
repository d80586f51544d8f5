// What the host does around one call of the procedure: it checks the
// request, fills the process record and the globals, records the run in the
// register, runs the procedure inside one transaction so that a run's
// novelties land together or not at all, and reports the outcome.
#pragma once

#include "app/run_types.h"

namespace frtgn {

class Backend;

// Checks the request (throws UsageError) and makes the run. When `backend`
// is given the run uses it instead of opening `request.db`.
RunOutcome ExecuteRun(const RunRequest& request, Backend* backend = nullptr, const RunHooks* hooks = nullptr);

}  // namespace frtgn
