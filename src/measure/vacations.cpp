// Vacation periods: the window of the vacation calculation types narrowed to the employee's vacation.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarVAC() {}

void FrtgnRun::BuscarHVA() {}

}  // namespace frtgn
