// The web host through its HTTP routes, as a browser would use them
// (web_host_fixture.h): signing in and its limits, the client's address
// behind a proxy, the guard of every route (session, role, CSRF token,
// origin, parameters), users and their sessions.
#include <atomic>

#include "web/routes.h"
#include "web_host_fixture.h"

namespace frtgn::test {
namespace {

using nlohmann::json;
using web::Role;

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

// Failed sign-ins slow the next ones of that name down softly (after three
// free ones: 1, then 2 seconds), the right password still signs in after
// its wait, its success clears the counts, and guesses in parallel from
// one address are checked one at a time: those that would wait too long
// are answered 429 at once. (tests/test_web_throttle.cpp drives the
// throttle's clock by hand.)
TEST_F(WebHost, FailedSignInsSlowTheNextOnesWithoutLockingTheUserOut) {
    using Clock = std::chrono::steady_clock;
    Browser c(service->port());
    auto start = Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.SignIn("pedro", "not it " + std::to_string(i)), 401);
    // (slowed, they would wait 1, 2 and 4 s: the bound leaves room for a loaded machine's password checks)
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6)) << "the first failures are not slowed";
    start = Clock::now();
    EXPECT_EQ(c.SignIn("pedro", "not it 3"), 401);  // waits 1 s
    EXPECT_EQ(c.SignIn("pedro", "not it 4"), 401);  // waits 2 s
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2900));
    start = Clock::now();
    EXPECT_EQ(c.SignIn("pedro", kPasswords[2]), 200) << "the user is slowed, never locked out";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    // the address's failures ended with its success: another name signs in at once
    start = Clock::now();
    EXPECT_EQ(c.SignIn("root", kPasswords[3]), 200);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "another name is not slowed by the first one's failures";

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
    EXPECT_EQ(statuses[401] + statuses[429], 16) << [&] {
        std::string all;
        for (const auto& [status, n] : statuses) all += std::to_string(status) + ": " + std::to_string(n) + " ";
        return all;
    }();
    EXPECT_LE(statuses[401], 9) << "3 free, then 1, 2, 2, 2 ... s within the 10 s a request may wait";
    EXPECT_GE(statuses[429], 7);
    for (const auto& r : retry) EXPECT_GT(std::stoi(r), 0);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'sign-in failed' AND USUARIO = 'ana'"),
              statuses[401]);
}

// A user is never locked out: while another address keeps guessing its
// password, its owner's right password gets in within a few seconds, time
// after time (the address is throttled; the name only softly, and every
// success clears its count).
TEST_F(WebHost, AnotherAddressGuessingANameNeverKeepsItsOwnerOut) {
    TearDown();
    web::ServeOptions o;
    o.trustedProxy = "127.0.0.1";
    Start(o);
    const std::string origin = "http://127.0.0.1:" + std::to_string(service->port());
    auto signIn = [&](const std::string& from, const std::string& password) {
        httplib::Client cli("127.0.0.1", service->port());
        cli.set_read_timeout(60, 0);
        auto r = cli.Post("/api/signin", {{"X-Forwarded-For", from}, {"Origin", origin}},
                          json{{"user", "pedro"}, {"password", password}}.dump(), "application/json");
        return r ? r->status : -1;
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    for (int i = 0; i < 2; ++i)
        attackers.emplace_back([&, i] {
            for (int n = 0; !stop; ++n)
                if (signIn("203.0.113.7", "guess " + std::to_string(i) + "-" + std::to_string(n)) == 429)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    auto failures = [&] {
        return StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'sign-in failed' AND USUARIO = 'pedro'");
    };
    for (int i = 0; i < 300 && failures() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(failures(), 6);
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(signIn("198.51.100.20", kPasswords[2]), 200) << "attempt " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "attempt " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    stop = true;
    for (auto& a : attackers) a.join();
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'sign-in' AND USUARIO = 'pedro' "
                         "AND DIRECCION = '198.51.100.20'"),
              3);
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
            EXPECT_EQ(r->status, 403) << "a name of another site not behind the proxy (DNS rebinding)";
            const std::string ours = "127.0.0.1:" + std::to_string(service->port());
            h.erase("Origin");
            h.erase("Host");
            h.emplace("Origin", "http://" + ours);
            h.emplace("Host", ours);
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

// Every protected route of the table (Routes()), a route added included:
// without a session 401, below its role 403.
TEST_F(WebHost, EveryRouteNeedsASessionAndTheRightRole) {
    DryRun(*std::make_unique<Browser>(Analyst()));
    struct RouteCase {
        const char* method;
        std::string path;
        Role needs;
    };
    std::vector<RouteCase> routes;
    for (const web::Route& r : web::Routes()) {
        if (!r.role) continue;  // anybody's: the page, its files, the sign-in
        // the path of the route's pattern: run and job 1, user ana
        std::string path = std::regex_replace(r.path, std::regex(R"(\(\\d\{1,18\}\))"), "1");
        path = std::regex_replace(path, std::regex(R"(\(\[A-Za-z0-9._-\]\{1,20\}\))"), "ana");
        path = std::regex_replace(path, std::regex(R"(\\\.)"), ".");
        ASSERT_EQ(path.find_first_of("()[]{}\\"), std::string::npos) << r.path << " has a pattern this test does not fill";
        const char* method = r.method == web::Method::Get ? "GET" : r.method == web::Method::Post ? "POST" : "DELETE";
        routes.push_back({method, path, *r.role});
    }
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
    // Three ways to be wrong: no header at all, a value of another length, and the session's own
    // token with its last character replaced, which a comparison of just the beginning would let
    // through.
    for (const std::string& bad : {std::string(), std::string("0000"), token.substr(0, token.size() - 1) + "x"}) {
        b.sendCsrf = !bad.empty();
        b.csrf = bad;
        auto r = b.Post("/api/runs", kRet1);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << r->body;
        // The role is also refused with 403, so the text must say that it was the token. An
        // approver may start runs, as other tests show.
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
                                           {"\u20AC\u20AC\u20AC\u20AC", "at least 10 characters"},
                                           {"\u00F1and\u00FA-p\u00E1j", "at least 10 characters"},
                                           {"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC", "one character repeated"},
                                           {"\u00F1and\u00FA-p\u00E1jaro", nullptr},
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

}  // namespace
}  // namespace frtgn::test
