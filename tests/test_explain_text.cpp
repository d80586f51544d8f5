// frtgn explain for people, on the sample company: the readable text of
// employees of different kinds checked against stored texts (golden files
// in tests/data/explain), and --trace giving the raw trace lines as before.
//
// When the sample company or the text changes on purpose, set
// FRTGN_UPDATE_GOLDEN=1 and run this suite once to write the files anew; the
// commit says why they moved.
#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

fs::path GoldenFolder() { return fs::path(FRTGN_SOURCE_DIR) / "tests" / "data" / "explain"; }

class ExplainOnDemo : public ::testing::Test {
protected:
    void SetUp() override {
        db = (dir.path() / "company.db").string();
        ASSERT_EQ(Frtgn({"demo", "--db", db}, dir.path()).status, 0);
    }
    Result Explain(const std::string& process, const std::string& payrollClass, const std::string& employee,
                   Args more = {}) {
        Args a{"explain",    "--db",   db,      "--process", process, "--payroll-type", "01", "--payroll-class",
               payrollClass, "--year", "2024",  "--month",   "04",    "--period",       "01", "--employee",
               employee,     "--user", "tester", "--detail"};
        a.insert(a.end(), more.begin(), more.end());
        return Frtgn(a, dir.path());
    }
    TempDir dir;
    std::string db;
};

TEST_F(ExplainOnDemo, TextsOfEmployeesOfEveryKind) {
    const bool update = std::getenv("FRTGN_UPDATE_GOLDEN") && std::string(std::getenv("FRTGN_UPDATE_GOLDEN")) == "1";
    struct Case {
        const char* golden;
        const char* process;
        const char* payrollClass;
        const char* employee;
    } cases[] = {
        // thirteen calculation types, an average, a day factor, an
        // additional and an accumulator novelty, vacation types without a vacation
        {"salaried_E00012", "RET1", "01", "E00012"},
        // vacations in the window, the split base grown
        {"vacation_E00101", "RET1", "01", "E00101"},
        // a flexible salary
        {"flexible_E00007", "RET1", "01", "E00007"},
        // a teacher paid by the hour: hours valued period by period, seniority
        {"teacher_H00002", "RET4", "02", "H00002"},
        // not processed, and not selected for each reason
        {"no_raise_E00003", "RET1", "01", "E00003"},
        {"retired_E00062", "RET1", "01", "E00062"},
        {"other_payroll_H00001", "RET1", "01", "H00001"},
        {"not_in_grouping_E00001", "RET3", "01", "E00001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        Result r = Explain(c.process, c.payrollClass, c.employee);
        ASSERT_EQ(r.status, 0) << r.all();
        const fs::path golden = GoldenFolder() / (std::string(c.golden) + ".txt");
        if (update) {
            std::ofstream(golden, std::ios::binary) << r.out;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden << " is missing (FRTGN_UPDATE_GOLDEN=1 writes it)";
        const auto want = Lines(ReadFile(golden)), got = Lines(r.out);
        for (size_t i = 0; i < std::max(want.size(), got.size()); ++i)
            ASSERT_EQ(i < got.size() ? got[i] : "(no line)", i < want.size() ? want[i] : "(no line)")
                << "line " << i + 1 << " of " << golden;
        EXPECT_EQ(r.err, "") << r.all();
    }
}

// What the issue showed as unexplained, stated: the halving of 0140 by the
// day factor, the formula of 0110 with its values, the retired employee's reason.
TEST_F(ExplainOnDemo, StatesTheDayFactorTheFormulaAndTheReason) {
    Result e = Explain("RET1", "01", "E00012");
    ASSERT_EQ(e.status, 0) << e.all();
    EXPECT_NE(e.out.find("day factor \"Frt:FactDiasPag\" 15 over 30 days of the period: 455,000 × 0.5, rounded: "
                         "227,500"),
              std::string::npos)
        << e.out;
    EXPECT_NE(e.out.find("        = 105,000 × 531,250 / 100,000 × 1.25 = 697,265.63"), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("81484"), std::string::npos) << "a date shown as a day number";
    Result r = Explain("RET1", "01", "E00062");
    EXPECT_NE(r.out.find("retired (state R)"), std::string::npos) << r.all();
}

// Without --detail, explain speaks to people in the terminal's language:
// summary lines, a table per concept, no variable names; why nothing for
// an employee left out.
TEST_F(ExplainOnDemo, ForPeopleInTheTerminalsLanguage) {
    struct Case {
        const char* language;
        std::string summary, table, day, leftOut;
    };
    const Case cases[] = {
        {"es", "  0100 Sueldo basico: debido 300.000, descontado por lo pagado 0, novedad 300.000\n",
         "  días              31 (01/01/2024 a 31/01/2024)  60 (01/02/2024 a 31/03/2024)\n",
         "  Factor de días: 15 de los 30 días del periodo: 455.000 × 0,50 = 227.500\n", "  retirado (estado R)\n"},
        {"en", "  0100 Sueldo basico: owed 300,000, paid 0, novelty 300,000\n",
         "  days           31 (2024-01-01 to 2024-01-31)  60 (2024-02-01 to 2024-03-31)\n",
         "  Day factor: 15 of the 30 days of the period: 455,000 × 0.50 = 227,500\n", "  retired (state R)\n"},
    };
    const char* saved = std::getenv("LANGUAGE");
    const std::string before = saved ? saved : "";
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        Args people{"explain",    "--db",   db,      "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                    "01",         "--year", "2024",  "--month",   "04",   "--period",       "01", "--employee",
                    "E00012",     "--user", "tester"};
        Result r = Frtgn(people, dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.table), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.day), std::string::npos) << r.out;
        for (const char* name : {"SlrDiaAnt", "w_DD", "HorPgdCpt", "VlrTtlCpt"})
            EXPECT_EQ(r.out.find(name), std::string::npos) << name;
        people[people.size() - 3] = "E00062";
        Result left = Frtgn(people, dir.path());
        EXPECT_NE(left.out.find(c.leftOut), std::string::npos) << left.all();
    }
    if (saved) setenv("LANGUAGE", before.c_str(), 1);
    else unsetenv("LANGUAGE");
}

TEST_F(ExplainOnDemo, TraceGivesTheRawLines) {
    Result r = Explain("RET1", "01", "E00012", {"--trace"});
    ASSERT_EQ(r.status, 0) << r.all();
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(" Inicia empleado E00012", 0), 0u) << lines[0];
    EXPECT_NE(r.out.find(" VALOR ACTUAL 697265.625 SALARIO DIA ACTUAL 105000"), std::string::npos);
    EXPECT_EQ(r.out.find("Concept 0110"), std::string::npos);
    // as before, an employee not selected has no lines
    Result n = Explain("RET1", "01", "E00062", {"--trace"});
    EXPECT_EQ(n.out, "");
    EXPECT_NE(n.err.find("did not select employee E00062"), std::string::npos) << n.all();
}

}  // namespace
}  // namespace frtgn::clitest
