// What the host hands the procedure: the globals of the run (GLO, SYF) from
// the request, and the RunHost that answers the procedure's questions.
#pragma once

#include "app/run_types.h"
#include "run/frtgn_run.h"

namespace frtgn {

class DataLibrary;

// The user of a run when --user is not given.
std::string LoginName();

// Fills GLO and SYF from the request; the process record is in PRT.
void FillGlobals(DataLibrary& db, const RunRequest& request);

// The host side of the run: terminal, progress, debug switches, the
// employees asked for, notes gathered into `outcome`, and the question of a
// refused statement asked on the terminal.
RunHost MakeRunHost(const RunRequest& request, RunOutcome& outcome);

}  // namespace frtgn
