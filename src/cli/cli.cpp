// The frtgn command line: init, demo, check, run, explain, runs, trace,
// novelties, undo, import, export, serve, user and help, as one table of commands (kCommands
// below), each with a function that adds its options and one that carries it
// out. Every command says what it needs, with an example, in
// --help; bad usage is reported with the option it concerns, prefixed
// "frtgn:", and exit status 2, before anything is written.
#include "cli/cli.h"

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/check.h"
#include "app/demo.h"
#include "app/listing.h"
#include "app/register_listing.h"
#include "app/explain_people.h"
#include "app/run_command.h"
#include "app/run_novelties.h"
#include "app/run_options.h"
#include "app/run_register.h"
#include "app/run_request.h"
#include "app/run_start.h"
#include "app/table_import.h"
#include "backend/backend.h"
#include "backend/table_layout.h"
#include "cli/cli_docs.h"
#include "cli/wait_option.h"
#include "cli/web_commands.h"
#include "platform/progress.h"
#include "web/host_store.h"
#include "platform/values.h"

namespace frtgn {

namespace {

void AddRunOptions(CLI::App& cmd, RunRequest& r, std::string& explained, bool explain) {
    cmd.add_option("--db", r.db, "SQLite file or postgresql:// URI of the payroll database")->required();
    cmd.add_option("--process", r.process, "code of the process to run (its concepts, range and origin)")->required();
    cmd.add_option("--payroll-type", r.payrollType, "payroll type that pays the novelties")->required();
    cmd.add_option("--payroll-class", r.payrollClass, "payroll class that pays the novelties")->required();
    cmd.add_option("--year", r.year, "year of the paying period, 4 digits")->required();
    cmd.add_option("--month", r.month, "month of the paying period, 1 to 12")->required();
    cmd.add_option("--period", r.period, "period of the paying period within its month (01, 02, ...)")->required();
    cmd.add_option("--app-path", r.appPath, "application path for the host's files (default: the current directory)");
    cmd.add_option("--user", r.user, "user of the run (default: the login name)");
    cmd.add_option("--company", r.company, "company name on the report (default: the database's company setting)");
    AddWaitOption(cmd, r.waitSeconds);
    cmd.add_flag("--other-payroll", r.otherPayroll,
                 "pay in a payroll other than the process's own; refused without it");
    if (explain) {
        cmd.add_option("--employee", explained, "code of the employee to explain (one)")->required();
        cmd.add_flag("--trace", r.explainTrace, "print the employee's raw trace lines instead of the explanation");
        cmd.add_flag("--detail", r.explainDetail,
                     "print the calculation under the procedure's variable names (in English) instead of the tables");
        return;
    }
    cmd.add_flag("--headless", r.headless,
                 "run as the web host: no window, no report; the text file is <app-path>FRTGN<user>.txt");
    cmd.add_option("--destination", r.destination,
                   "desktop output: Pantalla (preview, default), Impresora (print), Disco (print to --file as PDF), "
                   "Archivo (text file --file), MetaFile (page pictures named from --file)");
    cmd.add_option("--file", r.file, "file of the destinations Disco, Archivo and MetaFile");
    cmd.add_option("--copies", r.copies, "printed copies");
    cmd.add_flag("--landscape", r.landscape,
                 "print the report in landscape: its page, 14 by 11 inches, is wider than tall with or without it");
    cmd.add_flag("--reconcile", r.reconcile,
                 "end the report with how its grand total comes to the run's summary (lines without a novelty, "
                 "accumulator novelties, the run's novelties)");
    cmd.add_option("--font", r.font,
                   "FACE,SIZE: font of every control of the report; a face not installed or not fixed-pitch is refused "
                   "(the message lists the fixed-pitch faces)");
    cmd.add_flag("--font-any", r.fontAny, "take the --font face even when it is not installed or not fixed-pitch");
    auto* print = cmd.add_flag("--print", r.print,
                               "print without asking (Pantalla: after the preview); the default without a terminal "
                               "for Impresora and Disco");
    cmd.add_flag("--no-print", r.noPrint, "do not print and do not ask (Pantalla: the preview only)")->excludes(print);
    cmd.add_flag("--debug", r.debug, "trace every step of the run (the run parameter Frt:Debug set to 1 for it)");
    cmd.add_flag("--dry-run", r.dryRun, "make the whole run but roll its novelties back at the end");
    cmd.add_option("--employee", r.employees, "process only this employee (repeatable)");
    cmd.add_flag("--quiet", r.quiet, "no progress display");
    cmd.add_flag("--replace", r.replace,
                 "delete the novelties of the same period and origin first (in the run's transaction)");
    cmd.add_flag("--append", r.append,
                 "add to novelties of the same period and origin: numbered after the highest one there; an "
                 "employee and concept that already has one is not added and is named");
    cmd.add_flag("--again", r.again,
                 "pay although the process's origin already has novelties of this payroll in another paying period "
                 "(refused without it: the retroactive range would be paid twice)");
}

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

// The register and the trace log of an existing database (runs, trace,
// novelties, undo).
std::unique_ptr<Backend> OpenExisting(const std::string& target, DatabaseUse use = DatabaseUse::Read) {
    return OpenDatabase(target, use, {"RUN", "RRU", "RNV"});
}

// A payroll database that exists and holds `table`.
std::unique_ptr<Backend> OpenPayroll(const std::string& target, const TableDef& table, DatabaseUse use) {
    return OpenDatabase(target, use, {table.name.c_str()});
}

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

// The options of every command, one group per command. One command is
// given a time, so only its group is filled.
struct Args {
    struct {
        std::string db;
        int wait = kDefaultWaitSeconds;
    } init;
    struct {
        std::string db;
        int employees = 0;
        uint64_t seed = 1;
        int wait = kDefaultWaitSeconds;
    } demo;
    struct {
        std::string db;
        std::vector<std::string> processes;
    } check;
    RunRequest run;
    struct {
        RunRequest request;
        std::string employee;
    } explain;
    struct {
        std::string db, format = "table";
    } runs;
    struct {
        std::string db, format = "table";
        int64_t run = 0;
    } trace;
    struct {
        std::string db, format = "table";
        int64_t run = 0, compare = 0;
        bool summary = false, spreadsheet = false;
    } novelties;
    struct {
        std::string db;
        int64_t run = 0;
        int wait = kDefaultWaitSeconds;
    } undo;
    struct {
        std::string db, table, file;
        bool replace = false;
        int wait = kDefaultWaitSeconds;
    } import;
    struct {
        std::string db, table;
    } exportTable;
    web::ServeArgs serve;
    web::UserArgs user;
    struct {
        std::string command;
    } help;
    struct {
        std::string shell;
    } completion;
};

// init

void InitOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.init.db, "SQLite file (created when missing) or postgresql:// URI")->required();
    AddWaitOption(cmd, a.init.wait);
}

