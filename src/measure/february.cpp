// February adjustment of commercial day counts.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::manejofebrero() {}

}  // namespace frtgn
