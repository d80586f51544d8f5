// The register of runs as one model: every front end (frtgn runs, the
// novelties' summary, the web host's register and run pages) shows the
// status the model decides, and rows of older versions keep their NULLs
// blank.
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "app/register_listing.h"
#include "app/register_model.h"
#include "app/run_novelties.h"
#include "app/run_register.h"
#include "fixture.h"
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

}  // namespace
}  // namespace frtgn::test
