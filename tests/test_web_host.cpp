// The web host through its HTTP routes, as a browser would use them: a
// service on a free port of 127.0.0.1 over the sample company (SQLite file,
// or a schema of its own on the PostgreSQL test server), three users of the
// three roles, and an HTTP client that keeps the session cookie and sends
// the CSRF token.
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "backend_support.h"
#include "external/records.h"
#include "platform/values.h"
#include "web/approval_check.h"
#include "web/host_store.h"
#include "web/server.h"
#include "web/users.h"
#include "temp_folder.h"

namespace frtgn::test {
namespace {

using nlohmann::json;
using web::Role;

const char* kPasswords[] = {"", "clave-analista", "clave-aprobador", "clave-admin"};

// A client with the session of one user.
class Browser {
public:
    explicit Browser(int port) : origin("http://127.0.0.1:" + std::to_string(port)), cli_("127.0.0.1", port) {
        cli_.set_read_timeout(120, 0);
    }

    int SignIn(const std::string& user, const std::string& password) {
        auto r = cli_.Post("/api/signin", Headers(true), json{{"user", user}, {"password", password}}.dump(),
                           "application/json");
        if (!r) return -1;
        lastSetCookie = r->get_header_value("Set-Cookie");
        if (r->status == 200) {
            cookie = lastSetCookie.substr(0, lastSetCookie.find(';'));
            csrf = json::parse(r->body)["csrf"];
        }
        return r->status;
    }
    httplib::Result Get(const std::string& path) { return cli_.Get(path.c_str(), Headers()); }
    httplib::Result Post(const std::string& path, const json& body = json::object()) {
        return cli_.Post(path.c_str(), Headers(true), body.dump(), "application/json");
    }
    httplib::Result Delete(const std::string& path) {
        return cli_.Delete(path.c_str(), Headers(true), "{}", "application/json");
    }
    // A request as it comes: method, path, headers and body.
    httplib::Result Send(const std::string& method, const std::string& path, const httplib::Headers& headers,
                         const std::string& body, const char* type) {
        if (method == "DELETE") return cli_.Delete(path.c_str(), headers, body, type);
        return cli_.Post(path.c_str(), headers, body, type);
    }
    // The body as JSON of a request that must answer `status`.
    json Expect(httplib::Result r, int status) {
        EXPECT_TRUE(r) << "no answer";
        if (!r) return json();
        EXPECT_EQ(r->status, status) << r->body;
        return json::parse(r->body, nullptr, false);
    }
    // The events of a run's progress stream until its end.
    std::vector<json> Events(int64_t job) {
        std::vector<json> events;
        std::string buffer;
        cli_.Get(("/api/jobs/" + std::to_string(job) + "/events").c_str(), Headers(), [&](const char* data, size_t n) {
            buffer.append(data, n);
            for (size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
                std::string event = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                auto at = event.find("data: ");
                if (at != std::string::npos) events.push_back(json::parse(event.substr(at + 6)));
            }
            return true;
        });
        return events;
    }
    // Waits for a run to finish and returns its last state.
    json Finished(int64_t job) {
        for (int i = 0; i < 1200; ++i) {
            json j = Expect(Get("/api/jobs/" + std::to_string(job)), 200);
            if (j["state"] != "running") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "run " << job << " did not finish";
        return json();
    }

    std::string origin, cookie, csrf, lastSetCookie;
    std::string acceptLanguage;  // none: the service answers in Spanish
    bool sendCsrf = true;

    // A page's headers: the cookie; on a change the CSRF token and the origin.
    httplib::Headers Headers(bool changes = false) {
        httplib::Headers h;
        if (!cookie.empty()) h.emplace("Cookie", cookie);
        if (changes && sendCsrf && !csrf.empty()) h.emplace("X-CSRF-Token", csrf);
        if (changes) h.emplace("Origin", origin);
        if (!acceptLanguage.empty()) h.emplace("Accept-Language", acceptLanguage);
        return h;
    }

private:
    httplib::Client cli_;
};

json With(json base, const json& change) {
    base.update(change);
    return base;
}

const json kRet1 = {{"process", "RET1"}, {"payrollType", "01"}, {"payrollClass", "01"},
                    {"year", "2024"},    {"month", "04"},       {"period", "01"}};

struct Shell {
    int status;
    std::string out, err;
};

Shell Sh(const std::string& command, const TempFolder& folder) {
    const std::string out = folder / "sh.out", err = folder / "sh.err";
    int rc = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
}

// `frtgn serve` as a process of its own on a free port, stopped with SIGTERM.
class ServeProcess {
public:
    ServeProcess(const std::string& db, const std::string& appPath) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            execl(FRTGN_BINARY, FRTGN_BINARY, "serve", "--db", db.c_str(), "--listen", "127.0.0.1:0", "--app-path",
                  appPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::smatch m;
        if (std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) port = std::stoi(m[1]);
    }
    ~ServeProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    int port = 0;

private:
    pid_t pid_ = -1;
};

// A raw connection to the service from local address `from` (127.0.0.x).
int ConnectFrom(const char* from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the service has closed the connection (what it sent before is read and dropped).
bool ClosedByTheService(int fd, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
    }
    return false;
}

class WebHost : public ::testing::Test {
protected:
    void SetUp() override {
        db = FixturesOnPostgres() ? TestDb::Postgres(*PostgresTestUri()) : TestDb::Sqlite(folder / "company.db");
        CreateDemo(*db->backend, 0, 1);
        web::CreateHostStore(db->target(), *db->backend);
        store = web::OpenHostStore(db->target());
        web::AddUser(*store, "ana", Role::Analyst, kPasswords[1]);
        web::AddUser(*store, "pedro", Role::Approver, kPasswords[2]);
        web::AddUser(*store, "root", Role::Admin, kPasswords[3]);
        Start();
    }
    void Start(web::ServeOptions o = {}) {
        o.db = db->target() + targetSuffix;
        o.host = "127.0.0.1";
        o.port = 0;
        o.appPath = folder.path().string();
        o.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        service = std::make_unique<web::WebService>(o);
        service->Bind();
        listener = std::thread([this] { service->Listen(); });
    }
    void TearDown() override {
        if (service) service->Stop();
        if (listener.joinable()) listener.join();
        service.reset();
    }
    Browser As(const std::string& user, Role role) {
        Browser b(service->port());
        EXPECT_EQ(b.SignIn(user, kPasswords[static_cast<int>(role)]), 200);
        return b;
    }
    Browser Analyst() { return As("ana", Role::Analyst); }
    Browser Approver() { return As("pedro", Role::Approver); }
    int64_t Count(const std::string& sql) { return test::Count(*db->backend, sql); }
    // A count in the web host's own tables (users, sessions, audit).
    int64_t StoreCount(const std::string& sql) { return test::Count(*store, sql); }
    // A finished dry run of RET1 by `b`; returns the register id.
    int64_t DryRun(Browser& b, json request = kRet1) {
        json job = b.Expect(b.Post("/api/runs", request), 202);
        json done = b.Finished(job["id"]);
        EXPECT_EQ(done["exitCode"], 0) << done.dump();
        return done["runId"];
    }
    // Holds the register's table locked from the test's own connection, so
    // that a run started meanwhile waits at its first write.
    void LockRegister() {
        db->backend->begin();
        if (db->backend->engine() == "postgresql")
            db->backend->execute("LOCK TABLE RUN IN EXCLUSIVE MODE");
        else
            db->backend->execute("UPDATE CFG SET VALOR = VALOR");
    }
    void UnlockRegister() { db->backend->rollback(); }

    // The request log's lines so far.
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex);
        return log;
    }

