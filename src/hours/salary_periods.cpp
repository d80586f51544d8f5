// Salary periods of an employee for the hours-valued concepts.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::LiquidarPTUD() {}

void FrtgnRun::RevisarAumento() {}

void FrtgnRun::BuscarSlrAnterior() {}

}  // namespace frtgn
