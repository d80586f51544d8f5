// What the host does around one call of the procedure: it checks the
// request, fills the process record and the globals, records the run in the
// register, runs the procedure inside one transaction so that a run's
// novelties land together or not at all, and reports the outcome.
#pragma once

#include "app/run_types.h"

namespace frtgn {

class Backend;

// The checks of the request against the database a run makes before it
// starts (the process, the employees asked for, the paying period) on
// `backend`, without running it: a refusal throws UsageError naming its
// control, as the run would.
void CheckRunBeforeItStarts(const RunRequest& request, Backend& backend);

// Checks the request (throws UsageError) and makes the run. When `backend`
// is given the run uses it instead of opening `request.db`.
RunOutcome ExecuteRun(const RunRequest& request, Backend* backend = nullptr, const RunHooks* hooks = nullptr);

}  // namespace frtgn
