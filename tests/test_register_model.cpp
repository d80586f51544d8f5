// The register of runs as one model: every front end (frtgn runs, the
// novelties' summary, the web host's register and run pages) shows the
// status the model decides, and rows of older versions keep their NULLs
// blank.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>
#include <sstream>

#include "app/register_listing.h"
#include "app/registered_report.h"
#include "app/run_review.h"
#include "app/register_model.h"
#include "app/run_novelties.h"
#include "app/run_register.h"
#include "fixture.h"
#include "platform/values.h"
#include "web/review.h"

namespace frtgn::test {
namespace {

// A process id that no process has: a child that has ended and been reaped.
int64_t DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

void AddRun(Backend& be, const char* status, std::vector<Cell> totals, int64_t pid) {
    std::vector<std::string> cols{"PROCESO", "TIPO_NOM", "CLASE_NOM", "ANO",   "MES",      "PERIODO", "USUARIO",
                                  "INICIO",  "MODO",     "ESTADO",    "ORIGEN", "OPCIONES", "EQUIPO",  "PID",
                                  "NOVEDADES", "VALOR",  "HORAS",     "FALLIDAS"};
    std::vector<Cell> vals{Cell::text("RET1"), Cell::text("01"),   Cell::text("1"),  Cell::text("2024"),
                           Cell::text("04"),   Cell::text("1"),    Cell::text("ana"), Cell::text("2024-05-02 10:00:00"),
                           Cell::text("full"), Cell::text(status), Cell::text("RT"), Cell::text(""),
                           Cell::text(HostName()), pid ? Cell::integer(pid) : Cell::null()};
    vals.insert(vals.end(), totals.begin(), totals.end());
    be.insertReturningId("RUN", cols, vals);
}

std::string CsvOf(const Listing& l) {
    std::ostringstream out;
    l.Write(out, ListingFormat::Csv);
    return out.str();
}

// The status column (12th) and the totals (13th to 16th) of each run in `frtgn runs --format csv`.
std::vector<std::string> ListedStatusAndTotals(Backend& be) {
    std::istringstream in(CsvOf(RunsListing(be)));
    std::vector<std::string> out;
    std::string line;
    std::getline(in, line);  // the keys
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        out.push_back(f.at(11) + "|" + f.at(12) + "|" + f.at(13) + "|" + f.at(14) + "|" + f.at(15));
    }
    return out;
}

TEST(RegisterModel, ADeadRunIsInterruptedForEveryFrontEndAndOldNullsStayBlank) {
    auto db = TestDb::ForEnvironment();
    Backend& be = *db->backend;
    const std::vector<Cell> none{Cell::null(), Cell::null(), Cell::null(), Cell::null()};
    AddRun(be, "running", none, DeadPid());  // 1: its process is gone
    AddRun(be, "completed", {Cell::integer(4), Cell::real(54000), Cell::real(12.5), Cell::integer(0)}, 0);
    AddRun(be, "completed", none, 0);  // 3: a row of an older version, without totals
    EXPECT_EQ(ListedStatusAndTotals(be),
              (std::vector<std::string>{"interrupted||||", "completed|4|54000|12.5|0", "completed||||"}));

    struct FrontEnd {
        const char* name;
        std::function<std::string(int64_t)> status;
    } frontEnds[] = {
        {"the model", [&](int64_t id) { return RegisteredRunOf(be, id).StatusShown(); }},
        {"the web register", [&](int64_t id) { return web::RegisterPage(be, 10, 0, false)["runs"].at(3 - id)["status"].get<std::string>(); }},
        {"the web run page", [&](int64_t id) { return (*web::RegisterEntry(be, id))["status"].get<std::string>(); }},
        {"the novelties' summary",
         [&](int64_t id) {
             std::ostringstream out;
             WriteNoveltiesSummary(out, be, id, ListingFormat::Json);
             return nlohmann::json::parse(out.str())["run"]["state"].get<std::string>();
         }},
    };
    for (const FrontEnd& f : frontEnds) {
        EXPECT_EQ(f.status(1), "interrupted") << f.name;
        EXPECT_EQ(f.status(2), "completed") << f.name;
    }
    // the model keeps what is not known as not known
    const RegisteredRun old = RegisteredRunOf(be, 3);
    EXPECT_FALSE(old.novelties || old.value || old.hours || old.notAdded || old.pid);
}

// ---- every figure of a recorded novelty reaches its own column ----

// Run 1 with two novelties whose figures are all different, of an employee
// and a concept that are in EMP and CPT.
class RecordedFigures : public ::testing::Test {
protected:
    void SetUp() override {
        AddRun(be, "dry run", {Cell::integer(2), Cell::real(3), Cell::real(2), Cell::integer(0)}, 0);
        be.execute("INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE) VALUES ('E1', 'Rojas', 'Ana')");
        be.execute("INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('0100', 'Salario', 1.5)");
        // the second novelty's order by paid is the opposite of its order by total
        AddNovelty(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        AddNovelty(2, {0.5, 1, 3, 4, 5, 9, 6, 8, 9, 10});
    }
    // hours, value, then HORANT, HORACT, HORPGD, VLRPGD, VLRTTL, VLRRET, SLRANT, SLRACT
    void AddNovelty(double number, const std::array<double, 10>& f) {
        std::vector<std::string> cols{"RUN_ID", "CONSECUTIVO", "EMPLEADO", "CONCEPTO", "F_INICIAL", "F_FINAL",
                                      "OPERACION", "HORAS", "VALOR", "HORANT", "HORACT", "HORPGD", "VLRPGD",
                                      "VLRTTL", "VLRRET", "SLRANT", "SLRACT"};
        std::vector<Cell> vals{Cell::integer(1),          Cell::real(number),        Cell::text("E1"),
                               Cell::text("0100"),        Cell::date(DayNumber(2024, 4, 1)),
                               Cell::date(DayNumber(2024, 4, 30)), Cell::text("")};
        for (double x : f) vals.push_back(Cell::real(x));
        be.insert("RNV", cols, vals);
    }
    std::unique_ptr<TestDb> db = TestDb::ForEnvironment();
    Backend& be = *db->backend;
};

// The CSV and JSON keys of the one novelties' layout (frtgn novelties and
// the web's download) and the review page's keys, each with the figure of
// the first novelty it must show.
TEST_F(RecordedFigures, EveryListingAndPageKeyShowsItsOwnFigure) {
    std::istringstream csv(CsvOf(RunNoveltiesListing(be, 1)));
    std::string header, first;
    std::getline(csv, header);
    std::getline(csv, first);
    header.erase(header.find_last_not_of("\r") + 1);
    std::map<std::string, std::string> listed;
    {
        std::stringstream keys(header), values(first);
        for (std::string k, v; std::getline(keys, k, ',') && std::getline(values, v, ',');) listed[k] = v;
    }
    for (auto& [k, v] : listed) v.erase(v.find_last_not_of("\r") + 1);
    const struct {
        const char* key;
        const char* value;
    } listing[] = {{"consecutive", "1"},   {"employee", "E1"},       {"name", "Rojas Ana"},  {"concept", "0100"},
                   {"description", "Salario"}, {"from", "2024-04-01"}, {"to", "2024-04-30"}, {"hours", "1"},
                   {"value", "2"},       {"hours_before", "3"},    {"hours_after", "4"},   {"hours_paid", "5"},
                   {"value_paid", "6"},  {"value_due", "7"},       {"difference", "8"},    {"salary_before", "9"},
                   {"salary_after", "10"}};
    for (const auto& k : listing) EXPECT_EQ(listed[k.key], k.value) << k.key;

    NoveltyQuery q;
    q.sort = "employee";
    const nlohmann::json page = web::NoveltyPage(be, 1, q);
    ASSERT_EQ(page["rows"].size(), 2u);
    const nlohmann::json& row = page["rows"][0];
    const struct {
        const char* key;
        double value;
    } shown[] = {{"hours", 1}, {"value", 2}, {"paid", 6}, {"total", 7}};
    for (const auto& k : shown) EXPECT_EQ(row[k.key].get<double>(), k.value) << k.key;
    EXPECT_EQ(row["name"], "Rojas Ana");
    EXPECT_EQ(row["from"], "01/04/2024");
    // each sort key orders by its own column: paid and total disagree on these two
    const struct {
        const char* sort;
        double firstHours;
    } sorts[] = {{"paid", 1}, {"total", 0.5}, {"value", 0.5}, {"hours", 0.5}};
    for (const auto& k : sorts) {
        q.sort = k.sort;
        EXPECT_EQ(web::NoveltyPage(be, 1, q)["rows"][0]["hours"].get<double>(), k.firstHours) << k.sort;
    }
}

// The report made from the register takes each figure of the line from its
// own column (the hours before and after, paid and due, ... not swapped).
TEST_F(RecordedFigures, TheReportFromTheRegisterPrintsEachFigureInItsColumn) {
    std::vector<ReportDetailData> lines;
    std::string employee, name;
    ForEachRegisteredReportDetail(be, 1, [&](const std::string& e, const std::string& n, const ReportDetailData& l) {
        employee = e;
        name = n;
        lines.push_back(l);
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(employee, Pad("E1", 20));
    EXPECT_EQ(name, Pad("Rojas Ana", 30));
    const ReportDetailData& l = lines[0];
    const struct {
        const char* field;
        double shown, expected;
    } figures[] = {{"fctbsc", l.fctbsc, 1.5}, {"horant", l.horant, 3}, {"horact", l.horact, 4},
                   {"horpgd", l.horpgd, 5},   {"vlrpgd", l.vlrpgd, 6}, {"vlrttl", l.vlrttl, 7},
                   {"vlrret", l.vlrret, 8},   {"slrant", l.slrant, 9}, {"slract", l.slract, 10}};
    for (const auto& f : figures) EXPECT_EQ(f.shown, f.expected) << f.field;
    EXPECT_EQ(l.concepto, "0100");
    EXPECT_EQ(l.descripcion, "Salario");
    // the header: the run's user, its paying period from CPR
    const std::optional<ReportHeaderData> h = RegisteredReportHeader(be, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->usuario, "ana");
    EXPECT_EQ(h->fecha, DayNumber(2024, 5, 2));
    EXPECT_EQ(h->hora, 10 * 3600 * 100);
    EXPECT_FALSE(RegisteredReportHeader(be, 9));
}

}  // namespace
}  // namespace frtgn::test
