// The register of runs as every front end sees it: a run's row of RUN read
// by column name into one struct, its status an enum decided once (a
// "running" row whose run is gone is interrupted, for `frtgn runs`, the
// novelties' summary and the web host alike), and the few questions the
// front ends ask of the register. The command line's listings and the web
// host's pages are views of these records.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "app/run_status.h"

namespace frtgn {

class Backend;
struct Cell;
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
[[nodiscard]] std::optional<RegisteredRun> FindRegisteredRun(Backend& backend, int64_t runId);
// Run `runId`; throws UsageError when the register has none.
RegisteredRun RegisteredRunOf(Backend& backend, int64_t runId);
// The "running" rows of the register whose runs are alive, newest first;
// with `same`, only those of its process, payroll and paying period.
std::vector<RegisteredRun> LiveRuns(Backend& backend, const RunRequest* same = nullptr);

// A novelty a run recorded (RNV: what it wrote to NVN, or a dry run would
// have), with the figures of the line that produced it, its employee's name
// (EMP) and its concept's description and base factor (CPT).
struct RecordedNovelty {
    double consecutive = 0;
    std::string employee, surname, givenName;
    std::string conceptCode, description, operation;
    int32_t from = 0, to = 0;  // day numbers; 0: no date
    double hours = 0, value = 0;
    double hoursBefore = 0, hoursAfter = 0, hoursPaid = 0;
    double valuePaid = 0, valueDue = 0, difference = 0;  // VLRPGD, VLRTTL, VLRRET
    double salaryBefore = 0, salaryAfter = 0;            // hourly: SLRANT, SLRACT
    double baseFactor = 0;                               // CPT.FCTBSC

    // The surname, then the given name when there is one.
    std::string Name() const;
    // An accumulator novelty (operation 5), which the report leaves out.
    bool Accumulator() const;
};

// The novelties of run `runId` in number order, with the columns named in
// `columns` (RNV's own, APELLIDO and NOMBRE of EMP, DESCRIPCION and FCTBSC of
// CPT), each given to `novelty` as it is read.
void ForEachRecordedNovelty(Backend& backend, int64_t runId, std::span<const std::string_view> columns,
                            const std::function<void(const RecordedNovelty&)>& novelty);
inline void ForEachRecordedNovelty(Backend& backend, int64_t runId, std::initializer_list<std::string_view> columns,
                                   const std::function<void(const RecordedNovelty&)>& novelty) {
    ForEachRecordedNovelty(backend, runId, std::span(columns.begin(), columns.size()), novelty);
}
// The same for a statement of the caller's: `select` the column list
// (NoveltyColumns), then FROM kNoveltiesFrom and the rest.
std::string NoveltyColumns(std::span<const std::string_view> columns);
inline std::string NoveltyColumns(std::initializer_list<std::string_view> columns) {
    return NoveltyColumns(std::span(columns.begin(), columns.size()));
}
inline constexpr const char* kNoveltiesFrom =
    " FROM RNV R LEFT JOIN EMP E ON E.EMPLEADO = R.EMPLEADO LEFT JOIN CPT C ON C.CONCEPTO = R.CONCEPTO";
void ForEachRecordedNovelty(Backend& backend, const std::string& sql, std::span<const Cell> params,
                            const std::function<void(const RecordedNovelty&)>& novelty);
// The novelties of such a statement read one at a time.
class RecordedNovelties {
public:
    RecordedNovelties(Backend& backend, const std::string& sql, std::span<const Cell> params);
    RecordedNovelties(RecordedNovelties&&) noexcept;
    ~RecordedNovelties();
    // Fills the members the statement's columns name; false at the end.
    bool Next(RecordedNovelty& novelty);

private:
    struct Reading;
    std::unique_ptr<Reading> reading_;
};
// Every column a novelty listing shows.
inline constexpr std::string_view kListedNoveltyColumns[] = {
    "CONSECUTIVO", "EMPLEADO", "APELLIDO", "NOMBRE", "CONCEPTO", "DESCRIPCION", "F_INICIAL", "F_FINAL", "HORAS",
    "VALOR",       "OPERACION", "HORANT",  "HORACT", "HORPGD",   "VLRPGD",      "VLRTTL",    "VLRRET",  "SLRANT",
    "SLRACT"};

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
