// The novelties of a run in the register: every run records what it wrote
// (a dry run: what it would have written) row for row beside NVN, and
// `frtgn novelties` lists them as a table, CSV or JSON, or their totals per
// concept, which add up to the run's own summary.
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

// The extra arguments come last, after the database and the run, so a case gives only the options
// it is about.
Args NoveltiesArgs(const std::string& db, const std::string& run, const Args& extra = {}) {
    Args a{"novelties", "--db", db, "--run", run};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Each form is compared whole, to the last blank and line end. The sums can be followed by hand:
// H001 is 8,000 + 10,000 = 18,000, H002 is 16,000 + 20,000 = 36,000, and together they are the
// 54,000 of the run's summary.
TEST(RunNovelties, SmallCompanyInEachForm) {
    TempDir dir;
    Company c(dir);
    Result run = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(run.status, 0) << run.all();
    // Every listing below is of these four novelties, so a different run ends the test here
    // instead of failing in each form.
    ASSERT_EQ(run.out, "completed: 4 novelties, value 54000, hours 0\n");
    // One case gives the format as JSON in capitals: its name is taken without regard to case.
    struct Case {
        Args extra;
        std::string out;
    } cases[] = {
        {{},
         "no.  employee  name       concept  description        from        to          hours   value  op  "
         "hours before  hours after  hours paid  paid     due  difference  hourly before  hourly after\n"
         "  1  E1        Alvarez N  H001     Diferencia diaria  2024-04-01  2024-04-30      0   8,000                 "
         "0            0           0     0   8,000       8,000         10,000        11,000\n"
         "  2  E1        Alvarez N  H002     Diferencia doble   2024-04-01  2024-04-30      0  16,000                 "
         "0            0           0     0  16,000      16,000         10,000        11,000\n"
         "  3  E2        Baez N     H001     Diferencia diaria  2024-04-01  2024-04-30      0  10,000                 "
         "0            0           0     0  10,000      10,000         12,500        13,750\n"
         "  4  E2        Baez N     H002     Diferencia doble   2024-04-01  2024-04-30      0  20,000                 "
         "0            0           0     0  20,000      20,000         12,500        13,750\n"},
        {{"--format", "csv"},
         "consecutive,employee,name,concept,description,from,to,hours,value,operation,hours_before,hours_after,"
         "hours_paid,value_paid,value_due,difference,salary_before,salary_after\r\n"
         "1,E1,Alvarez N,H001,Diferencia diaria,2024-04-01,2024-04-30,0,8000,,0,0,0,0,8000,8000,10000,11000\r\n"
         "2,E1,Alvarez N,H002,Diferencia doble,2024-04-01,2024-04-30,0,16000,,0,0,0,0,16000,16000,10000,11000\r\n"
         "3,E2,Baez N,H001,Diferencia diaria,2024-04-01,2024-04-30,0,10000,,0,0,0,0,10000,10000,12500,13750\r\n"
         "4,E2,Baez N,H002,Diferencia doble,2024-04-01,2024-04-30,0,20000,,0,0,0,0,20000,20000,12500,13750\r\n"},
        // the total apart from the concepts, so that summing them gives it once
        {{"--format", "JSON", "--summary"},
         "{\n"
         "  \"concepts\": [\n"
         "    {\"concept\": \"H001\", \"description\": \"Diferencia diaria\", \"novelties\": 2, \"hours\": 0, "
         "\"value\": 18000},\n"
         "    {\"concept\": \"H002\", \"description\": \"Diferencia doble\", \"novelties\": 2, \"hours\": 0, "
         "\"value\": 36000}\n"
         "  ],\n"
         "  \"total\": {\"novelties\": 4, \"hours\": 0, \"value\": 54000},\n"
         "  \"run\": {\"id\": 1, \"state\": \"completed\", \"novelties\": 4, \"value\": 54000, \"hours\": 0, "
         "\"not_added\": 0}\n"
         "}\n"},
        // CSV: the total its own last row, marked in the concept's column
        {{"--format", "csv", "--summary"},
         "concept,description,novelties,hours,value\r\n"
         "H001,Diferencia diaria,2,0,18000\r\n"
         "H002,Diferencia doble,2,0,36000\r\n"
         "total,,4,0,54000\r\n"},
        {{"--summary"},
         "concept  description        novelties  hours   value\n"
         "H001     Diferencia diaria          2      0  18,000\n"
         "H002     Diferencia doble           2      0  36,000\n"
         "total                               4      0  54,000\n"
         "run 1 completed: 4 novelties, value 54,000, hours 0\n"},
    };
    for (const auto& k : cases) {
        Result r = Frtgn(NoveltiesArgs(c.path, "1", k.extra), dir.path());
        EXPECT_EQ(r.status, 0) << r.all();
        EXPECT_EQ(r.out, k.out) << testing::PrintToString(k.extra);
    }
}

// CSV for a spreadsheet: a byte-order mark (the texts are UTF-8), and in
// Spanish ";" between fields and decimal commas, as a spreadsheet of that
// locale reads numbers; in English "," and ".".
TEST(RunNovelties, SpreadsheetCsvFollowsTheLanguage) {
    TempDir dir;
    Company c(dir);
    // The literal is broken before "ez" because e is a hexadecimal digit and would be read as part
    // of the escape. The surname has a semicolon in it so that the field needs quotes in Spanish,
    // where that is the separator, and none in English.
    c.Exec("UPDATE EMP SET APELLIDO = 'N\xC3\xBA\xC3\xB1" "ez; Ana' WHERE EMPLEADO = 'E1'");
    // With one employee the run gives two novelties, hence the three lines expected below with the
    // heading.
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    // The company's salaries are whole numbers and would show no decimal mark, so the recorded one
    // is changed after the run. Novelty 1 is the listing's first row, where 10833.5 must appear as
    // 10833,5 in Spanish.
    c.Exec("UPDATE RNV SET SLRANT = 10833.5 WHERE CONSECUTIVO = 1");
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* language;
        std::string header, first;
    } cases[] = {
        {"es", "consecutive;employee;name;", "1;E1;\"N\xC3\xBA\xC3\xB1" "ez; Ana N\";H001;"},
        {"en", "consecutive,employee,name,", "1,E1,N\xC3\xBA\xC3\xB1" "ez; Ana N,H001,"},
    };
    for (const auto& k : cases) {
        setenv("LANGUAGE", k.language, 1);
        Result r = Frtgn(NoveltiesArgs(c.path, "1", {"--format", "csv", "--spreadsheet"}), dir.path());
        // Taken away before the assertions, since one that fails returns at once and would leave
        // the language set for the tests that follow.
        unsetenv("LANGUAGE");
        ASSERT_EQ(r.status, 0) << r.all();
        auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0].rfind(bom + k.header, 0), 0u) << k.language << ": " << lines[0];
        EXPECT_EQ(lines[1].rfind(k.first, 0), 0u) << k.language << ": " << lines[1];
        // The separators on both sides are part of the search, so it is the whole field that must
        // match, with no thousands separator in it.
        EXPECT_NE(lines[1].find(std::string(k.language) == "es" ? ";10833,5;" : ",10833.5,"), std::string::npos)
            << lines[1];
    }
    // Without --spreadsheet the heading is at position 0, so there is no byte-order mark before
    // it.
    Result plain = Frtgn(NoveltiesArgs(c.path, "1", {"--format", "csv"}), dir.path());
    EXPECT_EQ(plain.out.rfind("consecutive,", 0), 0u) << plain.out;
    // The option belongs to CSV: with the default table it is a usage error, exit code 2.
    Result wrong = Frtgn(NoveltiesArgs(c.path, "1", {"--spreadsheet"}), dir.path());
    EXPECT_EQ(wrong.status, 2) << wrong.all();
}

