// A run's novelties land together or not at all: a run killed midway, or
// stopped by a statement the database refuses, leaves none of its
// novelties (and a stopped run keeps its trace); a rerun of a process and
// period is refused unless --append (each duplicate add fails and is
// reported, the rest of the run goes on) or --replace (the earlier
// novelties are replaced in the run's own transaction, so a failed replace
// keeps them).
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

std::vector<std::string> TraceOf(const Company& c, const TempDir& dir, const std::string& runId) {
    Result t = Frtgn({"trace", "--db", c.path, "--run", runId}, dir.path());
    EXPECT_EQ(t.status, 0) << t.all();
    return Lines(t.out);
}

// A table whose statements the database refuses: a view of a table that is
// gone. The schema has the table, so the run starts; the first statement
// that reads it is refused on the way.
void RefuseStatementsOn(Company& c, const std::string& table) {
    c.Exec("ALTER TABLE " + table + " RENAME TO " + table + "_GONE");
    c.Exec("CREATE VIEW " + table + " AS SELECT * FROM " + table + "_GONE");
    c.Exec("DROP TABLE " + table + "_GONE");
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The run is killed once its text file shows that it is well inside the
// employee loop: novelties have been added in its transaction by then.
TEST(AtomicRun, KilledMidwayLeavesNoneOfItsNoveltiesAndTheNextRunWorks) {
    TempDir dir;
    const std::string db = dir / "big.db";
    Result d = Frtgn({"demo", "--db", db, "--employees", "20000", "--seed", "3"}, dir.path());
    ASSERT_EQ(d.status, 0) << d.all();
    const std::string file = dir / "FRTGNkill.txt";
    Process run({"run", "--db", db, "--process", "RET1", "--payroll-type", "01", "--payroll-class", "01", "--year",
                 "2024", "--month", "04", "--period", "01", "--headless", "--user", "kill"},
                dir.path());
    // Detail lines reach the file in blocks: wait for more than one block.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (GrowingFileSize(file) <= 20000 && !run.Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run.Kill();
    Result r = run.Wait();
    ASSERT_EQ(r.signal, SIGKILL) << "the run ended before it could be killed\n" << r.all();

    Sql s(db);
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_EQ(s.One("SELECT ESTADO FROM RUN"), "running");

    // The next run is not hindered by what the killed one left behind.
    const auto some = s.Rows("SELECT EMPLEADO FROM EMP WHERE ESTADO = '' ORDER BY APELLIDO LIMIT 5");
    std::vector<std::string> args{
        "run",    "--db",   db,     "--process", "RET1", "--payroll-type", "01", "--payroll-class",
        "01",     "--year", "2024", "--month",   "04",   "--period",       "01", "--headless",
        "--user", "next"};
    for (const auto& e : some) args.insert(args.end(), {"--employee", e});
    Result next = Frtgn(args, dir.path());
    ASSERT_EQ(next.status, 0) << next.all();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(next.out, m, std::regex("completed: (\\d+) novelties, value .*\n"))) << next.out;
    EXPECT_GT(std::stoll(m[1]), 0);
    EXPECT_EQ(s.Count("NVN"), std::stoll(m[1]));
    EXPECT_EQ(s.One("SELECT COUNT(DISTINCT EMPLEADO) <= 5 FROM NVN"), "1");
}

// E1's H001 and H002 novelties are added before the concept that meets the
// refused statement (concepts run in code order).
TEST(AtomicRun, StoppedByARefusedStatementLeavesNoNoveltyAndKeepsItsTrace) {
    struct Case {
        const char* what;
        const char* code;
        const char* type;
        std::vector<std::pair<std::string, std::string>> params;
        const char* table;  // its statements refused
    } cases[] = {
        {"vacation table of a vacation concept", "V001", "V", {}, "VAC"},
        {"payment table of the payroll library's sum", "P001", "H", {{"Frt:AgrPago", "GRP1"}}, "LIQ"},
    };
    for (const auto& k : cases) {
        TempDir dir;
        Company c(dir);
        c.Concept(k.code, "Se detiene", 1, k.type);
        for (const auto& [key, value] : k.params) c.Param(k.code, key, value);
        c.Param("H001", "Frt:Debug", "1");
        RefuseStatementsOn(c, k.table);

        Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
        EXPECT_EQ(r.status, 1) << k.what << "\n" << r.all();
        EXPECT_NE(r.err.find("stopped"), std::string::npos) << k.what << "\n" << r.all();
        EXPECT_NE(r.err.find(k.table), std::string::npos) << k.what << "\n" << r.all();
        EXPECT_EQ(c.Count("NVN"), 0) << k.what;

        const std::string id = c.LastRunId();
        auto trace = TraceOf(c, dir, id);
        EXPECT_TRUE(Has(trace, " GenerarNVN loc:Cpto H001")) << k.what << ": no novelty was added before the stop";
        Result runs = Frtgn({"runs", "--db", c.path}, dir.path());
        auto lines = Lines(runs.out);
        ASSERT_EQ(lines.size(), 2u) << runs.all();
        EXPECT_NE(lines[1].find("|stopped|"), std::string::npos) << k.what << ": " << lines[1];
    }
}

// A row the database fails to give midway through the employees is not
// the end of the employees: the run fails and keeps no novelty, instead of
// completing with the employees read until then.
TEST(AtomicRun, RowThatCannotBeReadMidwayFailsTheRun) {
    TempDir dir;
    Company c(dir);
    c.Exec("ALTER TABLE EMP RENAME TO EMP_ROWS");
    c.Exec(
        "CREATE VIEW EMP AS SELECT EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, NOMBRE, "
        "CASE WHEN EMPLEADO = 'E2' THEN abs(-9223372036854775808) ELSE F_ULT_SALAR END AS F_ULT_SALAR, "
        "F_ANTIGUEDAD, CENTRO_COSTO, SUCURSAL, DEPARTAMENTO, CARGO, PROYECTO, AREA, CIUDAD, ZONA FROM EMP_ROWS");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_NE(r.err.find("integer overflow"), std::string::npos) << r.all();
    EXPECT_EQ(r.out.find("completed"), std::string::npos) << r.all();
    EXPECT_TRUE(c.Novelties().empty());
}

