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
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/check.h"
#include "app/demo.h"
#include "app/listing.h"
#include "app/register_listing.h"
#include "app/register_model.h"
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
#include "cli/parse_errors.h"
#include "cli/run_commands.h"
#include "cli/wait_option.h"
#include "cli/web_commands.h"
#include "platform/progress.h"
#include "web/host_store.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// The register and the trace log of an existing database (runs, trace,
// novelties, undo).
std::unique_ptr<Backend> OpenExisting(const std::string& target, DatabaseUse use = DatabaseUse::Read) {
    return OpenDatabase(target, use, {"RUN", "RRU", "RNV"});
}

// A payroll database that exists and holds `table`.
std::unique_ptr<Backend> OpenPayroll(const std::string& target, const TableDef& table, DatabaseUse use) {
    // The name is handed over as a pointer into `table`, so the TableDef has to outlive this call.
    return OpenDatabase(target, use, {table.name.c_str()});
}

// The options of every command, one group per command. One command is
// given a time, so only its group is filled.
struct Args {
    // The options are bound to these fields by reference. A default written here is what a command
    // sees when its option is left out, and the one Args made in RunCommandLine must stay in place
    // until the command has run.
    struct {
        std::string db;
        int wait = kDefaultWaitSeconds;
    } init;
    struct {
        std::string db;
        // 0 means the sample company. The option itself accepts 1 to 10000000, so 0 is reached
        // just by leaving it out.
        int employees = 0;
        uint64_t seed = 1;
        int wait = kDefaultWaitSeconds;
    } demo;
    struct {
        std::string db, format = "table";
        // Left empty when --process is not given, which stands for every process.
        std::vector<std::string> processes;
    } check;
    RunRequest run;
    struct {
        RunRequest request;
        std::string employee;
    } explain;
    struct {
        std::string db, format = "table";
        // 0 when --run is not given: here the option narrows the listing, while trace, novelties
        // and undo require it.
        int64_t run = 0;
    } runs;
    struct {
        std::string db, format = "table";
        int64_t run = 0;
    } trace;
    struct {
        std::string db, format = "table";
        // `compare` at 0 means no comparison; Novelties tests it as a condition.
        int64_t run = 0, compare = 0;
        bool summary = false, spreadsheet = false, raw = false;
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
        // The default differs from the listing commands because Export refuses the table form.
        std::string db, table, format = "csv";
    } exportTable;
    web::ServeArgs serve;
    // Shared by the user and audit commands. One invocation carries out a single command, so the
    // two never fill it together.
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
    cmd.add_option("--db", a.init.db, _("SQLite file (created when missing) or postgresql:// URI"))->required();
    AddWaitOption(cmd, a.init.wait);
}

int Init(Args& a, CLI::App&) {
    auto be = OpenDatabase(a.init.db, DatabaseUse::Create);
    // The schema comes first and the web host's store after it, once the wait for the lock is
    // over; Demo does both inside the wait.
    WaitingForTheLock(*be, a.init.db, a.init.wait, [&] { be->createSchema(); });
    web::CreateHostStore(a.init.db, *be);
    std::cout << Say(N_("initialised {db}"), fmt::arg("db", shownTarget(a.init.db))) << "\n";
    return 0;
}

// demo

void DemoOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.demo.db, _("SQLite file or postgresql:// URI; refused when it already holds employees"))
        ->required();
    cmd.add_option("--employees", a.demo.employees, _("size of a synthetic company (default: the sample company)"))
        ->check(WholeBetween(1, 10000000));
    cmd.add_option("--seed", a.demo.seed, _("seed of the synthetic company (same seed, same company)"));
    AddWaitOption(cmd, a.demo.wait);
}