int Init(Args& a, CLI::App&) {
    auto be = OpenDatabase(a.init.db, DatabaseUse::Create);
    WaitingForTheLock(*be, a.init.db, a.init.wait, [&] { be->createSchema(); });
    web::CreateHostStore(a.init.db, *be);
    std::cout << "initialised " << shownTarget(a.init.db) << "\n";
    return 0;
}

// demo

void DemoOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.demo.db, "SQLite file or postgresql:// URI; refused when it already holds employees")
        ->required();
    cmd.add_option("--employees", a.demo.employees, "size of a synthetic company (default: the sample company)")
        ->check(CLI::Range(1, 10000000));
    cmd.add_option("--seed", a.demo.seed, "seed of the synthetic company (same seed, same company)");
    AddWaitOption(cmd, a.demo.wait);
}

int Demo(Args& a, CLI::App&) {
    auto be = OpenDatabase(a.demo.db, DatabaseUse::Create);
    DemoSummary s;
    WaitingForTheLock(*be, a.demo.db, a.demo.wait, [&] {
        be->createSchema();
        web::CreateHostStore(a.demo.db, *be);
        s = CreateDemo(*be, a.demo.employees, a.demo.seed);
    });
    std::cout << s.text << "\n";
    return 0;
}

// check

void CheckOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.check.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--process", a.check.processes, "check this process's periods, payroll and concepts (repeatable; default: every process)");
}

