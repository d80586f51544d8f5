// The register of runs and the review commands around it: every run leaves
// a row with its status, counts, user and mode, and its trace lines carry
// its id; `frtgn runs` lists the register and `frtgn trace` prints one run's
// trace; a dry run does the whole run but writes no novelty and counts what
// the real run then writes; `frtgn explain` prints the trace lines one
// employee gets in a full debug run.
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

std::vector<std::string> TraceOf(const std::string& db, const TempDir& dir, const std::string& runId) {
    Result t = Frtgn({"trace", "--db", db, "--run", runId}, dir.path());
    EXPECT_EQ(t.status, 0) << t.all();
    return Lines(t.out);
}

TEST(RegisterRow, HoldsStatusCountsUserAndModeOfEveryRun) {
    TempDir dir;
    Company c(dir);
    c.Process("NONE", "", "");
    struct Step {
        Args args;
        int status;
        const char* row;  // PROCESO .. USUARIO, MODO .. FALLIDAS
    } steps[] = {
        {RunArgs(c.path, "NONE", {"--headless"}), 3, "NONE|01|01|2024|04|01|tester|web|cancelled|0|0.0|0.0|0"},
        {RunArgs(c.path, "RET1", {"--headless", "--user", "ana", "--month", "4", "--period", "1", "--debug"}), 0,
         "RET1|01|01|2024|04|01|ana|web|completed|4|54000.0|0.0|0"},
        {RunArgs(c.path, "RET1",
                 {"--destination", "Archivo", "--file", dir / "out.txt", "--replace", "--employee", "E2", "--user",
                  "luis", "--debug"}),
         0, "RET1|01|01|2024|04|01|luis|desktop|completed|2|30000.0|0.0|0"},
        {RunArgs(c.path, "RET1", {"--headless", "--dry-run", "--employee", "E1"}), 0,
         "RET1|01|01|2024|04|01|tester|web|dry run|2|24000.0|0.0|0"},
    };
    for (const auto& s : steps) {
        Result r = Frtgn(s.args, dir.path());
        ASSERT_EQ(r.status, s.status) << r.all();
    }
    Sql s(c.path);
    const auto rows = s.Rows(
        "SELECT ID, PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, USUARIO, MODO, ESTADO, "
        "NOVEDADES, VALOR, HORAS, FALLIDAS FROM RUN ORDER BY ID");
    ASSERT_EQ(rows.size(), std::size(steps));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], std::to_string(i + 1) + "|" + steps[i].row);
    const std::regex stamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    for (const auto& t : s.Rows("SELECT INICIO, FIN, INICIO <= FIN FROM RUN")) {
        auto bar = t.find('|');
        EXPECT_TRUE(std::regex_match(t.substr(0, bar), stamp)) << t;
        EXPECT_TRUE(std::regex_match(t.substr(bar + 1, 19), stamp)) << t;
        EXPECT_EQ(t.substr(t.size() - 1), "1") << t;
    }

    // `frtgn runs` lists the same rows.
    Result runs = Frtgn({"runs", "--db", c.path}, dir.path());
    ASSERT_EQ(runs.status, 0) << runs.all();
    auto lines = Lines(runs.out);
    ASSERT_EQ(lines.size(), rows.size() + 1) << runs.out;
    const char* processes[] = {"NONE", "RET1", "RET1", "RET1"};
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lines[i + 1].rfind(std::to_string(i + 1) + "|" + processes[i] + "|01|01|2024|04|01|", 0), 0u)
            << lines[i + 1];
    EXPECT_NE(lines[1].find("|cancelled|"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("|ana|"), std::string::npos);
    EXPECT_NE(lines[2].find("|web|completed|4|54000|"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("|luis|"), std::string::npos);
    EXPECT_NE(lines[3].find("|desktop|completed|2|30000|"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("|dry run|"), std::string::npos) << lines[4];

    // Every trace row carries its run's id, and `frtgn trace` prints exactly
    // the rows of that run, in order.
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RRU WHERE RUN_ID NOT IN (SELECT ID FROM RUN)"), "0");
    for (size_t id = 1; id <= rows.size(); ++id) {
        auto want = s.Rows("SELECT TEXTO FROM RRU WHERE RUN_ID = " + std::to_string(id) + " ORDER BY ID");
        EXPECT_FALSE(want.empty()) << "run " << id;
        EXPECT_EQ(TraceOf(c.path, dir, std::to_string(id)), want) << "run " << id;
    }
    // The debug runs traced their own employees only.
    auto first = TraceOf(c.path, dir, "2"), second = TraceOf(c.path, dir, "3");
    auto count = [](const std::vector<std::string>& t, const std::string& code) {
        return std::count(t.begin(), t.end(),
                          " Inicia empleado " + code + std::string(18, ' ') + " Antes de BuscarSlr " +
                              (code == "E1" ? "Alvarez" : "Baez"));
    };
    EXPECT_EQ(count(first, "E1"), 1);
    EXPECT_EQ(count(first, "E2"), 1);
    EXPECT_EQ(count(second, "E1"), 0);
    EXPECT_EQ(count(second, "E2"), 1);
}

// The sample company: varied calculation types, hours and vacations.
class RegisterOnDemo : public ::testing::Test {
protected:
    TempDir dir;
    std::string db = dir / "demo.db";
    void SetUp() override {
        Result r = Frtgn({"demo", "--db", db}, dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
    }
    Args Run(const Args& extra) {
        Args a{"run",    "--db",   db,     "--process", "RET1", "--payroll-type", "01", "--payroll-class",
               "01",     "--year", "2024", "--month",   "04",   "--period",       "01", "--headless",
               "--user", "rev"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    long long Novelties() {
        Sql s(db);
        return s.Count("NVN");
    }
    std::string LastRun() {
        Sql s(db);
        return s.One("SELECT MAX(ID) FROM RUN");
    }
};

TEST_F(RegisterOnDemo, DryRunWritesNoNoveltyAndCountsWhatTheRealRunWrites) {
    Result dry = Frtgn(Run({"--dry-run", "--debug"}), dir.path());
    ASSERT_EQ(dry.status, 0) << dry.all();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        dry.out, m, std::regex("dry run: (\\d+) novelties would be written, value (\\S+), hours (\\S+)\n")))
        << dry.out;
    const std::string n = m[1], v = m[2], h = m[3];
    EXPECT_EQ(Novelties(), 0);
    const auto dryTrace = TraceOf(db, dir, LastRun());
    const std::string dryFile = ReadFile(dir / "FRTGNrev.txt");

    Result real = Frtgn(Run({"--debug"}), dir.path());
    ASSERT_EQ(real.status, 0) << real.all();
    EXPECT_EQ(real.out, "completed: " + n + " novelties, value " + v + ", hours " + h + "\n");
    EXPECT_EQ(std::to_string(Novelties()), n);
    EXPECT_GT(Novelties(), 0);
    {
        Sql s(db);
        EXPECT_EQ(s.Rows("SELECT ESTADO, NOVEDADES FROM RUN ORDER BY ID"),
                  (std::vector<std::string>{"dry run|" + n, "completed|" + n}));
        EXPECT_EQ(s.One("SELECT COUNT(DISTINCT VALOR) FROM RUN"), "1");
        EXPECT_EQ(s.One("SELECT COUNT(DISTINCT HORAS) FROM RUN"), "1");
    }
    // The dry run was the whole run: the same trace and the same text file.
    EXPECT_EQ(TraceOf(db, dir, LastRun()), dryTrace);
    EXPECT_TRUE(ReadFile(dir / "FRTGNrev.txt") == dryFile) << "the text files differ";

    // A dry run is allowed over novelties of the same period and origin, and
    // shows what a run replacing them would write; asked to show an append,
    // it adds none of them: each employee and concept has its novelty already.
    Result again = Frtgn(Run({"--dry-run"}), dir.path());
    EXPECT_EQ(again.status, 0) << again.all();
    EXPECT_EQ(again.out, dry.out);
    Result append = Frtgn(Run({"--dry-run", "--append"}), dir.path());
    EXPECT_EQ(append.status, 0) << append.all();
    EXPECT_EQ(append.out, "dry run: 0 novelties would be written, value 0, hours 0, " + n + " already in NVN\n");
    EXPECT_EQ(std::to_string(Novelties()), n);
}

// The employee's lines of a full debug run: from its " Inicia empleado "
// line up to the blank line that opens the next employee.
std::vector<std::vector<std::string>> EmployeeBlocks(const std::vector<std::string>& trace) {
    std::vector<std::vector<std::string>> blocks;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].rfind(" Inicia empleado ", 0) == 0) blocks.emplace_back();
        if (blocks.empty()) continue;
        const bool opensNext =
            trace[i].empty() && i + 1 < trace.size() && trace[i + 1].rfind(" Inicia empleado ", 0) == 0;
        if (!opensNext) blocks.back().push_back(trace[i]);
    }
    return blocks;
}

