// The frtgn command line: init, demo, run, explain, runs, trace, novelties,
// undo and help. Every command says what it needs, with an example, in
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

#include "app/table_import.h"
#include "backend/backend.h"
#include "backend/table_layout.h"
#include "app/check.h"
#include "cli/cli_docs.h"
#include "app/demo.h"
#include "app/listing.h"
#include "app/register_listing.h"
#include "app/run_command.h"
#include "app/run_novelties.h"
#include "app/run_options.h"
#include "app/run_register.h"
#include "app/run_request.h"
#include "cli/web_commands.h"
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
    cmd.add_option("--wait", r.waitSeconds,
                   "seconds to wait for an SQLite database another program is writing (default 60), then refuse")
        ->check(CLI::NonNegativeNumber);
    cmd.add_flag("--other-payroll", r.otherPayroll,
                 "pay in a payroll other than the process's own; refused without it");
    if (explain) {
        cmd.add_option("--employee", explained, "code of the employee to explain (one)")->required();
        cmd.add_flag("--trace", r.explainTrace, "print the employee's raw trace lines instead of the explanation");
        return;
    }
    cmd.add_flag("--headless", r.headless,
                 "run as the web host: no window, no report; the text file is <app-path>FRTGN<user>.txt");
    cmd.add_option("--destination", r.destination,
                   "desktop output: Pantalla (preview, default), Impresora (print), Disco (print to --file as PDF), "
                   "Archivo (text file --file), MetaFile (page pictures named from --file)");
    cmd.add_option("--file", r.file, "file of the destinations Disco, Archivo and MetaFile");
    cmd.add_option("--copies", r.copies, "printed copies");
    cmd.add_flag("--landscape", r.landscape, "print the report in landscape");
    cmd.add_option("--font", r.font, "FACE,SIZE: font of every control of the report");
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

// The register and the trace log of an existing database (runs, trace).
std::unique_ptr<Backend> OpenExisting(const std::string& target) {
    if (!IsPostgresTarget(target))
        if (std::string why = SqliteFileProblem(target); !why.empty())
            throw UsageError("database '" + shownTarget(target) + "' " + why);
    auto be = openBackend(target, true);
    for (const char* t : {"RUN", "RRU", "RNV"})
        if (!be->hasTable(t))
            throw UsageError("database '" + shownTarget(target) + "' has no frtgn schema (table " + t +
                             " is missing): run frtgn init --db " + shownTarget(target));
    return be;
}

// init and demo make an SQLite file of a target that is not a URI: not of
// one that was meant as a connection string (its name would keep the
// password, and the database would not be where it was meant to be).
void RefuseConnectionStringFile(const std::string& target) {
    if (IsPostgresTarget(target) || !LooksLikeConnectionString(target)) return;
    throw UsageError("--db '" + shownTarget(target) +
                     "' reads like a PostgreSQL connection string, not a file name: write it as "
                     "postgresql://user@host/database; no file was made");
}

// A payroll database that exists and holds `table`.
std::unique_ptr<Backend> OpenPayroll(const std::string& target, const TableDef& table) {
    if (!IsPostgresTarget(target))
        if (std::string why = SqliteFileProblem(target); !why.empty())
            throw UsageError("database '" + shownTarget(target) + "' " + why);
    auto be = openBackend(target, true);
    if (!be->hasTable(table.name))
        throw UsageError("database '" + shownTarget(target) + "' has no table " + table.name +
                         ": run frtgn init --db " + shownTarget(target));
    return be;
}

