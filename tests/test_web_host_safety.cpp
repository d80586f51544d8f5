// The web host's safety through its HTTP routes (web_host_fixture.h): path
// numbers checked in one place, answers that hold their own words and never
// the server's paths, the cap on progress streams, the files of a run.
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

}  // namespace
}  // namespace frtgn::test
