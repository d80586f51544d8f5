// Subject salary lookups: the salary in force on a day, the hourly subject salary, hours valued per subject.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::BuscarSlrCausado() {}

void FrtgnRun::SalarioAsignatura() {}

void FrtgnRun::ValorAsignaturas() {}

}  // namespace frtgn
