// Seniority for the types "T" and "TN": the concept's seniority parameters,
// days of earlier employments, and the years and row of the seniority table.
// Common state: employee E1 with seniority from 01.01.2015, concept "ANT"
// with seniority table "ANT" (0-5 years 10 %, 5-10 years 20 %, 10 and more
// 30 %), retroactive range 01.01.2023 .. 31.12.2023.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace frtgn::test {
namespace {

using Params = std::vector<std::pair<const char*, const char*>>;

// A test first adds its rows, then calls Configure, and then BuscarAntiguedad, which leaves its
// results in the run's w and frt fields and in the TAG record.
class SeniorityWorld : public RunFixture {
public:
    // Bound after the base class has made its run and before the constructor body below, which
    // already uses it.
    FrtgnRun& r = *run;

    SeniorityWorld() {
        Insert("EMP", {{"EMPLEADO", "E1"}, {"F_ANTIGUEDAD", Date(2015, 1, 1)}, {"F_ULT_SALAR", Date(2024, 1, 1)}});
        // The employee is read back from the database by the padded key, so the look-up starts
        // from a record filled as a stored row fills it.
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = Pad("E1", 20);
        r.db.EMP.GetByKey();
        Band(0, 5, 10);
        Band(5, 10, 20);
        Band(10, 99, 30);
        r.rtr.CONCEPTO = Pad("ANT", 4);
        r.frt.FINIRTR = D(2023, 1, 1);
        r.frt.FFINRTR = D(2023, 12, 31);
    }
    // Neighbouring bands share a limit, and the shared value belongs to the higher band: 10 years
    // give 30 %, not 20 %.
    void Band(double from, double to, double percent) {
        Insert("TAG", {{"TABLA", "ANT"}, {"DESDE", from}, {"HASTA", to}, {"PORCENTAJE", percent}});
    }
    // The concept's parameters, with the seniority table unless replaced.
    void Configure(const Params& params, bool withTable = true) {
        if (withTable) Param("ANT", "FRT:TablaAntg", "ANT");
        for (const auto& [k, v] : params) Param("ANT", k, v);
        // The parameters are read from stored rows, so this comes after the Param calls. A test
        // that calls BuscarAntiguedad without Configure would run with none of them loaded.
        LoadParameters();
    }
    void EarlierEmployment(int32_t from, int32_t to) {
        Insert("EMR", {{"EMPLEADO", "E1"}, {"F_ANTIGUEDAD", Cell::date(from)}, {"F_RETIRO", Cell::date(to)}});
    }
};

// "S" in INCLUYE_DIA counts both end days and so adds one: 900 becomes 901 and 914 becomes 915.
// Both settings heed case: a small "c" still counts calendar days, and a small "s" adds no day.
TEST(Seniority, DaysOfAnEarlierEmployment) {
    // 01.03.2010 .. 31.08.2012: 2 x 360 + 5 x 30 + 30 commercial days, 914 calendar days
    struct Case {
        const char* calendar;
        const char* bothEnds;
        double days;
    } cases[] = {{"C", "S", 901}, {"C", "N", 900}, {"", "S", 915}, {"", "N", 914}, {"c", "S", 915}, {"C", "s", 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.calendar) + "/" + c.bothEnds);
        SeniorityWorld s;
        s.Insert("VLD", {{"INCLUYE_DIA", c.bothEnds}});
        s.EarlierEmployment(D(2010, 3, 1), D(2012, 8, 31));
        s.Configure({{"FRT:VerEMR", "S"}, {"FRT:TipCldEMR", c.calendar}});
        s.r.measure.BuscarAntiguedad();
        EXPECT_DOUBLE_EQ(s.r.w.DIASRETIROS, c.days);
    }
}

