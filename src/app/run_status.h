// The status of a run in the register of runs (RUN.ESTADO): an enum read
// from the stored text once, and the text each status is stored and shown
// as. The texts are part of the register's format: other programs read
// them, so they never change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frtgn {

enum class RunStatus {
    Running,      // added when the run starts, in a transaction of its own
    Completed,    // committed its novelties
    Cancelled,    // stopped by the user at the progress display, committed what it wrote
    DryRun,       // made the whole run and rolled its novelties back
    Stopped,      // a fault or a signal stopped it; rolled back
    Failed,       // could not run or commit; rolled back
    Refused,      // a host's check vetoed its novelties; rolled back
    Undone,       // its novelties were deleted by undo
    Interrupted,  // shown, never stored: a running row whose run is known to be gone
};

// The stored (and shown) text: "running", "completed", "dry run", ...
std::string_view StatusText(RunStatus status);
std::string StatusLiteral(RunStatus status);  // as an SQL literal: 'running'

// The status a stored text names; nullopt for a text of no status.
[[nodiscard]] std::optional<RunStatus> StatusOf(std::string_view text);

// True when a run that ended so keeps its novelties and totals in the
// register (false for the ones that rolled back).
bool KeepsTotals(RunStatus status);

}  // namespace frtgn