    TempFolder folder{"frtgn-web-"};
    std::string targetSuffix;  // added to the service's --db
    std::mutex logMutex;
    std::vector<std::string> log;
    std::unique_ptr<TestDb> db;
    std::unique_ptr<Backend> store;  // the web host's tables
    std::unique_ptr<web::WebService> service;
    std::thread listener;
};

TEST_F(WebHost, SignInSetsAStrictHttpOnlyCookieAndWrongPasswordsAreRefusedThenLimited) {
    Browser b(service->port());
    EXPECT_EQ(b.SignIn("ana", "wrong password"), 401);
    EXPECT_EQ(b.lastSetCookie, "");
    EXPECT_EQ(b.SignIn("nobody", "wrong password"), 401);
    EXPECT_EQ(b.SignIn("ana", kPasswords[1]), 200);
    EXPECT_NE(b.lastSetCookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(b.lastSetCookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(b.lastSetCookie.find("Secure"), std::string::npos) << "no TLS, no Secure";
    json me = b.Expect(b.Get("/api/me"), 200);
    EXPECT_EQ(me["user"], "ana");
    EXPECT_EQ(me["role"], "analyst");
    // signed out, the cookie opens nothing
    b.Expect(b.Post("/api/signout"), 200);
    b.Expect(b.Get("/api/me"), 401);

}

// Failed sign-ins slow the next ones of that name down (after three free
// ones: 1, 2, 4 ... seconds), the right password still signs in after its
// wait, an address's count ends with its success, and guesses in parallel
// are checked one at a time: those that would wait too long are answered
// 429 at once.
TEST_F(WebHost, FailedSignInsSlowTheNextOnesWithoutLockingTheUserOut) {
    using Clock = std::chrono::steady_clock;
    Browser c(service->port());
    auto start = Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.SignIn("pedro", "not it " + std::to_string(i)), 401);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "the first failures are not slowed";
    start = Clock::now();
    EXPECT_EQ(c.SignIn("pedro", "not it 3"), 401);  // waits 1 s
    EXPECT_EQ(c.SignIn("pedro", "not it 4"), 401);  // waits 2 s
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2900));
    start = Clock::now();
    EXPECT_EQ(c.SignIn("pedro", kPasswords[2]), 200) << "the user is slowed, never locked out";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(3900));
    // the address's failures ended with its success: another name signs in at once
    start = Clock::now();
    EXPECT_EQ(c.SignIn("root", kPasswords[3]), 200);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    // sixteen guesses at once: one check at a time, the delays add up, the rest refused at once
    std::vector<std::thread> guesses;
    std::mutex m;
    std::map<int, int> statuses;
    std::vector<std::string> retry;
    for (int i = 0; i < 16; ++i)
        guesses.emplace_back([&, i] {
            httplib::Client cli("127.0.0.1", service->port());
            cli.set_read_timeout(60, 0);
            auto r = cli.Post("/api/signin", {{"Origin", c.origin}},
                              json{{"user", "ana"}, {"password", "guess " + std::to_string(i)}}.dump(), "application/json");
            std::lock_guard lock(m);
            ++statuses[r ? r->status : -1];
            if (r && r->status == 429) retry.push_back(r->get_header_value("Retry-After"));
        });
    for (auto& g : guesses) g.join();
    EXPECT_EQ(statuses[401] + statuses[429], 16);
    EXPECT_LE(statuses[401], 7) << "3 free, then 1, 2 and 4 s within the 10 s a request may wait";
    EXPECT_GE(statuses[429], 9);
    for (const auto& r : retry) EXPECT_GT(std::stoi(r), 0);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'sign-in failed' AND USUARIO = 'ana'"),
              statuses[401]);
}

// Behind the trusted proxy the client's address and scheme are the ones
// it forwards (cookies Secure behind TLS); from anyone else those headers
// are the client's own word and are ignored.
TEST_F(WebHost, OnlyTheTrustedProxyNamesTheClientAndTheScheme) {
    for (const std::string proxy : {"127.0.0.1", "127.0.0.9"}) {
        SCOPED_TRACE(proxy);
        TearDown();
        web::ServeOptions o;
        o.trustedProxy = proxy;
        Start(o);
        const bool trusted = proxy == "127.0.0.1";
        httplib::Client cli("127.0.0.1", service->port());
        const std::string host = "nomina.example.org";
        httplib::Headers h{{"X-Forwarded-For", "203.0.113.7, 10.1.2.3"},
                           {"X-Forwarded-Proto", "https"},
                           {"Host", host},
                           {"Origin", "https://" + host}};
        auto r = cli.Post("/api/signin", h, json{{"user", "ana"}, {"password", kPasswords[1]}}.dump(), "application/json");
        ASSERT_TRUE(r);
        if (!trusted) {
            EXPECT_EQ(r->status, 403) << "an https origin for an http service: another site";
            h.erase("Origin");
            h.emplace("Origin", "http://" + host);
            r = cli.Post("/api/signin", h, json{{"user", "ana"}, {"password", kPasswords[1]}}.dump(), "application/json");
            ASSERT_TRUE(r);
        }
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->get_header_value("Set-Cookie").find("; Secure") != std::string::npos, trusted);
        auto rows = Rows(*store, "SELECT DIRECCION FROM AUD WHERE ACCION = 'sign-in' ORDER BY ID DESC");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], std::string("DIRECCION=") + (trusted ? "10.1.2.3" : "127.0.0.1"));
    }
}

TEST_F(WebHost, EveryRouteNeedsASessionAndTheRightRole) {
    DryRun(*std::make_unique<Browser>(Analyst()));
    struct RouteCase {
        const char* method;
        std::string path;
        Role needs;
    };
    const std::vector<RouteCase> routes = {
        {"GET", "/api/me", Role::Analyst},
        {"POST", "/api/signout", Role::Analyst},
        {"GET", "/api/processes", Role::Analyst},
        {"GET", "/api/periods?process=RET1", Role::Analyst},
        {"POST", "/api/runs", Role::Analyst},
        {"GET", "/api/jobs", Role::Analyst},
        {"GET", "/api/jobs/1", Role::Analyst},
        {"GET", "/api/jobs/1/events", Role::Analyst},
        {"POST", "/api/jobs/1/stop", Role::Analyst},
        {"GET", "/api/register", Role::Analyst},
        {"GET", "/api/runs/1", Role::Analyst},
        {"GET", "/api/runs/1/novelties", Role::Analyst},
        {"GET", "/api/runs/1/totals", Role::Analyst},
        {"GET", "/api/runs/1/trace", Role::Analyst},
        {"GET", "/api/runs/1/explain?employee=E00012", Role::Analyst},
        {"GET", "/api/runs/1/novelties.csv", Role::Analyst},
        {"GET", "/api/runs/1/text", Role::Analyst},
        {"GET", "/api/runs/1/report.pdf", Role::Analyst},
        {"POST", "/api/runs/1/approve", Role::Approver},
        {"POST", "/api/runs/1/undo", Role::Approver},
        {"GET", "/api/users", Role::Admin},
        {"POST", "/api/users", Role::Admin},
        {"DELETE", "/api/users/ana", Role::Admin},
    };
    auto send = [](Browser& b, const RouteCase& r) {
        if (std::string(r.method) == "GET") return b.Get(r.path);
        if (std::string(r.method) == "POST") return b.Post(r.path);
        return b.Delete(r.path);
    };
    Browser nobody(service->port());
    nobody.cookie = "frtgn_session=0123456789abcdef";
    Browser analyst = Analyst(), approver = Approver();
    for (const auto& r : routes) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path);
        auto res = send(nobody, r);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
        if (r.needs == Role::Analyst) continue;
        res = send(analyst, r);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        if (r.needs == Role::Approver) continue;
        res = send(approver, r);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
    }
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM USR"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
}

TEST_F(WebHost, StateChangingRequestsWithoutTheCsrfTokenAreRefused) {
    Browser b = Approver();
    const std::string token = b.csrf;
    for (const std::string& bad : {std::string(), std::string("0000"), token.substr(0, token.size() - 1) + "x"}) {
        b.sendCsrf = !bad.empty();
        b.csrf = bad;
        auto r = b.Post("/api/runs", kRet1);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << r->body;
        EXPECT_NE(r->body.find("CSRF"), std::string::npos);
    }
    b.sendCsrf = true;
    b.csrf = token;
    EXPECT_EQ(b.Expect(b.Get("/api/jobs"), 200).size(), 0u) << "no run was started";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RUN"), 0);
}

