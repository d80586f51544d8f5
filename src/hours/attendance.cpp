// Attendance and novelty hours, valued day by day.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::HorasAsistencia() {}

void FrtgnRun::HorasNovedad() {}

void FrtgnRun::AcumularValor() {}

}  // namespace frtgn
