// The register of runs (table RUN) and the trace log a run keeps (RRU).
//
// A run's row is added as "running" in a transaction of its own, with the
// host and process id of the run, so that another process sees it at once.
// The row that ends the run is written in the run's own transaction when the
// run commits (completed, cancelled): novelties and register agree whatever
// happens after. A run rolled back (dry run, stopped, failed) writes its end
// after the rollback, with its kept trace, in one transaction. A row left
// "running" by a process that died is shown as "interrupted".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_status.h"
#include "app/run_types.h"

namespace frtgn {
// What the register row of a committed run says until its files are in
// place (a run that ended in between lost them), and how it starts when a
// file could not be put in place.
inline constexpr const char* kFilesNotYetInPlace =
    "committed; its output files not yet in place (if the run has ended, they are missing)";
inline constexpr const char* kFileMissing = "its novelties are kept, but a file is missing: ";
}  // namespace frtgn

namespace frtgn {

class Backend;

// Local time as the register writes it: "yyyy-mm-dd hh:mm:ss".
std::string LocalTime();

// The end of a run in the register.
struct RegisterEnd {
    RunStatus status;     // Completed, Cancelled, DryRun, Stopped, Failed or Refused
    std::string message;  // why a run stopped or failed
};

// Adds the "running" row of a run of the process of origin `origin` and
// returns its id; on PostgreSQL the run's connection marks it alive.
int64_t StartRegister(Backend& backend, const RunRequest& request, const std::string& user, const std::string& origin);

// The run's mark of life dropped once its end is registered.
void ReleaseRun(Backend& backend, int64_t id);

// Writes the end of run `id` in the transaction in hand. A run that kept
// nothing (stopped, failed) is registered with no novelties and no totals.
void FinishRegister(Backend& backend, int64_t id, const RegisterEnd& end, const RunOutcome& outcome);

// Sets the message of run `id`'s register row, in the transaction in hand.
void SetRegisterMessage(Backend& backend, int64_t id, const std::string& message);

// The trace log of run `runId`, in the order it was written.
std::vector<std::string> RunTrace(Backend& backend, int64_t runId);

// Rolls the run's transaction back and keeps its trace log (read first,
// into `trace`) and the end of its row, in a transaction of their own.
void RollBackKeepingTrace(Backend& backend, int64_t runId, std::vector<std::string>& trace, const RegisterEnd& end,
                          const RunOutcome& outcome);

// The status every front end shows for a row of status `stored`: the same,
// or Interrupted for a Running row whose run is known to be gone (its
// PostgreSQL connection closed, or its process id dead on this host). The
// register model (register_model.h) asks it once per row read.
[[nodiscard]] RunStatus ShownStatus(Backend& backend, int64_t id, RunStatus stored, const std::string& host,
                                    int64_t pid);

// This machine's name, as the register keeps it.
std::string HostName();

}  // namespace frtgn
