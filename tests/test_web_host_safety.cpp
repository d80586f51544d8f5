// The web host's safety through its HTTP routes (web_host_fixture.h): path
// numbers checked in one place, answers that hold their own words and never
// the server's paths, the cap on progress streams, the files of a run.
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace frtgn::test
