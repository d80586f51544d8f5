// Day count around the change date: the retroactive window of a concept split at the employee's change date, in calendar or commercial days.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarDias() {}

}  // namespace frtgn
