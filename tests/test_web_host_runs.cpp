// The web host's runs through its HTTP routes (web_host_fixture.h): a dry
// run's progress and review, approval and undo, the same run twice and the
// stop button, the run's fields checked, and injection in every parameter.
#include "web_host_fixture.h"

namespace frtgn::test {
namespace {

using nlohmann::json;
using web::Role;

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
    // one layout for the command line and the web, every figure whole; the
    // spreadsheet's form as --spreadsheet writes it in the page's language
    const std::vector<std::string> listing{"novelties", "--db",     db->target(), "--run", std::to_string(run),
                                           "--format",  "csv"};
    ProcessResult cli = RunFrtgn(listing);
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(csv->body, cli.out);
    EXPECT_EQ(csv->body.rfind("consecutive,employee,name,concept,description,from,to,hours,value,operation,", 0), 0u);
    setenv("LANGUAGE", "es", 1);
    std::vector<std::string> spreadsheet = listing;
    spreadsheet.push_back("--spreadsheet");
    cli = RunFrtgn(spreadsheet);
    unsetenv("LANGUAGE");
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    auto forSpreadsheet = b.Get(base + "/novelties.csv?spreadsheet=1");
    ASSERT_TRUE(forSpreadsheet);
    EXPECT_EQ(forSpreadsheet->body, cli.out);
    EXPECT_EQ(forSpreadsheet->body.rfind("\xEF\xBB\xBF" "consecutive;employee;", 0), 0u);
    EXPECT_EQ(b.Get(base + "/novelties.csv?spreadsheet=yes")->status, 400);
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
    json reg = approver.Expect(approver.Get("/api/register"), 200)["runs"];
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
              "\"Reemplazarlas\" o \"Agregar a las existentes\"");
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
    // said in the starter's language, naming who stopped it
    EXPECT_NE(stopped["error"].get<std::string>().find("detenida por ana: se pidió detenerla antes del empleado"),
              std::string::npos)
        << stopped.dump();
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
    // checks that need the database are answered at once (the form stays on the page), in its words
    struct DatabaseCase {
        json change;
        std::string message, field;
    };
    const std::vector<DatabaseCase> databaseCases = {
        {{{"process", "NOPE"}}, "\"Proceso\": no existe el proceso 'NOPE'", "process"},
        {{{"employees", {"E00012", "E99999"}}}, "\"Solo estos empleados\": no existe el empleado 'E99999'", "employees"},
        {{{"payrollClass", "02"}},
         "el proceso RET1 selecciona a los empleados de la nómina de código '0101' (el tipo y la clase unidos); la nómina elegida, 01/02, tiene el código '0102': elija "
         "\"Pagar en una nómina distinta a la del proceso\" para pagar a sus empleados en la nómina 01/02",
         "otherPayroll"},
        {{{"year", "2031"}},
         "la nómina 01/01 no tiene el periodo 01 de abril de 2031: revise \"Año\", \"Mes\" y \"Periodo\"; no se "
         "escribió nada",
         "period"},
    };
    for (const auto& c : databaseCases) {
        SCOPED_TRACE(c.change.dump());
        json answer = b.Expect(b.Post("/api/runs", With(kRet1, c.change)), 400);
        EXPECT_EQ(answer["error"], c.message);
        EXPECT_EQ(answer["field"], c.field);
    }
    EXPECT_TRUE(b.Expect(b.Get("/api/jobs"), 200).size() == 1) << "no job was started for a refused run";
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

}  // namespace
}  // namespace frtgn::test
