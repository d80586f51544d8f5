// What a run says about itself is true under faults: exit 0 and
// "completed" only when the novelties, the register row and every output
// file are complete; a write error, a full disk, a signal or a killed
// process leave no novelty, no partial file under its final name and a
// register row that says what happened; a second run waits for a locked
// database or is refused, naming the run in the way; no message shows a
// password; bad input is exit 2 naming it.
#include <sys/mount.h>

#include <cstring>
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ShellWord(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The register row of the last run: ESTADO|NOVEDADES|VALOR|HORAS|FALLIDAS.
std::string LastRegisterRow(const std::string& db) {
    Sql s(db);
    return s.One("SELECT ESTADO, NOVEDADES, VALOR, HORAS, FALLIDAS FROM RUN ORDER BY ID DESC LIMIT 1");
}

// The status `frtgn runs` shows for run `id`.
std::string ListedStatus(const std::string& db, const TempDir& dir, int id) {
    Result r = Frtgn({"runs", "--db", db}, dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    auto lines = Lines(r.out);
    if (lines.size() <= static_cast<size_t>(id)) return "(no row)";
    std::vector<std::string> cells;
    std::stringstream ss(lines[id]);
    for (std::string c; std::getline(ss, c, '|');) cells.push_back(c);
    return cells.size() > 11 ? cells[11] : "(short row)";
}

// A company large enough to be caught inside its employee loop.
class BigCompany : public ::testing::Test {
protected:
    TempDir dir;
    std::string db = dir / "big.db";
    void SetUp() override {
        Result d = Frtgn({"demo", "--db", db, "--employees", "20000", "--seed", "3"}, dir.path());
        ASSERT_EQ(d.status, 0) << d.all();
    }
    Args HeadlessRun(const std::string& user) {
        return {"run",     "--db",   db,     "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                "01",      "--year", "2024", "--month",   "04",   "--period",       "01", "--headless",
                "--quiet", "--user", user};
    }
    // Starts the run and waits until its text file shows it is well inside
    // the employee loop.
    std::unique_ptr<Process> StartedInsideTheLoop(const std::string& user) {
        auto run = std::make_unique<Process>(HeadlessRun(user), dir.path());
        const fs::path file = dir / ("FRTGN" + user + ".txt");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (GrowingFileSize(file) <= 20000 && !run->Ended() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return run;
    }
};

// ---- graceful stop, killed runs ----

TEST_F(BigCompany, SigintAndSigtermStopAtTheNextEmployeeAndRollBack) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    int id = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(strsignal(k.signal));
        auto run = StartedInsideTheLoop("stop");
        ASSERT_FALSE(run->Ended()) << "the run ended before it could be stopped";
        run->Signal(k.signal);
        Result r = run->Wait();
        ++id;
        EXPECT_EQ(r.status, k.status) << r.all();
        EXPECT_TRUE(std::regex_search(r.err, std::regex("stopped: .* rolled back"))) << r.all();
        Sql s(db);
        EXPECT_EQ(s.Count("NVN"), 0);
        // the novelties it kept (none), not the count it had reached
        EXPECT_EQ(LastRegisterRow(db), "stopped|0|0.0|0.0|0");
        EXPECT_GT(std::stoll(s.One("SELECT COUNT(*) FROM RRU WHERE RUN_ID = " + std::to_string(id))), 0)
            << "a stopped run keeps its trace";
        EXPECT_FALSE(fs::exists(dir / "FRTGNstop.txt"));
        EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{});
    }
}

