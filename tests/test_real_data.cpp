// Real company data: values beyond the calendar or a real's range, texts
// that are not ASCII or not UTF-8, wrong paying periods and payrolls, and
// novelties added to those already there. Each case is the smallest company
// that shows it; the run must name the bad value and never pay a wrong one.
#include <algorithm>

#include "cli_harness.h"
#include "external/payroll_library.h"
#include "platform/values.h"

namespace frtgn::clitest {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string TraceOf(Company& c) {
    Sql s(c.path);
    std::string all;
    for (const auto& line : s.Rows("SELECT TEXTO FROM RRU WHERE RUN_ID = " + c.LastRunId() + " ORDER BY ID"))
        all += line + "\n";
    return all;
}

// ------------------------------------------------- values out of range

TEST(ValuesOutOfRange, CommercialCalendarKeepsEveryDayCountInTheCalendar) {
    const int32_t march15 = DayNumber(2024, 3, 15);
    EXPECT_EQ(PayrollLibrary::O_FCHCOMERCIAL(march15, 30, "-"), DayNumber(2024, 2, 15));
    EXPECT_EQ(PayrollLibrary::O_FCHCOMERCIAL(march15, 360, "-"), DayNumber(2023, 3, 15));
    for (int64_t days : {int64_t{2147483647}, int64_t{-2147483647}, INT64_MAX, INT64_MIN + 1}) {
        int y, m, d;
        YearMonthDay(PayrollLibrary::O_FCHCOMERCIAL(march15, days, "-"), y, m, d);
        EXPECT_GE(m, 1) << days;
        EXPECT_LE(m, 12) << days;
        EXPECT_GE(d, 1) << days;
    }
}

TEST(ValuesOutOfRange, ConceptWithADayCountBeyondTheCalendarIsNotCalculated) {
    TempDir dir;
    Company c(dir);
    c.Param("H001", "Frt:TipCld", "C");
    c.Param("H001", "Frt:AgrPago", "PAG");
    c.Param("H001", "Frt:DiasPago", "2147483647");
    c.Param("H002", "Frt:FFinPago", std::string(400, '9'));
    c.Param("H002", "Frt:AgrPago", "PAG");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Novelties(), std::vector<std::string>{}) << "neither concept is paid";
    const std::string trace = TraceOf(c);
    EXPECT_TRUE(Contains(trace, "concept H001 parameter Frt:DiasPago = '2147483647' is out of range")) << trace;
    EXPECT_TRUE(Contains(trace, "concept H002 parameter Frt:FFinPago = '9999")) << trace;
    EXPECT_TRUE(Contains(trace, "(400 characters)")) << trace;
}

TEST(ValuesOutOfRange, RunParameterDateOfFourHundredDigitsIsRefusedBeforeTheRun) {
    TempDir dir;
    Company c(dir);
    c.RunParam("Frt:Fecha", std::string(400, '9'));
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "Frt:Fecha")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    EXPECT_EQ(c.Count("RUN"), 0);
}

// ------------------------------------------------- widths are characters

TEST(Characters, OptionWidthsCountCharacters) {
    TempDir dir;
    Company c(dir);
    c.Process("\xC3\x91\xC3\x91\xC3\x91", "GRP1", "");  // "ÑÑÑ": 3 characters, 6 bytes
    Result r = Frtgn(RunArgs(c.path, "\xC3\x91\xC3\x91\xC3\x91", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Count("NVN"), 4);
    r = Frtgn(RunArgs(c.path, "\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "at most 4 characters")) << r.all();
}

// ------------------------------------------------- paying period and payroll

// Each slip of the operator is refused before anything is written, with a
// message naming what was typed.
TEST(PayingPeriod, NotAPeriodOfThePayingPayrollIsRefused) {
    TempDir dir;
    Company c(dir);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    } cases[] = {
        {{"--period", "02"}, {"2024-04 period 02", "01/01", "CPR"}},
        {{"--period", "00"}, {"period 00", "CPR"}},
        {{"--period", "'"}, {"period '", "CPR"}},
        {{"--year", "9999"}, {"9999-04", "CPR"}},
        {{"--payroll-class", "02"}, {"01/02", "CPR"}},
    };
    for (const auto& k : cases) {
        std::vector<std::string> extra{"--headless"};
        extra.insert(extra.end(), k.args.begin(), k.args.end());
        Result r = Frtgn(RunArgs(c.path, "RET1", extra), dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        for (const auto& n : k.named) EXPECT_TRUE(Contains(r.err, n)) << n << "\n" << r.all();
        EXPECT_EQ(c.Count("NVN"), 0);
        EXPECT_EQ(c.Count("RUN"), 0);
    }
}

TEST(PayingPeriod, AnotherPayrollIsPaidOnlyWhenAskedFor) {
    TempDir dir;
    Company c(dir);
    c.Exec("INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
           "SELECT TIPO_NOM, '02', ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--payroll-class", "02"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "'0101' (PRT.NOMINA)")) << r.all();
    EXPECT_TRUE(Contains(r.err, "--other-payroll")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--payroll-class", "02", "--other-payroll"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Count("NVN"), 4);
}

TEST(PayingPeriod, ARangePaidInAnotherPeriodIsPaidAgainOnlyWhenAskedFor) {
    TempDir dir;
    Company c(dir);
    c.Exec("INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
           "VALUES ('01', '01', '2024', '05', '01', 20240501, 20240531, 'M')");
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    const std::string april = c.LastRunId();
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--month", "05"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "2024-04 period 01")) << r.all();
    EXPECT_TRUE(Contains(r.err, "run " + april)) << r.all();
    EXPECT_TRUE(Contains(r.err, "--again")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 4);
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--month", "05", "--again"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Count("NVN"), 8);
}

// ------------------------------------------------- --append

TEST(Append, AnotherEmployeeIsNumberedAfterTheHighestAndLosesNothing) {
    TempDir dir;
    Company c(dir);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E2", "--append"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "completed: 2 novelties, value 30000, hours 0\n");
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E1|H001|8000", "2|E1|H002|16000", "3|E2|H001|10000",
                                                       "4|E2|H002|20000"}));
}

}  // namespace
}  // namespace frtgn::clitest
