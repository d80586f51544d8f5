// The types a run is asked and answered with, shared by the run service,
// the command line and the web host: the request, its outcome, the hooks a
// watching host adds, and the error of bad usage. A leaf: it includes only
// the standard library and the refusal's words (app/refusal.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/refusal.h"

namespace frtgn {

class Backend;
struct PeopleExplanation;
struct NvnRecord;

struct RunRequest {
    std::string db;
    std::string process, payrollType, payrollClass, year, month, period;
    bool headless = false, quiet = false, dryRun = false, replace = false, append = false;
    bool debug = false, print = false, noPrint = false, landscape = false;
    bool fontAny = false;  // --font-any: a face not installed or not fixed-pitch taken anyway
    bool reconcile = false;  // the report's reconciliation of its grand total with the run's summary
    bool otherPayroll = false;  // pay in a payroll other than the process's PRT.NOMINA
    bool again = false;         // pay although the origin has paid this payroll in another period
    bool explain = false;       // one employee, both switches on, trace on stdout
    int64_t approves = 0;       // the web host's approval: the dry run it makes real (the register says so)
    // explain: the fewest employees processed before the explained one
    // (0: the usual 16; negative: every one, as a run of the whole
    // selection does)
    int explainWindow = 0;
    bool explainTrace = false;  // explain: the raw trace lines instead of the readable text
    std::string explainFormat = "table";  // explain --format: table or json
    bool explainDetail = false;  // explain: the readable text under the procedure's names, not the people's form
    std::string appPath, user, company;
    bool userGiven = false, companyGiven = false;
    std::string destination = "Pantalla", file, font;
    int copies = 1;
    std::vector<std::string> employees;
    bool terminal = false;  // a user is at the terminal
    int waitSeconds = 60;   // how long a locked database is waited for
    // Set to stop the run before its next employee (SIGINT, SIGTERM, a stop
    // button). Null: never.
    const std::atomic<bool>* stopRequested = nullptr;
};

// The exit status of a run stopped on request (the command line makes it
// 128 + the signal: 130 for SIGINT, 143 for SIGTERM).
inline constexpr int kExitStopRequested = 130;

struct RunOutcome {
    int exitCode = 0;                // 0 completed, 3 cancelled, 1 stopped / failed, 130 stopped on request
    std::string summary;             // the one-line summary for stdout
    std::string error;               // message for stderr
    std::vector<std::string> notes;  // remarks for stderr (no printer, ...)
    std::string cancelReason;        // why a cancelled run was cancelled, for stderr after its summary
    int64_t runId = 0;
    int64_t novelties = 0, failed = 0;
    int64_t replaced = 0;                  // novelties of the period and origin deleted first (--replace; a dry run's)
    std::vector<std::string> alreadyPaid;  // "employee/concept" not added: already in NVN (--append)
    int64_t refusedRows = 0;               // rows no record buffer could hold (a code too long, a date that is no date)
    double value = 0, hours = 0;
    std::vector<std::string> trace;  // the run's trace lines, for explain
    std::string explanation;         // explain's readable text
    std::shared_ptr<const PeopleExplanation> forPeople;  // explain for people (app/explain_people.h)
    // What the run cost (frtgn run reports it on stderr with FRTGN_STATS=1):
    // the backend's statement counts by kind and the concept lines evaluated.
    std::vector<std::pair<std::string, uint64_t>> statements;
    uint64_t concepts = 0;
};

// What a host that watches a run (the web host) adds to it.
struct RunHooks {
    const std::atomic<bool>* stopRequested = nullptr;                 // stop before the next employee
    // as an employee's processing begins: its code and "surname name"
    std::function<void(std::string_view employee, std::string_view name)> employeeStarting;
    std::function<void(int64_t runId)> registered;                    // the register row exists
    // before the first employee: how many the run is expected to process
    // (the payroll's, the occupation grouping's, or the --employee list)
    std::function<void(int64_t employees)> employeesExpected;
    // Inside the run's transaction, right before COMMIT: an empty answer
    // commits, any other text rolls the run back ("refused") with that text
    // as its error.
    std::function<std::string(Backend& backend, int64_t runId)> beforeCommit;
    // Each novelty as NVN took it (a committing run), as it is written.
    std::function<void(const NvnRecord& novelty)> noveltyWritten;
};

}  // namespace frtgn
