// A database that one process has open stays whole while other processes
// use it: nothing in frtgn opens the live database file but SQLite itself
// (closing any other descriptor of the file would drop every POSIX lock of
// the process, SQLite's included, and the next other process to close the
// database would remove the write-ahead log under the first). And a
// database whose pages wait in its write-ahead log is judged by SQLite,
// not read as a file cut short.
#include "app/run_command.h"
#include "backend/backend.h"
#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

int64_t CountOf(Backend& be, const std::string& sql) {
    auto c = be.query(sql);
    std::vector<Cell> row;
    return c->next(row) ? row.at(0).i : -1;
}

Args RunOf(const std::string& db, const std::string& employee) {
    return {"run",     "--db",      db,           "--process", "RET1", "--payroll-type", "01", "--payroll-class",
            "01",      "--year",    "2024",       "--month",   "04",   "--period",       "01", "--headless",
            "--quiet", "--dry-run", "--employee", employee};
}

TEST(LiveDatabase, AProcessThatHasItOpenKeepsItsLocksThroughExplainsAndOtherProcesses) {
    TempDir dir;
    const std::string db = dir / "company.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);

    // The web host: a connection held open for the life of the process.
    auto server = openBackend(db, true);
    const int64_t runsBefore = CountOf(*server, "SELECT COUNT(*) FROM RUN");
    ASSERT_TRUE(fs::exists(db + "-wal") && fs::exists(db + "-shm"));

    // An explain in the same process, as the web host's route makes it.
    RunRequest r;
    r.db = db;
    r.process = "RET1", r.payrollType = "01", r.payrollClass = "01", r.year = "2024", r.month = "04", r.period = "01";
    r.headless = true, r.quiet = true, r.explain = true;
    r.employees = {"E00002"};
    r.appPath = dir.path().string() + "/";
    const RunOutcome explained = ExecuteRun(r);
    ASSERT_EQ(explained.exitCode, 0) << explained.error;

    // Other processes open and close the database, one of them writing.
    Result listed = Frtgn({"runs", "--db", db}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.all();
    EXPECT_TRUE(fs::exists(db + "-wal")) << "another process removed the write-ahead log of an open database";
    EXPECT_TRUE(fs::exists(db + "-shm"));
    Result ran = Frtgn(RunOf(db, "E00003"), dir.path());
    ASSERT_EQ(ran.status, 0) << ran.all();
    EXPECT_TRUE(fs::exists(db + "-wal"));

    // The open connection sees both register rows at once (the explain's
    // and the other process's run), and the file is whole.
    EXPECT_EQ(CountOf(*server, "SELECT COUNT(*) FROM RUN"), runsBefore + 2);
    auto check = server->query("PRAGMA integrity_check");
    std::vector<Cell> row;
    ASSERT_TRUE(check->next(row));
    EXPECT_EQ(row.at(0).s, "ok");
}

TEST(LiveDatabase, PagesWaitingInTheWriteAheadLogAreNoDamage) {
    TempDir dir;
    const std::string db = dir / "company.db";
    ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
    const auto before = fs::file_size(db);
    {
        // A writer whose checkpoint was cut off: every page is in the log
        // and the file's header already counts them, but the pages past
        // the old end never reached the file (a full disk, a kill).
        sqlite3* w = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &w), SQLITE_OK);
        int persist = 1;
        sqlite3_file_control(w, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_db_config(w, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(w,
                               "PRAGMA wal_autocheckpoint=0; CREATE TABLE GROWTH (X TEXT); "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                               "INSERT INTO GROWTH SELECT printf('%0100d', i) FROM n; "
                               "PRAGMA wal_checkpoint(PASSIVE)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(w);
    }
    fs::remove(db + "-shm");
    ASSERT_GT(fs::file_size(db), before);
    fs::resize_file(db, before + (fs::file_size(db) - before) / 2);

    for (const Args& args : {Args{"runs", "--db", db}, RunOf(db, "E00002")}) {
        Result r = Frtgn(args, dir.path());
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.all();
        EXPECT_EQ(r.err.find("cut short"), std::string::npos) << r.all();
    }
}

}  // namespace
}  // namespace frtgn::clitest