// A page of another site may send a form (any content type but JSON) or
// a fetch with its own Origin: neither signs in nor changes anything.
TEST_F(WebHost, ChangesAndSignInComeOnlyAsJsonFromThisSite) {
    Browser b = Approver();
    const std::string signin = json{{"user", "ana"}, {"password", kPasswords[1]}}.dump();
    struct Case {
        std::string what, method, path;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* type;
        int status;
    };
    const std::vector<Case> cases = {
        {"a text/plain form", "POST", "/api/signin", {{"Origin", b.origin}}, "text/plain", 415},
        {"an urlencoded form", "POST", "/api/signin", {{"Origin", b.origin}}, "application/x-www-form-urlencoded", 415},
        {"another site's origin", "POST", "/api/signin", {{"Origin", "http://evil.example"}}, "application/json", 403},
        {"no origin at all", "POST", "/api/signin", {}, "application/json", 403},
        {"a cross-site fetch", "POST", "/api/signin", {{"Sec-Fetch-Site", "cross-site"}}, "application/json", 403},
        {"a same-site fetch", "POST", "/api/signin", {{"Sec-Fetch-Site", "same-site"}, {"Origin", b.origin}},
         "application/json", 403},
        {"a run started by a form", "POST", "/api/runs", {{"Origin", b.origin}, {"X-CSRF-Token", b.csrf}},
         "text/plain", 415},
        {"a run from another origin", "POST", "/api/runs", {{"Origin", "null"}, {"X-CSRF-Token", b.csrf}},
         "application/json", 403},
        {"a user removed by a form", "DELETE", "/api/users/ana", {{"Origin", b.origin}, {"X-CSRF-Token", b.csrf}},
         "text/plain", 415},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers h{{"Cookie", b.cookie}};
        for (const auto& [k, v] : c.headers) h.emplace(k, v);
        const std::string body = c.path == "/api/signin" ? signin : kRet1.dump();
        auto r = b.Send(c.method, c.path, h, body, c.type);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_EQ(r->get_header_value("Set-Cookie"), "");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RUN"), 0);
    // a page of this site: by its Origin, or by the browser's Sec-Fetch-Site alone
    Browser c(service->port());
    EXPECT_EQ(c.SignIn("ana", kPasswords[1]), 200);
    auto r = c.Send("POST", "/api/signin", {{"Sec-Fetch-Site", "same-origin"}}, signin, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
}

// Bad UTF-8, a parameter the route does not take, a filter too long or a
// direction that is not one: each answers 400 naming the parameter, never
// a filter dropped or cut; the log shows control characters escaped; a
// fault of the server answers an id that the log has with the detail.
TEST_F(WebHost, BadParametersAreRefusedNamedTheLogStaysOneLineAndFaultsHaveAnId) {
    Browser b = Analyst();
    const int64_t run = DryRun(b);
    const std::string base = "/api/runs/" + std::to_string(run);
    struct Case {
        std::string path, named;
    };
    const std::vector<Case> cases = {
        {"/api/periods?process=%FF", "'process'"},
        {base + "/novelties?q=%C3", "'q'"},
        {base + "/novelties?q=%C0%AF", "'q'"},  // an overlong '/'
        {base + "/novelties?concept=%ED%A0%80", "'concept'"},  // a surrogate
        {base + "/explain?employee=E%FF", "'employee'"},
        {base + "/novelties?q=" + std::string(61, 'x'), "'q'"},
        {base + "/novelties?concept=01000", "'concept'"},
        {base + "/novelties?operation=AB", "'operation'"},
        {base + "/novelties?dir=sideways", "'dir'"},
        {base + "/novelties?employee=E00012", "'employee'"},
        {base + "/text?file=/etc/passwd", "'file'"},
        {"/api/register?lmit=5", "'lmit'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        json e = b.Expect(b.Get(c.path), 400);
        EXPECT_NE(e["error"].get<std::string>().find(c.named), std::string::npos) << e;
    }
    // a filter at its longest still filters
    EXPECT_EQ(b.Expect(b.Get(base + "/novelties?q=" + std::string(60, 'x')), 200)["count"], 0);

    // a path that would write a log line of its own stays in its line
    b.Get("/x%0afrtgn%20serve:%20127.0.0.1%20POST%20/api/users%20201%0d");
    b.Get("/y%1b[2J%22%FF");
    std::vector<std::string> lines;
    for (int i = 0; i < 1000 && lines.size() < 2; ++i) {  // up to 10 s on a loaded machine
        lines.clear();
        for (const auto& l : Log())
            if (l.find(" /x") != std::string::npos || l.find(" /y") != std::string::npos) lines.push_back(l);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(lines.size(), 2u);
    // a request's line is written after its answer: the two may come in either order
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0], "frtgn serve: 127.0.0.1 GET /x%0Afrtgn serve: 127.0.0.1 POST /api/users 201%0D 404");
    EXPECT_EQ(lines[1], "frtgn serve: 127.0.0.1 GET /y%1B[2J%22%FF 404");

    // a line naming the server's folder shows it left out
    const std::string where = (folder.path() / "runs" / "7" / "FRTGNana.txt").string();
    Cell line[] = {Cell::integer(run), Cell::text("could not write " + where)};
    db->backend->execute("INSERT INTO RRU (RUN_ID, TEXTO) VALUES (?, ?)", line);
    const std::string trace = b.Get(base + "/trace?limit=5000")->body;
    EXPECT_EQ(trace.find(folder.path().string()), std::string::npos);
    EXPECT_NE(trace.find("could not write [carpeta de la aplicación]/runs/7/FRTGNana.txt"), std::string::npos);

    // a fault: the page sees an id, the log the same id with what went wrong
    db->backend->execute("DROP TABLE RNV");
    json fault = b.Expect(b.Get(base + "/novelties"), 500);
    const std::string id = fault["id"];
    EXPECT_EQ(fault["error"], "Error del servidor (referencia " + id + ").");
    bool logged = false;
    for (std::string l : Log()) {
        std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
        logged |= l.find("error " + id + ": ") != std::string::npos && l.find("rnv") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(WebHost, DryRunReportsProgressToTheEndAndItsReviewAddsUpToTheSummary) {
    Browser b = Analyst();
    json job = b.Expect(b.Post("/api/runs", kRet1), 202);
    auto events = b.Events(job["id"]);
    ASSERT_FALSE(events.empty());
    // counted one way: the payroll's employees done of one total, the name beside the code
    int last = -1, done = -1;
    const int64_t total = events.back()["total"];
    bool named = false;
    for (const auto& e : events) {
        EXPECT_GE(e["percent"].get<int>(), last);
        EXPECT_GE(e["processed"].get<int>(), done);
        // known from the first employee on
        if (e["processed"] > 0) {
            EXPECT_EQ(e["total"], total) << e.dump();
        }
        last = e["percent"];
        done = e["processed"];
        if (e["state"] == "running" && !e["employee"].get<std::string>().empty())
            named = named || !e["name"].get<std::string>().empty();
    }
    const json& end = events.back();
    EXPECT_EQ(end["state"], "finished");
    EXPECT_EQ(end["percent"], 100);
    EXPECT_EQ(end["exitCode"], 0);
    EXPECT_EQ(end["processed"], total);
    EXPECT_GT(total, 0);
    if (events.size() > 2) {
        EXPECT_TRUE(named);
    }
    EXPECT_EQ(end["summary"], "dry run: 2871 novelties would be written, value 683141909, hours 875485.46");
    const int64_t run = end["runId"];

    json totals = b.Expect(b.Get("/api/runs/" + std::to_string(run) + "/totals"), 200);
    EXPECT_EQ(totals["run"]["user"], "ana");
    EXPECT_EQ(totals["run"]["status"], "dry run");
    EXPECT_EQ(totals["novelties"], totals["run"]["novelties"]);
    EXPECT_DOUBLE_EQ(totals["value"].get<double>(), totals["run"]["value"].get<double>());
    EXPECT_DOUBLE_EQ(totals["hours"].get<double>(), totals["run"]["hours"].get<double>());
    int64_t sum = 0;
    for (const auto& c : totals["concepts"]) sum += c["novelties"].get<int64_t>();
    EXPECT_EQ(sum, 2871);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0) << "a dry run writes nothing";

    const std::string base = "/api/runs/" + std::to_string(run);
    json page = b.Expect(b.Get(base + "/novelties?size=10&sort=value&dir=desc"), 200);
    EXPECT_EQ(page["count"], 2871);
    ASSERT_EQ(page["rows"].size(), 10u);
    for (size_t i = 1; i < 10; ++i)
        EXPECT_GE(page["rows"][i - 1]["value"].get<double>(), page["rows"][i]["value"].get<double>());
    EXPECT_FALSE(page["rows"][0]["name"].get<std::string>().empty());
    EXPECT_FALSE(page["rows"][0]["description"].get<std::string>().empty());
    // a concept's filter finds exactly its total's novelties; the text filter finds by name
    const json& first = totals["concepts"][0];
    json byConcept = b.Expect(b.Get(base + "/novelties?concept=" + first["concept"].get<std::string>()), 200);
    EXPECT_EQ(byConcept["count"], first["novelties"]);
    json byName = b.Expect(b.Get(base + "/novelties?q=e00012&size=1000"), 200);
    ASSERT_GT(byName["count"].get<int>(), 0);
    for (const auto& r : byName["rows"]) EXPECT_EQ(r["employee"].get<std::string>().rfind("E00012", 0), 0u);
    json lastPage = b.Expect(b.Get(base + "/novelties?size=1000&page=3"), 200);
    EXPECT_EQ(lastPage["rows"].size(), 871u);

    auto csv = b.Get(base + "/novelties.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_EQ(std::count(csv->body.begin(), csv->body.end(), '\n'), 2872);
    EXPECT_NE(csv->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    // the export of the filtered view: the review's filters apply
    auto filtered = b.Get(base + "/novelties.csv?q=E00012&operation=5");
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->status, 200);
    const auto rows = std::count(filtered->body.begin(), filtered->body.end(), '\n') - 1;
    json sameView = b.Expect(b.Get(base + "/novelties?q=E00012&operation=5"), 200);
    EXPECT_EQ(rows, sameView["count"].get<int64_t>());
    EXPECT_GT(rows, 0);
    auto text = b.Get(base + "/text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 200);
    EXPECT_EQ(text->body, ReadFile(folder.path() / "runs" / std::to_string(run) / "FRTGNana.txt"));
    auto pdf = b.Get(base + "/report.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);
    auto again = b.Get(base + "/report.pdf");  // kept from the first download
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, pdf->body);
    auto trace = b.Expect(b.Get(base + "/trace?limit=5"), 200);
    EXPECT_LE(trace["lines"].size(), 5u);

    json explain = b.Expect(b.Get(base + "/explain?employee=E00012"), 200);
    EXPECT_TRUE(explain["selected"].get<bool>());
    EXPECT_FALSE(explain["lines"].empty());
    ASSERT_TRUE(explain.contains("text"));
    EXPECT_NE(explain["text"].get<std::string>().find("Concept 0100"), std::string::npos) << explain["text"];
}

TEST_F(WebHost, ApprovalCommitsWhatWasReviewedAndUndoTakesItBack) {
    Browser analyst = Analyst();
    const int64_t reviewed = DryRun(analyst);
    Browser approver = Approver();
    json job = approver.Expect(approver.Post("/api/runs/" + std::to_string(reviewed) + "/approve"), 202);
    json done = approver.Finished(job["id"]);
    ASSERT_EQ(done["exitCode"], 0) << done.dump();
    EXPECT_EQ(done["summary"], "completed: 2871 novelties, value 683141909, hours 875485.46");
    const int64_t paid = done["runId"];
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 2871);
    json entry = approver.Expect(approver.Get("/api/runs/" + std::to_string(paid)), 200);
    EXPECT_EQ(entry["status"], "completed");
    EXPECT_EQ(entry["user"], "pedro");
    json reg = approver.Expect(approver.Get("/api/register"), 200);
    ASSERT_GE(reg.size(), 2u);
    EXPECT_EQ(reg[0]["id"], paid);
    // the approval and the dry run name each other; a new dry run of the period says what is there
    EXPECT_EQ(reg[0]["approves"], reviewed);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(reviewed)), 200)["approvedBy"], paid);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(reviewed)), 200)["alreadyThere"], 2871);

    // approving again: the paid novelties are there, so it is refused unless replaced
    const int64_t second = DryRun(analyst);
    json again = approver.Finished(
        approver.Expect(approver.Post("/api/runs/" + std::to_string(second) + "/approve"), 202)["id"]);
    EXPECT_EQ(again["state"], "refused");
    // in the page's words: its choices, the period as people read it, no table or option
    EXPECT_EQ(again["error"],
              "el periodo 01 de abril de 2024 de la nómina 01/01 ya tiene 2.871 novedades del origen 'RT': elija "
              "\"Reemplazarlas\" o \"Agregar a ellas\"");
    EXPECT_EQ(again["field"], "replace");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 2871);
    // an analyst may not undo; the approver may, once
    analyst.Expect(analyst.Post("/api/runs/" + std::to_string(paid) + "/undo"), 403);
    EXPECT_EQ(approver.Expect(approver.Post("/api/runs/" + std::to_string(paid) + "/undo"), 200)["message"],
              "Ejecución " + std::to_string(paid) + " deshecha: 2.871 novedades borradas, valor 683.141.909.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(paid)), 200)["status"], "undone");
    EXPECT_EQ(approver.Expect(approver.Post("/api/runs/" + std::to_string(paid) + "/undo"), 409)["error"],
              "la ejecución " + std::to_string(paid) + " ya está deshecha");
    // a dry run is not approved twice nor is a paid run approved
    approver.Expect(approver.Post("/api/runs/" + std::to_string(paid) + "/approve"), 409);
}

