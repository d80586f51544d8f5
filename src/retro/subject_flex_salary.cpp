// Salary by subject and flexible salary: per-concept hourly salaries of employees paid by subjects or by a flexible salary.
// (filled in by its own change)
#include "run/frtgn_run.h"

namespace frtgn {

void FrtgnRun::AsignaturaEMPM() {}

void FrtgnRun::BuscarEMPC() {}

void FrtgnRun::BUSCAHSLANT() {}

void FrtgnRun::SalarioEMPM() {}

void FrtgnRun::SalarioEMPC() {}

}  // namespace frtgn
