// What a run says about its files is true under faults: the text file, the
// page pictures and the PDF on a file system that fills up fail the run and
// leave nothing under their names; files are renamed only once the run has
// committed, and a register row says when they are not in place; output
// paths that cannot take the files, and a database that is not one, are
// refused before anything is written. Common helpers: truthful_fixture.h.
#include "truthful_fixture.h"

namespace frtgn::clitest {
namespace {

// The application path on a small file system that fills up while the text
// file is written: exit 1, no novelty, no text file.
TEST_F(SmallFileSystem, TextFileOnAFullFileSystemFailsTheRun) {
    Result r =
        Frtgn({"run",     "--db",   db,     "--process",  "RET1",        "--payroll-type", "01", "--payroll-class",
               "01",      "--year", "2024", "--month",    "04",          "--period",       "01", "--headless",
               "--quiet", "--user", "full", "--app-path", small.string()},
              dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.err, "cannot write the text file " + (small / "FRTGNfull.txt").string())) << r.all();
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES FROM RUN"), "failed|0");
    EXPECT_FALSE(fs::exists(small / "FRTGNfull.txt"));
    EXPECT_EQ(PartFiles(small), std::vector<std::string>{});
}

// ---- files renamed only once the run has committed ----

// A run stopped by the test hook between its commit and the renaming of
// its files (FRTGN_TEST_STOP_AT=committed).
class StoppedAfterCommit : public ::testing::Test {
protected:
    TempDir dir;
    Company c{dir};
    std::unique_ptr<Process> Start(const Args& extra) {
        setenv("FRTGN_TEST_STOP_AT", "committed", 1);
        auto p = std::make_unique<Process>(RunArgs(c.path, "RET1", extra), dir.path());
        unsetenv("FRTGN_TEST_STOP_AT");
        return p;
    }
    // The files of the run's destination under their final names.
    std::vector<std::string> FinalFiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n == "FRTGNtester.txt" || n == "retro.pdf" || n == "retro.txt" || n.starts_with("pg")) names.push_back(n);
        }
        return names;
    }
};

