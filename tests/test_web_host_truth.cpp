// What the web host tells, through its HTTP routes (web_host_fixture.h):
// the register with explains listed apart and paged, a dry run approved
// once, a run whose novelties were replaced; the review's filters as a
// Spanish reader expects them; downloads never brotli.
#include "web_host_fixture.h"

#include "platform/printing.h"

#include <set>

namespace frtgn::test {
namespace {

using nlohmann::json;

// Another approval of the same dry run committed while this one ran (as
// from another serve process): this one writes nothing, naming it.
TEST_F(WebHost, AnApprovalCommittedMeanwhileVetoesTheSecond) {
    Browser analyst = Analyst();
    const int64_t reviewed = DryRun(analyst);
    const std::string id = std::to_string(reviewed);
    Browser approver = Approver();
    LockRegister();
    // the other process's approval, committed once this one has started
    db->backend->execute(
        "INSERT INTO RUN (PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, USUARIO, INICIO, FIN, MODO, ESTADO, "
        "NOVEDADES, VALOR, HORAS, FALLIDAS, ORIGEN, OPCIONES) SELECT PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, "
        "'otro', INICIO, FIN, MODO, 'completed', NOVEDADES, VALOR, HORAS, FALLIDAS, ORIGEN, 'approves " + id +
        "' FROM RUN WHERE ID = " + id);
    const int64_t job = approver.Expect(approver.Post("/api/runs/" + id + "/approve"), 202)["id"];
    const int64_t other = Count("SELECT MAX(ID) FROM RUN WHERE USUARIO = 'otro'");
    db->backend->commit();
    json done = approver.Finished(job);
    EXPECT_NE(done["exitCode"], 0) << done.dump();
    EXPECT_NE(done["error"].get<std::string>().find("la simulación " + id + " ya se aprobó en la ejecución " +
                                                    std::to_string(other) + "; no se escribió nada"),
              std::string::npos)
        << done.dump();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
}

// Explains are registered but listed apart: they never push runs off the
// register's page, which is paged with the count of what it leaves out.
TEST_F(WebHost, ExplainsStayApartFromRunsAndTheRegisterIsPaged) {
    Browser analyst = Analyst();
    const int64_t first = DryRun(analyst), second = DryRun(analyst);
    for (const char* employee : {"E00012", "E00013", "E00014"})
        analyst.Expect(analyst.Get("/api/runs/" + std::to_string(second) + "/explain?employee=" + employee), 200);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM RUN"), 5);
    json page = analyst.Expect(analyst.Get("/api/register?limit=1"), 200);
    ASSERT_EQ(page["runs"].size(), 1u);
    EXPECT_EQ(page["runs"][0]["id"], second);
    EXPECT_EQ(page["count"], 2);
    EXPECT_EQ(page["explains"], 3);
    page = analyst.Expect(analyst.Get("/api/register?limit=1&offset=1"), 200);
    ASSERT_EQ(page["runs"].size(), 1u);
    EXPECT_EQ(page["runs"][0]["id"], first);
    EXPECT_TRUE(analyst.Expect(analyst.Get("/api/register?limit=1&offset=2"), 200)["runs"].empty());
    // asked for, the explains are listed among the runs
    page = analyst.Expect(analyst.Get("/api/register?limit=10&explains=1"), 200);
    EXPECT_EQ(page["count"], 5);
    ASSERT_EQ(page["runs"].size(), 5u);
    EXPECT_TRUE(page["runs"][0]["explain"].get<bool>());
    analyst.Expect(analyst.Get("/api/register?explains=2"), 400);
}

// A dry run is approved once; a run whose novelties a later --replace run
// deleted says so, even after that run is undone (NVN holds neither).
TEST_F(WebHost, ADryRunIsApprovedOnceAndAReplacedRunSaysSo) {
    Browser analyst = Analyst();
    const int64_t reviewed = DryRun(analyst);
    Browser approver = Approver();
    const std::string approve = "/api/runs/" + std::to_string(reviewed) + "/approve";
    json done = approver.Finished(approver.Expect(approver.Post(approve), 202)["id"]);
    ASSERT_EQ(done["exitCode"], 0) << done.dump();
    const int64_t paid = done["runId"];
    for (const char* mode : {"", "replace", "append"})
        EXPECT_EQ(approver.Expect(approver.Post(approve, {{"mode", mode}}), 409)["error"],
                  "La simulación " + std::to_string(reviewed) + " ya se aprobó en la ejecución " +
                      std::to_string(paid) + ".")
            << mode;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RUN WHERE OPCIONES LIKE 'approves %'"), 1);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(paid)), 200)["replacedBy"], 0);

    // a new dry run approved replacing the novelties: the first approval is replaced
    const int64_t again = DryRun(analyst);
    json replaced = approver.Finished(
        approver.Expect(approver.Post("/api/runs/" + std::to_string(again) + "/approve", {{"mode", "replace"}}),
                        202)["id"]);
    ASSERT_EQ(replaced["exitCode"], 0) << replaced.dump();
    const int64_t replacing = replaced["runId"];
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 2871);
    json entry = approver.Expect(approver.Get("/api/runs/" + std::to_string(paid)), 200);
    EXPECT_EQ(entry["replacedBy"], replacing);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(replacing)), 200)["replacedBy"], 0);
    // undoing the replacing run leaves the period empty: the first still says it was replaced
    approver.Expect(approver.Post("/api/runs/" + std::to_string(replacing) + "/undo"), 200);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), 0);
    EXPECT_EQ(approver.Expect(approver.Get("/api/runs/" + std::to_string(paid)), 200)["replacedBy"], replacing);
    json listed = approver.Expect(approver.Get("/api/register"), 200)["runs"];
    auto row = std::find_if(listed.begin(), listed.end(), [&](const json& r) { return r["id"] == paid; });
    ASSERT_NE(row, listed.end());
    EXPECT_EQ((*row)["replacedBy"], replacing);
    approver.Expect(approver.Post("/api/runs/" + std::to_string(paid) + "/undo"), 409);
}

