// Payments already made: the value and hours paid over the payment window of a concept.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarPago() {}

}  // namespace frtgn