TEST_F(BigCompany, KilledRunIsListedInterruptedLeavesNoFileAndItsLeftOverGoes) {
    auto run = StartedInsideTheLoop("kill");
    ASSERT_FALSE(run->Ended()) << "the run ended before it could be killed";
    run->Kill();
    Result r = run->Wait();
    ASSERT_EQ(r.signal, SIGKILL) << r.all();
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO FROM RUN WHERE ID = 1"), "running");
    EXPECT_EQ(ListedStatus(db, dir, 1), "interrupted");
    EXPECT_FALSE(fs::exists(dir / "FRTGNkill.txt")) << "no partial file under the final name";
    EXPECT_EQ(PartFiles(dir.path()).size(), 1u);

    // The next run is not refused as a rerun, and clears what the dead run left.
    const auto some = s.Rows("SELECT EMPLEADO FROM EMP WHERE ESTADO = '' ORDER BY APELLIDO LIMIT 3");
    Args next = HeadlessRun("kill");
    for (const auto& e : some) next.insert(next.end(), {"--employee", e});
    Result n = Frtgn(next, dir.path());
    ASSERT_EQ(n.status, 0) << n.all();
    EXPECT_TRUE(fs::exists(dir / "FRTGNkill.txt"));
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(ListedStatus(db, dir, 2), "completed");
}

// ---- concurrent runs ----

TEST_F(BigCompany, SecondIdenticalRunIsRefusedAtOnceNamingTheRunningOne) {
    auto first = StartedInsideTheLoop("one");
    ASSERT_FALSE(first->Ended());
    const auto start = std::chrono::steady_clock::now();
    Result second = Frtgn(HeadlessRun("two"), dir.path());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.status, 2) << second.all();
    EXPECT_TRUE(Contains(second.err, "run 1 (process RET1")) << second.all();
    EXPECT_TRUE(Contains(second.err, "is running")) << second.all();
    EXPECT_LT(waited, std::chrono::seconds(5)) << "refused at once, not after a lock timeout";
    Result r = first->Wait();
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(db);
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RUN"), "1") << "the refused run has no row";
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM NVN"), s.One("SELECT NOVEDADES FROM RUN WHERE ID = 1"));
    EXPECT_FALSE(fs::exists(dir / "FRTGNtwo.txt"));
}

// Another connection holds the write lock of the SQLite file.
class LockedDatabase : public ::testing::Test {
protected:
    TempDir dir;
    Company c{dir};
    sqlite3* holder = nullptr;
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(c.path.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Release() {
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            holder = nullptr;
        }
    }
    void TearDown() override { Release(); }
};

TEST_F(LockedDatabase, RunWaitsUpToWaitSecondsThenRefusesWithoutARegisterRow) {
    const auto start = std::chrono::steady_clock::now();
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--wait", "2"}), dir.path());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "locked by")) << r.all();
    EXPECT_TRUE(Contains(r.err, "--wait")) << r.all();
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(8));
    Release();
    EXPECT_EQ(c.Count("RUN"), 0) << "a run that never started has no row";
    EXPECT_EQ(c.Count("NVN"), 0);
    EXPECT_FALSE(fs::exists(dir / "FRTGNtester.txt"));
}

TEST_F(LockedDatabase, RunThatWaitsGoesOnOnceTheLockIsReleased) {
    Process run(RunArgs(c.path, "RET1", {"--headless", "--wait", "30"}), dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(run.Ended()) << "the run waits for the lock";
    Release();
    Result r = run.Wait();
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_TRUE(Contains(r.err, "waiting up to 30 s for the database")) << r.all();
    EXPECT_EQ(r.out, "completed: 4 novelties, value 54000, hours 0\n");
    EXPECT_EQ(LastRegisterRow(c.path), "completed|4|54000.0|0.0|0");
}

// ---- committed means registered; errors fail the run ----

// The register row that says "completed" is written in the run's own
// transaction: when the register refuses it, the novelties go with it.
TEST(TruthfulOutcome, RegisterThatRefusesTheCompletedRowRollsTheNoveltiesBack) {
    TempDir dir;
    Company c(dir);
    c.Exec(
        "CREATE TRIGGER no_completed BEFORE UPDATE OF ESTADO ON RUN WHEN NEW.ESTADO = 'completed' "
        "BEGIN SELECT RAISE(ABORT, 'the register refuses completed runs'); END");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.err, "rolled back")) << r.all();
    EXPECT_TRUE(Contains(r.err, "the register refuses completed runs")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    Sql s(c.path);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES FROM RUN"), "stopped|0");
    EXPECT_FALSE(fs::exists(dir / "FRTGNtester.txt"));
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{});
    // and the next run is not refused as a rerun
    c.Exec("DROP TRIGGER no_completed");
    Result again = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(again.status, 0) << again.all();
    EXPECT_EQ(LastRegisterRow(c.path), "completed|4|54000.0|0.0|0");
}