TEST_F(WebHost, ApprovalWritesNothingWhenTheDataChangedSinceTheReview) {
    Browser analyst = Analyst();
    const int64_t reviewed = DryRun(analyst);
    // a raise corrected after the review
    db->backend->execute(
        "UPDATE HSL SET SALARIO = SALARIO + 1000 WHERE EMPLEADO = 'E00012' AND F_AUMENTO = "
        "(SELECT MAX(F_AUMENTO) FROM HSL WHERE EMPLEADO = 'E00012')");
    Browser approver = Approver();
    json done = approver.Finished(
        approver.Expect(approver.Post("/api/runs/" + std::to_string(reviewed) + "/approve"), 202)["id"]);
    EXPECT_NE(done["exitCode"], 0);
    ASSERT_FALSE(done["differences"].empty()) << done.dump();
    for (const auto& d : done["differences"]) EXPECT_NE(d.get<std::string>().find("E00012"), std::string::npos) << d;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(done["runId"].get<int64_t>())), 200)["status"],
              "refused");
    // a new dry run set beside the reviewed one shows what changed, E00012's concepts only
    const int64_t again = DryRun(analyst);
    json compared =
        analyst.Expect(analyst.Get("/api/runs/" + std::to_string(again) + "/compare?with=" + std::to_string(reviewed)), 200);
    ASSERT_GT(compared["count"].get<int>(), 0) << compared.dump();
    EXPECT_EQ(compared["counts"]["changed"], compared["count"]);
    for (const auto& r : compared["rows"]) EXPECT_EQ(r["employee"], "E00012") << r;
    EXPECT_EQ(analyst.Expect(analyst.Get("/api/runs/" + std::to_string(again) + "/compare?with=" + std::to_string(again)),
                             200)["count"],
              0);
    analyst.Expect(analyst.Get("/api/runs/" + std::to_string(again) + "/compare?with=99999"), 404);
}

