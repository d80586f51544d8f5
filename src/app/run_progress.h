// What the hosts show of a run in hand: how many employees it is expected to
// process, the count of its progress displays and pages.
#pragma once

#include <cstdint>

#include "app/run_types.h"

namespace frtgn {

class Backend;

// The employees a run of `r` is expected to process: those of its
// --employee list, else the rows of its occupation grouping, else the
// employees of the process's payroll (PRT.NOMINA).
int64_t EmployeesOfRun(Backend& be, const RunRequest& r);

}  // namespace frtgn