// A full disk under the database (a file-size limit of the run's process):
// the run fails, none of its novelties stay, the register says "failed"
// with the error, and no text file is left.
TEST(TruthfulOutcome, DatabaseThatCannotGrowFailsTheRun) {
    TempDir dir;
    const std::string db = dir / "sample.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
    const auto size = fs::file_size(db);
    // the limit lets the database be read but not grow by much
    const std::string limit = std::to_string(size / 1024 / 2 + 40);
    Args args{"-c",
              "trap '' XFSZ; ulimit -f " + limit + "; exec \"$0\" \"$@\"",
              Binary(),
              "run",
              "--db",
              db,
              "--process",
              "RET1",
              "--payroll-type",
              "01",
              "--payroll-class",
              "01",
              "--year",
              "2024",
              "--month",
              "04",
              "--period",
              "01",
              "--headless",
              "--quiet",
              "--user",
              "full"};
    // through bash, for the limit (in blocks of 1024 bytes)
    std::string cmd = "/bin/bash";
    for (const auto& a : args) cmd += " " + ShellWord(a);
    cmd += " >" + ShellWord(dir / "out") + " 2>" + ShellWord(dir / "err") + " </dev/null";
    int st = std::system(cmd.c_str());
    const std::string err = ReadFile(dir / "err");
    ASSERT_TRUE(WIFEXITED(st)) << err;
    EXPECT_EQ(WEXITSTATUS(st), 1) << err << ReadFile(dir / "out");
    EXPECT_TRUE(Contains(err, "the run failed; its novelties were rolled back")) << err;
    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES FROM RUN"), "failed|0");
    EXPECT_FALSE(s.One("SELECT MENSAJE FROM RUN").empty());
    EXPECT_FALSE(fs::exists(dir / "FRTGNfull.txt"));
    EXPECT_EQ(PartFiles(dir.path()), std::vector<std::string>{});
}

// The application path on a small file system that fills up while the text
// file is written: exit 1, no novelty, no text file.
TEST(TruthfulOutcome, TextFileOnAFullFileSystemFailsTheRun) {
    TempDir dir;
    const std::string db = dir / "sample.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
    const fs::path small = dir / "small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path p;
        ~Unmount() { umount(p.c_str()); }
    } unmount{small};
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

TEST(TruthfulOutcome, NoFormOfAConnectionStringShowsItsPassword) {
    TempDir dir;
    const struct {
        std::string db, secret;
    } cases[] = {
        {"postgresql:/user:Pw1secret@/db", "Pw1secret"},
        {"postgres:user:Pw2secret@host/db", "Pw2secret"},
        {"host=localhost password=Pw3secret dbname=x", "Pw3secret"},
        {"host=localhost password = 'Pw4 secret' dbname=x", "Pw4 secret"},
        {"dbname=payroll password=Pw5secret", "Pw5secret"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.db);
        for (const Args& args :
             {RunArgs(k.db, "RET1", {"--headless"}), Args{"runs", "--db", k.db}, Args{"init", "--db", k.db}}) {
            Result r = Frtgn(args, dir.path());
            EXPECT_NE(r.status, 0) << r.all();
            EXPECT_FALSE(Contains(r.out + r.err, k.secret)) << args[0] << ": " << r.all();
        }
    }
    // init made no file whose name keeps a password
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(Contains(e.path().filename().string(), "secret")) << e.path();
}

}  // namespace
}  // namespace frtgn::clitest