TEST_F(WebHost, TheSameRunTwiceIsRefusedNamingTheFirstAndTheStopButtonStopsIt) {
    Browser ana = Analyst(), pedro = Approver();
    LockRegister();
    json first = ana.Expect(ana.Post("/api/runs", kRet1), 202);
    auto r = pedro.Post("/api/runs", With(kRet1, {{"month", "4"}, {"period", "1"}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    EXPECT_NE(r->body.find("RET1"), std::string::npos) << r->body;
    EXPECT_NE(r->body.find("ana"), std::string::npos) << r->body;
    // another paying period is another run
    json other = pedro.Expect(pedro.Post("/api/runs", With(kRet1, {{"month", "03"}})), 202);
    // someone else's run is not the analyst's to stop; its starter may
    Browser ana2 = Analyst();
    ana2.Expect(ana2.Post("/api/jobs/" + std::to_string(other["id"].get<int64_t>()) + "/stop"), 403);
    ana.Expect(ana.Post("/api/jobs/" + std::to_string(first["id"].get<int64_t>()) + "/stop"), 202);
    UnlockRegister();
    json stopped = ana.Finished(first["id"]);
    EXPECT_EQ(stopped["exitCode"], 1) << stopped.dump();
    EXPECT_NE(stopped["error"].get<std::string>().find("stopped"), std::string::npos);
    EXPECT_EQ(ana.Expect(ana.Get("/api/runs/" + std::to_string(stopped["runId"].get<int64_t>())), 200)["status"],
              "stopped");
    pedro.Finished(other["id"]);
    // once the first has ended, the same run may start again
    DryRun(pedro);
}

// The fields are checked as `frtgn run` checks them; the refusal names the
// page's control (never an option or a table) in the user's language, and
// says which control it is.
TEST_F(WebHost, RunFieldsAreCheckedAsOnTheCommandLineAndRefusalsNameThePagesControls) {
    Browser b = Analyst();
    struct Case {
        json change;
        std::string spanish, english, field;
    };
    const std::vector<Case> cases = {
        {{{"month", "13"}}, "\"Mes\" debe ser de 1 a 12; se recibió '13'", "\"Month\" must be 1 to 12, got '13'", "month"},
        {{{"year", "20x4"}}, "\"Año\" debe tener 4 cifras; se recibió '20x4'", "\"Year\" must be 4 digits, got '20x4'",
         "year"},
        {{{"process", ""}}, "falta \"Proceso\"", "\"Process\" is required", "process"},
        {{{"payrollType", ""}}, "falta \"Tipo de nómina\"", "\"Payroll type\" is required", "payrollType"},
        {{{"process", "RET1'; DROP TABLE NVN; --"}}, "\"Proceso\" tiene a lo sumo 4 caracteres",
         "\"Process\" has at most 4 characters", "process"},
        {{{"period", "123"}}, "\"Periodo\" debe tener 1 o 2 caracteres; se recibió '123'",
         "\"Period\" must be 1 or 2 characters, got '123'", "period"},
        {{{"month", 4}}, "", "", ""},  // a number is taken as its digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.dump());
        json body = kRet1;
        body.update(c.change);
        for (const char* language : {"", "es-CO,es;q=0.9", "en-US,en;q=0.9"}) {
            b.acceptLanguage = language;
            auto r = b.Post("/api/runs", body);
            ASSERT_TRUE(r);
            if (c.spanish.empty()) {
                EXPECT_EQ(r->status, 202);
                b.Finished(json::parse(r->body)["id"]);
                break;
            }
            EXPECT_EQ(r->status, 400);
            json answer = json::parse(r->body);
            const std::string& expected = std::string(language).rfind("en", 0) == 0 ? c.english : c.spanish;
            EXPECT_NE(answer["error"].get<std::string>().find(expected), std::string::npos) << r->body;
            EXPECT_FALSE(std::regex_search(answer["error"].get<std::string>(), std::regex("--[a-z]"))) << r->body;
            EXPECT_EQ(answer["field"], c.field);
        }
    }
    b.acceptLanguage = "";
    // checks that need the database come back from the run itself, in the words of the page
    struct DatabaseCase {
        json change;
        std::string message, field;
    };
    const std::vector<DatabaseCase> databaseCases = {
        {{{"process", "NOPE"}}, "\"Proceso\": no existe el proceso 'NOPE'", "process"},
        {{{"employees", {"E00012", "E99999"}}}, "\"Solo estos empleados\": no existe el empleado 'E99999'", "employees"},
        {{{"payrollClass", "02"}},
         "el proceso RET1 selecciona a los empleados de la nómina '0101', y la nómina 01/02 forma '0102': elija "
         "\"Pagar en una nómina distinta a la del proceso\" para pagar a sus empleados en la nómina 01/02",
         "otherPayroll"},
        {{{"year", "2031"}},
         "la nómina 01/01 no tiene el periodo 01 de abril de 2031: revise \"Año\", \"Mes\" y \"Periodo\"; no se "
         "escribió nada",
         "period"},
    };
    for (const auto& c : databaseCases) {
        SCOPED_TRACE(c.change.dump());
        json done = b.Finished(b.Expect(b.Post("/api/runs", With(kRet1, c.change)), 202)["id"]);
        EXPECT_EQ(done["state"], "refused");
        EXPECT_EQ(done["error"], c.message);
        EXPECT_EQ(done["field"], c.field);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
}

TEST_F(WebHost, InjectionAndPathTraversalInEveryParameterReadNothingExtra) {
    Browser b = Analyst();
    const int64_t run = DryRun(b);
    const std::string base = "/api/runs/" + std::to_string(run);
    const int64_t users = StoreCount("SELECT COUNT(*) FROM USR"), register_ = Count("SELECT COUNT(*) FROM RUN");
    // parameters that select: nothing beyond what they name
    for (const std::string q :
         {"q=%27%20OR%20%271%27%3D%271", "q=%25", "q=_", "concept=%27%20OR", "operation=%27",
          "q=E00012%27%29%20UNION%20SELECT%20USUARIO%2C%20CLAVE%20FROM%20USR%20--"}) {
        SCOPED_TRACE(q);
        json page = b.Expect(b.Get(base + "/novelties?" + q), 200);
        EXPECT_EQ(page["count"], 0);
    }
    // parameters that are not allowed values: refused
    for (const std::string q : {"sort=EMPLEADO%3B%20DROP%20TABLE%20NVN", "sort=value%20DESC%2C%201", "page=-1",
                                "page=1%20OR%201", "size=100000", "size=abc"}) {
        SCOPED_TRACE(q);
        b.Expect(b.Get(base + "/novelties?" + q), 400);
    }
    EXPECT_EQ(b.Expect(b.Get("/api/periods?process=%27%20OR%20%271%27%3D%271"), 200).size(), 0u);
    b.Expect(b.Get(base + "/explain?employee=%27%20OR%201%3D1%20--"), 400);
    b.Expect(b.Get(base + "/trace?offset=1%3B%20DELETE%20FROM%20RRU"), 400);
    b.Expect(b.Get("/api/register?limit=1%29%20UNION%20SELECT"), 400);
    // paths: only a run number names a run, only a built-in name an asset
    for (const std::string p :
         {"/api/runs/1%20OR%201=1/novelties", "/api/runs/../../etc/passwd", "/api/runs/1/../../../etc/passwd",
          "/api/runs/%2e%2e%2f%2e%2e%2fetc%2fpasswd/text", "/api/runs/999999/text", "/api/runs/0/novelties.csv",
          "/assets/..%2F..%2FCMakeLists.txt", "/assets/../company.db", "/assets/index.html",
          "/api/runs/1/text?file=/etc/passwd&path=../../company.db"}) {
        SCOPED_TRACE(p);
        auto r = b.Get(p);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->status == 404 || r->status == 400) << r->status << " " << r->body.substr(0, 200);
        EXPECT_EQ(r->body.find("root:"), std::string::npos);
        EXPECT_EQ(r->body.find("SQLite format"), std::string::npos);
    }
    // a register row whose user names a path (a command-line run) gives no file
    db->backend->execute("UPDATE RUN SET USUARIO = '../../company' WHERE ID = " + std::to_string(run));
    b.Expect(b.Get(base + "/text"), 404);
    // sign-in names
    Browser c(service->port());
    EXPECT_EQ(c.SignIn("ana' --", "x"), 401);
    EXPECT_EQ(c.SignIn("' OR '1'='1", "' OR '1'='1"), 401);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM USR"), users);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RUN"), register_);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
}

TEST_F(WebHost, AdminsManageUsersAndPasswordsAreKeptOnlyAsArgon2idHashes) {
    Browser root = As("root", Role::Admin);
    root.Expect(root.Post("/api/users", {{"user", "luz"}, {"password", "una clave larga"}, {"role", "approver"}}), 201);
    // refused in the page's words: no command to type
    const std::vector<std::pair<json, std::string>> refused = {
        {{{"user", "luz"}, {"password", "otra clave larga"}, {"role", "analyst"}}, "el usuario 'luz' ya existe"},
        {{{"user", "../x"}, {"password", "una clave larga"}, {"role", "analyst"}},
         "el nombre de usuario '../x' no es válido: use de 1 a 20 letras, cifras, '.', '_' o '-'"},
        {{{"user", "corta"}, {"password", "1234"}, {"role", "analyst"}}, "la contraseña debe tener al menos 10 caracteres"},
        {{{"user", "rol"}, {"password", "una clave larga"}, {"role", "owner"}}, "el rol debe ser analyst, approver o admin"},
    };
    for (const auto& [body, message] : refused)
        EXPECT_EQ(root.Expect(root.Post("/api/users", body), 400)["error"], message);
    auto hashes = Rows(*store, "SELECT CLAVE FROM USR WHERE USUARIO = 'luz'");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].rfind("CLAVE=$argon2id$", 0), 0u) << hashes[0];
    EXPECT_EQ(hashes[0].find("una clave larga"), std::string::npos);
    Browser luz(service->port());
    EXPECT_EQ(luz.SignIn("luz", "una clave larga"), 200);
    EXPECT_EQ(luz.Expect(luz.Get("/api/me"), 200)["role"], "approver");
    // removing a user ends the user's sessions
    root.Expect(root.Delete("/api/users/luz"), 200);
    luz.Expect(luz.Get("/api/me"), 401);
    root.Expect(root.Delete("/api/users/luz"), 404);
    root.Expect(root.Delete("/api/users/root"), 400);
    EXPECT_EQ(root.Expect(root.Get("/api/users"), 200).size(), 3u);
}