int Demo(Args& a, CLI::App&) {
    auto be = OpenDatabase(a.demo.db, DatabaseUse::Create);
    DemoSummary s;
    // Schema, host store and company are made in one go under the same wait, in this order because
    // the company's rows need the tables. The summary is kept outside the lambda and printed after
    // the work has ended, so a failure in any step prints no summary.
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
    cmd.add_option("--db", a.check.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--process", a.check.processes, _("check this process's periods, payroll and concepts (repeatable; default: every process)"));
    cmd.add_option("--format", a.check.format,
                   _("table (default: a problem a line), csv or json (each problem and note with its kind)"));
}

int Check(Args& a, CLI::App&) {
    const std::string& db = a.check.db;
    // Read before the database is opened, so a format that is refused ends the command without
    // touching the database.
    const ListingFormat format = ParseListingFormat(a.check.format);
    auto be = OpenDatabase(db, DatabaseUse::Read);
    std::vector<std::string> notes;
    const auto problems = CheckDatabase(*be, a.check.processes, &notes);
    if (format != ListingFormat::Table) {
        // Problems and notes share one listing and are told apart by the first column. Its words
        // are written as they stand, not through Say, so a program reading the csv or json can
        // match them whatever the user's language is.
        Listing l({{"kind", ""}, {"text", ""}});
        for (const auto& p : problems) l.Add({TextCell("problem"), TextCell(p)});
        for (const auto& n : notes) l.Add({TextCell("note"), TextCell(n)});
        l.Write(std::cout, format);
        // The status counts problems alone: three notes and no problem give 0, one problem gives
        // 1. The table form below follows the same rule.
        return problems.empty() ? 0 : 1;
    }
    for (const auto& p : problems) std::cout << p << "\n";
    // what the run reads other than as written: no problem, the exit stays 0
    for (const auto& n : notes) std::cout << Say(N_("note: {note}"), fmt::arg("note", n)) << "\n";
    if (problems.empty()) std::cout << Say(N_("no problems found in {db}"), fmt::arg("db", shownTarget(db))) << "\n";
    return problems.empty() ? 0 : 1;
}

// run and explain (cli/run_commands)

void RunProcessOptions(CLI::App& cmd, Args& a) {
    std::string unused;
    AddRunOptions(cmd, a.run, unused, false);
}

int RunProcess(Args& a, CLI::App& cmd) { return ExecuteAndTell(a.run, cmd); }

// Takes the same options as run, plus the employee, which is kept in a string of its own because
// the request holds a list of employees.
void ExplainOptions(CLI::App& cmd, Args& a) { AddRunOptions(cmd, a.explain.request, a.explain.employee, true); }

// Turns the command into a run request with the explain mark set and the employee list replaced by
// the one code given. It then takes the same path as run, and the exit status is whatever
// ExecuteAndTell returns.
int Explain(Args& a, CLI::App& cmd) {
    RunRequest& r = a.explain.request;
    r.explain = true;
    r.employees = {a.explain.employee};
    return ExecuteAndTell(r, cmd);
}

// runs, trace, novelties, undo: the register of an existing database

void RunsOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.runs.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--format", a.runs.format, _("table (default, |-separated), csv or json"));
    cmd.add_option("--run", a.runs.run, _("only this run"));
}

int Runs(Args& a, CLI::App&) {
    const ListingFormat format = ParseListingFormat(a.runs.format);
    auto be = OpenExisting(a.runs.db);
    Listing l = RunsListing(*be, a.runs.run);
    // The table form is separated by | and limited to kRunsShownColumns; csv and json are written
    // without that limit.
    if (format == ListingFormat::Table)
        l.WriteSeparated(std::cout, '|', kRunsShownColumns);
    else
        l.Write(std::cout, format);
    // the status stays as stored for the programs that read it; people are told
    for (const RegisteredRun& r : RegisteredRuns(*be))
        if (r.FilesNotInPlace())
            std::cerr << "frtgn: "
                      << Say(N_("run {run} is {status}, but its output files are not in place: {message}"),
                             fmt::arg("run", r.id), fmt::arg("status", r.StatusShown()), fmt::arg("message", r.message))
                      << "\n";
    // The warnings above go to stderr and do not change the status, so stdout holds the listing
    // alone and can be piped.
    return 0;
}

void TraceOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.trace.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--run", a.trace.run, _("run id (see frtgn runs)"))->required();
    cmd.add_option("--format", a.trace.format, _("table (default: the lines as written), csv or json"));
}

int Trace(Args& a, CLI::App&) {
    const ListingFormat format = ParseListingFormat(a.trace.format);
    auto be = OpenExisting(a.trace.db);
    // Done before either form is written: when it throws, nothing has reached stdout yet.
    RequireRun(*be, a.trace.run);
    if (format == ListingFormat::Table)
        for (const auto& line : RunTrace(*be, a.trace.run)) std::cout << line << "\n";
    else
        TraceListing(*be, a.trace.run).Write(std::cout, format);
    return 0;
}

void NoveltiesOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.novelties.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--run", a.novelties.run, _("run id (see frtgn runs)"))->required();
    cmd.add_option("--format", a.novelties.format, _("table (default), csv (for a spreadsheet) or json"));
    cmd.add_flag("--summary", a.novelties.summary, _("totals per concept instead of one line per novelty"));
    cmd.add_flag("--spreadsheet", a.novelties.spreadsheet,
                 _("with --format csv: for a spreadsheet (a byte-order mark; in Spanish \";\" between fields and "
                 "decimal commas)"));
    cmd.add_flag("--raw", a.novelties.raw,
                 _("with --spreadsheet: texts as they are stored (a text starting with =, +, -, @, a tab or a "
                 "carriage return is otherwise written after a ' so that a spreadsheet never runs it)"));
    // CLI11 looks up the excluded name during this call, so --summary has to be added earlier in
    // this function. The parser then refuses the two together. The rules for --spreadsheet and
    // --raw are checked in Novelties, because the first depends on the value of --format and not
    // just on its presence.
    cmd.add_option("--compare", a.novelties.compare,
                   _("another run (the previous dry run, or the approved run of the period): what was added, "
                   "removed or changed from it, per employee, concept and operation"))
        ->excludes("--summary");
}

int Novelties(Args& a, CLI::App&) {
    const auto& n = a.novelties;
    const ListingFormat format = ParseListingFormat(n.format);
    auto be = OpenExisting(n.db);
    if (n.spreadsheet && format != ListingFormat::Csv) throw UsageError(_("--spreadsheet goes with --format csv"));
    if (n.raw && !n.spreadsheet) throw UsageError(_("--raw goes with --spreadsheet"));
    // Without --spreadsheet the plain CsvStyle is used, so the csv read by programs does not vary
    // with the spreadsheet settings.
    CsvStyle csv = n.spreadsheet ? SpreadsheetCsv() : CsvStyle{};
    // Set from the two flags whatever SpreadsheetCsv returned: --spreadsheet alone gives true,
    // --spreadsheet with --raw gives false, and plain csv gives false.
    csv.neutralise = n.spreadsheet && !n.raw;
    // The comparison is tested first and the summary second; the parser has already refused the
    // two together, so the order decides nothing between them.
    if (n.compare)
        RunNoveltiesComparison(*be, n.run, n.compare).Write(std::cout, format, csv);
    else if (n.summary)
        WriteNoveltiesSummary(std::cout, *be, n.run, format, csv);
    else
        RunNoveltiesListing(*be, n.run).Write(std::cout, format, csv);
    return 0;
}

void UndoOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.undo.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--run", a.undo.run, _("run id (see frtgn runs)"))->required();
    AddWaitOption(cmd, a.undo.wait);
}