int Check(Args& a, CLI::App&) {
    const std::string& db = a.check.db;
    auto be = OpenDatabase(db, DatabaseUse::Read);
    const auto problems = CheckDatabase(*be, a.check.processes);
    for (const auto& p : problems) std::cout << p << "\n";
    if (problems.empty()) std::cout << "no problems found in " << shownTarget(db) << "\n";
    return problems.empty() ? 0 : 1;
}

// run and explain

// After a run's summary, on stderr: the novelties it replaced (or, a dry
// run, would replace) and the number of its register row, which every
// command about it takes.
void TellRegistered(const RunRequest& r, const RunOutcome& o) {
    const std::string n = std::to_string(o.replaced) + (o.replaced == 1 ? " novelty" : " novelties");
    if (o.replaced > 0 && r.replace)
        std::cerr << (r.dryRun ? "would replace " : "replaced ") << n
                  << " of this payroll, paying period and origin (--replace)\n";
    else if (o.replaced > 0)
        std::cerr << "the dry run assumes --replace: NVN already holds " << n
                  << " of this payroll, paying period and origin, which it would replace (a run without "
                     "--replace or --append is refused)\n";
    if (o.runId > 0)
        std::cerr << "run " << o.runId << " registered (frtgn novelties --run " << o.runId << ")\n";
}

// A run or explain as the request says, its notes and outcome told on the
// terminal; the exit status of the run.
int ExecuteAndTell(RunRequest& r, const CLI::App& cmd) {
    // an option given blank still counts as given: --user "" is a blank user
    r.userGiven = cmd.count("--user") > 0;
    r.companyGiven = cmd.count("--company") > 0;
    r.terminal = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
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
    if (progress) {
        if (o.exitCode == 0) progress->SetCount(expected, expected);
        progress->Refresh();
        progress->Close();
    }
    if (o.exitCode == kExitStopRequested) o.exitCode = stop.exitCode();
    for (const auto& n : o.notes) std::cerr << "frtgn: " << n << "\n";
    if (const char* stats = std::getenv("FRTGN_STATS"); stats && *stats && std::string_view(stats) != "0")
        PrintStats(o);
    if (r.explain && !r.explainTrace && !r.explainDetail && o.forPeople) {
        std::cout << o.forPeople->Text();
        if (o.exitCode == 0) std::cout << "\n" << _("(a dry run: no novelty was kept; --detail shows the procedure's names)") << "\n";
    } else if (r.explain && !r.explainTrace && !o.explanation.empty()) {
        std::cout << o.explanation;
        if (o.exitCode == 0) std::cout << "\n(a dry run: no novelty was kept)\n";
    } else if (r.explain) {
        for (const auto& line : o.trace) std::cout << line << "\n";
        if (o.trace.empty() && o.exitCode == 0)
            std::cerr << "frtgn: process " << r.process << " did not select employee " << r.employees[0] << "\n";
    }
    if (!o.error.empty()) std::cerr << "frtgn: " << o.error << "\n";
    // explain's totals are the explained employee's novelties, which its
    // lines already show
    if (!o.summary.empty() && !(r.explain && o.exitCode == 0)) (r.explain ? std::cerr : std::cout) << o.summary << "\n";
    if (!r.explain && !o.summary.empty()) TellRegistered(r, o);
    return o.exitCode;
}

void RunProcessOptions(CLI::App& cmd, Args& a) {
    std::string unused;
    AddRunOptions(cmd, a.run, unused, false);
}

