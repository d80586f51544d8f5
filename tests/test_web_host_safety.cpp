// The web host's safety through its HTTP routes (web_host_fixture.h): path
// numbers checked in one place, answers that hold their own words and never
// the server's paths, the cap on progress streams, the files of a run.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "web/audit.h"
#include "web_host_fixture.h"

namespace frtgn::test {
namespace {

// A run's or a job's number in a path is read in one place: 0, or a number
// of no run, answers 404 naming it, before any handler reads it.
TEST_F(WebHost, PathNumbersAreCheckedBeforeAnyHandlerReadsThem) {
    Browser b = Approver();
    for (const std::string number : {"0", "000", "999999999999999999"}) {
        for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
                 {"POST", "/api/runs/" + number + "/undo"},
                 {"POST", "/api/runs/" + number + "/approve"},
                 {"POST", "/api/jobs/" + number + "/stop"},
                 {"GET", "/api/runs/" + number},
                 {"GET", "/api/runs/" + number + "/novelties"},
                 {"GET", "/api/jobs/" + number},
                 {"GET", "/api/jobs/" + number + "/events"}}) {
            SCOPED_TRACE(method + " " + path);
            json e = b.Expect(method == "GET" ? b.Get(path) : b.Post(path), 404);
            ASSERT_TRUE(e.is_object());
            const std::string error = e["error"];
            if (number != "999999999999999999") {
                EXPECT_EQ(error, "No existe la ejecución " + number + ".");
            }
            EXPECT_EQ(error.find("0x"), std::string::npos);
        }
    }
}

// The server's folders are left out of what a page sees where the text is
// made (a run's messages, its trace lines), never by rewriting answers: a
// --db named by a word ("datos" is in the placeholder "[base de datos]",
// "nomina" in a concept's name) changes no answer and hangs none.
TEST_F(WebHost, AnswersKeepTheirWordsWhateverTheDatabaseIsCalled) {
    if (FixturesOnPostgres()) GTEST_SKIP() << "a database file named by a relative path";
    TearDown();
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    for (const std::string name : {"datos", "nomina"}) {
        SCOPED_TRACE(name);
        const std::string description = name == "datos" ? "Auxilio datos moviles" : "nomina quincenal";
        {
            auto data = TestDb::Sqlite(folder / name);
            CreateDemo(*data->backend, 0, 1);
            Cell d[] = {Cell::text(description)};
            data->backend->execute("UPDATE PRT SET DESCRIPCION = ? WHERE PROCESO = 'RET1'", d);
            web::CreateHostStore(data->target(), *data->backend);
            auto users = web::OpenHostStore(data->target());
            web::AddUser(*users, "ana", Role::Analyst, kPasswords[1]);
        }
        web::ServeOptions o;
        o.db = name;
        o.port = 0;
        o.appPath = folder.path().string();
        o.log = nullptr;
        service = std::make_unique<web::WebService>(o);
        service->Bind();
        listener = std::thread([this] { service->Listen(); });
        Browser b = Analyst();
        b.SetTimeout(10);
        json processes = b.Expect(b.Get("/api/processes"), 200);
        EXPECT_NE(processes.dump().find(description), std::string::npos) << processes.dump();
        EXPECT_EQ(processes.dump().find("[base de datos]"), std::string::npos);
        // a message naming the database in words comes whole
        b.acceptLanguage = "es";
        json none = b.Expect(b.Get("/api/runs/12345"), 404);
        EXPECT_TRUE(none.is_object());
        TearDown();
    }
    std::filesystem::current_path(here);
}

// The status code of the answer that starts on `fd` ("" when none came).
std::string StatusOf(int fd) {
    std::string head;
    char c;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.size() < 12 && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && recv(fd, &c, 1, 0) == 1) head += c;
    }
    return head.size() >= 12 ? head.substr(9, 3) : "";
}

// A session holds at most its share of progress streams (8); the next is
// refused with 429 while they stay open, another session is not, and a
// closed stream gives its place back.
TEST_F(WebHost, ASessionHoldsAtMostItsShareOfProgressStreams) {
    Browser ana = Analyst(), other = Analyst();
    LockRegister();  // the run waits at its first write: its progress streams stay open
    const int64_t job = ana.Expect(ana.Post("/api/runs", kRet1), 202)["id"];
    auto open = [&](const std::string& cookie) {
        const int fd = ConnectFrom("127.0.0.1", service->port());
        const std::string request = "GET /api/jobs/" + std::to_string(job) +
                                    "/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        return std::pair{fd, StatusOf(fd)};
    };
    std::vector<int> streams;
    for (int i = 0; i < 8; ++i) {
        auto [fd, status] = open(ana.cookie);
        EXPECT_EQ(status, "200") << "stream " << i;
        streams.push_back(fd);
    }
    for (int i = 0; i < 3; ++i) {
        auto [fd, status] = open(ana.cookie);
        EXPECT_EQ(status, "429") << "stream " << 8 + i << " of one session";
        close(fd);
    }
    auto [fd, status] = open(other.cookie);
    EXPECT_EQ(status, "200") << "another session has its own share";
    streams.push_back(fd);
    close(streams.front());
    streams.erase(streams.begin());
    std::string again;
    for (int i = 0; i < 50 && again != "200"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto [f, s] = open(ana.cookie);
        again = s;
        if (s == "200") streams.push_back(f); else close(f);
    }
    EXPECT_EQ(again, "200") << "a closed stream gives its place back";
    UnlockRegister();
    ana.Finished(job);
    for (int f : streams) close(f);
}

