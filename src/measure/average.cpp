// Average basis: the daily average of a grouping added to both daily salaries.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::promedio() {}

}  // namespace frtgn
