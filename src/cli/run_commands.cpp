// The run and explain commands: their options, the run carried out with
// its progress on a terminal and SIGINT/SIGTERM stopping it, and its notes,
// outcome and summary told.
#include "cli/run_commands.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <optional>

#include "app/explain_people.h"
#include "app/listing.h"
#include "app/run_command.h"
#include "app/run_request.h"
#include "cli/wait_option.h"
#include "cli/web_commands.h"
#include "platform/progress.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// SIGINT and SIGTERM while a run is in hand: the run stops before its next
// employee and rolls back. A second signal ends the program at once (the
// handler is installed for one delivery).
class StopOnSignals {
public:
    StopOnSignals() {
        requested_ = &requested;
        struct sigaction sa {};
        sa.sa_handler = &StopOnSignals::Handle;
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
        // a signal the caller has us ignore (a background job's SIGINT) stays ignored
        if (oldInt_.sa_handler == SIG_IGN) sigaction(SIGINT, &oldInt_, nullptr);
        if (oldTerm_.sa_handler == SIG_IGN) sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    ~StopOnSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        requested_ = nullptr;
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // 128 + the signal, as a shell reports a program the signal ended.
    int exitCode() const { return 128 + (signal_ ? static_cast<int>(signal_) : SIGINT); }

    std::atomic<bool> requested{false};

private:
    static void Handle(int sig) {
        signal_ = sig;
        if (requested_) requested_->store(true);
    }
    // what an asynchronous signal handler may touch: lock-free atomics
    static inline std::atomic<bool>* requested_ = nullptr;
    static inline volatile std::sig_atomic_t signal_ = 0;
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

// The cost of a run, for the benchmark: concept lines evaluated, statements
// issued (all kinds but "compiled", which counts compilations of kept
// statements) and the count of each kind.
void PrintStats(const RunOutcome& o) {
    uint64_t issued = 0;
    std::string kinds;
    for (const auto& [kind, n] : o.statements) {
        if (kind != "compiled") issued += n;
        kinds += " " + kind + "=" + std::to_string(n);
    }
    std::cerr << "frtgn stats: concepts=" << o.concepts << " statements=" << issued << kinds << "\n";
}

// After a run's summary, on stderr: the novelties it replaced (or, a dry
// run, would replace) and the number of its register row, which every
// command about it takes.
void TellRegistered(const RunRequest& r, const RunOutcome& o) {
    const auto count = fmt::arg("count", o.replaced);
    const bool one = o.replaced == 1;
    if (o.replaced > 0 && r.replace)
        std::cerr << Say(r.dryRun ? (one ? N_("would replace {count} novelty of this payroll, paying period and origin (--replace)")
                                         : N_("would replace {count} novelties of this payroll, paying period and origin (--replace)"))
                                  : (one ? N_("replaced {count} novelty of this payroll, paying period and origin (--replace)")
                                         : N_("replaced {count} novelties of this payroll, paying period and origin (--replace)")),
                         count)
                  << "\n";
    else if (o.replaced > 0)
        std::cerr << Say(one ? N_("the dry run assumes --replace: NVN already holds {count} novelty of this payroll, "
                                  "paying period and origin, which it would replace (a run without --replace or "
                                  "--append is refused)")
                             : N_("the dry run assumes --replace: NVN already holds {count} novelties of this payroll, "
                                  "paying period and origin, which it would replace (a run without --replace or "
                                  "--append is refused)"),
                         count)
                  << "\n";
    if (o.runId > 0)
        std::cerr << Say(N_("run {run} registered (frtgn novelties --run {run})"), fmt::arg("run", o.runId)) << "\n";
    if (const std::string file = TextFileOf(r); !file.empty() && std::filesystem::is_regular_file(file))
        std::cerr << Say(N_("the run's text file: {file}"), fmt::arg("file", file)) << "\n";
}

}  // namespace

void AddRunOptions(CLI::App& cmd, RunRequest& r, std::string& explained, bool explain) {
    cmd.add_option("--db", r.db, _("SQLite file or postgresql:// URI of the payroll database"))->required();
    cmd.add_option("--process", r.process, _("code of the process to run (its concepts, range and origin)"))->required();
    cmd.add_option("--payroll-type", r.payrollType, _("payroll type that pays the novelties"))->required();
    cmd.add_option("--payroll-class", r.payrollClass, _("payroll class that pays the novelties"))->required();
    cmd.add_option("--year", r.year, _("year of the paying period, 4 digits"))->required();
    cmd.add_option("--month", r.month, _("month of the paying period, 1 to 12"))->required();
    cmd.add_option("--period", r.period, _("period of the paying period within its month (01, 02, ...)"))->required();
    cmd.add_option("--app-path", r.appPath, _("application path for the host's files (default: the current directory)"));
    cmd.add_option("--user", r.user, _("user of the run (default: the login name)"));
    cmd.add_option("--company", r.company, _("company name on the report (default: the database's company setting)"));
    AddWaitOption(cmd, r.waitSeconds);
    cmd.add_flag("--other-payroll", r.otherPayroll,
                 _("pay in a payroll other than the process's own; refused without it"));
    if (explain) {
        cmd.add_option("--employee", explained, _("code of the employee to explain (one)"))->required();
        cmd.add_flag("--trace", r.explainTrace, _("print the employee's raw trace lines instead of the explanation"));
        cmd.add_option("--format", r.explainFormat,
                       _("table (default: the explanation as text) or json (the same for programs; with --trace "
                         "the lines)"));
        cmd.add_flag("--detail", r.explainDetail,
                     _("print the calculation under the procedure's variable names (in English) instead of the tables"));
        return;
    }
    cmd.add_flag("--headless", r.headless,
                 _("run as the web host: no window, no report; the text file is <app-path>FRTGN<user>.txt (the summary "
                   "names it)"));
    cmd.add_option("--destination", r.destination,
                   _("desktop output: Pantalla (preview, default), Impresora (print), Disco (print to --file as PDF), "
                   "Archivo (text file --file), MetaFile (page pictures named from --file)"));
    cmd.add_option("--file", r.file, _("file of the destinations Disco, Archivo and MetaFile"));
    cmd.add_option("--copies", r.copies, _("printed copies"));
    cmd.add_flag("--landscape", r.landscape,
                 _("print the report in landscape: its page, 14 by 11 inches, is wider than tall with or without it"));
    cmd.add_flag("--reconcile", r.reconcile,
                 _("end the report with how its grand total comes to the run's summary (lines without a novelty, "
                 "accumulator novelties, the run's novelties)"));
    cmd.add_option("--font", r.font,
                   _("FACE,SIZE: font of every control of the report; a face not installed or not fixed-pitch is refused "
                   "(the message lists the fixed-pitch faces)"));
    cmd.add_flag("--font-any", r.fontAny, _("take the --font face even when it is not installed or not fixed-pitch"));
    auto* print = cmd.add_flag("--print", r.print,
                               _("print without asking (Pantalla: after the preview); the default without a terminal "
                               "for Impresora and Disco"));
    cmd.add_flag("--no-print", r.noPrint, _("do not print and do not ask (Pantalla: the preview only)"))->excludes(print);
    cmd.add_flag("--debug", r.debug, _("trace every step of the run (the run parameter Frt:Debug set to 1 for it)"));
    cmd.add_flag("--dry-run", r.dryRun, _("make the whole run but roll its novelties back at the end"));
    cmd.add_option("--employee", r.employees, _("process only this employee (repeatable)"));
    cmd.add_flag("--quiet", r.quiet, _("no progress display"));
    cmd.add_flag("--replace", r.replace,
                 _("delete the novelties of the same period and origin first (in the run's transaction)"));
    cmd.add_flag("--append", r.append,
                 _("add to novelties of the same period and origin: numbered after the highest one there; an "
                 "employee and concept that already has one is not added and is named"));
    cmd.add_flag("--again", r.again,
                 _("pay although the process's origin already has novelties of this payroll in another paying period "
                 "(refused without it: the retroactive range would be paid twice)"));
}

// A run or explain as the request says, its notes and outcome told on the
// terminal; the exit status of the run.
int ExecuteAndTell(RunRequest& r, const CLI::App& cmd) {
    // an option given blank still counts as given: --user "" is a blank user
    r.userGiven = cmd.count("--user") > 0;
    r.companyGiven = cmd.count("--company") > 0;
    r.terminal = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    // explain --format is checked before the run
    const ListingFormat format = r.explain ? ParseListingFormat(r.explainFormat) : ListingFormat::Table;
    if (format == ListingFormat::Csv) throw UsageError(_("explain's --format is table or json"));
    const bool json = format == ListingFormat::Json;
    StopOnSignals stop;
    r.stopRequested = &stop.requested;
    // a headless run on a terminal shows its progress (a desktop run shows
    // its own progress window)
    std::optional<ProgressDisplay> progress;
    RunHooks hooks;
    int64_t done = 0, expected = 0;
    if (r.headless && !r.quiet && !r.explain && StderrIsTerminal()) {
        progress.emplace(r.process, true);
        hooks.employeesExpected = [&](int64_t n) { expected = n; };
        hooks.employeeStarting = [&](std::string_view code, std::string_view name) {
            progress->SetCount(++done, std::max(expected, done));
            progress->SetText(Clip(code) + " " + std::string(name));
            progress->Refresh();
        };
    }
    RunOutcome o = ExecuteRun(r, nullptr, &hooks);
    // who ran what, by any means: the run, dry run or explain in the audit log
    web::AuditCommandLine(r.db, r.explain ? "explain" : r.dryRun ? "dry run" : "run", o.runId,
                          r.explain ? "employee " + (r.employees.empty() ? std::string() : r.employees[0]) + ": " +
                                          (o.exitCode == 0 ? std::string("explained") : o.error)
                          : !o.summary.empty() ? o.summary
                                               : o.error);
    if (progress) {
        if (o.exitCode == 0) progress->SetCount(expected, expected);
        progress->Refresh();
        progress->Close();
    }
    if (o.exitCode == kExitStopRequested) o.exitCode = stop.exitCode();
    for (const auto& n : o.notes) std::cerr << "frtgn: " << n << "\n";
    if (const char* stats = std::getenv("FRTGN_STATS"); stats && *stats && std::string_view(stats) != "0")
        PrintStats(o);
    if (json && r.explainTrace) {
        std::cout << nlohmann::json{{"lines", o.trace}}.dump(2) << "\n";
    } else if (json && o.forPeople) {
        std::cout << o.forPeople->Json().dump(2) << "\n";
    } else if (r.explain && !r.explainTrace && !r.explainDetail && o.forPeople) {
        std::cout << o.forPeople->Text();
        if (o.exitCode == 0) std::cout << "\n" << _("(a dry run: no novelty was kept; --detail shows the procedure's names)") << "\n";
    } else if (r.explain && !r.explainTrace && !o.explanation.empty()) {
        std::cout << o.explanation;
        if (o.exitCode == 0) std::cout << "\n" << _("(a dry run: no novelty was kept)") << "\n";
    } else if (r.explain) {
        for (const auto& line : o.trace) std::cout << line << "\n";
        if (o.trace.empty() && o.exitCode == 0)
            std::cerr << "frtgn: "
                      << Say(N_("process {process} did not select employee {employee}"), fmt::arg("process", r.process),
                             fmt::arg("employee", r.employees[0]))
                      << "\n";
    }
    if (!o.error.empty()) std::cerr << "frtgn: " << o.error << "\n";
    // explain's totals are the explained employee's novelties, which its
    // lines already show
    if (!o.summary.empty() && !(r.explain && o.exitCode == 0)) (r.explain ? std::cerr : std::cout) << o.summary << "\n";
    if (o.exitCode == 3 && !o.cancelReason.empty()) {
        std::cout.flush();
        std::cerr << "frtgn: " << o.cancelReason << "\n";
    }
    if (!r.explain && !o.summary.empty()) TellRegistered(r, o);
    return o.exitCode;
}

}  // namespace frtgn
