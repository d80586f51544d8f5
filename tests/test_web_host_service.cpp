// The web host as a service (web_host_fixture.h): the audit log, a run's
// lock and what does not wait for it, slow clients and open streams,
// connections the database dropped, the pages and their headers, TLS, and
// the options of frtgn serve.
#include "web_host_fixture.h"

namespace frtgn::test {
namespace {

using nlohmann::json;
using web::Role;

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

// Under slow clients (half a request, a byte now and then) beyond an
// address's share of connections and open progress streams a sign-in still
// answers; the slow clients beyond the share are refused at once, the rest
// are cut off when their request's time is up, and the streams go on until
// their run ends. The limits are the service's options, made small here so
// that few connections reach them; how long the sign-in takes under load
// is measured in bench/signin_bench.py, not here.
TEST_F(WebHost, SlowClientsAndOpenStreamsLeaveRoomForASignIn) {
    TearDown();
    web::ServeOptions o;
    o.connectionsPerAddress = 6;
    o.requestTime = std::chrono::milliseconds(1500);
    Start(o);
    Browser ana = Analyst();
    LockRegister();  // the run waits at its first write: its progress stream stays open
    const int64_t job = ana.Expect(ana.Post("/api/runs", kRet1), 202)["id"];
    const int port = service->port();
    std::vector<std::string> cookies;
    for (int i = 0; i < 2; ++i) cookies.push_back(Analyst().cookie);
    std::vector<int> streams, slow;
    for (int i = 0; i < 6; ++i) {  // within the address's share and the sessions' streams
        const int fd = ConnectFrom("127.0.0.3", port);
        ASSERT_GE(fd, 0);
        const std::string request = "GET /api/jobs/" + std::to_string(job) + "/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                                    cookies[i % cookies.size()] + "\r\n\r\n";
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        streams.push_back(fd);
    }
    for (int i = 0; i < 14; ++i) {  // beyond the address's share
        const int fd = ConnectFrom("127.0.0.2", port);
        ASSERT_GE(fd, 0);
        const std::string head = "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n";
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // the connections beyond the share are closed at once (the first ones
    // may be at their deadline already)
    int refused = 0;
    for (int fd : slow) refused += ClosedByTheService(fd, std::chrono::milliseconds(20));
    EXPECT_GE(refused, 14 - 6);
    Browser pedro(port);
    EXPECT_EQ(pedro.SignIn("pedro", kPasswords[2]), 200);
    EXPECT_EQ(pedro.Expect(pedro.Get("/api/jobs/" + std::to_string(job)), 200)["state"], "running");
    // the streams go on; the slow clients, a byte now and then, are cut off by the request's deadline
    for (int round = 0; round < 3; ++round) {
        for (int fd : slow) send(fd, "X", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    int cut = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (int fd : slow)
        cut += ClosedByTheService(fd, std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   end - std::chrono::steady_clock::now()),
                                               std::chrono::milliseconds(50)));
    EXPECT_EQ(cut, 14);
    for (int fd : streams) EXPECT_FALSE(ClosedByTheService(fd, std::chrono::milliseconds(20)));
    // the run stopped: it ends at its next employee, and its streams with it
    ana.Expect(ana.Post("/api/jobs/" + std::to_string(job) + "/stop"), 202);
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

// A TLS handshake has a deadline of its own: clients trickling one a byte
// at a time are cut off when the request's time is up, and a real sign-in
// goes on meanwhile.
TEST_F(WebHost, UnderTlsAHandshakeTrickledByteByByteIsCutOff) {
    if (!MakeCertificate(folder)) GTEST_SKIP() << "no openssl tool to make a certificate";
    TearDown();
    web::ServeOptions o;
    o.tlsCert = folder / "cert.pem";
    o.tlsKey = folder / "key.pem";
    Start(o);
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        const int fd = ConnectFrom("127.0.0.4", service->port());
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    // a record header of a handshake of 512 bytes, then its bytes one a second
    const std::string hello = std::string("\x16\x03\x01\x02\x00", 5) + std::string(512, '\x01');
    const auto start = std::chrono::steady_clock::now();
    std::vector<bool> cut(slow.size(), false);
    for (size_t at = 0; at < 12 && std::count(cut.begin(), cut.end(), false) > 0; ++at) {
        for (size_t i = 0; i < slow.size(); ++i)
            if (!cut[i]) send(slow[i], hello.data() + at, 1, MSG_NOSIGNAL);
        for (size_t i = 0; i < slow.size(); ++i)
            if (!cut[i]) cut[i] = ClosedByTheService(slow[i], std::chrono::milliseconds(250));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    EXPECT_EQ(std::count(cut.begin(), cut.end(), true), 4) << "a trickled handshake holds its connection";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(11));
    for (int fd : slow) close(fd);
    httplib::SSLClient cli("127.0.0.1", service->port());
    cli.enable_server_certificate_verification(false);
    auto r = cli.Post("/api/signin", {{"Origin", "https://127.0.0.1:" + std::to_string(service->port())}},
                      json{{"user", "ana"}, {"password", kPasswords[1]}}.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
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
    EXPECT_TRUE(CompareRunNovelties(be, 1, 2).empty());
    // run 3: one value more, one of the twins gone
    be.execute("UPDATE RNV SET VALOR = 2500.5 WHERE RUN_ID = 3 AND EMPLEADO = 'E2'");
    be.execute("DELETE FROM RNV WHERE RUN_ID = 3 AND CONSECUTIVO = 32");
    // in the language of the user who approves, its figures and dates too
    {
        LanguageScope spanish(Language::Spanish);
        EXPECT_EQ(CompareRunNovelties(be, 1, 3),
                  (std::vector<std::string>{
                      "revisada, ya no resulta: empleado E1, concepto 0100, del 01/04/2024 al 30/04/2024: horas 8, valor 1.000",
                      "revisada, ya no resulta: empleado E2, concepto 0100, del 01/04/2024 al 30/04/2024: horas 8, valor 2.000",
                      "resulta ahora, no revisada: empleado E2, concepto 0100, del 01/04/2024 al 30/04/2024: horas 8, valor 2.500,50"}));
        EXPECT_EQ(CompareRunNovelties(be, 1, 3, 1),
                  (std::vector<std::string>{
                      "revisada, ya no resulta: empleado E1, concepto 0100, del 01/04/2024 al 30/04/2024: horas 8, valor 1.000",
                      "... y 2 diferencias más"}));
    }
    {
        LanguageScope english(Language::English);
        EXPECT_EQ(CompareRunNovelties(be, 1, 3, 2),
                  (std::vector<std::string>{
                      "reviewed, no longer results: employee E1, concept 0100, from 2024-04-01 to 2024-04-30: hours 8, value 1,000",
                      "reviewed, no longer results: employee E2, concept 0100, from 2024-04-01 to 2024-04-30: hours 8, value 2,000",
                      "... and 1 more differences"}));
    }

    // An approval takes the novelties as its run writes them (padded as
    // the record holds them) and reads back only the reviewed run's, unless
    // they differ: then the lines are those above.
    auto written = [](std::vector<std::pair<const char*, double>> rows) {
        WrittenNovelties w;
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
    EXPECT_EQ(written({{"E2", 2000.004}, {"E1", 1000}}).Differences(be, 1, 3), CompareRunNovelties(be, 1, 3));
    EXPECT_FALSE(written({{"E2", 2000.004}, {"E1", 1000}}).Differences(be, 1, 3).empty());
}

// What the approval compares: a real run whose novelty differs from the
// reviewed one in any figure (its hours too) is not the reviewed run.
TEST(WebApproval, ANoveltyDifferingInAnyFigureIsADifference) {
    auto db = TestDb::Sqlite();
    Backend& be = *db->backend;
    std::vector<std::string> cols{"RUN_ID", "CONSECUTIVO", "EMPLEADO", "CONCEPTO", "F_INICIAL",
                                  "F_FINAL", "HORAS",       "VALOR",    "OPERACION"};
    std::vector<Cell> vals{Cell::integer(1), Cell::real(1),   Cell::text("E1"),
                           Cell::text("0100"), Cell::date(D(2024, 4, 1)), Cell::date(D(2024, 4, 30)),
                           Cell::real(8),      Cell::real(1000),         Cell::text("2")};
    be.insert("RNV", cols, vals);
    const NvnRecord reviewed = [] {
        NvnRecord n;
        n.EMPLEADO = Pad("E1", 20);
        n.CONCEPTO = "0100";
        n.OPERACION = "2";
        n.F_INICIAL = D(2024, 4, 1);
        n.F_FINAL = D(2024, 4, 30);
        n.HORAS = 8;
        n.VALOR = 1000;
        return n;
    }();
    const struct {
        const char* field;
        void (*change)(NvnRecord&);
    } cases[] = {
        {"employee", [](NvnRecord& n) { n.EMPLEADO = Pad("E2", 20); }},
        {"concept", [](NvnRecord& n) { n.CONCEPTO = "0101"; }},
        {"operation", [](NvnRecord& n) { n.OPERACION = " "; }},
        {"from", [](NvnRecord& n) { n.F_INICIAL = D(2024, 4, 2); }},
        {"to", [](NvnRecord& n) { n.F_FINAL = D(2024, 4, 29); }},
        {"hours", [](NvnRecord& n) { n.HORAS = 8.5; }},
        {"value", [](NvnRecord& n) { n.VALOR = 1000.01; }},
    };
    WrittenNovelties same;
    same.Add(reviewed);
    EXPECT_TRUE(same.Differences(be, 1, 2).empty());
    for (const auto& c : cases) {
        NvnRecord n = reviewed;
        c.change(n);
        WrittenNovelties w;
        w.Add(n);
        EXPECT_FALSE(w.Differences(be, 1, 2).empty()) << c.field;
    }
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
