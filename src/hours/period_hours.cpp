// Hours and value per salary period.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::RecorrerPeriodos() {}

void FrtgnRun::HorasPorTipo() {}

}  // namespace frtgn
