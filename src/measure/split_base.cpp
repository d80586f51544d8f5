// Split-base value of type "VU": the daily value of another base before and after the change.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarOBase() {}

}  // namespace frtgn
