// What a run says about itself is true under faults: exit 0 and
// "completed" only when the novelties, the register row and every output
// file are complete; a write error, a full disk, a signal or a killed
// process leave no novelty, no partial file under its final name and a
// register row that says what happened; a second run waits for a locked
// database or is refused, naming the run in the way; no message shows a
// password; bad input is exit 2 naming it.
// (Output files, full file systems and bad input: test_truthful_files.cpp.)
#include "truthful_fixture.h"

namespace frtgn::clitest {
namespace {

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

// The first run held by the test hook once the register shows it running
// (FRTGN_TEST_STOP_AT=registered), its transaction open: the second is
// refused at once, naming it, and writes nothing; the first then completes.
TEST(ConcurrentStart, SecondIdenticalRunIsRefusedAtOnceNamingTheRunningOne) {
    TempDir dir;
    Company c{dir};
    setenv("FRTGN_TEST_STOP_AT", "registered", 1);
    auto first = std::make_unique<Process>(RunArgs(c.path, "RET1", {"--headless", "--quiet", "--user", "one"}),
                                           dir.path());
    unsetenv("FRTGN_TEST_STOP_AT");
    ASSERT_TRUE(first->StoppedWithin(std::chrono::seconds(60))) << first->Wait().all();
    const auto start = std::chrono::steady_clock::now();
    Result second = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--quiet", "--user", "two"}), dir.path());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.status, 2) << second.all();
    // the running run named by every column of its register row, each in its place
    const std::string row = Sql(c.path).One("SELECT INICIO, PID, EQUIPO FROM RUN WHERE ID = 1");
    const size_t bar = row.find('|'), bar2 = row.rfind('|');
    const std::string started = row.substr(0, bar), pid = row.substr(bar + 1, bar2 - bar - 1), host = row.substr(bar2 + 1);
    EXPECT_FALSE(started.empty() || pid.empty() || host.empty()) << row;
    EXPECT_TRUE(Contains(second.err, "run 1 (process RET1, 2024-04 period 01, user one, started " + started +
                                         ", process id " + pid + " on " + host + ") is running"))
        << second.all();
    EXPECT_LT(waited, std::chrono::seconds(5)) << "refused at once, not after a lock timeout";
    first->Signal(SIGCONT);
    Result r = first->Wait();
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(c.path);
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

// Every command that writes waits for a database another connection is
// writing, up to its --wait SECONDS, then refuses (exit 2, nothing written)
// naming what holds the lock: the running run of the register, with its
// user, process id and host, or "another program"; once the lock is
// released a waiting command goes on.
TEST(TruthfulOutcome, EveryCommandThatWritesWaitsForALockedDatabaseNamingTheHolder) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--quiet"}), dir.path()).status, 0);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    c.Exec("INSERT INTO RUN (PROCESO, ANO, MES, PERIODO, USUARIO, INICIO, ESTADO, EQUIPO, PID) VALUES ('RET9', '2024', "
           "'05', '01', 'holder', '2024-05-01 08:00:00', 'running', " +
           Q(host) + ", " + std::to_string(getpid()) + ")");
    // the users are in the web host's companion file: its own lock, not the payroll's
    Sql(c.path + "-web").Exec("INSERT INTO USR (USUARIO, ROL, CLAVE, CREADO) VALUES ('ana', 'analyst', 'x', '2024-05-01 08:00:00')");
    const std::string empty = dir / "empty.db", fresh = dir / "fresh.db";
    ASSERT_EQ(Frtgn({"init", "--db", empty}, dir.path()).status, 0);
    { std::ofstream(dir / "emp.csv") << "EMPLEADO,APELLIDO\nE9,Zea\n"; }
    struct Holder {
        sqlite3* db = nullptr;
        explicit Holder(const std::string& path) {
            sqlite3_open(path.c_str(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        void Release() {
            if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
        ~Holder() { Release(); }
    };
    Holder company(c.path), other(empty), unmade(fresh), users(c.path + "-web");
    const struct {
        Args args;
        std::string holder;
    } cases[] = {
        {{"undo", "--db", c.path, "--run", "1"}, "run 2 (process RET9"},
        {{"init", "--db", fresh}, "locked by another program"},
        {{"user", "remove", "ana", "--db", c.path}, "locked by another program"},
        {{"import", dir / "emp.csv", "--table", "EMP", "--db", c.path}, "run 2 (process RET9"},
        {RunArgs(c.path, "RET1", {"--headless", "--quiet", "--replace"}), "run 2 (process RET9"},
        {{"demo", "--db", empty}, "locked by another program"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args[0]);
        Args args = k.args;
        args.insert(args.end(), {"--wait", "1"});
        const auto start = std::chrono::steady_clock::now();
        Result r = Frtgn(args, dir.path());
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_TRUE(Contains(r.err, "is locked by")) << r.all();
        EXPECT_TRUE(Contains(r.err, k.holder)) << r.all();
        EXPECT_TRUE(Contains(r.err, "gave up after 1 s")) << r.all();
        EXPECT_GE(waited, std::chrono::seconds(1));
        EXPECT_LT(waited, std::chrono::seconds(10));
    }
    other.Release();
    unmade.Release();
    users.Release();
    Process undo({"undo", "--db", c.path, "--run", "1", "--wait", "30"}, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(undo.Ended()) << "undo waits for the lock";
    company.Release();
    Result r = undo.Wait();
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_TRUE(Contains(r.err, "waiting up to 30 s for the database, locked by run 2")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    Sql s(c.path);
    EXPECT_EQ(s.One("SELECT ESTADO FROM RUN WHERE ID = 1"), "undone");
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RUN"), "2") << "the refused run left no row";
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM EMP WHERE EMPLEADO = 'E9'"), "0") << "nothing imported";
    EXPECT_EQ(Sql(c.path + "-web").One("SELECT COUNT(*) FROM USR"), "1") << "the user not removed";
    Sql e(empty);
    EXPECT_EQ(e.Count("EMP"), 0) << "demo wrote nothing";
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

}  // namespace
}  // namespace frtgn::clitest
