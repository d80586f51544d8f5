// Seniority for the types "T" and "TN": the seniority table and earlier employments.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarAntiguedad() {}

void FrtgnRun::CargarVLD() {}

void FrtgnRun::DiasReingresos() {}

}  // namespace frtgn