// Sessions live in the web host's tables: every request reads its user
// again, so a user removed or changed by any means (the command line here)
// has no session any more, and a password is changed on the web.
TEST_F(WebHost, SessionsEndWhenTheirUserIsRemovedOrChangedByAnyMeans) {
    const std::string bin = FRTGN_BINARY, dbArg = " --db '" + db->target() + "'";
    Browser ana = Analyst(), anaElsewhere = Analyst(), pedro = Approver(), root = As("root", Role::Admin);
    // removed on the command line, added again as another role: the old cookie opens nothing
    Shell removed = Sh("'" + bin + "' user remove ana" + dbArg, folder);
    ASSERT_EQ(removed.status, 0) << removed.err;
    ana.Expect(ana.Get("/api/me"), 401);
    Shell added = Sh("printf 'otra-clave-de-ana\\n' | '" + bin + "' user add ana --role admin" + dbArg, folder);
    ASSERT_EQ(added.status, 0) << added.err;
    anaElsewhere.Expect(anaElsewhere.Get("/api/me"), 401);
    anaElsewhere.Expect(anaElsewhere.Post("/api/users", {{"user", "x"}, {"password", "una clave larga"}, {"role", "admin"}}),
                        401);
    // a role changed on the command line ends the sessions; the next one has the new role
    ASSERT_EQ(Sh("'" + bin + "' user role pedro analyst" + dbArg, folder).status, 0);
    pedro.Expect(pedro.Get("/api/me"), 401);
    Browser pedro2(service->port());
    ASSERT_EQ(pedro2.SignIn("pedro", kPasswords[2]), 200);
    EXPECT_EQ(pedro2.Expect(pedro2.Get("/api/me"), 200)["role"], "analyst");
    pedro2.Expect(pedro2.Post("/api/runs/1/undo"), 403);
    // on the web: the admin gives the role back and resets the password
    root.Expect(root.Post("/api/users/pedro/role", {{"role", "approver"}}), 200);
    pedro2.Expect(pedro2.Get("/api/me"), 401);
    root.Expect(root.Post("/api/users/pedro/password", {{"password", "1234"}}), 400);
    root.Expect(root.Post("/api/users/pedro/password", {{"password", "nueva-clave-secreta"}}), 200);
    root.Expect(root.Post("/api/users/nadie/role", {{"role", "admin"}}), 400);
    root.Expect(root.Post("/api/users/root/role", {{"role", "analyst"}}), 400);
    Browser pedro3(service->port());
    EXPECT_EQ(pedro3.SignIn("pedro", kPasswords[2]), 401);
    ASSERT_EQ(pedro3.SignIn("pedro", "nueva-clave-secreta"), 200);
    EXPECT_EQ(pedro3.Expect(pedro3.Get("/api/me"), 200)["role"], "approver");
    // one's own password: the present one is asked; other sessions end, this one goes on
    Browser other(service->port());
    ASSERT_EQ(other.SignIn("pedro", "nueva-clave-secreta"), 200);
    pedro3.Expect(pedro3.Post("/api/me/password", {{"old", "not it"}, {"password", "otra-clave-nueva"}}), 403);
    pedro3.Expect(pedro3.Post("/api/me/password", {{"old", "nueva-clave-secreta"}, {"password", "pedro12345678"}}),
                  400);
    auto changed = pedro3.Post("/api/me/password", {{"old", "nueva-clave-secreta"}, {"password", "otra-clave-nueva"}});
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200) << changed->body;
    const std::string cookie = changed->get_header_value("Set-Cookie");
    pedro3.cookie = cookie.substr(0, cookie.find(';'));
    pedro3.csrf = json::parse(changed->body)["csrf"];
    EXPECT_EQ(pedro3.Expect(pedro3.Get("/api/me"), 200)["user"], "pedro");
    other.Expect(other.Get("/api/me"), 401);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM SES WHERE USUARIO = 'pedro'"), 1);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM SES WHERE TOKEN = '" + pedro3.cookie.substr(pedro3.cookie.find('=') + 1) +
                         "'"),
              0)
        << "the store keeps the hash of a token, not the token";
}

TEST(WebPasswords, AreLongNotTheNameAndNotCommon) {
    struct Case {
        const char* password;
        const char* refusal;  // nullptr: taken
    };
    for (const Case& c : std::vector<Case>{{"12345678", "at least 10 characters"},
                                           {"password", "at least 10 characters"},
                                           {"Gabriela_M", "the user's name"},
                                           {"xxgabriela_mxx", "the user's name"},
                                           {"1234567890", "most common passwords"},
                                           {"abcdefghijklm", "a plain sequence"},
                                           {"aaaaaaaaaaaa", "one character repeated"},
                                           {"Password123", "most common passwords"},
                                           {"contraseña123", "most common passwords"},
                                           {"qwertyuiop", "most common passwords"},
                                           {"caballo bateria grapa", nullptr},
                                           {"N0mina-de-abril", nullptr}}) {
        SCOPED_TRACE(c.password);
        try {
            web::CheckNewPassword(c.password, "gabriela_m");
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const UsageError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

// Two serve processes on one database, as behind one proxy: a session
// opened on one is good on the other, and ends on both.
TEST_F(WebHost, TwoServeProcessesShareSessions) {
    ServeProcess first(db->target(), folder.path().string()), second(db->target(), folder.path().string());
    ASSERT_GT(first.port, 0);
    ASSERT_GT(second.port, 0);
    Browser a(first.port), b(second.port);
    ASSERT_EQ(a.SignIn("ana", kPasswords[1]), 200);
    b.cookie = a.cookie;
    b.csrf = a.csrf;
    EXPECT_EQ(b.Expect(b.Get("/api/me"), 200)["user"], "ana");
    // signed out on the second, gone on the first
    b.Expect(b.Post("/api/signout"), 200);
    a.Expect(a.Get("/api/me"), 401);
    // a user removed through one process has no session on the other (nor here)
    Browser root(first.port), pedro(second.port);
    ASSERT_EQ(root.SignIn("root", kPasswords[3]), 200);
    ASSERT_EQ(pedro.SignIn("pedro", kPasswords[2]), 200);
    Browser pedroHere(service->port());
    pedroHere.cookie = pedro.cookie;
    EXPECT_EQ(pedroHere.Expect(pedroHere.Get("/api/me"), 200)["user"], "pedro");
    root.Expect(root.Delete("/api/users/pedro"), 200);
    pedro.Expect(pedro.Get("/api/me"), 401);
    pedroHere.Expect(pedroHere.Get("/api/me"), 401);
}

// The audit log: one row per action with who, from where and when; no
// route or statement changes or deletes it; approvers and admins read it
// on the web, anybody with the database through frtgn audit.
TEST_F(WebHost, TheAuditLogRecordsEveryActionAndKeepsItsRows) {
    Browser nobody(service->port());
    EXPECT_EQ(nobody.SignIn("ana", "not her password"), 401);
    Browser ana = Analyst(), pedro = Approver(), root = As("root", Role::Admin);
    const int64_t reviewed = DryRun(ana);
    json approval = pedro.Finished(pedro.Expect(pedro.Post("/api/runs/" + std::to_string(reviewed) + "/approve"), 202)["id"]);
    const int64_t paid = approval["runId"];
    pedro.Expect(pedro.Post("/api/runs/" + std::to_string(paid) + "/undo"), 200);
    LockRegister();
    json job = ana.Expect(ana.Post("/api/runs", With(kRet1, {{"month", "03"}})), 202);
    pedro.Expect(pedro.Post("/api/jobs/" + std::to_string(job["id"].get<int64_t>()) + "/stop"), 202);
    UnlockRegister();
    ana.Finished(job["id"]);
    root.Expect(root.Post("/api/users", {{"user", "luz"}, {"password", "una clave larga"}, {"role", "analyst"}}), 201);
    root.Expect(root.Post("/api/users/luz/role", {{"role", "approver"}}), 200);
    root.Expect(root.Post("/api/users/luz/password", {{"password", "otra clave larga"}}), 200);
    root.Expect(root.Delete("/api/users/luz"), 200);

    ana.Expect(ana.Get("/api/audit"), 403);
    json rows = pedro.Expect(pedro.Get("/api/audit?limit=1000"), 200);
    std::map<std::string, std::vector<json>> by;
    for (const auto& r : rows) {
        by[r["action"]].push_back(r);
        EXPECT_EQ(r["address"], "127.0.0.1") << r;
        EXPECT_EQ(r["when"].get<std::string>().size(), 19u) << r;
    }
    ASSERT_EQ(by["sign-in failed"].size(), 1u);
    EXPECT_EQ(by["sign-in failed"][0]["user"], "ana");
    EXPECT_EQ(by["sign-in"].size(), 3u);
    ASSERT_EQ(by["dry run"].size(), 2u);
    EXPECT_EQ(by["dry run"].back()["run"], reviewed);  // newest first: the first dry run is last
    EXPECT_EQ(by["dry run"].back()["user"], "ana");
    ASSERT_EQ(by["approval"].size(), 1u);
    EXPECT_EQ(by["approval"][0]["user"], "pedro");
    EXPECT_EQ(by["approval"][0]["reviewed"], reviewed);
    EXPECT_EQ(by["approval"][0]["run"], paid);
    ASSERT_EQ(by["undo"].size(), 1u);
    EXPECT_EQ(by["undo"][0]["run"], paid);
    ASSERT_EQ(by["stop"].size(), 1u);
    EXPECT_EQ(by["stop"][0]["user"], "pedro");
    for (const char* a : {"user add", "user role", "user password", "user remove"}) {
        ASSERT_EQ(by[a].size(), 1u) << a;
        EXPECT_EQ(by[a][0]["user"], "root");
        EXPECT_EQ(by[a][0]["detail"].get<std::string>().rfind("luz", 0), 0u) << by[a][0];
    }
    // rows are kept as written, whatever statement tries
    const int64_t kept = StoreCount("SELECT COUNT(*) FROM AUD");
    for (const char* sql : {"UPDATE AUD SET USUARIO = 'nadie'", "DELETE FROM AUD", "DELETE FROM AUD WHERE ID = 1"})
        EXPECT_THROW(store->execute(sql), DatabaseError) << sql;
    if (store->engine() == "postgresql") {
        EXPECT_THROW(store->execute("TRUNCATE AUD"), DatabaseError);
    }
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD"), kept);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE USUARIO = 'nadie'"), 0);
    // and on the command line, with the user change made there
    const std::string bin = FRTGN_BINARY;
    ASSERT_EQ(Sh("'" + bin + "' user remove ana --db '" + db->target() + "'", folder).status, 0);
    Shell csv = Sh("'" + bin + "' audit --format csv --db '" + db->target() + "'", folder);
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("id,when,user,address,action,run,reviewed,detail", 0), 0u) << csv.out.substr(0, 200);
    EXPECT_NE(csv.out.find(",local,user remove,,,ana"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",pedro,127.0.0.1,approval," + std::to_string(paid) + "," + std::to_string(reviewed)),
              std::string::npos);
    Shell table = Sh("'" + bin + "' audit --db '" + db->target() + "'", folder);
    EXPECT_NE(table.out.find("sign-in failed"), std::string::npos);
    Shell js = Sh("'" + bin + "' audit --format json --db '" + db->target() + "'", folder);
    EXPECT_EQ(json::parse(js.out).size(), static_cast<size_t>(kept + 1));
}