// A run's folder and files are the server's alone (0700, 0600) whatever
// the umask; a link planted in place of a run's file is never served, and
// the report is made anew in place of one; the CSV's texts never reach a
// spreadsheet as formulas.
TEST_F(WebHost, ARunsFilesAreTheServersAloneAndALinkInTheirPlaceIsNotFollowed) {
    const mode_t umaskBefore = ::umask(0);
    db->backend->execute("UPDATE CPT SET DESCRIPCION = '=HYPERLINK(\"http://x\")'");
    Browser b = Analyst();
    const int64_t run = DryRun(b);
    ::umask(umaskBefore);
    const std::string base = "/api/runs/" + std::to_string(run);
    const auto runFolder = folder.path() / "runs" / std::to_string(run);
    struct stat st {};
    ASSERT_EQ(::stat(runFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((runFolder / "FRTGNana.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder.path() / "runs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    const auto secret = folder.path() / "secret.txt";
    std::ofstream(secret) << "the server's secret";
    std::filesystem::remove(runFolder / "FRTGNana.txt");
    std::filesystem::create_symlink(secret, runFolder / "FRTGNana.txt");
    auto text = b.Get(base + "/text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 404);
    EXPECT_EQ(text->body.find("secret"), std::string::npos);

    std::filesystem::remove(runFolder / "report.pdf");
    std::filesystem::create_symlink(secret, runFolder / "report.pdf");
    auto pdf = b.Get(base + "/report.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->body.substr(0, 5), "%PDF-");
    EXPECT_EQ(ReadFile(secret), "the server's secret");
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(runFolder / "report.pdf")));

    auto csv = b.Get(base + "/novelties.csv");
    ASSERT_TRUE(csv);
    EXPECT_NE(csv->body.find(",\"'=HYPERLINK(\"\"http://x\"\")\","), std::string::npos) << csv->body.substr(0, 400);
    EXPECT_EQ(csv->body.find(",\"=HYPERLINK"), std::string::npos);
}

// The database server drops the connection in the middle of an undo: the
// undo is not tried again behind the approver's back (it could have been
// done); its answer says the server failed, and the approver's own second
// try does it once.
TEST_F(WebHost, AChangeTheDatabaseDroppedIsNotTriedAgain) {
    if (!FixturesOnPostgres()) GTEST_SKIP() << "a PostgreSQL server that ends a session";
    Browser ana = Analyst(), pedro = Approver();
    const int64_t dry = DryRun(ana);
    json job = pedro.Expect(pedro.Post("/api/runs/" + std::to_string(dry) + "/approve", {{"mode", "replace"}}), 202);
    json done = pedro.Finished(job["id"]);
    ASSERT_EQ(done["exitCode"], 0) << done.dump();
    const int64_t run = done["runId"];
    const int64_t novelties = Count("SELECT COUNT(*) FROM NVN");
    ASSERT_GT(novelties, 0);
    // the first change of a register row ends its own session, once
    db->backend->execute("CREATE SEQUENCE frtgn_drop_once");
    db->backend->execute(
        "CREATE FUNCTION frtgn_drop_once() RETURNS trigger AS $$ BEGIN "
        "IF nextval('frtgn_drop_once') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
        "RETURN NEW; END $$ LANGUAGE plpgsql");
    db->backend->execute(
        "CREATE TRIGGER frtgn_drop_once AFTER UPDATE ON RUN FOR EACH ROW EXECUTE FUNCTION frtgn_drop_once()");
    const std::string undo = "/api/runs/" + std::to_string(run) + "/undo";
    json failed = pedro.Expect(pedro.Post(undo), 500);
    EXPECT_TRUE(failed.contains("id")) << failed;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), novelties) << "the lost undo was done behind the approver's back";
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'undo'"), 0);
    json undone = pedro.Expect(pedro.Post(undo), 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0) << undone;
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'undo'"), 1);
}

// The present password of a change of one's own is checked under the
// sign-in throttle: guesses in parallel are checked one at a time, and
// those that would wait too long are answered 429 at once.
TEST_F(WebHost, OwnPasswordChecksAreThrottledAsSignIns) {
    Browser ana = Analyst();
    std::vector<std::thread> guesses;
    std::mutex m;
    std::map<int, int> statuses;
    for (int i = 0; i < 16; ++i)
        guesses.emplace_back([&, i] {
            httplib::Client cli("127.0.0.1", service->port());
            cli.set_read_timeout(60, 0);
            auto r = cli.Post("/api/me/password", ana.Headers(true),
                              json{{"old", "guess " + std::to_string(i)}, {"password", "caballo bateria grapa"}}.dump(),
                              "application/json");
            std::lock_guard lock(m);
            ++statuses[r ? r->status : -1];
        });
    for (auto& g : guesses) g.join();
    EXPECT_EQ(statuses[403] + statuses[429], 16);
    EXPECT_LE(statuses[403], 9);
    EXPECT_GE(statuses[429], 7);
}

// What the audit log keeps of what a stranger types: a sign-in's name only
// when it is a user's (a password typed in the user field is never
// stored), and direction marks (U+202E) and control characters escaped.
TEST_F(WebHost, TheAuditKeepsNoTypedPasswordAndNoHiddenCharacters) {
    Browser b(service->port());
    for (const std::string typed : {"Tr0ub4dor&3-secreto", "clave-de-pedro-2024", "pedro"})
        EXPECT_EQ(b.SignIn(typed, "whatever it is"), 401);
    const auto rows = Rows(*store, "SELECT USUARIO, DETALLE FROM AUD WHERE ACCION = 'sign-in failed' ORDER BY ID");
    ASSERT_EQ(rows.size(), 3u);
    std::string all;
    for (const auto& r : rows) all += r + "\n";
    EXPECT_EQ(all.find("secreto"), std::string::npos) << all;
    EXPECT_EQ(all.find("clave-de-pedro"), std::string::npos) << all;
    EXPECT_NE(all.find("USUARIO=pedro"), std::string::npos) << all;
    web::Audit(*store, {0, "", "ana", "127.0.0.1", "stop", 0, 0, "job 1 of \u202Eana\x1b[2J\xC2\x85"});
    const auto detail = Rows(*store, "SELECT DETALLE FROM AUD WHERE ACCION = 'stop'");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0], "DETALLE=job 1 of %E2%80%AEana%1B[2J%C2%85");
}