// A text a spreadsheet would run as a formula (=, +, -, @, a tab or a
// carriage return first) comes after a ' with --spreadsheet; --raw keeps it,
// and the CSV for programs has it as stored.
TEST(RunNovelties, SpreadsheetCsvNeverHandsAFormula) {
    TempDir dir;
    Company c(dir);
    c.Exec("UPDATE EMP SET APELLIDO = '=HYPERLINK(1)' WHERE EMPLEADO = 'E1'");
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    // The commas on both sides show that the ' is inside the field and that the field is not put
    // in quotes. The N at the end is the first name, which follows the surname.
    struct Case {
        std::vector<std::string> extra;
        std::string name;
    } cases[] = {
        {{"--format", "csv", "--spreadsheet"}, ",'=HYPERLINK(1) N,"},
        {{"--format", "csv", "--spreadsheet", "--raw"}, ",=HYPERLINK(1) N,"},
        {{"--format", "csv"}, ",=HYPERLINK(1) N,"},
    };
    // English, so that the fields are parted by the commas the expected pieces have.
    setenv("LANGUAGE", "en", 1);
    for (const auto& k : cases) {
        Result r = Frtgn(NoveltiesArgs(c.path, "1", k.extra), dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        auto lines = Lines(r.out);
        ASSERT_GE(lines.size(), 2u) << r.out;
        EXPECT_NE(lines[1].find(k.name), std::string::npos) << testing::PrintToString(k.extra) << ": " << lines[1];
    }
    unsetenv("LANGUAGE");
    // --raw says something about --spreadsheet alone, so without it the command is refused.
    EXPECT_EQ(Frtgn(NoveltiesArgs(c.path, "1", {"--format", "csv", "--raw"}), dir.path()).status, 2);
}

TEST(RunNovelties, QuotesTextsAndEscapesJson) {
    TempDir dir;
    Company c(dir);
    // The doubled '' is SQL for one apostrophe, so the stored surname is O'Neil, "Jr". It has a
    // comma and double quotes, the two things that make a CSV field need quoting.
    c.Exec("UPDATE EMP SET APELLIDO = 'O''Neil, \"Jr\"', NOMBRE = 'Ana' WHERE EMPLEADO = 'E1'");
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    Result csv = Frtgn(NoveltiesArgs(c.path, "1", {"--format", "csv"}), dir.path());
    ASSERT_EQ(csv.status, 0) << csv.all();
    // In CSV the field is enclosed in quotes and those inside it are doubled. The search starts at
    // the heading's line end, so the row is matched from its first character.
    EXPECT_NE(csv.out.find("\r\n1,E1,\"O'Neil, \"\"Jr\"\" Ana\",H001,"), std::string::npos) << csv.out;
    Result json = Frtgn(NoveltiesArgs(c.path, "1", {"--format", "json"}), dir.path());
    // JSON escapes the double quotes with a backslash and leaves the apostrophe and the comma as
    // they are.
    EXPECT_NE(json.out.find("\"name\": \"O'Neil, \\\"Jr\\\" Ana\""), std::string::npos) << json.out;
}

// No run is made here, so the register has none. The second case asks for run 1 all the same and
// gets the message about the format: that is judged before the run is looked up.
TEST(RunNovelties, BadRunOrFormatIsRefused) {
    TempDir dir;
    Company c(dir);
    struct Case {
        Args args;
        const char* message;
    } cases[] = {
        {NoveltiesArgs(c.path, "7"), "frtgn: there is no run 7 in the register (see frtgn runs)\n"},
        {NoveltiesArgs(c.path, "1", {"--format", "xml"}), "frtgn: --format must be table, csv or json, got 'xml'\n"},
    };
    for (const auto& k : cases) {
        Result r = Frtgn(k.args, dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_EQ(r.err, k.message);
    }
}

// googletest makes a new object for each test, so each has its own folder and sample company, and
// its first run has the number 1. The folder is declared before the database's path, which is
// built from it.
class NoveltiesOnDemo : public ::testing::Test {
protected:
    TempDir dir;
    std::string db = dir / "demo.db";
    void SetUp() override {
        Result r = Frtgn({"demo", "--db", db}, dir.path());
        // A fatal failure in SetUp keeps the test's body from running, so no test starts without
        // its sample company.
        ASSERT_EQ(r.status, 0) << r.all();
    }
    // The test of explain relies on this form: the command is the first element, and --headless is
    // always there to be taken out.
    Args Run(const std::string& process, const Args& extra) {
        Args a{"run",    "--db",   db,     "--process", process, "--payroll-type", "01", "--payroll-class",
               "01",     "--year", "2024", "--month",   "04",    "--period",       "01", "--headless",
               "--user", "rev"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

// The totals of `--summary --format csv`: the concepts' rows add up to the
// total, its own last row, which is the run's summary; the table ends with
// the same total for people, then the register's line.
void ExpectSummaryAddsUp(const std::string& db, const TempDir& dir, const std::string& runId,
                         const std::string& runSummary) {
    Result s = Frtgn(NoveltiesArgs(db, runId, {"--summary", "--format", "csv"}), dir.path());
    ASSERT_EQ(s.status, 0) << s.all();
    auto lines = Lines(s.out);
    ASSERT_GE(lines.size(), 3u);
    std::smatch m;
    // Group 2 is the count, 4 the value and 5 the hours: "completed: 4 novelties, value 54000,
    // hours 0" gives 4, 54000 and 0. The optional parts take the wording of a dry run.
    ASSERT_TRUE(std::regex_match(runSummary, m,
                                 std::regex("\\w+( run)?: (\\d+) novelties( would be written)?, value "
                                            "(\\S+), hours (\\S+)\n")))
        << runSummary;
    // The CSV has the hours before the value, the reverse of the summary, hence group 5 before
    // group 4. For the numbers above it is "total,,4,0,54000". Lines splits at the line feed, so
    // the carriage return is still there.
    EXPECT_EQ(lines.back(), "total,," + std::string(m[2]) + "," + std::string(m[5]) + "," + std::string(m[4]) + "\r");
    long long count = 0;
    double value = 0;
    // Starts after the heading and stops before the total, which would otherwise count everything
    // twice.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch r;
        // The last three fields are tied to the line's end, so a description with commas in it is
        // still taken whole by the middle part.
        ASSERT_TRUE(std::regex_match(lines[i], r, std::regex("(\\d{4}),.*,(\\d+),(\\S+),(\\S+)\r"))) << lines[i];
        count += std::stoll(r[2]);
        value += std::stod(r[4]);
    }
    EXPECT_EQ(std::to_string(count), std::string(m[2]));
    // The value is a sum of doubles, so the last few bits may differ from the printed total; the
    // count is compared exactly.
    EXPECT_DOUBLE_EQ(value, std::stod(m[4]));
    Result table = Frtgn(NoveltiesArgs(db, runId, {"--summary"}), dir.path());
    auto shown = Lines(table.out);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 2].rfind("total ", 0), 0u) << table.out;
    // The blank after the number keeps run 1 from matching a line about run 10.
    EXPECT_EQ(shown.back().rfind("run " + runId + " ", 0), 0u) << table.out;
}

TEST_F(NoveltiesOnDemo, CommittedRunAgreesWithNvnRowForRowAndItsSummaryAddsUp) {
    Result run = Frtgn(Run("RET1", {}), dir.path());
    ASSERT_EQ(run.status, 0) << run.all();
    Sql s(db);
    const std::string n = s.One("SELECT COUNT(*) FROM NVN");
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RNV WHERE RUN_ID = 1"), n);
    // The join counts a row only when all the compared columns are equal, and a NULL in one of
    // them would leave it out. With n rows on each side, n matches mean that nothing differs.
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RNV R JOIN NVN N ON N.CONSECUTIVO = R.CONSECUTIVO AND N.EMPLEADO = "
                    "R.EMPLEADO AND N.CONCEPTO = R.CONCEPTO AND N.VALOR = R.VALOR AND N.HORAS = R.HORAS AND "
                    "N.OPERACION = R.OPERACION AND N.F_INICIAL = R.F_INICIAL AND N.F_FINAL = R.F_FINAL"),
              n);
    // the accumulator novelties (operation 5) are among them
    EXPECT_GT(std::stoll(s.One("SELECT COUNT(*) FROM RNV WHERE OPERACION = '5'")), 0);
    // Outside operation 2 the recorded VLRRET has to be the novelty's own VALOR. This can find
    // something only because the table was shown above to have rows.
    EXPECT_EQ(s.One("SELECT COUNT(*) FROM RNV WHERE VLRRET <> VALOR AND OPERACION <> '2'"), "0");
    ExpectSummaryAddsUp(db, dir, "1", run.out);
    // the listing has a line per novelty after its headings
    Result all = Frtgn(NoveltiesArgs(db, "1", {"--format", "csv"}), dir.path());
    EXPECT_EQ(std::to_string(Lines(all.out).size() - 1), n);
}