int ImportCommand(const std::string& db, const std::string& tableName, const std::string& file, bool replace,
                  int waitSeconds) {
    std::string why;
    const TableDef* t = ImportableTable(tableName, why);
    if (!t) throw UsageError(why);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError("cannot read the file '" + file + "'");
    auto be = OpenPayroll(db, *t);
    be->setLockWait(waitSeconds * 1000);
    try {
        be->begin();
    } catch (const DatabaseError& e) {
        if (!be->isLockedError(e)) throw;
        throw UsageError("the database " + shownTarget(db) + " is locked by another program: gave up after " +
                         std::to_string(waitSeconds) + " s (--wait SECONDS waits longer); nothing was loaded");
    }
    const ImportOutcome o = ImportTable(*be, *t, in, replace);
    if (o.refused > 0) {
        for (const auto& r : o.refusals) std::cerr << "frtgn: " << file << ": " << r << "\n";
        if (o.refused > static_cast<int64_t>(o.refusals.size()))
            std::cerr << "frtgn: " << file << ": " << (o.refused - static_cast<int64_t>(o.refusals.size()))
                      << " more refused\n";
        std::cerr << "frtgn: ";
        if (o.refused > 1) std::cerr << file << ": " << o.refused << " refused; ";
        std::cerr << "nothing was loaded into " << t->name << "\n";
        return 2;
    }
    std::cout << "imported " << o.rows << (o.rows == 1 ? " row" : " rows") << " into " << t->name;
    if (replace) std::cout << ", replacing " << o.replaced << (o.replaced == 1 ? " row" : " rows");
    std::cout << "\n";
    return 0;
}

