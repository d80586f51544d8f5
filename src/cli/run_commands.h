// The run and explain commands of the command line (cli.cpp's table names
// them): the options of a run, and a run or explain carried out and told.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "app/run_types.h"

namespace frtgn {

// The options of `run` (explain false) or `explain` on `cmd`, into `r`;
// explain's employee into `explained`.
void AddRunOptions(CLI::App& cmd, RunRequest& r, std::string& explained, bool explain);

// A run or explain as the request says, its notes and outcome told on the
// terminal; the exit status of the run.
int ExecuteAndTell(RunRequest& r, const CLI::App& cmd);

}  // namespace frtgn