// Golden outputs of the sample company's run RET1: the totals per concept
// and one employee's novelties as CSV (tests/data; after a deliberate change
// of the sample company, write them again with frtgn novelties).
TEST_F(NoveltiesOnDemo, SampleCompanyGoldenSummaryAndCsv) {
    ASSERT_EQ(Frtgn(Run("RET1", {}), dir.path()).status, 0);
    // FRTGN_SOURCE_DIR is the source tree's path, given when the test is built, so the golden
    // files are found from whatever folder the test runs in.
    const fs::path data = fs::path(FRTGN_SOURCE_DIR) / "tests/data";
    Result summary = Frtgn(NoveltiesArgs(db, "1", {"--summary"}), dir.path());
    ASSERT_EQ(summary.status, 0) << summary.all();
    EXPECT_EQ(summary.out, ReadFile(data / "novelties_summary_ret1.txt"));
    Result csv = Frtgn(NoveltiesArgs(db, "1", {"--format", "csv"}), dir.path());
    std::string mine;
    // The line feed that Lines took off is put back and the carriage return is still on the line,
    // so the text has the listing's own line ends. The heading does not name the employee and is
    // therefore not part of the golden file.
    for (const auto& line : Lines(csv.out))
        if (line.find(",E00012,") != std::string::npos) mine += line + "\n";
    EXPECT_EQ(mine, ReadFile(data / "novelties_e00012_ret1.csv"));
}