TEST_F(RegisterOnDemo, ExplainPrintsTheLinesTheEmployeeGetsInAFullDebugRun) {
    {
        Sql s(db);
        s.Exec("DELETE FROM VCP WHERE upper(CLAVE) = 'FRT:DEBUG'");
        s.Exec("INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) SELECT CONCEPTO, 'Frt:Debug', '1' FROM CPT");
    }
    Result full = Frtgn(Run({"--debug"}), dir.path());
    ASSERT_EQ(full.status, 0) << full.all();
    const auto blocks = EmployeeBlocks(TraceOf(db, dir, LastRun()));
    ASSERT_GT(blocks.size(), 10u);
    const long long written = Novelties();

    // The first employee, later ones (whose lines might show what an earlier
    // employee left behind), and the last.
    for (size_t i : {size_t{0}, size_t{1}, size_t{7}, blocks.size() / 2, blocks.size() - 1}) {
        const std::string code = blocks[i][0].substr(17, 20);
        const std::string clipped = code.substr(0, code.find_last_not_of(' ') + 1);
        Result r =
            Frtgn({"explain", "--trace", "--db", db, "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                   "01", "--year", "2024", "--month", "04", "--period", "01", "--employee", clipped},
                  dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        EXPECT_EQ(Lines(r.out), blocks[i]) << "employee " << clipped << " (number " << i + 1 << ")";
        // the register keeps what was explained, not the whole company's trace
        EXPECT_EQ(TraceOf(db, dir, LastRun()), blocks[i]) << clipped;
    }
    EXPECT_EQ(Novelties(), written);

    // An employee the process does not select (retired) has no lines.
    Sql s(db);
    const std::string retired = s.One("SELECT EMPLEADO FROM EMP WHERE ESTADO <> '' ORDER BY EMPLEADO LIMIT 1");
    ASSERT_FALSE(retired.empty());
    Result r = Frtgn({"explain", "--trace", "--db", db, "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                      "01", "--year", "2024", "--month", "04", "--period", "01", "--employee", retired},
                     dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("did not select employee " + retired), std::string::npos) << r.all();
}

// In an occupation grouping that lists an employee twice, explain shows
// both passes.
TEST(RegisterExplain, ShowsEveryPassOfAnEmployeeListedTwice) {
    TempDir dir;
    Company c(dir);
    c.Process("OCUP", "GRP1", "", "PLANTA", "OPERARIOS");
    for (auto [oficio, emp] : {std::pair{"A", "E2"}, {"B", "E1"}, {"C", "E2"}})
        c.Occupation("PLANTA", "OPERARIOS", oficio, emp);
    Result r = Frtgn({"explain", "--trace", "--db", c.path, "--process", "OCUP", "--payroll-type", "01",
                      "--payroll-class", "01", "--year", "2024", "--month", "04", "--period", "01", "--employee", "E2"},
                     dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    auto lines = Lines(r.out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         " Inicia empleado E2" + std::string(18, ' ') + " Antes de BuscarSlr Baez"),
              2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " GenerarNVN loc:Cpto H001"), 2);
    for (const auto& l : lines) EXPECT_EQ(l.find("E1 "), std::string::npos) << l;
    EXPECT_EQ(c.Count("NVN"), 0);
}

}  // namespace
}  // namespace frtgn::clitest