// A run holds the payroll database's write lock for its whole
// transaction: sign-in, sessions, a user removed on the command line and
// audit rows do not wait for it.
TEST_F(WebHost, SignInUsersAndTheAuditDoNotWaitForARunsLock) {
    Browser ana = Analyst();
    LockRegister();  // as a long run holds it
    json job = ana.Expect(ana.Post("/api/runs", kRet1), 202);
    const auto start = std::chrono::steady_clock::now();
    Browser pedro = Approver();
    EXPECT_EQ(pedro.Expect(pedro.Get("/api/me"), 200)["user"], "pedro");
    Shell removed = Sh("'" FRTGN_BINARY "' user remove pedro --db '" + db->target() + "'", folder);
    EXPECT_EQ(removed.status, 0) << removed.err;
    pedro.Expect(pedro.Get("/api/me"), 401);
    pedro.Expect(pedro.Post("/api/jobs/" + std::to_string(job["id"].get<int64_t>()) + "/stop"), 401);
    ana.Expect(ana.Post("/api/jobs/" + std::to_string(job["id"].get<int64_t>()) + "/stop"), 202);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "something waited for the lock";
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'stop'"), 1);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'user remove'"), 1);
    UnlockRegister();
    ana.Finished(job["id"]);
}

// Under 200 slow clients (half a request, a byte now and then) and 100
// open progress streams a sign-in still answers at once; the slow clients
// are cut off when their request's time is up, and no address holds more
// than its share of connections.
TEST_F(WebHost, SlowClientsAndOpenStreamsLeaveRoomForASignIn) {
    Browser ana = Analyst();
    LockRegister();  // the run waits at its first write: its progress stream stays open
    const int64_t job = ana.Expect(ana.Post("/api/runs", kRet1), 202)["id"];
    const int port = service->port();
    std::vector<std::string> cookies;
    for (int i = 0; i < 13; ++i) cookies.push_back(Analyst().cookie);
    std::vector<int> streams, slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = ConnectFrom("127.0.0.3", port);
        ASSERT_GE(fd, 0);
        const std::string request = "GET /api/jobs/" + std::to_string(job) + "/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                                    cookies[i % cookies.size()] + "\r\n\r\n";
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        streams.push_back(fd);
    }
    for (int i = 0; i < 200; ++i) {
        const int fd = ConnectFrom("127.0.0.2", port);
        ASSERT_GE(fd, 0);
        const std::string head = "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n";
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    Browser pedro(port);
    EXPECT_EQ(pedro.SignIn("pedro", kPasswords[2]), 200);
    EXPECT_EQ(pedro.Expect(pedro.Get("/api/jobs/" + std::to_string(job)), 200)["state"], "running");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the sign-in waited for the load";
    // the streams go on; the slow clients, a byte a second, are cut off by the request's deadline
    for (int second = 0; second < 3; ++second) {
        for (int fd : slow) send(fd, "X", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    int cut = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (int fd : slow)
        cut += ClosedByTheService(fd, std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   end - std::chrono::steady_clock::now()),
                                               std::chrono::milliseconds(50)));
    EXPECT_EQ(cut, 200);
    UnlockRegister();
    ana.Finished(job);
    for (int fd : streams) EXPECT_TRUE(ClosedByTheService(fd, std::chrono::seconds(8)));
    for (int fd : streams) close(fd);
    for (int fd : slow) close(fd);
}