// The register's own totals of a run, to set beside the novelties' totals.
std::string RegisterSummary(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    auto c = be.query("SELECT ESTADO, NOVEDADES, VALOR, HORAS, FALLIDAS, OPCIONES FROM RUN WHERE ID = ?", p);
    std::vector<Cell> row;
    if (!c->next(row)) return {};
    std::string s = "run " + std::to_string(runId) + " " + Clip(row[0].asText()) + ": " + row[1].asText() +
                    " novelties, value " + TraceNumber(row[2].asReal()) + ", hours " + TraceNumber(row[3].asReal());
    if (row[4].asInteger() > 0) s += ", " + row[4].asText() + " not added (not in the totals above)";
    // explain counts and keeps the explained employee's novelties only
    if (const RunOptions o = ParseRunOptions(row[5].asText()); o.explain && !o.employees.empty())
        s += " (explain: employee " + o.employees[0] + "'s novelties only)";
    return s;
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

    std::string dbInit;
    auto* init = app.add_subcommand("init", "create every missing table and index (never drops or changes data)");
    init->add_option("--db", dbInit, "SQLite file (created when missing) or postgresql:// URI")->required();

    std::string dbDemo;
    int employees = 0;
    uint64_t seed = 1;
    auto* demo = app.add_subcommand("demo", "init plus a sample company whose run produces novelties");
    demo->add_option("--db", dbDemo, "SQLite file or postgresql:// URI; refused when it already holds employees")
        ->required();
    demo->add_option("--employees", employees, "size of a synthetic company (default: the sample company)")
        ->check(CLI::Range(1, 10000000));
    demo->add_option("--seed", seed, "seed of the synthetic company (same seed, same company)");

    std::string dbCheck;
    std::vector<std::string> checkProcesses;
    auto* check = app.add_subcommand(
        "check",
        "list the schema and data problems a run would meet, one a line, writing nothing; exit 0 when "
        "there are none, 1 when there are");
    check->add_option("--db", dbCheck, "SQLite file or postgresql:// URI")->required();
    check->add_option("--process", checkProcesses, "check only the concepts of this process (repeatable)");

    RunRequest runReq;
    std::string unused, explained;
    auto* run = app.add_subcommand("run", "run the retroactive generation for one process and paying period");
    AddRunOptions(*run, runReq, unused, false);

    RunRequest explainReq;
    auto* explain = app.add_subcommand(
        "explain", "dry run that tells how one employee's concepts were calculated (--trace: its raw trace lines)");
    AddRunOptions(*explain, explainReq, explained, true);

    std::string dbRuns;
    auto* runs = app.add_subcommand("runs", "list the register of runs");
    runs->add_option("--db", dbRuns, "SQLite file or postgresql:// URI")->required();
    std::string runsFormat = "table";
    runs->add_option("--format", runsFormat, "table (default, |-separated), csv or json");

    std::string dbTrace;
    int64_t traceRun = 0;
    auto* trace = app.add_subcommand("trace", "print the trace log of one run");
    trace->add_option("--db", dbTrace, "SQLite file or postgresql:// URI")->required();
    trace->add_option("--run", traceRun, "run id (see frtgn runs)")->required();
    std::string traceFormat = "table";
    trace->add_option("--format", traceFormat, "table (default: the lines as written), csv or json");

    std::string dbNov, novFormat = "table";
    int64_t novRun = 0;
    bool novSummary = false;
    auto* novelties =
        app.add_subcommand("novelties", "list the novelties one run wrote (a dry run: would have written)");
    novelties->add_option("--db", dbNov, "SQLite file or postgresql:// URI")->required();
    novelties->add_option("--run", novRun, "run id (see frtgn runs)")->required();
    novelties->add_option("--format", novFormat, "table (default), csv (for a spreadsheet) or json");
    novelties->add_flag("--summary", novSummary, "totals per concept instead of one line per novelty");

    std::string dbUndo;
    int64_t undoRun = 0;
    auto* undo = app.add_subcommand("undo", "delete the novelties one run wrote and mark the run undone");
    undo->add_option("--db", dbUndo, "SQLite file or postgresql:// URI")->required();
    undo->add_option("--run", undoRun, "run id (see frtgn runs)")->required();

    std::string dbImport, importTable, importFile;
    bool importReplace = false;
    int importWait = 60;
    auto* import = app.add_subcommand(
        "import",
        "load one table from a CSV file whose header names its columns; every row or none (a refused value "
        "is named with its line and column, exit 2)");
    import->add_option("--db", dbImport, "SQLite file or postgresql:// URI")->required();
    import->add_option("--table", importTable, "the table to load (EMP, HSL, LIQ, ...: see docs/schema.md)")
        ->required();
    import->add_option("file", importFile, "the CSV file: UTF-8, \",\" or \";\" between values")->required();
    import->add_flag("--replace", importReplace, "delete the rows the table holds first (in the same transaction)");
    import->add_option("--wait", importWait,
                       "seconds to wait for an SQLite database another program is writing (default 60), then refuse")
        ->check(CLI::NonNegativeNumber);

    std::string dbExport, exportTable;
    auto* exportCmd =
        app.add_subcommand("export", "write one table as CSV on stdout, in the form frtgn import reads back");
    exportCmd->add_option("--db", dbExport, "SQLite file or postgresql:// URI")->required();
    exportCmd->add_option("--table", exportTable, "the table to write")->required();

    web::WebCommands webCommands(app);

    std::string helpOn;
    auto* help = app.add_subcommand("help", "describe a command: frtgn help COMMAND");
    help->add_option("command", helpOn, "the command to describe (none: all of them)");

    // made at build time: the bash completion script and the man page
    std::string shell;
    auto* completion = app.add_subcommand("completion", "print the completion script of a shell")->group("");
    completion->add_option("shell", shell, "bash")->required()->check(CLI::IsMember({"bash"}));
    auto* manpage = app.add_subcommand("manpage", "print the man page")->group("");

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
        // the command the error concerns, for the pointer to its help
        std::string where;
        for (const CLI::App* c : app.get_subcommands()) where = " " + c->get_name();
        std::cerr << "frtgn: " << e.what() << " (see frtgn" << where << " --help)\n";
        return 2;
    }
    if (*help) {
        if (helpOn.empty()) {
            // app.help() would describe the command given, "help" itself
            std::cout << app.get_formatter()->make_help(&app, "frtgn", CLI::AppFormatMode::Normal);
            return 0;
        }
        for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
            if (c->get_name() == helpOn && !c->get_group().empty()) {
                std::cout << c->help();
                return 0;
            }
        std::cerr << "frtgn: there is no command '" << helpOn << "' (frtgn --help lists them)\n";
        return 2;
    }
    if (*completion) {
        std::cout << BashCompletion(app);
        return 0;
    }
    if (*manpage) {
        std::cout << ManPage(app);
        return 0;
    }
    if (*explain) explainReq.employees = {explained};

    try {
        if (int rc = webCommands.Run(); rc >= 0) return rc;
        if (*init) {
            RefuseConnectionStringFile(dbInit);
            auto be = openBackend(dbInit, false);
            be->createSchema();
            std::cout << "initialised " << shownTarget(dbInit) << "\n";
            return 0;
        }
        if (*demo) {
            RefuseConnectionStringFile(dbDemo);
            auto be = openBackend(dbDemo, false);
            be->createSchema();
            DemoSummary s = CreateDemo(*be, employees, seed);
            std::cout << s.text << "\n";
            return 0;
        }
        if (*run || *explain) {
            RunRequest& r = *run ? runReq : explainReq;
            CLI::App& cmd = *run ? *run : *explain;
            r.explain = static_cast<bool>(*explain);
            // an option given blank still counts as given: --user "" is a blank user
            r.userGiven = cmd.count("--user") > 0;
            r.companyGiven = cmd.count("--company") > 0;
            r.terminal = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
            StopOnSignals stop;
            r.stopRequested = &stop.requested;
            RunOutcome o = ExecuteRun(r);
            if (o.exitCode == kExitStopRequested) o.exitCode = stop.exitCode();
            for (const auto& n : o.notes) std::cerr << "frtgn: " << n << "\n";
            if (const char* stats = std::getenv("FRTGN_STATS"); stats && *stats && std::string_view(stats) != "0")
                PrintStats(o);
            if (r.explain && !r.explainTrace && !o.explanation.empty()) {
                std::cout << o.explanation;
                if (o.exitCode == 0) std::cout << "\n(a dry run: no novelty was kept)\n";
            } else if (r.explain) {
                for (const auto& line : o.trace) std::cout << line << "\n";
                if (o.trace.empty() && o.exitCode == 0)
                    std::cerr << "frtgn: process " << r.process << " did not select employee " << r.employees[0]
                              << "\n";
            }
            if (!o.error.empty()) std::cerr << "frtgn: " << o.error << "\n";
            // explain's totals are the explained employee's novelties, which its
            // lines already show
            if (!o.summary.empty() && !(r.explain && o.exitCode == 0))
                (r.explain ? std::cerr : std::cout) << o.summary << "\n";
            return o.exitCode;
        }
        if (*runs) {
            const ListingFormat format = ParseListingFormat(runsFormat);
            auto be = OpenExisting(dbRuns);
            Listing l = RunsListing(*be);
            if (format == ListingFormat::Table)
                l.WriteSeparated(std::cout, '|', kRunsShownColumns);
            else
                l.Write(std::cout, format);
            return 0;
        }
        if (*novelties) {
            const ListingFormat format = ParseListingFormat(novFormat);
            auto be = OpenExisting(dbNov);
            Listing l = novSummary ? RunNoveltiesSummary(*be, novRun) : RunNoveltiesListing(*be, novRun);
            l.Write(std::cout, format);
            if (novSummary && format == ListingFormat::Table) std::cout << RegisterSummary(*be, novRun) << "\n";
            return 0;
        }
        if (*undo) {
            auto be = OpenExisting(dbUndo);
            std::cout << UndoRun(*be, undoRun) << "\n";
            return 0;
        }
        if (*import) return ImportCommand(dbImport, importTable, importFile, importReplace, importWait);
        if (*exportCmd) {
            std::string why;
            const TableDef* t = ExportableTable(exportTable, why);
            if (!t) throw UsageError(why);
            auto be = OpenPayroll(dbExport, *t);
            ExportTable(*be, *t, std::cout);
            return 0;
        }
        if (*check) {
            if (!IsPostgresTarget(dbCheck) && !std::filesystem::exists(dbCheck))
                throw UsageError("database '" + dbCheck + "' does not exist");
            auto be = openBackend(dbCheck, true);
            const auto problems = CheckDatabase(*be, checkProcesses);
            for (const auto& p : problems) std::cout << p << "\n";
            if (problems.empty()) std::cout << "no problems found in " << shownTarget(dbCheck) << "\n";
            return problems.empty() ? 0 : 1;
        }
        if (*trace) {
            const ListingFormat format = ParseListingFormat(traceFormat);
            auto be = OpenExisting(dbTrace);
            RequireRun(*be, traceRun);
            if (format == ListingFormat::Table)
                for (const auto& line : RunTrace(*be, traceRun)) std::cout << line << "\n";
            else
                TraceListing(*be, traceRun).Write(std::cout, format);
            return 0;
        }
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

}  // namespace frtgn