// Killed in that window: its novelties are committed and stay, no file
// shows under its final name, and the register row says its files are not
// in place; the next run clears the left-over.
TEST_F(StoppedAfterCommit, KillLeavesNoFinalNamedFileAndTheRegisterSaysSo) {
    const struct {
        const char* what;
        Args extra;
    } cases[] = {
        {"text file", {"--headless", "--quiet"}},
        {"page pictures", {"--destination", "MetaFile", "--file", dir / "pg", "--no-print", "--quiet"}},
        {"PDF", {"--destination", "Disco", "--file", dir / "retro.pdf", "--quiet"}},
        {"text file of Archivo", {"--destination", "Archivo", "--file", dir / "retro.txt", "--quiet"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Args extra = k.extra;
        extra.push_back("--replace");
        auto run = Start(extra);
        ASSERT_TRUE(run->StoppedWithin(std::chrono::seconds(60))) << run->Wait().all();
        run->Kill();
        Result r = run->Wait();
        ASSERT_EQ(r.signal, SIGKILL) << r.all();
        EXPECT_EQ(c.Count("NVN"), 4) << "committed";
        Sql s(c.path);
        EXPECT_EQ(s.One("SELECT ESTADO FROM RUN ORDER BY ID DESC LIMIT 1"), "completed");
        EXPECT_TRUE(Contains(s.One("SELECT MENSAJE FROM RUN ORDER BY ID DESC LIMIT 1"), "not yet in place"));
        EXPECT_EQ(FinalFiles(), std::vector<std::string>{}) << "no file of the run under its final name";
        EXPECT_FALSE(PartFiles(dir.path()).empty());
    }
    Result next = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--quiet", "--replace"}), dir.path());
    ASSERT_EQ(next.status, 0) << next.all();
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{}) << "the left-overs of the killed runs are gone";
    EXPECT_EQ(FinalFiles(), std::vector<std::string>{"FRTGNtester.txt"});
    EXPECT_EQ(LastRegisterRow(c.path), "completed|4|54000.0|0.0|0");
    Sql s(c.path);
    EXPECT_EQ(s.One("SELECT MENSAJE FROM RUN ORDER BY ID DESC LIMIT 1"), "") << "a run whose files are in place";
}

// The same window on PostgreSQL (the sample company in a schema of its
// own): the committed novelties stay, the register row says its files are
// not in place, and no text file shows under its final name.
TEST_F(StoppedAfterCommit, KillOnPostgresLeavesNoFinalNamedFile) {
    const auto uri = test::PostgresTestUri();
    if (!uri) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
    auto pg = test::TestDb::Postgres(*uri);
    ASSERT_EQ(Frtgn({"demo", "--db", pg->target()}, dir.path()).status, 0);
    setenv("FRTGN_TEST_STOP_AT", "committed", 1);
    Process run(RunArgs(pg->target(), "RET1", {"--headless", "--quiet"}), dir.path());
    unsetenv("FRTGN_TEST_STOP_AT");
    ASSERT_TRUE(run.StoppedWithin(std::chrono::seconds(120))) << run.Wait().all();
    run.Kill();
    ASSERT_EQ(run.Wait().signal, SIGKILL);
    Backend& be = *pg->backend;
    const auto row = test::Rows(be, "SELECT ESTADO, NOVEDADES, MENSAJE FROM RUN");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_TRUE(row[0].starts_with("ESTADO=completed|")) << row[0];
    EXPECT_TRUE(Contains(row[0], "not yet in place")) << row[0];
    EXPECT_EQ(std::to_string(test::Count(be, "SELECT COUNT(*) FROM NVN")),
              std::to_string(test::Count(be, "SELECT NOVEDADES FROM RUN")))
        << "committed";
    EXPECT_GT(test::Count(be, "SELECT COUNT(*) FROM NVN"), 0);
    EXPECT_EQ(FinalFiles(), std::vector<std::string>{});
    EXPECT_EQ(PartFiles(dir.path()).size(), 1u);
}

// A rename that fails after the commit (a folder took the text file's
// name meanwhile): exit 1, the novelties kept, the register row "completed"
// with the message that the file is missing.
TEST_F(StoppedAfterCommit, RenameThatFailsAfterTheCommitSaysTheFileIsMissing) {
    auto run = Start({"--headless", "--quiet"});
    ASSERT_TRUE(run->StoppedWithin(std::chrono::seconds(60))) << run->Wait().all();
    fs::create_directories(fs::path(dir / "FRTGNtester.txt") / "in the way");
    run->Signal(SIGCONT);
    Result r = run->Wait();
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.err, "a file is missing")) << r.all();
    EXPECT_TRUE(Contains(r.err, "FRTGNtester.txt")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 4);
    EXPECT_EQ(LastRegisterRow(c.path), "completed|4|54000.0|0.0|0");
    Sql s(c.path);
    EXPECT_TRUE(Contains(s.One("SELECT MENSAJE FROM RUN"), "a file is missing")) << s.One("SELECT MENSAJE FROM RUN");
    EXPECT_TRUE(fs::is_directory(dir / "FRTGNtester.txt"));
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{}) << "its temporary file removed";
}

// The page pictures of MetaFile on a file system that fills up: the run
// fails with no novelty, and no picture or index is left under its name.
TEST(TruthfulOutcome, PagePicturesOnAFullFileSystemFailTheRunAndLeaveNone) {
    TempDir dir;
    const std::string db = dir / "sample.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db, "--employees", "300", "--seed", "5"}, dir.path()).status, 0);
    const fs::path small = dir / "small";
    FileSystem mounted(small, "size=64k");
    if (!mounted.on) GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    Result r = Frtgn(RunArgs(db, "RET1",
                             {"--destination", "MetaFile", "--file", small / "pg", "--no-print", "--quiet",
                              "--app-path", dir.path().string()}),
                     dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.err, "page picture")) << r.all();
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES FROM RUN"), "failed|0");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(small)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no picture, index or temporary file";
}