int Undo(Args& a, CLI::App&) {
    auto be = OpenExisting(a.undo.db, DatabaseUse::Write);
    // Two wordings of the same result: `line` is for the terminal and `done` for the audit entry.
    // They are declared out here because the lambda returns nothing.
    std::string line, done;
    try {
        WaitingForTheLock(*be, a.undo.db, a.undo.wait, [&] {
            const Undone undone = UndoRun(*be, a.undo.run);
            line = undone.LineForPeople();
            done = undone.Line();
        });
    } catch (const UsageError& e) {
        // A refusal is audited too, with its reason, and then thrown again so that RunGiven prints
        // it and ends with status 2. Other kinds of error pass through without this entry.
        web::AuditCommandLine(a.undo.db, "undo refused", a.undo.run, e.what());
        throw;
    }
    // Reached when the undo has returned without an error, so the audit never calls an undo done
    // that failed. It is written before the line for the user.
    web::AuditCommandLine(a.undo.db, "undo", a.undo.run, done);
    std::cout << line << "\n";
    return 0;
}

// import and export: one table from and to a CSV file

void ImportOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.import.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--table", a.import.table, _("the table to load, by its name in docs/schema.md (any case)"))->required();
    cmd.add_option("FILE", a.import.file, _("the CSV file: UTF-8, \",\" or \";\" between values; - reads standard input"))->required();
    cmd.add_flag("--replace", a.import.replace, _("delete the rows the table holds first (in the same transaction)"));
    AddWaitOption(cmd, a.import.wait);
}

int Import(Args& a, CLI::App&) {
    const auto& i = a.import;
    std::string why;
    // A null result means the table cannot be loaded and `why` says the reason. The checks go from
    // cheap to costly: the table's name, then the file, then the database, so a mistyped name or
    // path is reported before a connection is opened.
    const TableDef* t = ImportableTable(i.table, why);
    if (!t) throw UsageError(why);
    // "-": the file on standard input, as other commands read it
    const bool standardInput = i.file == "-";
    const std::string shown = standardInput ? _("standard input") : i.file;
    std::ifstream file;
    if (!standardInput) {
        file.open(i.file, std::ios::binary);
        if (!file) throw UsageError(Say(N_("cannot read the file '{file}'"), fmt::arg("file", i.file)));
    }
    // One reference serves both sources. `file` is declared outside the branch above so that it is
    // still open while ImportTable reads; with standard input it is never opened.
    std::istream& in = standardInput ? std::cin : file;
    auto be = OpenPayroll(i.db, *t, DatabaseUse::Write);
    // Only the start of the transaction goes through the wait. The rows are read afterwards,
    // because standard input can be read just once and could not be replayed for a second try.
    WaitingForTheLock(*be, i.db, i.wait, [&] { be->begin(); });
    const ImportOutcome o = ImportTable(*be, *t, in, i.replace);
    if (o.refused > 0) {
        // `refused` counts every refusal while `refusals` may hold fewer texts. With 25 refused
        // and 20 texts, 20 lines are printed here and then "5 more refused".
        for (const auto& r : o.refusals) std::cerr << "frtgn: " << shown << ": " << r << "\n";
        if (o.refused > static_cast<int64_t>(o.refusals.size()))
            std::cerr << "frtgn: " << shown << ": "
                      << Say(N_("{count} more refused"),
                             fmt::arg("count", o.refused - static_cast<int64_t>(o.refusals.size())))
                      << "\n";
        // The closing line repeats the count only when there was more than one refusal: one gives
        // "nothing was loaded into EMP" and 25 give "25 refused; nothing was loaded into EMP", the
        // latter after the name of the file.
        std::cerr << "frtgn: ";
        if (o.refused > 1)
            std::cerr << shown << ": " << Say(N_("{count} refused; "), fmt::arg("count", o.refused));
        std::cerr << Say(N_("nothing was loaded into {table}"), fmt::arg("table", t->name)) << "\n";
        // Bad input counts as bad usage, hence 2. It is returned directly, as the messages have
        // been printed and RunGiven has nothing to add.
        return 2;
    }
    // Only an import that replaced rows is audited, with both counts; one that just adds rows
    // leaves no entry here. The 0 fills the place of the run id, since no run is concerned.
    if (i.replace)
        web::AuditCommandLine(i.db, "import", 0,
                              t->name + ": " + std::to_string(o.rows) + " rows imported, replacing " +
                                  std::to_string(o.replaced));
    // Singular and plural are separate whole messages, so each can be translated by itself. Zero
    // takes the plural: "imported 1 row into EMP, replacing 0 rows".
    const bool one = o.rows == 1, oneReplaced = o.replaced == 1;
    std::cout << Say(one ? N_("imported {count} row into {table}") : N_("imported {count} rows into {table}"),
                     fmt::arg("count", o.rows), fmt::arg("table", t->name));
    if (i.replace)
        std::cout << Say(oneReplaced ? N_(", replacing {count} row") : N_(", replacing {count} rows"),
                         fmt::arg("count", o.replaced));
    std::cout << "\n";
    return 0;
}

void ExportOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("--db", a.exportTable.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--table", a.exportTable.table, _("the table to write"))->required();
    cmd.add_option("--format", a.exportTable.format,
                   _("csv (default: the form import reads back) or json (an array of rows named by the columns)"));
}

int Export(Args& a, CLI::App&) {
    std::string why;
    const TableDef* t = ExportableTable(a.exportTable.table, why);
    if (!t) throw UsageError(why);
    const ListingFormat format = ParseListingFormat(a.exportTable.format);
    // The shared parser accepts "table" as well, so export has to refuse it itself. This comes
    // before the database is opened.
    if (format == ListingFormat::Table) throw UsageError(_("export's --format is csv or json"));
    auto be = OpenPayroll(a.exportTable.db, *t, DatabaseUse::Read);
    ExportTable(*be, *t, std::cout, format == ListingFormat::Json);
    return 0;
}

// serve and user: the web host (cli/web_commands)

void ServeOptions(CLI::App& cmd, Args& a) { web::ServeCommandOptions(cmd, a.serve); }
int Serve(Args& a, CLI::App&) { return web::ServeCommand(a.serve); }
void UserOptions(CLI::App& cmd, Args& a) { web::UserCommandOptions(cmd, a.user); }
int User(Args& a, CLI::App& cmd) { return web::UserCommand(a.user, cmd); }
// Audit keeps its options in the arguments of user and has no group of its own in Args.
void AuditOptions(CLI::App& cmd, Args& a) { web::AuditCommandOptions(cmd, a.user); }
int Audit(Args& a, CLI::App&) { return web::AuditCommand(a.user); }

// help, completion, manpage

void HelpOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("COMMAND", a.help.command, _("the command to describe (none: all of them)"));
}

int Help(Args& a, CLI::App& cmd) {
    // The commands are added directly under the program, so the parent is the whole command line;
    // Completion and Manpage reach it in the same way.
    CLI::App& app = *cmd.get_parent();
    const std::string& on = a.help.command;
    if (on.empty()) {
        // app.help() would describe the command given, "help" itself
        std::cout << app.get_formatter()->make_help(&app, "frtgn", CLI::AppFormatMode::Normal);
        return 0;
    }
    // The filter that accepts everything matters: without one, CLI11 returns the commands given on
    // this command line, which here is just "help". A command with an empty group is hidden, and
    // is answered as if it did not exist.
    for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
        if (c->get_name() == on && !c->get_group().empty()) {
            std::cout << c->help();
            return 0;
        }
    std::cerr << "frtgn: " << NotACommand(on, CommandNames(app)) << "\n";
    return 2;
}

void CompletionOptions(CLI::App& cmd, Args& a) {
    cmd.add_option("SHELL", a.completion.shell, _("bash, zsh or fish"))->required()->check(OneOf({"bash", "zsh", "fish"}));
}

