// What frtgn says is what happened: an undo while a run of its period runs,
// runs whose files are not in place, a file size limit, a row the data rules
// do not read, a stored NaN. Each case on the engine of the environment
// (SQLite, or PostgreSQL with FRTGN_TEST_BACKEND=postgresql), through the
// frtgn binary.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <functional>

#include "backend_support.h"
#include "cli_harness.h"
#include "sample_company.h"

namespace frtgn::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> RunOf(const TestDb& db, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--headless", "--quiet"});
    return clitest::RunArgs(db.target(), "RET1", extra);
}

// The files of the folder that are not the database's.
std::vector<std::string> OutputFiles(const clitest::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (!n.starts_with("company.db")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An undo of run 1 while run 2 of the same process and paying period (its
// --replace) is running: refused naming run 2, run 1 not marked undone, and
// run 2's novelties stay once it completes. PostgreSQL waited for run 2's
// rows and then said it had undone run 1.
TEST(NoLie, UndoWhileARunOfItsPeriodRunsIsRefusedNamingIt) {
    clitest::TempDir dir;
    auto db = SampleCompany(dir);
    ASSERT_EQ(clitest::Frtgn(RunOf(*db), dir.path()).status, 0);
    setenv("FRTGN_TEST_STOP_AT", "registered", 1);
    clitest::Process second(RunOf(*db, {"--replace"}), dir.path());
    unsetenv("FRTGN_TEST_STOP_AT");
    ASSERT_TRUE(second.StoppedWithin(std::chrono::seconds(60))) << second.Wait().all();
    const clitest::Result undo =
        clitest::Frtgn({"undo", "--db", db->target(), "--run", "1", "--wait", "1"}, dir.path());
    second.Signal(SIGCONT);
    const clitest::Result r = second.Wait();
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(undo.status, 2) << undo.all();
    EXPECT_TRUE(Contains(undo.err, "run 2 (process RET1")) << undo.all();
    EXPECT_FALSE(Contains(undo.out, "undone")) << undo.all();
    Backend& be = *db->backend;
    EXPECT_EQ(Rows(be, "SELECT ID, ESTADO FROM RUN ORDER BY ID"),
              (std::vector<std::string>{"ID=1|ESTADO=completed", "ID=2|ESTADO=completed"}));
    EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM NVN"), Count(be, "SELECT NOVEDADES FROM RUN WHERE ID = 2"));
    EXPECT_GT(Count(be, "SELECT COUNT(*) FROM NVN"), 0);
}

// A run killed between its commit and the renaming of its files: runs
// keeps the stored status for the programs that read it and says the files
// are not in place (stderr, and the JSON's files_not_in_place).
TEST(NoLie, RunsTellsOfARunWhoseFilesAreNotInPlace) {
    clitest::TempDir dir;
    auto db = SampleCompany(dir);
    setenv("FRTGN_TEST_STOP_AT", "committed", 1);
    clitest::Process run(RunOf(*db, {"--app-path", dir.path().string()}), dir.path());
    unsetenv("FRTGN_TEST_STOP_AT");
    ASSERT_TRUE(run.StoppedWithin(std::chrono::seconds(120))) << run.Wait().all();
    run.Kill();
    ASSERT_EQ(run.Wait().signal, SIGKILL);
    const clitest::Result runs = clitest::Frtgn({"runs", "--db", db->target()}, dir.path());
    EXPECT_EQ(runs.status, 0) << runs.all();
    EXPECT_TRUE(Contains(runs.out, "|completed|")) << runs.all();
    EXPECT_TRUE(Contains(runs.err, "frtgn: run 1 is completed, but its output files are not in place")) << runs.all();
    const clitest::Result json = clitest::Frtgn({"runs", "--db", db->target(), "--format", "json"}, dir.path());
    EXPECT_TRUE(Contains(json.out, "\"files_not_in_place\": true")) << json.all();
}

// A file size limit (ulimit -f) reached by the text file or by the
// database's own file fails the run as a full disk does: exit 1, the
// register "failed" naming the limit, nothing written, no file left.
TEST(NoLie, AFileSizeLimitFailsTheRunAsAFullDiskDoes) {
    struct Case {
        const char* what;
        rlim_t limit;  // bytes
        bool sqliteOnly;
    } cases[] = {
        {"the text file beyond the limit", 100 * 1024, false},
        {"the text file within it, the database's journal beyond it", 400 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sqliteOnly && FixturesOnPostgres()) continue;
        clitest::TempDir dir;
        auto db = SampleCompany(dir);
        db->backend.reset();  // no other connection keeps SQLite's journal from starting over
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = c.limit;
        std::optional<clitest::Process> run;
        // this process writes nothing meanwhile; frtgn takes the limit and
        // the default action of SIGXFSZ (killing) with it
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        run.emplace(RunOf(*db, {"--app-path", dir.path().string()}), dir.path());
        setrlimit(RLIMIT_FSIZE, &saved);
        const clitest::Result r = run->Wait();
        EXPECT_EQ(r.status, 1) << r.all();
        EXPECT_EQ(r.signal, 0) << r.all();
        EXPECT_TRUE(Contains(r.err, "File too large") || Contains(r.err, "file size limit")) << r.all();
        db->backend = db->Connect();
        Backend& be = *db->backend;
        EXPECT_EQ(Rows(be, "SELECT ESTADO, NOVEDADES FROM RUN"), std::vector<std::string>{"ESTADO=failed|NOVEDADES=0"})
            << r.all();
        EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM NVN"), 0);
        EXPECT_EQ(OutputFiles(dir), std::vector<std::string>{}) << "no text file, no .part";
    }
    // an export whose output (the harness's file) goes beyond the limit
    // fails; it does not end as if it were whole
    clitest::TempDir dir;
    auto db = SampleCompany(dir);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    clitest::Process exporting({"export", "--db", db->target(), "--table", "LIQ"}, dir.path());
    setrlimit(RLIMIT_FSIZE, &saved);
    const clitest::Result r = exporting.Wait();
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.err, "the output could not be written whole")) << r.all();
}

// Values named by what they are: a row of PRT the data rules do not read is
// not "not in table PRT", and a stored NaN or infinity is not '0'.
TEST(NoLie, MessagesNameTheRealCause) {
    struct Case {
        std::string what;
        bool postgresOnly;             // SQLite stores a NaN as NULL
        std::vector<std::string> sql;  // the change, for SQLite; for PostgreSQL
        std::vector<std::string> pgSql;
        std::vector<std::string> args;  // frtgn's command
        std::string expected;           // on stdout or stderr
    } cases[] = {
        {"a PRT row with ORIGEN NULL",
         false,
         {"CREATE TABLE P2 AS SELECT * FROM PRT", "DROP TABLE PRT", "ALTER TABLE P2 RENAME TO PRT",
          "UPDATE PRT SET ORIGEN = NULL WHERE PROCESO = 'RET1'"},
         {"ALTER TABLE PRT ALTER COLUMN ORIGEN DROP NOT NULL", "UPDATE PRT SET ORIGEN = NULL WHERE PROCESO = 'RET1'"},
         {"run"},
         "process 'RET1': its row of PRT cannot be read: PRT row PROCESO='RET1': PRT.ORIGEN 'NULL' is NULL"},
        {"a NaN hours a day, checked", true, {}, {"UPDATE TNM SET HRS_DIA = 'NaN'"}, {"check"},
         "TNM.HRS_DIA 'NaN' is not a number"},
        {"a NaN hours a day, run", true, {}, {"UPDATE TNM SET HRS_DIA = 'NaN'"}, {"run"}, "'NaN' is not a number"},
        {"a NaN salary", true, {}, {"UPDATE HSL SET SALARIO = 'NaN' WHERE EMPLEADO = 'E00001'"}, {"check"},
         "employee E00001: HSL.SALARIO 'NaN' is not a number"},
        {"an infinite salary", true, {}, {"UPDATE HSL SET SALARIO = '-Infinity' WHERE EMPLEADO = 'E00001'"},
         {"check"}, "employee E00001: HSL.SALARIO '-Infinity' is beyond 1e15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.postgresOnly && !FixturesOnPostgres()) continue;
        clitest::TempDir dir;
        auto db = SampleCompany(dir);
        for (const auto& q : FixturesOnPostgres() ? c.pgSql : c.sql) db->backend->execute(q);
        const clitest::Result r = clitest::Frtgn(
            c.args[0] == "run" ? RunOf(*db) : std::vector<std::string>{"check", "--db", db->target()}, dir.path());
        EXPECT_NE(r.status, 0) << r.all();
        EXPECT_TRUE(Contains(r.out + r.err, c.expected)) << r.all();
        EXPECT_FALSE(Contains(r.out + r.err, "'0' is not a number")) << r.all();
    }
}

}  // namespace
}  // namespace frtgn::test
