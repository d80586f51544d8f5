// The register of runs (table RUN) and the trace log a run keeps (RRU): the
// row a run starts with, the row it ends with, and the trace of a run whose
// novelties are rolled back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/run_command.h"

namespace frtgn {

class Backend;

// Local time as the register writes it: "yyyy-mm-dd hh:mm:ss".
std::string LocalTime();

// Adds the "running" row of a run of the process of origin `origin` and
// returns its id.
int64_t StartRegister(Backend& backend, const RunRequest& request, const std::string& user,
                      const std::string& origin);

// Ends the row of run `id` with its status and the outcome's totals.
void FinishRegister(Backend& backend, int64_t id, const std::string& status, const RunOutcome& outcome);

// Rolls the run's transaction back and keeps its trace log: the lines are
// read first (into `trace`) and written again in a transaction of their own.
void RollBackKeepingTrace(Backend& backend, int64_t runId, std::vector<std::string>& trace);

}  // namespace frtgn