int RunProcess(Args& a, CLI::App& cmd) { return ExecuteAndTell(a.run, cmd); }

void ExplainOptions(CLI::App& cmd, Args& a) { AddRunOptions(cmd, a.explain.request, a.explain.employee, true); }

int Explain(Args& a, CLI::App& cmd) {
    RunRequest& r = a.explain.request;
    r.explain = true;
    r.employees = {a.explain.employee};
    return ExecuteAndTell(r, cmd);
}

// runs, trace, novelties, undo: the register of an existing database

void RunsOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.runs.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--format", a.runs.format, "table (default, |-separated), csv or json");
}

int Runs(Args& a, CLI::App&) {
    const ListingFormat format = ParseListingFormat(a.runs.format);
    auto be = OpenExisting(a.runs.db);
    Listing l = RunsListing(*be);
    if (format == ListingFormat::Table)
        l.WriteSeparated(std::cout, '|', kRunsShownColumns);
    else
        l.Write(std::cout, format);
    return 0;
}

void TraceOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.trace.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--run", a.trace.run, "run id (see frtgn runs)")->required();
    cmd.add_option("--format", a.trace.format, "table (default: the lines as written), csv or json");
}

int Trace(Args& a, CLI::App&) {
    const ListingFormat format = ParseListingFormat(a.trace.format);
    auto be = OpenExisting(a.trace.db);
    RequireRun(*be, a.trace.run);
    if (format == ListingFormat::Table)
        for (const auto& line : RunTrace(*be, a.trace.run)) std::cout << line << "\n";
    else
        TraceListing(*be, a.trace.run).Write(std::cout, format);
    return 0;
}

void NoveltiesOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.novelties.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--run", a.novelties.run, "run id (see frtgn runs)")->required();
    cmd.add_option("--format", a.novelties.format, "table (default), csv (for a spreadsheet) or json");
    cmd.add_flag("--summary", a.novelties.summary, "totals per concept instead of one line per novelty");
    cmd.add_flag("--spreadsheet", a.novelties.spreadsheet,
                 "with --format csv: for a spreadsheet (a byte-order mark; in Spanish \";\" between fields and "
                 "decimal commas)");
    cmd.add_option("--compare", a.novelties.compare,
                   "another run (the previous dry run, or the approved run of the period): what was added, "
                   "removed or changed from it, per employee, concept and operation")
        ->excludes("--summary");
}

int Novelties(Args& a, CLI::App&) {
    const auto& n = a.novelties;
    const ListingFormat format = ParseListingFormat(n.format);
    auto be = OpenExisting(n.db);
    if (n.spreadsheet && format != ListingFormat::Csv) throw UsageError("--spreadsheet goes with --format csv");
    const CsvStyle csv = n.spreadsheet ? SpreadsheetCsv() : CsvStyle{};
    if (n.compare)
        RunNoveltiesComparison(*be, n.run, n.compare).Write(std::cout, format, csv);
    else if (n.summary)
        WriteNoveltiesSummary(std::cout, *be, n.run, format, csv);
    else
        RunNoveltiesListing(*be, n.run).Write(std::cout, format, csv);
    return 0;
}

void UndoOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.undo.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--run", a.undo.run, "run id (see frtgn runs)")->required();
    AddWaitOption(cmd, a.undo.wait);
}

int Undo(Args& a, CLI::App&) {
    auto be = OpenExisting(a.undo.db, DatabaseUse::Write);
    std::string line;
    WaitingForTheLock(*be, a.undo.db, a.undo.wait, [&] { line = UndoRun(*be, a.undo.run).Line(); });
    std::cout << line << "\n";
    return 0;
}

// import and export: one table from and to a CSV file

void ImportOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.import.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--table", a.import.table, "the table to load, by its name in docs/schema.md (any case)")->required();
    cmd.add_option("file", a.import.file, "the CSV file: UTF-8, \",\" or \";\" between values")->required();
    cmd.add_flag("--replace", a.import.replace, "delete the rows the table holds first (in the same transaction)");
    AddWaitOption(cmd, a.import.wait);
}