// The name filter finds names whatever their case and accents (ñ taken
// for n), the blank operation filter finds the novelties of no operation
// and counts them, and the CSV of the filtered view holds the same rows.
TEST_F(WebHost, TheReviewFiltersFindNamesAsASpanishReaderTypesThemAndTheBlankOperation) {
    db->backend->execute("UPDATE EMP SET APELLIDO = 'PEÑA GÜÉMEZ', NOMBRE = 'ÁNGEL' WHERE EMPLEADO = 'E00012'");
    db->backend->execute("UPDATE EMP SET APELLIDO = 'Peña Núñez', NOMBRE = 'María José' WHERE EMPLEADO = 'E00013'");
    Browser analyst = Analyst();
    const std::string run = "/api/runs/" + std::to_string(DryRun(analyst));
    // the employees of the novelties a filter finds
    auto found = [&](const std::string& query) {
        json page = analyst.Expect(analyst.Get(run + "/novelties?size=1000&" + query), 200);
        std::set<std::string> employees;
        for (const auto& r : page["rows"]) employees.insert(r["employee"].get<std::string>());
        EXPECT_EQ(page["count"], page["rows"].size()) << query;
        return employees;
    };
    const std::set<std::string> both{"E00012", "E00013"}, first{"E00012"}, second{"E00013"};
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"PE%C3%91A", both},  {"pe%C3%B1a", both},  {"pena", both},         {"PENA", both},
        {"%C3%A1ngel", first}, {"angel", first},    {"%C3%81NGEL", first},  {"guemez", first},
        {"G%C3%9C%C3%89MEZ", first}, {"g%C3%BC%C3%A9mez", first}, {"maria%20jose", second},
        {"MAR%C3%8DA%20JOS%C3%89", second}, {"jose%20pena", second}, {"nunez", second}, {"N%C3%9A%C3%91EZ", second},
    };
    for (const auto& [text, employees] : cases) EXPECT_EQ(found(std::string("q=") + text), employees) << text;

    // the blank operation: counted as found, and with the others it makes the whole
    json all = analyst.Expect(analyst.Get(run + "/novelties?size=1"), 200);
    int64_t sum = 0;
    for (const char* operation : {"%20", "2", "4", "5"}) {
        json page = analyst.Expect(analyst.Get(run + "/novelties?size=1000&operation=" + operation), 200);
        const int64_t count = page["count"];
        EXPECT_EQ(std::min<int64_t>(count, 1000), static_cast<int64_t>(page["rows"].size())) << operation;
        for (const auto& r : page["rows"]) EXPECT_EQ(Clip(r["operation"].get<std::string>()), Clip(operation == std::string("%20") ? "" : operation));
        if (operation == std::string("%20")) {
            EXPECT_GT(count, 0);
            // the CSV of the blank view: its header and the same rows
            auto csv = analyst.Get(run + "/novelties.csv?operation=%20");
            ASSERT_TRUE(csv);
            EXPECT_EQ(static_cast<int64_t>(std::count(csv->body.begin(), csv->body.end(), '\n')), count + 1);
        }
        sum += count;
    }
    EXPECT_EQ(sum, all["count"].get<int64_t>());
}