int Completion(Args& a, CLI::App& cmd) {
    const CLI::App& app = *cmd.get_parent();
    // The check on SHELL lets through three words, so the last branch is reached for "bash" alone.
    std::cout << (a.completion.shell == "zsh"    ? ZshCompletion(app)
                  : a.completion.shell == "fish" ? FishCompletion(app)
                                                 : BashCompletion(app));
    return 0;
}

// For a command without options: RunCommandLine calls every `options` pointer of the table without
// testing it for null.
void NoOptions(CLI::App&, Args&) {}

int Manpage(Args&, CLI::App& cmd) {
    std::cout << ManPage(*cmd.get_parent());
    return 0;
}

// The commands, in the order --help lists them: name, description, the
// function that adds its options and the one that carries it out.
struct Command {
    const char* name;
    // Marked with N_ and translated later, when the command is added, because this table is built
    // before the user's language has been set.
    const char* description;
    void (*options)(CLI::App& cmd, Args& a);
    // The value returned becomes the exit status of the program, unless writing stdout fails after
    // a 0.
    int (*run)(Args& a, CLI::App& cmd);
};

// The position in this table is also the key: RunCommandLine creates the commands in this order
// and RunGiven finds the function to call by the same index. A new command needs just an entry
// here and its own group in Args, with its example in cli/cli_docs.
const Command kCommands[] = {
    {"init", N_("create every missing table and index (never drops or changes data)"), InitOptions, Init},
    {"demo", N_("init plus a sample company whose run produces novelties"), DemoOptions, Demo},
    {"check",
     N_("list the schema and data problems a run would meet, one a line, writing nothing; exit 0 when "
     "there are none, 1 when there are"),
     CheckOptions, Check},
    {"run", N_("run the retroactive generation for one process and paying period"), RunProcessOptions, RunProcess},
    {"explain", N_("dry run that tells how one employee's concepts were calculated (--trace: its raw trace lines)"),
     ExplainOptions, Explain},
    {"runs", N_("list the register of runs"), RunsOptions, Runs},
    {"trace", N_("print the trace log of one run"), TraceOptions, Trace},
    {"novelties", N_("list the novelties one run wrote (a dry run: would have written)"), NoveltiesOptions, Novelties},
    {"undo", N_("delete the novelties one run wrote and mark the run undone"), UndoOptions, Undo},
    {"import",
     N_("load one table from a CSV file whose header names its columns; every row or none (a refused value "
     "is named with its line and column, exit 2)"),
     ImportOptions, Import},
    {"export", N_("write one table as CSV on stdout, in the form frtgn import reads back"), ExportOptions, Export},
    {"serve", web::kServeDescription, ServeOptions, Serve},
    {"user", web::kUserDescription, UserOptions, User},
    {"audit", web::kAuditDescription, AuditOptions, Audit},
    {"help", N_("describe a command: frtgn help COMMAND"), HelpOptions, Help},
    {"completion", N_("print the completion script of a shell (the build installs it)"), CompletionOptions, Completion},
    {"manpage", N_("print the man page (the build installs it)"), NoOptions, Manpage},
};

// The error of a bad command line, with the pointer to the help of the
// command it concerns; exit status 2.
int TellParseError(const CLI::App& app, const CLI::ParseError& e) {
    std::string where;
    // Without a filter, CLI11 lists the commands the parser had recognised before it failed. An
    // error in "frtgn undo --run x" points to "frtgn undo --help"; with no command recognised
    // `where` stays empty and the text is "frtgn --help".
    for (const CLI::App* c : app.get_subcommands()) where = " " + c->get_name();
    std::cerr << "frtgn: "
              << Say(N_("{message} (see {help})"), fmt::arg("message", ParseErrorText(app, e)),
                     fmt::arg("help", "frtgn" + where + " --help"))
              << "\n";
    return 2;
}

