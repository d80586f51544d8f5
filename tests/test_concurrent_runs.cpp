// Two runs at once in one process, as a server hosting the web host makes
// them: each on its own thread with its own connection, data library and run
// object, on different payrolls. They must give exactly the novelties, trace
// lines, text files and register entries of the same two runs made one after
// the other on a copy of the same data. On SQLite the two payrolls live in
// two files (one file takes one writer at a time); on PostgreSQL both live in
// one schema, so the runs share tables while they write. Built with
// -DFRTGN_TSAN=ON these tests are the ThreadSanitizer's.
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "backend_support.h"

namespace frtgn::test {
namespace {

// What one run of a pair leaves, read once both have ended.
struct Leftover {
    int exitCode = -1;
    std::string summary, error;
    std::vector<std::string> novelties, trace, registerRow;
    std::string textFile;
};

struct Job {
    RunRequest request;  // request.db names the database; the run opens its own connection
    RunOutcome outcome;
    std::string failure;  // an exception the run let out
};

void Make(Job& job) {
    try {
        job.outcome = ExecuteRun(job.request);
    } catch (const std::exception& e) {
        job.failure = e.what();
    }
}

Leftover Read(Job& job) {
    Leftover l;
    EXPECT_EQ(job.failure, "");
    l.exitCode = job.outcome.exitCode;
    l.summary = job.outcome.summary;
    l.error = job.outcome.error;
    auto be = openBackend(job.request.db, true);
    // Only this run's payroll: on a shared database the other run's rows are
    // there too.
    l.novelties = Rows(*be, "SELECT * FROM NVN WHERE TIPO_NOM = ? AND CLASE_NOM = ? ORDER BY ORIGEN, CONSECUTIVO",
                       {Cell::text(job.request.payrollType), Cell::text(job.request.payrollClass)});
    l.trace = TraceOfRun(*be, job.outcome.runId);
    l.registerRow = RegisterRow(*be, job.outcome.runId);
    l.textFile = ReadFile(std::filesystem::path(job.request.appPath) / ("FRTGN" + job.request.user + ".txt"));
    return l;
}

void ExpectSame(const Leftover& alone, const Leftover& together, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(alone.exitCode, 0) << alone.error;
    EXPECT_EQ(together.exitCode, alone.exitCode) << together.error;
    EXPECT_EQ(together.summary, alone.summary);
    EXPECT_FALSE(alone.novelties.empty());
    EXPECT_FALSE(alone.trace.empty());
    EXPECT_TRUE(together.novelties == alone.novelties) << "the novelties differ";
    EXPECT_TRUE(together.trace == alone.trace) << "the trace lines differ";
    EXPECT_EQ(together.registerRow, alone.registerRow);
    EXPECT_TRUE(together.textFile == alone.textFile) << "the text files differ";
}

// The pair of runs on two databases of the same content: first one after
// the other on `serial`, then at once on `parallel`.
void CompareSerialWithParallel(std::array<Job, 2> serial, std::array<Job, 2> parallel) {
    for (Job& j : serial) Make(j);
    std::array<Leftover, 2> alone{Read(serial[0]), Read(serial[1])};

    // Both threads wait for each other so that the runs start together.
    std::atomic<int> ready{0};
    auto start = [&ready](Job& j) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        Make(j);
    };
    {
        std::jthread a(start, std::ref(parallel[0]));
        std::jthread b(start, std::ref(parallel[1]));
    }
    std::array<Leftover, 2> together{Read(parallel[0]), Read(parallel[1])};
    ExpectSame(alone[0], together[0], "first run");
    ExpectSame(alone[1], together[1], "second run");
    EXPECT_NE(alone[0].novelties, alone[1].novelties) << "the two runs should be different payrolls";
}

class Concurrent : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("frtgn-concurrent-" + NewSchemaName());
        std::filesystem::create_directories(dir_ / "first");
        std::filesystem::create_directories(dir_ / "second");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A traced run of `process` writing its text file to the folder `folder`.
    Job JobFor(const std::string& db, const std::string& process, const std::string& folder,
               const std::string& type = "01") {
        Job j;
        j.request = HeadlessRequest(process, (dir_ / folder).string(), type);
        j.request.db = db;
        j.request.debug = true;
        return j;
    }

    std::filesystem::path dir_;
};

TEST_F(Concurrent, SqliteRunsOnTwoFiles) {
    // The sample company in one file, a synthetic one in the other; each
    // pair of files created alike.
    std::vector<std::string> files;
    for (const char* name : {"first-a.db", "second-a.db", "first-b.db", "second-b.db"}) {
        files.push_back((dir_ / name).string());
        auto db = TestDb::Sqlite(files.back());
        if (files.size() % 2)
            CreateDemo(*db->backend, 0, 1);
        else
            CreateDemo(*db->backend, 120, 7);
    }
    CompareSerialWithParallel({JobFor(files[0], "RET1", "first"), JobFor(files[1], "RET2", "second")},
                              {JobFor(files[2], "RET1", "first"), JobFor(files[3], "RET2", "second")});
}

TEST_F(Concurrent, PostgresRunsOnTwoPayrollsOfOneDatabase) {
    auto uri = PostgresTestUri();
    if (!uri) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
    // Payroll 01/01 of the sample company and a second payroll 02/01 beside
    // it, in one schema; two such schemas.
    auto serial = TestDb::Postgres(*uri);
    auto parallel = TestDb::Postgres(*uri);
    for (TestDb* db : {serial.get(), parallel.get()}) {
        CreateDemo(*db->backend, 0, 1);
        AddSecondPayroll(*db->backend);
    }
    auto jobs = [&](const TestDb& db) {
        return std::array<Job, 2>{JobFor(db.target(), "RET1", "first"), JobFor(db.target(), "RTX1", "second", "02")};
    };
    CompareSerialWithParallel(jobs(*serial), jobs(*parallel));
}

}  // namespace
}  // namespace frtgn::test