// The report's PDF names the company the run's starter gave ("Empresa del
// informe"), or else the database's.
TEST_F(WebHost, TheReportNamesTheCompanyGivenForIt) {
    Browser analyst = Analyst();
    for (const auto& [given, shown] : std::vector<std::pair<std::string, std::string>>{
             {"Compañía Ejemplo S.A.S.", "Compañía Ejemplo S.A.S."}, {"", "Compania Demo S.A."}}) {
        const int64_t run = DryRun(analyst, With(kRet1, {{"company", given}}));
        auto pdf = analyst.Get("/api/runs/" + std::to_string(run) + "/report.pdf");
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->status, 200);
        const std::string file = folder / ("report-" + std::to_string(run) + ".pdf");
        std::ofstream(file, std::ios::binary) << pdf->body;
        const ProgramResult read = RunProgram({"pdftotext", "-layout", file, "-"}, true);
        ASSERT_EQ(read.exitCode, 0) << read.errors;
        const std::string& text = read.output;
        EXPECT_NE(text.find(shown), std::string::npos) << given << "\n" << text.substr(0, 400);
        if (!given.empty()) {
            EXPECT_EQ(text.find("Compania Demo"), std::string::npos);
        }
    }
}

// The web host's document names only files that are there.
TEST(WebHostDoc, NamesOnlySourcesThatExist) {
    const std::string doc = ReadFile(std::string(FRTGN_SOURCE_DIR) + "/docs/web-host.md");
    ASSERT_FALSE(doc.empty());
    const std::regex named(R"((?:src|tests|bench|scripts)/[A-Za-z0-9_./-]*[A-Za-z0-9_])");
    int count = 0;
    for (auto m = std::sregex_iterator(doc.begin(), doc.end(), named); m != std::sregex_iterator(); ++m, ++count)
        EXPECT_TRUE(std::filesystem::exists(std::string(FRTGN_SOURCE_DIR) + "/" + m->str())) << m->str();
    EXPECT_GT(count, 3);
}

// A download is sent gzip-compressed or plain, never with brotli (a
// browser took 28 s for the CSV of 20,000 novelties with it).
TEST_F(WebHost, AnswersAreGzippedOrPlainNeverBrotli) {
    Browser analyst = Analyst();
    const std::string run = "/api/runs/" + std::to_string(DryRun(analyst));
    httplib::Client client("127.0.0.1", service->port());
    for (const std::string& path : {run + "/novelties.csv", run + "/text", run + "/totals", std::string("/")}) {
        for (const auto& [accepted, sent] : std::vector<std::pair<std::string, std::string>>{
                 {"gzip, deflate, br", "gzip"}, {"br", ""}, {"br;q=1.0, gzip;q=0.5", "gzip"}, {"", ""}}) {
            httplib::Headers headers = analyst.Headers();
            if (!accepted.empty()) headers.emplace("Accept-Encoding", accepted);
            auto r = client.Get(path.c_str(), headers);
            ASSERT_TRUE(r) << path;
            EXPECT_EQ(r->status, 200) << path;
            EXPECT_EQ(r->get_header_value("Content-Encoding"), sent) << path << " accepting " << accepted;
            EXPECT_FALSE(r->body.empty()) << path;
        }
    }
}

}  // namespace
}  // namespace frtgn::test