// A sign-in names this service in its Host (DNS rebinding: another site's
// name made to point at 127.0.0.1 is refused); the service's own answers
// to a request it could not read or an unknown /api address are JSON;
// a parameter given twice is refused, and lengths count characters.
TEST_F(WebHost, ForeignHostsMalformedRequestsAndRepeatedParametersAreRefusedInJson) {
    const std::string ours = "127.0.0.1:" + std::to_string(service->port());
    httplib::Client cli("127.0.0.1", service->port());
    const std::string body = json{{"user", "ana"}, {"password", kPasswords[1]}}.dump();
    for (const auto& [host, status] : std::vector<std::pair<std::string, int>>{
             {"nomina.attacker.example:" + std::to_string(service->port()), 403},
             {"127.0.0.1:1", 403},
             {"localhost:" + std::to_string(service->port()), 200},
             {ours, 200}}) {
        SCOPED_TRACE(host);
        auto r = cli.Post("/api/signin", {{"Host", host}, {"Origin", "http://" + host}}, body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, status) << r->body;
    }
    Browser b = Analyst();
    for (const std::string path : {"/api/nothing", "/api/runs/1/nothing", "/api/users/ana/nothing"}) {
        SCOPED_TRACE(path);
        json e = b.Expect(b.Get(path), 404);
        EXPECT_TRUE(e.is_object() && e.contains("error")) << e;
    }
    auto multipart = b.Send("POST", "/api/runs", b.Headers(true), "--x\r\nContent-Disposition: form-data\r\n\r\nA",
                            "multipart/form-data; boundary=x");
    ASSERT_TRUE(multipart);
    EXPECT_GE(multipart->status, 400);
    json m = json::parse(multipart->body, nullptr, false);
    EXPECT_TRUE(m.is_object() && m.contains("error")) << multipart->status << " " << multipart->body;

    json twice = b.Expect(b.Get("/api/register?limit=5&limit=6"), 400);
    EXPECT_NE(twice["error"].get<std::string>().find("'limit'"), std::string::npos) << twice;
    const int64_t run = DryRun(b);
    std::string enye;
    for (int i = 0; i < 31; ++i) enye += "%C3%B1";
    b.Expect(b.Get("/api/runs/" + std::to_string(run) + "/novelties?q=" + enye), 200);
    std::string longer = enye + enye;
    b.Expect(b.Get("/api/runs/" + std::to_string(run) + "/novelties?q=" + longer), 400);
}