// The rows are read in order of F_ANTIGUEDAD up to the one that starts on the employee's own
// seniority date, 01.01.2015. That row and the one of 2016 add nothing, nor does the row of E2.
// What remains is 914 days and the 10 from 01.01.2013 to 11.01.2013.
TEST(Seniority, OnlyEmploymentsBeforeTheCurrentOneCount) {
    SeniorityWorld s;
    s.EarlierEmployment(D(2010, 3, 1), D(2012, 8, 31));
    s.EarlierEmployment(D(2013, 1, 1), D(2013, 1, 11));
    s.EarlierEmployment(D(2015, 1, 1), D(2015, 6, 30));  // the current employment ends the reading
    s.EarlierEmployment(D(2016, 1, 1), D(2016, 6, 30));
    s.Insert("EMR", {{"EMPLEADO", "E2"}, {"F_ANTIGUEDAD", Date(2011, 1, 1)}, {"F_RETIRO", Date(2011, 2, 1)}});
    s.Configure({{"FRT:VerEMR", "S"}});
    s.r.measure.BuscarAntiguedad();
    EXPECT_DOUBLE_EQ(s.r.w.DIASRETIROS, 914 + 10);  // no VLD row: ends not both counted
}

// Without a capital "S" the earlier employment leaves no trace in the result: no days are counted
// and the seniority date stays that of the employee.
TEST(Seniority, EarlierEmploymentsCountOnlyWhenAskedWithUpperCaseS) {
    for (const char* verEmr : {"s", "", "N"}) {
        SCOPED_TRACE(verEmr);
        SeniorityWorld s;
        s.EarlierEmployment(D(2010, 3, 1), D(2012, 8, 31));
        s.Configure({{"FRT:VerEMR", verEmr}});
        s.r.measure.BuscarAntiguedad();
        EXPECT_EQ(s.r.w.DIASRETIROS, 0);
        EXPECT_EQ(s.r.w.FANTIG, D(2015, 1, 1));
    }
}

