// frtgn against a PostgreSQL server that goes away or turns it down: a run
// whose connection is cut while it writes (its server process terminated, or
// the whole server stopped at once) ends with status 1 and a message that
// says so, and leaves none of its novelties; a refused login ends with
// status 2 (a database that cannot be used as given) and a message naming
// the cause. No password ever shows on stdout,
// stderr, in the register or in the trace log. The tests drive the frtgn
// binary, as a user or a script would. They need FRTGN_PG_URI; the stopped
// server is a private one, started for the test by scripts/pg_test_server.sh.
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "backend_support.h"

namespace frtgn::test {
namespace {

// The settings of a connection string, as libpq reads them.
std::map<std::string, std::string> Settings(const std::string& uri) {
    std::map<std::string, std::string> out;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (err) PQfreemem(err);
    for (PQconninfoOption* o = opts; o && o->keyword; ++o)
        if (o->val && *o->val) out[o->keyword] = o->val;
    if (opts) PQconninfoFree(opts);
    return out;
}

std::string PasswordOf(const std::string& uri) { return Settings(uri)["password"]; }

// The URI of the same server, database and role with another password.
std::string WithPassword(const std::string& uri, const std::string& password) {
    auto s = Settings(uri);
    return "postgresql://" + s["user"] + ":" + password + "@" + s["host"] + ":" + s["port"] + "/" + s["dbname"];
}

void ExpectNoSecret(const std::string& text, const std::string& secret, const char* where) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(text.find(secret), std::string::npos) << "the password shows in " << where << ":\n" << text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Waits until `done` holds; false after a minute (the test then fails
// rather than hangs).
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int64_t NvnSize(Backend& be) { return Count(be, "SELECT pg_relation_size(CAST('NVN' AS regclass))"); }

class PgConnection : public ::testing::Test {
protected:
    void SetUp() override {
        uri_ = PostgresTestUri();
        if (!uri_) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
        dir_ = std::filesystem::path(::testing::TempDir()) / ("frtgn-pgconn-" + NewSchemaName());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // The sample company, with the novelties of RET2 (origin RU) written by a
    // completed run: what a cut run must leave as it was.
    void LoadCompany(TestDb& db) {
        CreateDemo(*db.backend, 0, 1);
        auto done = RunFrtgn(RunArgs(db.target(), "RET2", dir_.string()));
        ASSERT_EQ(done.exitCode, 0) << done.err;
        before_ = Novelties(*db.backend);
        ASSERT_FALSE(before_.empty());
    }

    // Starts a traced run of RET1 on `target` and, once it has written
    // novelties of its own (NVN has grown: rows not yet committed take room
    // all the same), calls `cut`. Returns what the run printed and its status.
    ProcessResult RunAndCut(const std::string& target, Backend& watcher, const std::function<void()>& cut) {
        const int64_t size = NvnSize(watcher);
        auto args = RunArgs(target, "RET1", dir_.string());
        args.push_back("--debug");
        auto run = std::async(std::launch::async, [args] { return RunFrtgn(args); });
        bool grew = WaitFor([&] {
            return NvnSize(watcher) > size || run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        EXPECT_TRUE(grew);
        EXPECT_NE(run.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the run ended before it could be cut";
        cut();
        return run.get();
    }

    void ExpectCutRunReported(const ProcessResult& r, const std::string& password) {
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("lost the connection to the PostgreSQL database"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the run's novelties were not written"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("completed"), std::string::npos) << r.out;
        ExpectNoSecret(r.out, password, "stdout");
        ExpectNoSecret(r.err, password, "stderr");
    }

    // After the cut: only the novelties of the earlier run, and no password
    // anywhere in the register or the trace log.
    void ExpectNothingOfTheCutRun(Backend& be, const std::string& password) {
        EXPECT_EQ(Novelties(be), before_);
        EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM NVN WHERE ORIGEN = 'RT'"), 0);
        ExpectNoSecret(Joined(Rows(be, "SELECT * FROM RRU")), password, "the trace log");
        ExpectNoSecret(Joined(Rows(be, "SELECT * FROM RUN")), password, "the register");
    }

    std::optional<std::string> uri_;
    std::filesystem::path dir_;
    std::vector<std::string> before_;
};

TEST_F(PgConnection, RunWhoseServerProcessIsTerminatedLeavesNoNovelty) {
    auto db = TestDb::Postgres(*uri_);
    LoadCompany(*db);
    // A name of its own, so that only this run's session is terminated
    // among those of tests running beside it.
    const std::string app = "frtgn_cut_" + db->schema();
    const std::string target = db->target() + "&application_name=" + app;
    auto r = RunAndCut(target, *db->backend, [&] {
        // The session first, then its end: in one statement the server
        // might try the termination on sessions the filter would drop.
        int64_t pid = Count(*db->backend, "SELECT pid FROM pg_stat_activity WHERE application_name = '" + app + "'");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(Count(*db->backend, "SELECT COUNT(*) FROM pg_terminate_backend(CAST(" + std::to_string(pid) +
                                          " AS INTEGER), 10000) AS t WHERE t"),
                  1);
    });
    ExpectCutRunReported(r, PasswordOf(*uri_));
    ExpectNothingOfTheCutRun(*db->backend, PasswordOf(*uri_));
}

// A private server: started in SetUp, stopped and removed at the end.
class PgServer {
public:
    PgServer() : dir_(std::filesystem::path(::testing::TempDir()) / ("frtgn-pgsrv-" + NewSchemaName())) {
        auto out = dir_.string() + ".uri";
        int rc = std::system(
            (Script() + " start " + ShellQuote(dir_.string()) + " >" + ShellQuote(out) + " 2>/dev/null").c_str());
        if (rc == 0) uri_ = ReadFile(out);
        std::filesystem::remove(out);
        while (!uri_.empty() && (uri_.back() == '\n' || uri_.back() == '\r')) uri_.pop_back();
    }
    ~PgServer() { std::system((Script() + " stop " + ShellQuote(dir_.string()) + " >/dev/null 2>&1").c_str()); }
    const std::string& uri() const { return uri_; }

    // pg_ctl on this server, as the account the script runs it under.
    int Control(const std::string& action) const {
        std::string bindir = Trim(ReadFile(dir_ / "bindir"));
        std::string user = Trim(ReadFile(dir_ / "user"));
        std::string cmd = ShellQuote(bindir + "/pg_ctl") + " -D " + ShellQuote((dir_ / "data").string()) + " -l " +
                          ShellQuote((dir_ / "server.log").string()) + " -w -t 60 " + action;
        if (getuid() == 0) cmd = "runuser -u " + ShellQuote(user) + " -- " + cmd;
        return std::system((cmd + " >/dev/null 2>&1").c_str());
    }

private:
    static std::string Script() { return ShellQuote(std::string(FRTGN_SOURCE_DIR) + "/scripts/pg_test_server.sh"); }
    static std::string Trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    std::filesystem::path dir_;
    std::string uri_;
};

TEST_F(PgConnection, RunWhoseServerStopsLeavesNoNovelty) {
    PgServer server;
    ASSERT_FALSE(server.uri().empty()) << "scripts/pg_test_server.sh could not start a server";
    auto db = TestDb::Postgres(server.uri());
    // The throwaway server commits without waiting for its log (speed);
    // here what was committed must survive the stop, as on a real server.
    db->backend->execute("ALTER DATABASE frtgn SET synchronous_commit = on");
    LoadCompany(*db);
    const std::string password = PasswordOf(server.uri());
    auto r = RunAndCut(db->target(), *db->backend, [&] {
        // As a crash or a power cut would: no shutdown checkpoint, sessions
        // dropped at once.
        EXPECT_EQ(server.Control("-m immediate stop"), 0);
    });
    ExpectCutRunReported(r, password);

    // What the restarted server recovered from its log.
    ASSERT_EQ(server.Control("start"), 0);
    auto be = openBackend(db->target(), true);
    ExpectNothingOfTheCutRun(*be, password);
}

TEST_F(PgConnection, RefusedLoginSaysSoWithoutThePassword) {
    const std::string wrong = "Wr0ngPw" + NewSchemaName().substr(2);
    const std::string target = WithPassword(*uri_, wrong);
    const std::string right = PasswordOf(*uri_);
    const std::vector<std::vector<std::string>> commands = {
        RunArgs(target, "RET1", dir_.string()),
        {"init", "--db", target},
        {"demo", "--db", target},
        {"runs", "--db", target},
        {"trace", "--db", target, "--run", "1"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        auto r = RunFrtgn(args);
        // a database that cannot be used as given, like a missing file
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("cannot connect to the PostgreSQL database"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("password authentication failed"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        for (const std::string& secret : {wrong, right}) {
            ExpectNoSecret(r.out, secret, "stdout");
            ExpectNoSecret(r.err, secret, "stderr");
        }
    }
}

TEST_F(PgConnection, RunWithThePasswordInItsUriShowsItNowhere) {
    auto db = TestDb::Postgres(*uri_);
    CreateDemo(*db->backend, 25, 3);
    const std::string password = PasswordOf(*uri_);
    auto args = RunArgs(db->target(), "RET1", dir_.string());
    args.push_back("--debug");
    auto run = RunFrtgn(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto runs = RunFrtgn({"runs", "--db", db->target()});
    auto trace = RunFrtgn({"trace", "--db", db->target(), "--run", "1"});
    EXPECT_EQ(runs.exitCode, 0) << runs.err;
    EXPECT_EQ(trace.exitCode, 0) << trace.err;
    EXPECT_GT(trace.out.size(), 1000u);
    for (const auto* r : {&run, &runs, &trace}) {
        ExpectNoSecret(r->out, password, "stdout");
        ExpectNoSecret(r->err, password, "stderr");
    }
    ExpectNoSecret(Joined(Rows(*db->backend, "SELECT * FROM RRU")), password, "the trace log");
    ExpectNoSecret(Joined(Rows(*db->backend, "SELECT * FROM RUN")), password, "the register");
    ExpectNoSecret(ReadFile(dir_ / "FRTGNtester.txt"), password, "the text file");
}

TEST(PgConnectionShownTarget, KeepsWhereTheDatabaseIsAndDropsThePassword) {
    struct Case {
        std::string target, shown, secret;
    };
    const Case cases[] = {
        {"postgresql://payroll:Zq9secret@dbhost:5433/company", "postgresql://payroll@dbhost:5433/company", "Zq9secret"},
        {"postgres://payroll@dbhost/company?password=Zq9secret&sslmode=require",
         "postgres://payroll@dbhost/company?sslmode=require", "Zq9secret"},
        {"postgresql://payroll:p%40Zq9%3Aw@dbhost/company?options=-c%20search_path%3Ds1",
         "postgresql://payroll@dbhost/company?options=-c%20search_path%3Ds1", "Zq9"},
        {"postgresql:///company?host=/var/run/postgresql", "postgresql:///company?host=/var/run/postgresql", ""},
        {"/srv/payroll/company.db", "/srv/payroll/company.db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string shown = shownTarget(c.target);
        EXPECT_EQ(shown, c.shown);
        if (!c.secret.empty()) {
            EXPECT_EQ(shown.find(c.secret), std::string::npos);
        }
    }
}

// A password with an '@' not written %40: libpq would cut it there and take
// the rest for the host, and its message would show that rest; the URI is
// refused before libpq reads it, naming no part of the password.
TEST(PgConnectionShownTarget, APasswordWithABareAtIsRefusedShowingNoPartOfIt) {
    for (const std::string uri : {"postgresql://bob:se@cretQ7@127.0.0.1:1/db", "postgres://bob:a@b@cQ7@127.0.0.1:1/db?sslmode=disable"}) {
        SCOPED_TRACE(uri);
        try {
            openBackend(uri, true);
            ADD_FAILURE() << "connected";
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find("Q7"), std::string::npos) << what;
            EXPECT_EQ(what.find("cret"), std::string::npos) << what;
            EXPECT_NE(what.find("%40"), std::string::npos) << what;
        }
    }
}

// Messages that name the database: `init`'s confirmation, and a database
// without the tables of frtgn. Disabled until the command line and the run
// name the database through shownTarget (today they echo --db as given).
TEST_F(PgConnection, MessagesNamingTheDatabaseShowNoPassword) {
    auto empty = TestDb::Postgres(*uri_);
    empty->backend->execute("DROP TABLE EMP, RUN");
    const std::string password = PasswordOf(*uri_);
    const std::vector<std::vector<std::string>> commands = {
        RunArgs(empty->target(), "RET1", dir_.string()),
        {"runs", "--db", empty->target()},
        {"trace", "--db", empty->target(), "--run", "1"},
        {"init", "--db", empty->target()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        auto r = RunFrtgn(args);
        EXPECT_NE(r.out + r.err, "");
        EXPECT_NE((r.out + r.err).find(shownTarget(empty->target())), std::string::npos) << r.out << r.err;
        ExpectNoSecret(r.out, password, "stdout");
        ExpectNoSecret(r.err, password, "stderr");
    }
}

}  // namespace
}  // namespace frtgn::test