int Import(Args& a, CLI::App&) {
    const auto& i = a.import;
    std::string why;
    const TableDef* t = ImportableTable(i.table, why);
    if (!t) throw UsageError(why);
    std::ifstream in(i.file, std::ios::binary);
    if (!in) throw UsageError("cannot read the file '" + i.file + "'");
    auto be = OpenPayroll(i.db, *t, DatabaseUse::Write);
    WaitingForTheLock(*be, i.db, i.wait, [&] { be->begin(); });
    const ImportOutcome o = ImportTable(*be, *t, in, i.replace);
    if (o.refused > 0) {
        for (const auto& r : o.refusals) std::cerr << "frtgn: " << i.file << ": " << r << "\n";
        if (o.refused > static_cast<int64_t>(o.refusals.size()))
            std::cerr << "frtgn: " << i.file << ": " << (o.refused - static_cast<int64_t>(o.refusals.size()))
                      << " more refused\n";
        std::cerr << "frtgn: ";
        if (o.refused > 1) std::cerr << i.file << ": " << o.refused << " refused; ";
        std::cerr << "nothing was loaded into " << t->name << "\n";
        return 2;
    }
    std::cout << "imported " << o.rows << (o.rows == 1 ? " row" : " rows") << " into " << t->name;
    if (i.replace) std::cout << ", replacing " << o.replaced << (o.replaced == 1 ? " row" : " rows");
    std::cout << "\n";
    return 0;
}

void ExportOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.exportTable.db, "SQLite file or postgresql:// URI")->required();
    cmd.add_option("--table", a.exportTable.table, "the table to write")->required();
}

int Export(Args& a, CLI::App&) {
    std::string why;
    const TableDef* t = ExportableTable(a.exportTable.table, why);
    if (!t) throw UsageError(why);
    auto be = OpenPayroll(a.exportTable.db, *t, DatabaseUse::Read);
    ExportTable(*be, *t, std::cout);
    return 0;
}

// serve and user: the web host (cli/web_commands)

void ServeOptions(CLI::App& cmd, Args& a) { web::ServeCommandOptions(cmd, a.serve); }
int Serve(Args& a, CLI::App&) { return web::ServeCommand(a.serve); }
void UserOptions(CLI::App& cmd, Args& a) { web::UserCommandOptions(cmd, a.user); }
int User(Args& a, CLI::App& cmd) { return web::UserCommand(a.user, cmd); }
void AuditOptions(CLI::App& cmd, Args& a) { web::AuditCommandOptions(cmd, a.user); }
int Audit(Args& a, CLI::App&) { return web::AuditCommand(a.user); }

// help, completion, manpage

void HelpOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("command", a.help.command, "the command to describe (none: all of them)");
}

int Help(Args& a, CLI::App& cmd) {
    CLI::App& app = *cmd.get_parent();
    const std::string& on = a.help.command;
    if (on.empty()) {
        // app.help() would describe the command given, "help" itself
        std::cout << app.get_formatter()->make_help(&app, "frtgn", CLI::AppFormatMode::Normal);
        return 0;
    }
    for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
        if (c->get_name() == on && !c->get_group().empty()) {
            std::cout << c->help();
            return 0;
        }
    std::cerr << "frtgn: there is no command '" << on << "' (frtgn --help lists them)\n";
    return 2;
}

void CompletionOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("shell", a.completion.shell, "bash")->required()->check(CLI::IsMember({"bash"}));
}

int Completion(Args&, CLI::App& cmd) {
    std::cout << BashCompletion(*cmd.get_parent());
    return 0;
}

void NoOptions(CLI::App&, Args&) {}

int Manpage(Args&, CLI::App& cmd) {
    std::cout << ManPage(*cmd.get_parent());
    return 0;
}