// DiasAno is stored in hundredths, so 36000 means 360 days, while FctInt is taken as it stands, 50
// for 50 %. A zero counts as not given for both and brings back 365 and 100.
TEST(Seniority, ParameterFallbacks) {
    struct Case {
        const char* name;
        Params params;
        double daysPerYear, percent;
    };
    const Case cases[] = {
        {"nothing configured", {}, 365, 100},
        {"days per year in hundredths", {{"FRT:DiasAno", "36000"}}, 360, 100},
        {"zero days per year", {{"FRT:DiasAno", "0"}}, 365, 100},
        {"percentage", {{"FRT:FctInt", "50"}}, 365, 50},
        {"zero percentage", {{"FRT:FctInt", "0"}}, 365, 100},
        {"keys ignore case", {{"frt:diasano", "36000"}, {"frt:fctint", "75"}}, 360, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeniorityWorld s;
        s.Configure(c.params);
        s.r.measure.BuscarAntiguedad();
        EXPECT_DOUBLE_EQ(s.r.frt.DIASANO, c.daysPerYear);
        EXPECT_DOUBLE_EQ(s.r.frt.FCTINT, c.percent);
    }
}

// Years are cut to whole ones, not rounded: 9.9 gives 9, in the band from 5 to 10. When no table
// is configured, or no row fits the control type, the years are 0 as well as the percentage,
// although the employee has more than nine.
TEST(Seniority, YearsAndRowOfTheSeniorityTable) {
    // 3620 days of seniority at the range end: 9.9 years of 365 days, 10.06 of 360
    struct Case {
        const char* name;
        Params params;
        bool withTable;
        int years;
        double percent;
    };
    const Case cases[] = {
        {"365 days a year", {}, true, 9, 20},
        {"360 days a year", {{"FRT:DiasAno", "36000"}}, true, 10, 30},
        {"no seniority table", {{"FRT:FctInt", "50"}}, false, 0, 0},
        {"control type with no row", {{"FRT:Tipo_ctl", "X"}}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeniorityWorld s;
        // The range end decides up to which day seniority is counted, so moving it sets the number
        // of days exactly.
        s.r.frt.FFINRTR = D(2015, 1, 1) + 3620;
        s.Configure(c.params, c.withTable);
        s.r.measure.BuscarAntiguedad();
        EXPECT_EQ(s.r.w.w_TAnt, c.years);
        EXPECT_DOUBLE_EQ(s.r.db.TAG.rec.PORCENTAJE, c.percent);
    }
}

// Two calendar settings are at work: the days of the earlier employment are counted as calendar
// days in both cases, since FRT:TipCldEMR is not given, and TIPCLD decides only how those 914 days
// are taken off the date. 914 is 2 x 360 + 6 x 30 + 14.
TEST(Seniority, EarlierEmploymentsMoveTheSeniorityDateBack) {
    // 914 calendar days before 01.01.2015; in a commercial calendar they are
    // 2 years, 6 months and 14 days: 17.06.2012.
    struct Case {
        const char* calendar;
        int32_t seniorityDate;
    } cases[] = {{" ", D(2015, 1, 1) - 914}, {"C", D(2012, 6, 17)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calendar);
        SeniorityWorld s;
        s.EarlierEmployment(D(2010, 3, 1), D(2012, 8, 31));
        s.Configure({{"FRT:VerEMR", "S"}});
        // Set after Configure, so loading the parameters cannot overwrite it.
        s.r.frt.TIPCLD = c.calendar;
        s.r.measure.BuscarAntiguedad();
        EXPECT_EQ(s.r.w.FANTIG, c.seniorityDate);
        EXPECT_EQ(s.r.w.F_CUMPLE, c.seniorityDate);
        EXPECT_EQ(s.r.w.w_TAnt, 11);  // rather than 9 from 01.01.2015
        EXPECT_DOUBLE_EQ(s.r.db.TAG.rec.PORCENTAJE, 30);
    }
}

// With VerEMR "S" the look-up has to read EMR. When that statement fails the run stops, instead of
// going on as if there were no earlier employments.
TEST(Seniority, RefusedEmploymentStatementStopsTheRun) {
    SeniorityWorld s;
    s.Configure({{"FRT:VerEMR", "S"}});
    s.backend->execute("DROP TABLE EMR");
    EXPECT_THROW(s.r.measure.BuscarAntiguedad(), RunStopped);
}

TEST(Seniority, TracesFollowTheConceptSwitch) {
    SeniorityWorld s;
    s.Configure({{"FRT:VerEMR", "S"}});
    s.r.prm.Debug = 1;  // the run's switch does not apply here
    s.r.measure.BuscarAntiguedad();
    EXPECT_TRUE(s.Trace().empty());

    // The concept's own switch is what turns these lines on. The first call left the trace empty,
    // so all that follows comes from the second.
    s.r.frt.DEBUG = 1;
    s.r.measure.BuscarAntiguedad();
    EXPECT_TRUE(
        s.TraceHas(" Buscar Antiguedad del 01.01.2023 al 31.12.2023 Dias Ano 365 Tabla Antiguedad "
                   " Antiguedad Vigente 01.01.2015"));
    EXPECT_TRUE(s.TraceHas(" Dias Trabajados por Multiples Retiros 0 FRT:VerEMR S"));
    // 31.12.2023 is 3,286 days after 01.01.2015, just over 9 years of 365 days.
    EXPECT_TRUE(s.TraceHas(" w_TAnt# 9"));
    // the statements of the settings row and of the earlier employments, as
    // each is run, between the lines of the look-up
    const auto t = s.Trace();
    // Gives the position of the first equal line, or the size of the trace when there is none. A
    // missing line would therefore pass as a late one, which is why emr is checked against the
    // size before the order is compared.
    const auto at = [&](const std::string& line) { return std::find(t.begin(), t.end(), line) - t.begin(); };
    const auto vld = at("SELECT * FROM VLD"),
               emr = at("SELECT * FROM EMR  WHERE  EMR.EMPLEADO = 'E1' ORDER BY EMR.F_ANTIGUEDAD");
    ASSERT_LT(emr, static_cast<long>(t.size())) << ::testing::PrintToString(t);
    EXPECT_LT(at(" Buscar Antiguedad del 01.01.2023 al 31.12.2023 Dias Ano 365 Tabla Antiguedad "
                 " Antiguedad Vigente 01.01.2015"),
              vld);
    // The settings row is read directly before the employments, because its INCLUYE_DIA decides
    // how their days are counted.
    EXPECT_EQ(vld + 1, emr);
    EXPECT_LT(emr, at(" Dias Trabajados por Multiples Retiros 0 FRT:VerEMR S"));
}

}  // namespace
}  // namespace frtgn::test