// The PDF of Disco: a file that cannot be written is named as --file gave it
// (not the temporary name it was written under), and a report not written
// to its file (--no-print, or "n" to the question) is kept in the
// application path, never left in the system's temporary folder.
TEST_F(SmallFileSystem, DiscoNamesItsFileAndKeepsAReportNotPrintedInTheAppPath) {
    const std::string file = small / "retro.pdf";
    Result full = Frtgn(RunArgs(db, "RET1", {"--destination", "Disco", "--file", file, "--print", "--quiet"}), dir.path());
    EXPECT_EQ(full.status, 1) << full.all();
    EXPECT_TRUE(Contains(full.err, "cannot write the report document " + file)) << full.all();
    EXPECT_TRUE(Contains(full.err, "(--file)")) << full.all();
    EXPECT_FALSE(Contains(full.err, ".part")) << full.all();
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES FROM RUN"), "failed|0");
    EXPECT_TRUE(fs::is_empty(small)) << "no PDF and no temporary file";

    const fs::path tmp = dir / "tmp", app = dir / "app";
    fs::create_directories(tmp);
    fs::create_directories(app);
    setenv("TMPDIR", tmp.c_str(), 1);
    Process p(RunArgs(db, "RET1",
                      {"--destination", "Disco", "--file", dir / "retro.pdf", "--no-print", "--quiet", "--app-path",
                       app.string()}),
              dir.path());
    unsetenv("TMPDIR");
    Result no = p.Wait();
    EXPECT_EQ(no.status, 0) << no.all();
    EXPECT_TRUE(Contains(no.err, "the report was not printed to the file")) << no.all();
    EXPECT_FALSE(fs::exists(dir / "retro.pdf"));
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(app))
        if (e.path().extension() == ".pdf") kept.push_back(e.path().string());
    ASSERT_EQ(kept.size(), 1u) << no.all();
    EXPECT_TRUE(Contains(no.err, kept[0])) << "the note names it";
    EXPECT_TRUE(fs::is_empty(tmp)) << "nothing left in the system's temporary folder";
}

// ---- checked before the run: paths, bad input ----

