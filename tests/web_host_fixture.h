// What the tests of the web host share (test_web_host*.cpp): a service on a
// free port of 127.0.0.1 over the sample company (SQLite file, or a schema
// of its own on the PostgreSQL test server), three users of the three
// roles, an HTTP client that keeps the session cookie and sends the CSRF
// token, `frtgn serve` as a process of its own, and raw connections.
#pragma once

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
#include "app/approval_check.h"
#include "web/host_store.h"
#include "web/server.h"
#include "web/users.h"
#include "temp_folder.h"

namespace frtgn::test {

using nlohmann::json;
using web::Role;

inline const char* kPasswords[] = {"", "clave-analista", "clave-aprobador", "clave-admin"};

// A client with the session of one user.
class Browser {
public:
    explicit Browser(int port) : origin("http://127.0.0.1:" + std::to_string(port)), cli_("127.0.0.1", port) {
        cli_.set_read_timeout(120, 0);
    }
    void SetTimeout(int seconds) { cli_.set_read_timeout(seconds, 0); }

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

inline json With(json base, const json& change) {
    base.update(change);
    return base;
}

inline const json kRet1 = {{"process", "RET1"}, {"payrollType", "01"}, {"payrollClass", "01"},
                    {"year", "2024"},    {"month", "04"},       {"period", "01"}};

struct Shell {
    int status;
    std::string out, err;
};

inline Shell Sh(const std::string& command, const TempFolder& folder) {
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
inline int ConnectFrom(const char* from, int port) {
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
inline bool ClosedByTheService(int fd, std::chrono::milliseconds within) {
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

}  // namespace frtgn::test