class AtomicRerun : public ::testing::Test {
protected:
    TempDir dir;
    Company c{dir};
    const std::vector<std::string> first{"1|E1|H001|8000", "2|E1|H002|16000", "3|E2|H001|10000", "4|E2|H002|20000"};
    void SetUp() override {
        Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        ASSERT_EQ(c.Novelties(), first);
    }
};

TEST_F(AtomicRerun, IsRefusedWithoutReplaceOrAppend) {
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.all();
    EXPECT_NE(r.err.find("--append"), std::string::npos) << r.all();
    EXPECT_EQ(c.Novelties(), first);
    EXPECT_EQ(c.Count("RUN"), 1);
    // Another paying period is not a rerun (it pays the range again, so it
    // is asked for with --again).
    c.Exec("UPDATE CPR SET F_FINAL = 20240415 WHERE ANO = '2024' AND MES = '04' AND PERIODO = '01'");
    c.Exec(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "VALUES ('01', '01', '2024', '04', '02', 20240416, 20240430, 'Q')");
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--period", "02", "--again"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Count("NVN"), 8);
}

TEST_F(AtomicRerun, AppendAddsWhatIsMissingAndNamesWhatIsThere) {
    c.Employee("E3", "Cano", 2400000, 2640000);  // numbered 5 and 6: these two are new
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--append"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "completed: 2 novelties, value 24000, hours 0, 4 already in NVN\n");
    auto n = c.Novelties();
    EXPECT_EQ(n, (std::vector<std::string>{"1|E1|H001|8000", "2|E1|H002|16000", "3|E2|H001|10000", "4|E2|H002|20000",
                                           "5|E3|H001|8000", "6|E3|H002|16000"}));
    int failed = 0, named = 0;
    for (const auto& line : TraceOf(c, dir, c.LastRunId())) {
        failed += std::regex_match(line, std::regex("Error .* ADD NVN .*"));
        named += std::regex_match(line, std::regex("employee E[12] concept H00[12] already has a novelty of payroll "
                                                   "01/01 2024-04 period 01 origin 'RT': not added"));
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(named, 4);
    EXPECT_NE(r.err.find("employee/concept E2/H002"), std::string::npos) << r.all();
    Sql s(c.path);
    EXPECT_EQ(s.One("SELECT ESTADO, NOVEDADES, FALLIDAS FROM RUN WHERE ID = 2"), "completed|2|0");
}

// The last line a headless run says on stderr: where its text file went.
std::string TextFileLine(const TempDir& dir) { return "the run's text file: " + (dir / "FRTGNtester.txt") + "\n"; }

TEST_F(AtomicRerun, ReplaceReplacesTheEarlierNovelties) {
    c.Exec("UPDATE HSL SET SALARIO = 2700000 WHERE EMPLEADO = 'E1' AND F_AUMENTO = 20240201");  // daily 90000
    c.Exec("UPDATE HSL SET SALARIO = 3000000 WHERE EMPLEADO = 'E2' AND F_AUMENTO = 20240201");  // no raise
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--replace"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "completed: 2 novelties, value 30000, hours 0\n");
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E1|H001|10000", "2|E1|H002|20000"}));
    // after the summary, on stderr: how many it replaced, and its number in the register
    EXPECT_EQ(r.err,
              "replaced 4 novelties of this payroll, paying period and origin (--replace)\n"
              "run 2 registered (frtgn novelties --run 2)\n" + TextFileLine(dir));
}

// A dry run over novelties of its period and origin shows what a run with
// --replace would write, and says so; with --replace it says how many it
// would replace; nothing is said of novelties when there are none.
TEST_F(AtomicRerun, DryRunSaysItAssumesReplace) {
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "dry run: 4 novelties would be written, value 54000, hours 0\n");
    EXPECT_EQ(r.err,
              "the dry run assumes --replace: NVN already holds 4 novelties of this payroll, paying period and origin, "
              "which it would replace (a run without --replace or --append is refused)\n"
              "run 2 registered (frtgn novelties --run 2)\n" + TextFileLine(dir));
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run", "--replace"}), dir.path());
    EXPECT_EQ(r.err.rfind("would replace 4 novelties of this payroll, paying period and origin (--replace)\n", 0), 0u)
        << r.all();
    EXPECT_EQ(c.Novelties(), first);
    Result undo = Frtgn({"undo", "--db", c.path, "--run", "1"}, dir.path());
    ASSERT_EQ(undo.status, 0) << undo.all();
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run"}), dir.path());
    EXPECT_EQ(r.err, "run 4 registered (frtgn novelties --run 4)\n" + TextFileLine(dir)) << r.all();
}

// The delete of --replace belongs to the run's transaction: a run that is
// stopped keeps the earlier novelties.
TEST_F(AtomicRerun, ReplaceThatIsStoppedKeepsTheEarlierNovelties) {
    c.Concept("V001", "Vacaciones", 1, "V");
    RefuseStatementsOn(c, "VAC");
    c.Exec("UPDATE HSL SET SALARIO = 2700000 WHERE EMPLEADO = 'E1' AND F_AUMENTO = 20240201");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--replace"}), dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_EQ(c.Novelties(), first);
}

}  // namespace
}  // namespace frtgn::clitest