// SQLite's INSERT OR REPLACE would delete the row it replaces without the
// delete trigger: it is refused, and the row stays as written.
TEST_F(WebHost, AnAuditRowCannotBeReplaced) {
    Browser b = Analyst();
    const auto before = Rows(*store, "SELECT ID, USUARIO, ACCION FROM AUD ORDER BY ID");
    ASSERT_FALSE(before.empty());
    const std::string replace = store->engine() == "sqlite"
                                    ? "INSERT OR REPLACE INTO AUD (ID, USUARIO, ACCION) VALUES (1, 'x', 'nothing')"
                                    : "INSERT INTO AUD (ID, USUARIO, ACCION) VALUES (1, 'x', 'nothing') "
                                      "ON CONFLICT (ID) DO UPDATE SET USUARIO = 'x'";
    EXPECT_ANY_THROW(store->execute(replace));
    EXPECT_EQ(Rows(*store, "SELECT ID, USUARIO, ACCION FROM AUD ORDER BY ID"), before);
}

// Who ran and who undid, by any means: the command line's run, dry run,
// explain, undo (and a refused one) and import --replace are in the audit
// log by cli:LOGIN from "local", as are the web's sign-out, refused undo
// and throttled sign-ins.
TEST_F(WebHost, TheAuditLogRecordsTheCommandLineAndEveryRefusal) {
    // run in the test's folder: a run writes its text file where it runs
    const std::string bin = "cd '" + folder.path().string() + "' && '" + FRTGN_BINARY + "' ",
                      on = " --db '" + db->target() + "'";
    const std::string ret1 = " --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01";
    ASSERT_EQ(Sh(bin + "run" + on + ret1 + " --headless --dry-run", folder).status, 0);
    Shell run = Sh(bin + "run" + on + ret1 + " --headless", folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const int64_t paid = Count("SELECT MAX(ID) FROM RUN");
    const std::string first = Rows(*db->backend, "SELECT MIN(EMPLEADO) FROM NVN")[0];
    ASSERT_EQ(Sh(bin + "explain" + on + ret1 + " --employee " + first.substr(first.find('=') + 1), folder).status, 0);
    ASSERT_EQ(Sh(bin + "undo" + on + " --run " + std::to_string(paid), folder).status, 0);
    EXPECT_NE(Sh(bin + "undo" + on + " --run " + std::to_string(paid), folder).status, 0);
    Shell cfg = Sh(bin + "export" + on + " --table CFG", folder);
    ASSERT_EQ(cfg.status, 0);
    std::ofstream(folder / "cfg.csv") << cfg.out;
    ASSERT_EQ(Sh(bin + "import" + on + " --table CFG --replace '" + folder / "cfg.csv" + "'", folder).status, 0);
    auto actions = [&](const std::string& who) {
        std::map<std::string, int> by;
        for (const auto& r : Rows(*store, "SELECT ACCION, USUARIO, DIRECCION, EJECUCION FROM AUD ORDER BY ID")) {
            if (r.find("=" + who) == std::string::npos) continue;
            const size_t from = r.find('=') + 1;
            ++by[r.substr(from, r.find('|') - from)];
        }
        return by;
    };
    auto cli = actions("cli:");
    for (const char* a : {"dry run", "run", "explain", "undo", "undo refused", "import"}) EXPECT_EQ(cli[a], 1) << a;
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'undo' AND EJECUCION = " + std::to_string(paid) +
                         " AND DIRECCION = 'local'"),
              1);

    // the web: a refused undo, a sign-out, throttled sign-ins
    Browser pedro = Approver();
    pedro.Expect(pedro.Post("/api/runs/" + std::to_string(paid) + "/undo"), 409);
    pedro.Expect(pedro.Post("/api/signout"), 200);
    std::vector<std::thread> guesses;
    std::atomic<int> throttled{0};
    for (int i = 0; i < 12; ++i)
        guesses.emplace_back([&, i] {
            Browser guesser(service->port());
            throttled += guesser.SignIn("root", "guess " + std::to_string(i)) == 429;
        });
    for (auto& g : guesses) g.join();
    EXPECT_GT(throttled, 0);
    auto web = actions("pedro");
    EXPECT_EQ(web["undo refused"], 1);
    EXPECT_EQ(web["sign-out"], 1);
    EXPECT_EQ(StoreCount("SELECT COUNT(*) FROM AUD WHERE ACCION = 'sign-in throttled' AND USUARIO = 'root'"), throttled);
}

}  // namespace
}  // namespace frtgn::test