// The database server drops the service's pooled connections (a restart,
// a failover, a backend ended): the next request opens new ones and works,
// sign-in included.
TEST_F(WebHost, ConnectionsTheDatabaseDroppedAreOpenedAgain) {
    if (!FixturesOnPostgres()) GTEST_SKIP() << "the sessions of a PostgreSQL server";
    TearDown();
    const std::string name = "frtgnweb" + std::to_string(getpid());
    targetSuffix = "&application_name=" + name;
    Start();
    Browser ana = Analyst();
    ana.Expect(ana.Get("/api/processes"), 200);
    auto endTheirSessions = [&] {
        Cell p[] = {Cell::text(name)};
        auto c = db->backend->query(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ?", p);
        std::vector<Cell> row;
        int ended = 0;
        while (c->next(row)) ++ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return ended;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_GT(endTheirSessions(), 0);
        EXPECT_EQ(ana.Expect(ana.Get("/api/me"), 200)["user"], "ana");
        ana.Expect(ana.Get("/api/processes"), 200);
        ana.Expect(ana.Get("/api/register"), 200);
        endTheirSessions();
        Browser pedro(service->port());
        EXPECT_EQ(pedro.SignIn("pedro", kPasswords[2]), 200);
    }
    DryRun(ana);
}

TEST_F(WebHost, PagesAreBuiltInAndSentWithSafeHeaders) {
    Browser b(service->port());
    auto index = b.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("Novedades de Retroactividad"), std::string::npos);
    EXPECT_NE(index->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(index->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(index->get_header_value("X-Content-Type-Options"), "nosniff");
    // nothing is loaded from elsewhere
    for (const char* asset : {"/", "/assets/app.js", "/assets/app.css"}) {
        auto r = b.Get(asset);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << asset;
        EXPECT_FALSE(std::regex_search(r->body, std::regex(R"((src|href)\s*=\s*["']?(https?:)?//)"))) << asset;
        EXPECT_EQ(r->body.find("url(http"), std::string::npos) << asset;
    }
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
bool MakeCertificate(const TempFolder& folder) {
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                            folder / "key.pem" + "' -out '" + folder / "cert.pem" + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST_F(WebHost, UnderTlsTheCookieIsSecure) {
    if (!MakeCertificate(folder)) GTEST_SKIP() << "no openssl tool to make a certificate";
    TearDown();
    web::ServeOptions o;
    o.tlsCert = folder / "cert.pem";
    o.tlsKey = folder / "key.pem";
    Start(o);
    EXPECT_TRUE(service->tls());
    httplib::SSLClient cli("127.0.0.1", service->port());
    cli.enable_server_certificate_verification(false);
    const httplib::Headers origin{{"Origin", "https://127.0.0.1:" + std::to_string(service->port())}};
    auto r = cli.Post("/api/signin", origin, json{{"user", "ana"}, {"password", kPasswords[1]}}.dump(),
                      "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const std::string cookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(r->get_header_value("Strict-Transport-Security"), "");
    // plain HTTP on the TLS port gets no answer
    httplib::Client plain("127.0.0.1", service->port());
    plain.set_read_timeout(2, 0);
    auto p = plain.Get("/api/me");
    EXPECT_TRUE(!p || p->status != 200);
}

TEST_F(WebHost, ServeRefusesBadOptionsNamingThem) {
    struct Case {
        std::function<void(web::ServeOptions&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](web::ServeOptions& o) { o.tlsCert = "cert.pem"; }, "--tls-cert and --tls-key go together"},
        {[](web::ServeOptions& o) {
             o.tlsCert = "/nonexistent/c.pem";
             o.tlsKey = "/nonexistent/k.pem";
         },
         "TLS file '/nonexistent/c.pem' does not exist"},
        {[](web::ServeOptions& o) { o.appPath = "/nonexistent/folder"; },
         "--app-path '/nonexistent/folder' is not a folder"},
        {[](web::ServeOptions& o) { o.db = "/nonexistent/company.db"; },
         "database '/nonexistent/company.db' does not exist"},
    };
    for (const auto& c : cases) {
        web::ServeOptions o;
        o.db = db->target();
        o.appPath = folder.path().string();
        o.port = 0;
        c.change(o);
        try {
            web::WebService s(o);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    web::ServeOptions o;
    for (const std::string bad : {"localhost", "127.0.0.1:99999", "127.0.0.1:http"})
        EXPECT_THROW(web::ParseListen(bad, o), UsageError) << bad;
    web::ParseListen("[::1]:8443", o);
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 8443);
}

TEST(WebApproval, NoveltiesAreComparedRowForRowWhateverTheirNumbering) {
    auto db = TestDb::Sqlite();
    Backend& be = *db->backend;
    auto add = [&](int64_t run, double consecutive, const char* employee, double value) {
        std::vector<std::string> cols{"RUN_ID",  "CONSECUTIVO", "EMPLEADO", "CONCEPTO", "F_INICIAL",
                                      "F_FINAL", "HORAS",       "VALOR",    "OPERACION"};
        std::vector<Cell> vals{Cell::integer(run), Cell::real(consecutive),   Cell::text(employee),
                               Cell::text("0100"), Cell::date(D(2024, 4, 1)), Cell::date(D(2024, 4, 30)),
                               Cell::real(8),      Cell::real(value),         Cell::text("")};
        be.insert("RNV", cols, vals);
    };
    // the same rows under other numbers, one of them twice on each side
    for (int64_t run : {1, 2, 3}) {
        add(run, run * 10 + 1, "E1", 1000);
        add(run, run * 10 + 2, "E1", 1000);
        add(run, run * 10 + 3, "E2", 2000.004);
    }
    EXPECT_TRUE(web::CompareRunNovelties(be, 1, 2).empty());
    // run 3: one value more, one of the twins gone
    be.execute("UPDATE RNV SET VALOR = 2500 WHERE RUN_ID = 3 AND EMPLEADO = 'E2'");
    be.execute("DELETE FROM RNV WHERE RUN_ID = 3 AND CONSECUTIVO = 32");
    EXPECT_EQ(
        web::CompareRunNovelties(be, 1, 3),
        (std::vector<std::string>{"revisada, ya no resulta: E1 0100 01/04/2024..30/04/2024 horas 8 valor 1000",
                                  "revisada, ya no resulta: E2 0100 01/04/2024..30/04/2024 horas 8 valor 2000",
                                  "resulta ahora, no revisada: E2 0100 01/04/2024..30/04/2024 horas 8 valor 2500"}));
    EXPECT_EQ(web::CompareRunNovelties(be, 1, 3, 1),
              (std::vector<std::string>{"revisada, ya no resulta: E1 0100 01/04/2024..30/04/2024 horas 8 valor 1000",
                                        "... y 2 diferencias más"}));

    // An approval takes the novelties as its run writes them (padded as
    // the record holds them) and reads back only the reviewed run's, unless
    // they differ: then the lines are those above.
    auto written = [](std::vector<std::pair<const char*, double>> rows) {
        web::WrittenNovelties w;
        for (const auto& [employee, value] : rows) {
            NvnRecord n;
            n.EMPLEADO = Pad(employee, 20);
            n.CONCEPTO = "0100";
            n.OPERACION = " ";
            n.F_INICIAL = D(2024, 4, 1);
            n.F_FINAL = D(2024, 4, 30);
            n.HORAS = 8;
            n.VALOR = value;
            w.Add(n);
        }
        return w;
    };
    // the same as the reviewed run's: run 3's rows in RNV are not read
    EXPECT_TRUE(written({{"E2", 2000.004}, {"E1", 1000}, {"E1", 1000}}).Differences(be, 1, 3).empty());
    EXPECT_EQ(written({{"E2", 2000.004}, {"E1", 1000}}).Differences(be, 1, 3), web::CompareRunNovelties(be, 1, 3));
    EXPECT_FALSE(written({{"E2", 2000.004}, {"E1", 1000}}).Differences(be, 1, 3).empty());
}

// ---- the user command ----

TEST(WebUsers, UserAddReadsThePasswordFromStdinAndStoresOnlyItsHash) {
    TempFolder folder("frtgn-web-user-");
    const std::string bin = FRTGN_BINARY, dbFile = folder / "c.db";
    ASSERT_EQ(Sh("'" + bin + "' init --db '" + dbFile + "'", folder).status, 0);
    Shell add =
        Sh("printf 'secreto-largo\\n' | '" + bin + "' user add maria --role approver --db '" + dbFile + "'", folder);
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, "added user maria (approver)\n");
    Shell list = Sh("'" + bin + "' user list --db '" + dbFile + "'", folder);
    EXPECT_EQ(list.out.rfind("user|role|created\nmaria|approver|", 0), 0u) << list.out;
    EXPECT_EQ(ReadFile(dbFile + "-web").find("secreto-largo"), std::string::npos);
    auto be = web::OpenHostStore(dbFile);
    EXPECT_TRUE(web::Authenticate(*be, "maria", "secreto-largo").has_value());
    EXPECT_FALSE(web::Authenticate(*be, "maria", "secreto-larga").has_value());
    struct Bad {
        std::string args, input, message;
    };
    for (const Bad& c : std::vector<Bad>{
             {"user add maria --role approver", "otra-clave-larga", "user 'maria' already exists"},
             {"user add pepe --role owner", "otra-clave-larga", "--role must be analyst, approver or admin"},
             {"user add 'pe/pe' --role analyst", "otra-clave-larga", "user name 'pe/pe' is not valid"},
             {"user add pepe --role analyst", "corta", "at least 10 characters"},
             {"user remove nadie", "", "there is no user 'nadie'"}}) {
        Shell r = Sh("printf '" + c.input + "\\n' | '" + bin + "' " + c.args + " --db '" + dbFile + "'", folder);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(Sh("'" + bin + "' user remove maria --db '" + dbFile + "'", folder).out, "removed user maria\n");
}

}  // namespace
}  // namespace frtgn::test
