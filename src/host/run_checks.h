// What the host checks before a run writes anything: the paying period is
// a period of the paying payroll, the paying payroll is the process's own,
// the process's origin has not paid this payroll in another period, and the
// run parameters are in range. Each refusal names what it found (exit 2).
#pragma once

#include "host/run_command.h"

namespace frtgn {

class DataLibrary;

// Throws UsageError; `db` holds the process record in its PRT buffer.
void CheckPayingPeriod(DataLibrary& db, const RunRequest& request);

}  // namespace frtgn