TEST(TruthfulOutcome, OutputPathsThatCannotTakeTheFilesAreRefusedBeforeAnything) {
    TempDir dir;
    Company c(dir);
    fs::create_directories(dir / "folder");
    const std::string longUser(300, 'u');
    const struct {
        Args extra;
        const char* message;
    } cases[] = {
        {{"--headless", "--app-path", dir / "missing"}, "--app-path '"},
        {{"--headless", "--app-path", "/dev/null"}, "is not a folder"},
        {{"--headless", "--app-path", "/proc"}, "cannot take a new file"},
        {{"--headless", "--user", longUser}, "(300 characters)"},
        {{"--headless", "--user", "../escape"}, "cannot name the text file"},
        {{"--destination", "Archivo", "--file", dir / "folder"}, "--file '"},
        {{"--destination", "Archivo", "--file", "/dev/full"}, "is not a plain file"},
        {{"--destination", "Disco", "--file", "/dev/full"}, "is not a plain file"},
        {{"--font", "Mono,99999999999"}, "--font size"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.extra.back().substr(0, 40));
        Result r = Frtgn(RunArgs(c.path, "RET1", k.extra), dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_TRUE(Contains(r.err, k.message)) << r.all();
        EXPECT_EQ(r.err.rfind("frtgn: ", 0), 0u) << r.all();
        EXPECT_LT(r.err.size(), 400u) << "a long value is not echoed whole";
    }
    EXPECT_EQ(c.Count("RUN"), 0);
    EXPECT_EQ(c.Count("NVN"), 0);
}

TEST(TruthfulOutcome, ADatabaseThatIsNotOneIsBadInputNamingTheFile) {
    TempDir dir;
    Company c(dir);
    fs::create_directories(dir / "folder.db");
    { std::ofstream(dir / "notes.db") << "not a database\n"; }
    {
        const std::string whole = ReadFile(c.path);
        std::ofstream(dir / "cut.db", std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    for (const char* name : {"folder.db", "notes.db", "cut.db"}) {
        const std::string db = dir / name;
        for (const Args& args : {RunArgs(db, "RET1", {"--headless"}), Args{"runs", "--db", db}}) {
            Result r = Frtgn(args, dir.path());
            EXPECT_EQ(r.status, 2) << name << "\n" << r.all();
            EXPECT_TRUE(Contains(r.err, "database '" + db + "'")) << r.all();
        }
    }
}

// A database that cannot be used as given is exit 2 for every command that
// names it, and nothing is written: a missing file, a folder, a database on
// a read-only file system (in write-ahead-log mode it cannot even be read;
// with a rollback journal it is read-only), a PostgreSQL server that is not
// running, one that refuses the login.
TEST(TruthfulOutcome, ADatabaseThatCannotBeUsedAsGivenIsExitTwoForEveryCommand) {
    TempDir dir;
    Company c(dir);
    fs::create_directories(dir / "folder.db");
    const fs::path ro = dir / "ro";
    FileSystem readOnly(ro, "size=8m");
    const bool mounted = readOnly.on;
    struct Case {
        std::string db, message;
        bool creates;          // init and demo make a missing file
        bool readable = false; // commands that only read use it
    };
    std::vector<Case> cases = {
        {dir / "missing.db", "does not exist", true},
        {dir / "folder.db", "is a folder", false},
        {"postgresql://frtgn@127.0.0.1:1/frtgn", "cannot connect to the PostgreSQL database", false},
    };
    if (mounted) {
        fs::copy_file(c.path, ro / "wal.db");
        fs::copy_file(c.path, ro / "journal.db");
        Sql(ro / "journal.db").Exec("PRAGMA journal_mode=DELETE");
        ASSERT_EQ(mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
        cases.push_back({ro / "wal.db", "read-only file system", false});
        cases.push_back({ro / "journal.db", "is read-only", false, true});
    }
    if (auto uri = test::PostgresTestUri())
        cases.push_back({ReplacedOnce(*uri, PostgresPassword(*uri), "Wr0ngPassword"), "password authentication failed",
                         false});
    const std::vector<Args> commands = {
        RunArgs("-", "RET1", {"--headless", "--quiet"}),
        RunArgs("-", "RET1", {"--headless", "--quiet", "--dry-run"}),
        {"check"},
        {"runs"},
        {"trace", "--run", "1"},
        {"novelties", "--run", "1"},
        {"undo", "--run", "1"},
        {"user", "add", "ana", "--role", "analyst"},
        {"user", "list"},
        {"user", "remove", "ana"},
        {"serve", "--listen", "127.0.0.1:0"},
        {"import", dir / "emp.csv", "--table", "EMP"},
        {"export", "--table", "EMP"},
        {"init"},
        {"demo"},
    };
    { std::ofstream(dir / "emp.csv") << "EMPLEADO,APELLIDO\nE9,Zea\n"; }
    const auto before = c.Count("RUN");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.db);
        for (Args args : commands) {
            SCOPED_TRACE(args[0]);
            const bool makes = args[0] == "init" || args[0] == "demo";
            const bool reads = args[0] == "check" || args[0] == "runs" || args[0] == "trace" || args[0] == "export" ||
                               args[0] == "novelties" || (args[0] == "user" && args[1] == "list");
            if ((makes && k.creates) || (reads && k.readable)) continue;
            if (args[0] == "run") {
                args[2] = k.db;
            } else {
                args.insert(args.end(), {"--db", k.db});
            }
            Process p(args, dir.path());
            Result r = p.Wait(std::chrono::seconds(20));
            EXPECT_EQ(r.status, 2) << r.all();
            EXPECT_TRUE(Contains(r.err, k.message)) << r.all();
            EXPECT_FALSE(Contains(r.out, "completed")) << r.all();
        }
        EXPECT_FALSE(fs::exists(dir / "missing.db")) << "only init and demo make a database";
        EXPECT_TRUE(fs::is_empty(dir / "folder.db"));
    }
    EXPECT_FALSE(fs::exists(dir / "FRTGNtester.txt"));
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(c.Count("RUN"), before);
}

TEST(TruthfulOutcome, CommandLineSlipsAreBadUsageSaidAsSuch) {
    TempDir dir;
    Result demo = Frtgn({"demo", "--db", dir / "neg.db", "--employees", "-5"}, dir.path());
    EXPECT_EQ(demo.status, 2) << demo.all();
    EXPECT_TRUE(Contains(demo.err, "--employees")) << demo.all();
    EXPECT_FALSE(fs::exists(dir / "neg.db"));

    Result parse = Frtgn({"runs", "--bogus"}, dir.path());
    EXPECT_EQ(parse.status, 2) << parse.all();
    EXPECT_EQ(parse.err.rfind("frtgn: ", 0), 0u) << parse.all();

    Result help = Frtgn({"help", "run"}, dir.path());
    EXPECT_EQ(help.status, 0) << help.all();
    EXPECT_TRUE(Contains(help.out, "--payroll-type")) << help.out;
    EXPECT_TRUE(Contains(help.out, "--wait")) << help.out;
    Result unknown = Frtgn({"help", "nothing"}, dir.path());
    EXPECT_EQ(unknown.status, 2) << unknown.all();
}

// ---- passwords ----

// The commands `frtgn --help` lists (and those under them: "user add"),
// each with the help it prints.
std::vector<std::pair<std::string, std::string>> CommandsOfHelp(const Args& prefix = {}) {
    Args args = prefix;
    args.push_back("--help");
    TempDir dir;
    Result help = Frtgn(args, dir.path());
    std::vector<std::pair<std::string, std::string>> out;
    bool inList = false;
    for (const auto& line : Lines(help.out)) {
        if (line == "Subcommands:") {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (line.empty()) break;
        std::istringstream words(line);
        std::string name;
        words >> name;
        Args sub = prefix;
        sub.push_back(name);
        Args subHelp = sub;
        subHelp.push_back("--help");
        const std::string text = Frtgn(subHelp, dir.path()).out;
        if (Contains(text, "Subcommands:")) {
            for (auto& deeper : CommandsOfHelp(sub)) out.push_back(std::move(deeper));
        } else {
            std::string joined;
            for (const auto& w : sub) joined += (joined.empty() ? "" : " ") + w;
            out.emplace_back(joined, text);
        }
    }
    return out;
}

// Every command of `frtgn --help` that takes --db, given every form of a
// connection string with a password (well-formed, without "//", key/value
// pairs, upper-case scheme, a blank before it, percent-encoded, an "@" in
// the password, ...): no password on stdout or stderr, whatever the command
// makes of the form, and no file whose name keeps one. With FRTGN_PG_URI,
// the server's own URI with a wrong password (the login refused) and its
// right one in a schema of its own (the commands work) join the forms.
TEST(TruthfulOutcome, NoCommandShowsThePasswordOfAnyFormOfConnectionString) {
    TempDir dir;
    struct Form {
        std::string db, secret;
    };
    std::vector<Form> forms = {
        {"postgresql://u:PwSecretA@127.0.0.1:1/db", "PwSecretA"},
        {"postgres://u:PwSecretB@127.0.0.1:1/db", "PwSecretB"},
        {"postgresql://127.0.0.1:1/db?password=PwSecretC", "PwSecretC"},
        {"postgresql:u:PwSecretD@127.0.0.1/db", "PwSecretD"},
        {"postgresql:/u:PwSecretE@127.0.0.1/db", "PwSecretE"},
        {"postgres:u:PwSecretF@host/db", "PwSecretF"},
        {"POSTGRESQL://u:PwSecretG@127.0.0.1:1/db", "PwSecretG"},
        {" postgresql://u:PwSecretH@127.0.0.1:1/db", "PwSecretH"},
        {"host=127.0.0.1 port=1 password=PwSecretI dbname=x", "PwSecretI"},
        {"host=127.0.0.1 port=1 password = 'PwSecretJ two' dbname=x", "PwSecretJ"},
        {"dbname=x PASSWORD=PwSecretK", "PwSecretK"},
        {"postgresql://u:PwSecretL%40x@127.0.0.1:1/db", "PwSecretL"},
        {"postgresql://u:PwSecretM@x@127.0.0.1:1/db", "PwSecretM"},
        {"postgresql://127.0.0.1:1/db?pass%77ord=PwSecretN", "PwSecretN"},
        {"u:PwSecretO@127.0.0.1/db", "PwSecretO"},
        {"Postgres://u:PwSecretP@127.0.0.1:1/db", "PwSecretP"},
        {"postgresql://u:PwSecretQ@127.0.0.1:1/db?sslmode=disable&password=PwSecretR", "PwSecretR"},
        {"host=127.0.0.1 port=1 password='PwSecretS", "PwSecretS"},
    };
    std::unique_ptr<test::TestDb> pg;
    if (auto uri = test::PostgresTestUri()) {
        pg = test::TestDb::Postgres(*uri);
        const std::string right = PostgresPassword(*uri);
        ASSERT_FALSE(right.empty());
        forms.push_back({ReplacedOnce(*uri, right, "PwSecretWrong"), "PwSecretWrong"});
        forms.push_back({pg->target(), right});
        forms.push_back({ReplacedOnce(pg->target(), "://", ":"), right});
    }
    // what each command needs besides --db
    const std::map<std::string, Args> needs = {
        {"run", RunArgs("-", "RET1", {"--headless", "--quiet"})},
        {"explain", RunArgs("-", "RET1", {"--employee", "E1"})},
        {"trace", {"--run", "1"}},
        {"novelties", {"--run", "1"}},
        {"undo", {"--run", "1"}},
        {"serve", {"--listen", "127.0.0.1:0"}},
        {"user add", {"ana", "--role", "analyst"}},
        {"user remove", {"ana"}},
        {"import", {dir / "emp.csv", "--table", "EMP"}},
        {"export", {"--table", "EMP"}},
    };
    { std::ofstream(dir / "emp.csv") << "EMPLEADO,APELLIDO\nE9,Zea\n"; }
    int tried = 0;
    for (const auto& [command, help] : CommandsOfHelp()) {
        if (!Contains(help, "--db")) continue;
        SCOPED_TRACE(command);
        for (const auto& form : forms) {
            SCOPED_TRACE(form.db);
            Args args;
            std::istringstream words(command);
            for (std::string w; words >> w;) args.push_back(w);
            if (auto it = needs.find(command); it != needs.end()) {
                const Args& n = it->second;
                // RunArgs lists the command and its --db first
                const bool run = !n.empty() && n[0] == "run";
                args.insert(args.end(), n.begin() + (run ? 3 : 0), n.end());
            }
            args.insert(args.end(), {"--db", form.db});
            Process p(args, dir.path());
            // a server that did start is stopped after a moment
            Result r = p.Wait(std::chrono::seconds(command == "serve" ? 3 : 60));
            ++tried;
            EXPECT_FALSE(Contains(r.out + r.err, form.secret)) << r.all();
            EXPECT_FALSE(r.out.empty() && r.err.empty()) << "the command says what it made of --db";
        }
    }
    EXPECT_GE(tried, 12 * static_cast<int>(forms.size())) << "the commands of frtgn --help";
    // no file whose name keeps a password
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_FALSE(Contains(e.path().string(), "Secret")) << e.path();
}

}  // namespace
}  // namespace frtgn::clitest