TEST_F(NoveltiesOnDemo, DryRunRecordsWhatItWouldHaveWrittenAfterItsRollback) {
    Result dry = Frtgn(Run("RET2", {"--dry-run"}), dir.path());
    ASSERT_EQ(dry.status, 0) << dry.all();
    Sql s(db);
    // The two counts belong together: the rollback leaves NVN empty, while the register keeps the
    // rows the run would have written.
    EXPECT_EQ(s.Count("NVN"), 0);
    EXPECT_GT(s.Count("RNV"), 0);
    ExpectSummaryAddsUp(db, dir, "1", dry.out);
    // the real run writes the same rows
    ASSERT_EQ(Frtgn(Run("RET2", {}), dir.path()).status, 0);
    // RUN_ID is left out, as it is 1 for the dry run and 2 for the real one. Both lists are
    // ordered by CONSECUTIVO, so they are compared row for row, numbering included.
    const char* cols =
        "CONSECUTIVO, EMPLEADO, CONCEPTO, F_INICIAL, F_FINAL, HORAS, VALOR, OPERACION, HORANT, HORACT, "
        "HORPGD, VLRPGD, VLRTTL, VLRRET, SLRANT, SLRACT";
    EXPECT_EQ(s.Rows(std::string("SELECT ") + cols + " FROM RNV WHERE RUN_ID = 1 ORDER BY CONSECUTIVO"),
              s.Rows(std::string("SELECT ") + cols + " FROM RNV WHERE RUN_ID = 2 ORDER BY CONSECUTIVO"));
}

TEST_F(NoveltiesOnDemo, ExplainRecordsTheExplainedEmployeesNoveltiesOnly) {
    Args a = Run("RET1", {"--employee", "E00012"});
    a[0] = "explain";
    // explain takes the arguments of a run except this one. The erase needs --headless to be
    // found, which Run sees to.
    a.erase(std::find(a.begin(), a.end(), "--headless"));
    Result r = Frtgn(a, dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(db);
    // One row from DISTINCT says two things: novelties were recorded, and no other employee has
    // any.
    EXPECT_EQ(s.Rows("SELECT DISTINCT EMPLEADO FROM RNV"), std::vector<std::string>{"E00012"});
    EXPECT_EQ(s.Count("NVN"), 0);
    // the register's line says whose novelties the totals are
    Result sum = Frtgn(NoveltiesArgs(db, "1", {"--summary"}), dir.path());
    EXPECT_NE(sum.out.find(" (explain: employee E00012's novelties only)\n"), std::string::npos) << sum.out;
}

}  // namespace
}  // namespace frtgn::clitest