// The commands, in the order --help lists them: name, description, the
// function that adds its options and the one that carries it out.
struct Command {
    const char* name;
    const char* description;
    void (*options)(CLI::App& cmd, Args& a);
    int (*run)(Args& a, CLI::App& cmd);
};

const Command kCommands[] = {
    {"init", "create every missing table and index (never drops or changes data)", InitOptions, Init},
    {"demo", "init plus a sample company whose run produces novelties", DemoOptions, Demo},
    {"check",
     "list the schema and data problems a run would meet, one a line, writing nothing; exit 0 when "
     "there are none, 1 when there are",
     CheckOptions, Check},
    {"run", "run the retroactive generation for one process and paying period", RunProcessOptions, RunProcess},
    {"explain", "dry run that tells how one employee's concepts were calculated (--trace: its raw trace lines)",
     ExplainOptions, Explain},
    {"runs", "list the register of runs", RunsOptions, Runs},
    {"trace", "print the trace log of one run", TraceOptions, Trace},
    {"novelties", "list the novelties one run wrote (a dry run: would have written)", NoveltiesOptions, Novelties},
    {"undo", "delete the novelties one run wrote and mark the run undone", UndoOptions, Undo},
    {"import",
     "load one table from a CSV file whose header names its columns; every row or none (a refused value "
     "is named with its line and column, exit 2)",
     ImportOptions, Import},
    {"export", "write one table as CSV on stdout, in the form frtgn import reads back", ExportOptions, Export},
    {"serve", web::kServeDescription, ServeOptions, Serve},
    {"user", web::kUserDescription, UserOptions, User},
    {"audit", web::kAuditDescription, AuditOptions, Audit},
    {"help", "describe a command: frtgn help COMMAND", HelpOptions, Help},
    {"completion", "print the completion script of a shell (the build installs it)", CompletionOptions, Completion},
    {"manpage", "print the man page (the build installs it)", NoOptions, Manpage},
};

// The error of a bad command line, with the pointer to the help of the
// command it concerns; exit status 2.
int TellParseError(const CLI::App& app, const CLI::ParseError& e) {
    std::string where;
    for (const CLI::App* c : app.get_subcommands()) where = " " + c->get_name();
    std::cerr << "frtgn: " << e.what() << " (see frtgn" << where << " --help)\n";
    return 2;
}

// The command given carried out; failures told as "frtgn: ..." with exit
// status 2 for bad usage and 1 for the rest.
int RunGiven(Args& a, const std::vector<CLI::App*>& commands) {
    try {
        for (size_t i = 0; i < commands.size(); ++i)
            if (*commands[i]) return kCommands[i].run(a, *commands[i]);
    } catch (const UsageError& e) {
        std::cerr << "frtgn: " << e.Text(CurrentLanguage(), Naming::Options) << "\n";
        return 2;
    } catch (const ConnectionError& e) {
        std::cerr << "frtgn: " << e.what() << "\n";
        return 1;
    } catch (const DatabaseError& e) {
        std::cerr << "frtgn: database error: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "frtgn: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    SetCommandLineLanguage(LanguageFromEnvironment());
    CLI::App app{
        "frtgn: global generation of retroactive pay.\n"
        "Finds each employee's old and new salary, values every configured concept over the "
        "retroactive range and writes the differences as payroll novelties."};
    NameInHelp(app);
    app.require_subcommand(1);
    app.set_version_flag("--version", "frtgn 0.1");

    Args args;
    std::vector<CLI::App*> commands;
    for (const Command& c : kCommands) {
        CLI::App* cmd = app.add_subcommand(c.name, c.description);
        c.options(*cmd, args);
        commands.push_back(cmd);
    }
    AddHelpFooters(app);

    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands([&](const CLI::App* c) { return c->get_name() == argv[1]; }).empty()) {
        std::cerr << "frtgn: '" << argv[1] << "' is not a command (frtgn --help lists them)\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        return TellParseError(app, e);
    }
    return RunGiven(args, commands);
}

}  // namespace frtgn
