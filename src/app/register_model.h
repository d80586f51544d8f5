// The register of runs as every front end sees it: a run's row of RUN read
// by column name into one struct, its status an enum decided once (a
// "running" row whose run is gone is interrupted, for `frtgn runs`, the
// novelties' summary and the web host alike), and the few questions the
// front ends ask of the register. The command line's listings and the web
// host's pages are views of these records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "app/run_status.h"

namespace frtgn {

class Backend;
struct RunRequest;

struct RegisteredRun {
    int64_t id = 0;
    std::string process, payrollType, payrollClass, year, month, period;
    std::string user, started, ended, mode;
    std::string storedStatus;          // RUN.ESTADO as stored
    std::optional<RunStatus> status;   // as shown (see ShownStatus); none for a text of no status
    // NULL in rows of older versions and while running: shown blank, never 0
    std::optional<int64_t> novelties, notAdded;
    std::optional<double> value, hours;
    std::string origin;
    std::string options;  // RUN.OPCIONES as stored (RunOptionsText)
    std::string host;     // EQUIPO: the machine the run ran on
    std::optional<int64_t> pid;
    std::string message;

    // The status's text as every front end shows it ("interrupted" for a
    // dead run); the stored text when it names no status.
    std::string StatusShown() const;
    RunOptions Options() const { return ParseRunOptions(options); }
    // A dry run that can be approved (not explain's).
    bool ApprovableDryRun() const;
    // True when the run committed but its output files are not (or not
    // yet) in place: it ended between the commit and their renaming, or one
    // could not be put in place.
    bool FilesNotInPlace() const;
};

// Every run of the register in id order.
std::vector<RegisteredRun> RegisteredRuns(Backend& backend);
// The newest runs first, `limit` of them after skipping `offset`; without
// `explains`, the explains left out (an explain is registered like a dry
// run, its options "explain ...").
std::vector<RegisteredRun> RegisteredRunsNewestFirst(Backend& backend, int64_t limit, int64_t offset,
                                                     bool explains = true);
// How many rows of the register are explains (`explains`) or runs.
int64_t CountRegistered(Backend& backend, bool explains);
// Run `runId`, or nullopt when the register has none.
std::optional<RegisteredRun> FindRegisteredRun(Backend& backend, int64_t runId);
// Run `runId`; throws UsageError when the register has none.
RegisteredRun RegisteredRunOf(Backend& backend, int64_t runId);
// The "running" rows of the register whose runs are alive, newest first;
// with `same`, only those of its process, payroll and paying period.
std::vector<RegisteredRun> LiveRuns(Backend& backend, const RunRequest* same = nullptr);

// The trace log of run `runId` (table RRU), a line at a time in the order
// it was written; and a page of it with the count of all its lines.
void ForEachTraceLine(Backend& backend, int64_t runId, const std::function<void(const std::string&)>& line);
struct TraceLines {
    int64_t count = 0;
    std::vector<std::string> lines;
};
TraceLines TracePageOf(Backend& backend, int64_t runId, int64_t offset, int64_t limit);

// The run that approved dry run `dryRunId` (its options start "approves
// N") and stands: completed or cancelled, its novelties committed; 0 when
// none did. A dry run is approved once: another approval is refused
// naming this run.
int64_t ApprovingRun(Backend& backend, int64_t dryRunId);
// The later run that replaced the novelties of committed run `run`: one
// of the same paying period and origin with --replace that committed, even
// if undone since (what it deleted stays deleted); 0 when none did or
// `run` committed nothing.
int64_t ReplacingRun(Backend& backend, const RegisteredRun& run);
// The novelties of the run's process's origin already in NVN for its
// paying period.
int64_t NoveltiesInPeriod(Backend& backend, const RegisteredRun& run);

}  // namespace frtgn