// The command given carried out; failures told as "frtgn: ..." with exit
// status 2 for bad usage and 1 for the rest.
int RunGiven(Args& a, const std::vector<CLI::App*>& commands) {
    try {
        // An App converts to true when it was given on the command line. `commands` and kCommands
        // run in step, so the index of the one given also finds its function.
        for (size_t i = 0; i < commands.size(); ++i)
            if (*commands[i]) return kCommands[i].run(a, *commands[i]);
    } catch (const UsageError& e) {
        // Usage errors are worded here, in the user's language and with the names of the options,
        // because the same error can be raised by code that knows nothing of the command line.
        std::cerr << "frtgn: " << e.Text(CurrentLanguage(), Naming::Options) << "\n";
        return 2;
    } catch (const ConnectionError& e) {
        // Told without the "database error" prefix that the next handler puts before its message.
        // The general std::exception handler has to stay last, or it would take the errors meant
        // for those above it.
        std::cerr << "frtgn: " << e.what() << "\n";
        return 1;
    } catch (const DatabaseError& e) {
        std::cerr << "frtgn: " << Say(N_("database error: {error}"), fmt::arg("error", e.what())) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "frtgn: " << e.what() << "\n";
        return 1;
    }
    // Not met after a successful parse, since the parser demands a command.
    return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    // Has to come first: the descriptions below are translated at the moment they are added, so a
    // language set later would not reach them.
    SetCommandLineLanguage(LanguageFromEnvironment());
    // A file size limit (ulimit -f) reached is a write that fails (EFBIG),
    // told and rolled back as a full disk is, not a signal that kills the
    // program with its files half written.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{
        _("frtgn: global generation of retroactive pay.\n"
          "Finds each employee's old and new salary, values every configured concept over the "
          "retroactive range and writes the differences as payroll novelties.")};
    // Done before the commands are added, because CLI11 copies the formatter to a subcommand when
    // it is created; one set afterwards would change the help of the program alone.
    NameInHelp(app);
    SayHelpInTheUsersLanguage(app);
    // Exactly one command: none, or more than one, is a parse error.
    app.require_subcommand(1);
    app.set_version_flag("--version", "frtgn 0.1", _("Display program version information and exit"));

    Args args;
    std::vector<CLI::App*> commands;
    for (const Command& c : kCommands) {
        CLI::App* cmd = app.add_subcommand(c.name, _(c.description));
        c.options(*cmd, args);
        // Appended in the order of kCommands, which RunGiven relies on.
        commands.push_back(cmd);
    }
    // These two walk the commands already added, so they must follow the loop.
    AddHelpFooters(app);
    FinishCommands(app);

    // An unknown first word is caught before parsing, so that the user reads NotACommand's message
    // and not the parser's. A first word starting with a dash is left to the parser, and so is an
    // empty command line.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands([&](const CLI::App* c) { return c->get_name() == argv[1]; }).empty()) {
        std::cerr << "frtgn: " << NotACommand(argv[1], CommandNames(app)) << "\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions with exit code 0, and app.exit prints
        // their text. Any other code is a real mistake on the command line.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        return TellParseError(app, e);
    }
    const int status = RunGiven(args, commands);
    // what a command wrote on stdout is all there, or the command failed
    // (a full disk, a file size limit: the writes fail, they do not kill)
    errno = 0;
    // Flushed explicitly because a write that was buffered can fail as late as here, after the
    // command has already returned 0.
    std::cout.flush();
    if (!std::cout.good()) {
        // Copied at once, since the output that follows may change errno. It is 0 when the stream
        // had already failed during the command and the flush tried no write; the general text is
        // used then.
        const int err = errno;
        std::cerr << "frtgn: "
                  << Say(N_("the output could not be written whole: {why}"),
                         fmt::arg("why", err ? std::strerror(err) : _("a write failed: a full disk, or the file size limit of ulimit -f")))
                  << "\n";
        // A command that failed keeps its own status; only a 0 is turned into 1.
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace frtgn
