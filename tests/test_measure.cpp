// Period measurement against hand-worked windows and counts: the day count
// around the change date with its February top-up and the vacation
// narrowing (the payments already made, the average basis and the
// split-base value are in test_measure_payments.cpp). Common state
// (measure_fixture.h): employee E1 of payroll 01/01 hired long ago, concept
// C1, report period 1 January to 31 March 2023.
#include "measure_fixture.h"

namespace frtgn::test {
namespace {

// ---------------------------------------------------------------- day count

TEST(MeasureDays, CountsAroundTheChangeDate) {
    // Before any top-up, w_DA is the change date minus the first day and w_DD is the last day
    // minus the change date plus one, so the change date itself counts as a day after. January
    // with the change on the 16th gives 16 - 1 = 15 and 31 - 16 + 1 = 16. Neither count stops at
    // zero: a change on 10 February against a window ending 31 January gives 40 and -9.
    struct Case {
        const char* name;
        const char* tipcld;
        int32_t first, last, change;
        // A blank, N or n turns the top-up off; other text leaves it on, so "No" still adds the
        // days.
        const char* pagaDiasFeb;
        // Commercial months have 30 days, so 1 January to 1 March makes 60; the top-up adds what
        // February lacks, 2 days in 2023 (62) or 1 in 2024 (61). It goes to w_DA when February
        // ends before the change and to w_DD when it ends after: with the change on 15 February,
        // 28 - 15 + 1 = 14 days become 16.
        double wantDA, wantDD;
    } cases[] = {
        {"calendar January", " ", D(2023, 1, 1), D(2023, 1, 31), D(2023, 1, 16), "", 15, 16},
        {"commercial January: day 31 counts as 31", "C", D(2023, 1, 1), D(2023, 1, 31), D(2023, 1, 16), "", 15, 16},
        {"commercial to 30 March, no top-up", "C", D(2023, 1, 1), D(2023, 3, 30), D(2023, 3, 1), "", 60, 30},
        {"commercial to 30 March, February before the change", "C", D(2023, 1, 1), D(2023, 3, 30), D(2023, 3, 1), "S",
         62, 30},
        {"the same in a leap year", "C", D(2024, 1, 1), D(2024, 3, 30), D(2024, 3, 1), "S", 61, 30},
        {"February ends after the change", "C", D(2023, 2, 1), D(2023, 2, 28), D(2023, 2, 15), "S", 14, 16},
        {"top-up off with N", "C", D(2023, 1, 1), D(2023, 3, 30), D(2023, 3, 1), "N", 60, 30},
        {"top-up off with n", "C", D(2023, 1, 1), D(2023, 3, 30), D(2023, 3, 1), "n", 60, 30},
        {"top-up on with No", "C", D(2023, 1, 1), D(2023, 3, 30), D(2023, 3, 1), "No", 62, 30},
        // lower case: calendar days here, yet the February top-up still applies
        {"lower-case c", "c", D(2023, 1, 1), D(2023, 3, 31), D(2023, 3, 1), "S", 59 + 2, 31},
        {"calendar with top-up switch on", " ", D(2023, 1, 1), D(2023, 3, 31), D(2023, 3, 1), "S", 59, 31},
        {"change after the window", " ", D(2023, 1, 1), D(2023, 1, 31), D(2023, 2, 10), "", 40, -9},
        {"change before the window", " ", D(2023, 1, 10), D(2023, 1, 31), D(2023, 1, 1), "", -9, 31},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, because BuscarDias leaves its results in the run's buffers
        // and a stored parameter would carry over into the next row.
        MeasureFixture f;
        f.Window(c.first, c.last);
        f.Params({{"Frt:PagaDiasFeb", c.pagaDiasFeb}});
        FrtgnRun& r = *f.run;
        r.frt.TIPCLD = c.tipcld;
        r.db.GLO.W_F_CAMBIO = c.change;
        r.measure.BuscarDias();
        EXPECT_EQ(r.w.w_DA, c.wantDA) << c.name;
        EXPECT_EQ(r.w.w_DD, c.wantDD) << c.name;
        EXPECT_EQ(r.w.f_ini, c.first) << c.name;
        EXPECT_EQ(r.w.f_fin, c.last) << c.name;
        // Without a vacation type the change date must come out as it went in; later concepts
        // count from the same global field.
        EXPECT_EQ(r.db.GLO.W_F_CAMBIO, c.change) << c.name;
        EXPECT_TRUE(f.Trace().empty()) << c.name;  // concept debug off
    }
}

// The two ends fall back separately: a missing, empty, zero, negative or non-numeric value takes
// that end from the report period. An empty first day with "20230215" as the last therefore gives
// 1 January to 15 February.
TEST(MeasureDays, WindowFromParametersOrReportPeriod) {
    struct Case {
        const char* first;
        const char* last;
        int32_t wantFirst, wantLast;
    } cases[] = {
        {nullptr, nullptr, D(2023, 1, 1), D(2023, 3, 31)}, {"0", "0", D(2023, 1, 1), D(2023, 3, 31)},
        {"abc", "-5", D(2023, 1, 1), D(2023, 3, 31)},      {"20230201", "20230215", D(2023, 2, 1), D(2023, 2, 15)},
        {"", "20230215", D(2023, 1, 1), D(2023, 2, 15)},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        // A null pointer means the parameter is not stored at all, which must give the same window
        // as a stored "0".
        if (c.first) f.Param("C1", "Frt:FIniRtr", c.first);
        if (c.last) f.Param("C1", "Frt:FFinRtr", c.last);
        f.LoadParameters();
        f.run->measure.BuscarDias();
        EXPECT_EQ(f.run->frt.FINIRTR, c.wantFirst) << (c.first ? c.first : "none");
        EXPECT_EQ(f.run->frt.FFINRTR, c.wantLast) << (c.last ? c.last : "none");
        // The change date is 1 March here, so a window that closes earlier gives a negative count:
        // for 15 February it is -14 + 1 = -13.
        EXPECT_EQ(f.run->w.w_DD, c.wantLast - D(2023, 3, 1) + 1);
    }
    // a day number is taken as it is
    MeasureFixture f;
    f.Window(D(2023, 2, 1), D(2023, 2, 20));
    f.LoadParameters();
    f.run->measure.BuscarDias();
    EXPECT_EQ(f.run->frt.FINIRTR, D(2023, 2, 1));
    EXPECT_EQ(f.run->frt.FFINRTR, D(2023, 2, 20));
}

TEST(MeasureDays, TraceOfACommercialCountWithFebruaryTopUp) {
    MeasureFixture f;
    f.Window(D(2023, 1, 1), D(2023, 3, 30));
    f.Params({{"Frt:PagaDiasFeb", "S"}, {"Frt:Debug", "1"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.frt.TIPCLD = "C";
    r.measure.BuscarDias();
    // The order of the lines is the order of the work: the plain count (30 after, 60 before), then
    // manejofebrero with its 30 - 28 = 2 days, then w_DA raised to 62. Moving the top-up ahead of
    // the count would change the text as well as the result.
    const std::vector<std::string> want = {
        " INICIO BuscarDias Fecha Inicial 01.01.2023 Fecha Final 30.03.2023 Fecha Cambio 01.03.2023 Frt:TpRtr DS" +
            std::string(11, ' ') + "Frt:VerFecHVA",
        " Dias Despues 30 Dias Antes 60 Fecha Inicial 01.01.2023 Fecha Final 30.03.2023 Fecha Cambio 01.03.2023",
        "--inicio manejofebrero Frt:PagaDiasFeb S    TBC:Concepto C1",
        "-- en manejofebrero DayF$ 28 FechaFeb$ 28.02.2023 f_ctrlFbrero$ 01.02.2023",
        "   f_ini$ 01.01.2023 f_fin$ 30.03.2023",
        "--fin manejofebrero  SUMAR DIASFEB# 2",
        " Dias ANTES w_Da$ 62 despues de sumar Dias Antes DIASFEB# 2",
    };
    EXPECT_EQ(f.Trace(), want);
}

TEST(MeasureDays, TopUpAfterTheChangeIsTracedAsDaysAfter) {
    MeasureFixture f;
    f.Window(D(2023, 2, 1), D(2023, 2, 28));
    f.Params({{"Frt:PagaDiasFeb", "S"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.frt.TIPCLD = "C";
    r.db.GLO.W_F_CAMBIO = D(2023, 2, 15);
    r.measure.BuscarDias();
    // February ends on the 28th, past the change on the 15th, so the 2 days join the days after:
    // 14 + 2 = 16. Comparing the last line is enough to show which of the two counts was raised.
    EXPECT_EQ(f.Trace().back(), " Dias Despues w_Dd$ 16 despues de sumar Dias Antes DIASFEB# 2");
}

// ---------------------------------------------------------------- February

TEST(MeasureFebruary, ShortfallOfTheFebruaryTheWindowEndsIn) {
    // manejofebrero takes the year from the window's last day, finds the end of that year's
    // February and, if that date lies in the window with both ends included, sets DIASFEB to 30
    // minus its day. A window from November 2023 to March 2024 therefore looks at 29 February 2024
    // and gives 1.
    struct Case {
        const char* name;
        const char* paga;
        const char* tipcld;
        int32_t first, last;
        int wantDays;
        // The date is set once the switch and the calendar allow a top-up, even if the window then
        // misses it: the March window keeps 28 February 2023 beside 0 days.
        int32_t wantFechaFeb;  // 0: not computed
    } cases[] = {
        {"common year", "S", "C", D(2023, 1, 1), D(2023, 3, 31), 2, D(2023, 2, 28)},
        {"leap year", "S", "C", D(2024, 1, 1), D(2024, 3, 31), 1, D(2024, 2, 29)},
        {"March only", "S", "C", D(2023, 3, 1), D(2023, 3, 31), 0, D(2023, 2, 28)},
        {"window ends on 28 February", "S", "C", D(2023, 2, 1), D(2023, 2, 28), 2, D(2023, 2, 28)},
        {"window starts on 28 February", "S", "C", D(2023, 2, 28), D(2023, 3, 31), 2, D(2023, 2, 28)},
        {"two Februaries: only the last one", "S", "C", D(2023, 11, 1), D(2024, 3, 31), 1, D(2024, 2, 29)},
        {"window ends before February", "S", "C", D(2023, 1, 1), D(2023, 1, 31), 0, D(2023, 2, 28)},
        {"No leaves it on", "No", "C", D(2023, 1, 1), D(2023, 3, 31), 2, D(2023, 2, 28)},
        {"any text leaves it on", "X", "C", D(2023, 1, 1), D(2023, 3, 31), 2, D(2023, 2, 28)},
        {"lower-case c counts as commercial", "S", "c", D(2023, 1, 1), D(2023, 3, 31), 2, D(2023, 2, 28)},
        {"blank switch", "", "C", D(2023, 1, 1), D(2023, 3, 31), 0, 0},
        {"N", "N", "C", D(2023, 1, 1), D(2023, 3, 31), 0, 0},
        {"n", "n", "C", D(2023, 1, 1), D(2023, 3, 31), 0, 0},
        {"calendar counting", "S", " ", D(2023, 1, 1), D(2023, 3, 31), 0, 0},
        {"J calendar", "S", "J", D(2023, 1, 1), D(2023, 3, 31), 0, 0},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        f.Params({{"Frt:PagaDiasFeb", c.paga}});
        FrtgnRun& r = *f.run;
        // The 7 shows that DIASFEB is set anew on the early exits too. If a switched-off concept
        // kept the old value, an earlier concept's top-up could be taken for its own.
        r.w.DIASFEB = 7;  // left by an earlier count
        r.frt.TIPCLD = c.tipcld;
        r.w.f_ini = c.first;
        r.w.f_fin = c.last;
        r.measure.manejofebrero();
        EXPECT_EQ(r.w.DIASFEB, c.wantDays) << c.name;
        EXPECT_EQ(r.w.FechaFeb, c.wantFechaFeb) << c.name;
    }
}

TEST(MeasureFebruary, SwitchIsReadForTheConceptOfTheGlobalBuffer) {
    MeasureFixture f;
    // The switch is stored under C2 alone, so the result shows which concept the look-up used.
    f.Params({{"Frt:PagaDiasFeb", "S"}}, "C2");
    FrtgnRun& r = *f.run;
    r.frt.TIPCLD = "C";
    r.w.f_ini = D(2023, 1, 1);
    r.w.f_fin = D(2023, 3, 31);
    r.measure.manejofebrero();  // the buffer holds C1, which has no switch
    EXPECT_EQ(r.w.DIASFEB, 0);
    // The buffer field carries trailing blanks, and the look-up must still match the parameter
    // stored under plain C2.
    r.db.GLO.TAB_C.Concepto = "C2  ";
    r.measure.manejofebrero();
    EXPECT_EQ(r.w.DIASFEB, 2);
    EXPECT_EQ(r.frt.PAGADIASFEB, "S   ");
}

// ---------------------------------------------------------------- vacations

struct VacRow {
    const char* year;
    // The return date is the first day back and not a day of vacation, so the last vacation day is
    // back - 1: leaving on 10 March and back on the 20th gives a window of 10 to 19 March.
    int32_t leave, back;
    // The look-up compares the state as text with '1' and upwards, so "0" is skipped while "1" and
    // "2" are read.
    const char* state = "1";
};

struct VacCase {
    const char* name;
    std::vector<VacRow> rows;
    Params params;
    int32_t change;
    // 1 when a vacation meets the window, otherwise 0. With 0 the window stays as it was and both
    // day counts are zero, not the days of the whole window.
    double wantFvac;
    int32_t wantIni, wantFin;  // the window left (March when no vacation)
    // Counted over the narrowed window but from the unchanged change date, so a vacation after the
    // change gives a negative w_DA: for 10 to 19 March and a change on 1 March, 1 - 10 = -9 and 19
    // - 1 + 1 = 19.
    double wantDA, wantDD;
    // Frt:ValFVac S moves a change date lying before the vacation to its first day, which turns -9
    // and 19 into 0 and 10. A change on 15 March, already inside, stays and gives 5 and 5.
    int32_t wantChange;
};

TEST(MeasureVacations, WindowNarrowedToTheVacation) {
    const int32_t mar1 = D(2023, 3, 1), mar31 = D(2023, 3, 31);
    // A vacation counts if the return is on or after the window's first day and the leave on or
    // before its last. The result is not clipped to the window: leaving on 31 March runs on to 9
    // April and gives 40 days after. Frt:VerFSalR S also drops a vacation that began before the
    // window.
    const VacCase cases[] = {
        {"one vacation inside",
         {{"2023", D(2023, 3, 10), D(2023, 3, 20)}},
         {},
         mar1,
         1,
         D(2023, 3, 10),
         D(2023, 3, 19),
         -9,
         19,
         mar1},
        {"change date moved to the vacation start",
         {{"2023", D(2023, 3, 10), D(2023, 3, 20)}},
         {{"Frt:ValFVac", "S"}},
         mar1,
         1,
         D(2023, 3, 10),
         D(2023, 3, 19),
         0,
         10,
         D(2023, 3, 10)},
        {"ValFVac ignores case",
         {{"2023", D(2023, 3, 10), D(2023, 3, 20)}},
         {{"Frt:ValFVac", "s"}},
         mar1,
         1,
         D(2023, 3, 10),
         D(2023, 3, 19),
         0,
         10,
         D(2023, 3, 10)},
        {"change inside the vacation stays",
         {{"2023", D(2023, 3, 10), D(2023, 3, 20)}},
         {{"Frt:ValFVac", "S"}},
         D(2023, 3, 15),
         1,
         D(2023, 3, 10),
         D(2023, 3, 19),
         5,
         5,
         D(2023, 3, 15)},
        {"leaving before the window",
         {{"2023", D(2023, 2, 25), D(2023, 3, 5)}},
         {},
         mar1,
         1,
         D(2023, 2, 25),
         D(2023, 3, 4),
         4,
         4,
         mar1},
        {"leaving before the window with VerFSalR",
         {{"2023", D(2023, 2, 25), D(2023, 3, 5)}},
         {{"Frt:VerFSalR", "S"}},
         mar1,
         0,
         mar1,
         mar31,
         0,
         0,
         mar1},
        {"VerFSalR ignores case",
         {{"2023", D(2023, 2, 25), D(2023, 3, 5)}},
         {{"Frt:VerFSalR", "s"}},
         mar1,
         0,
         mar1,
         mar31,
         0,
         0,
         mar1},
        {"returning on the window start",
         {{"2023", D(2023, 2, 20), mar1}},
         {},
         mar1,
         1,
         D(2023, 2, 20),
         D(2023, 2, 28),
         9,
         0,
         mar1},
        {"leaving on the window end",
         {{"2023", mar31, D(2023, 4, 10)}},
         {},
         mar1,
         1,
         mar31,
         D(2023, 4, 9),
         -30,
         40,
         mar1},
        {"back before the window", {{"2023", D(2023, 2, 1), D(2023, 2, 28)}}, {}, mar1, 0, mar1, mar31, 0, 0, mar1},
        {"leaving after the window", {{"2023", D(2023, 4, 1), D(2023, 4, 10)}}, {}, mar1, 0, mar1, mar31, 0, 0, mar1},
        {"two vacations span the days between",
         {{"2024", D(2023, 3, 20), D(2023, 3, 25)}, {"2023", D(2023, 3, 5), D(2023, 3, 10)}},
         {},
         mar1,
         1,
         D(2023, 3, 5),
         D(2023, 3, 24),
         -4,
         24,
         mar1},
        {"the later row returning earlier wins",
         {{"2024", D(2023, 3, 10), D(2023, 3, 15)}, {"2023", D(2023, 3, 5), D(2023, 3, 25)}},
         {},
         mar1,
         1,
         D(2023, 3, 5),
         D(2023, 3, 14),
         -4,
         14,
         mar1},
        {"state 0 is not read", {{"2023", D(2023, 3, 10), D(2023, 3, 20), "0"}}, {}, mar1, 0, mar1, mar31, 0, 0, mar1},
        {"state 2 is read",
         {{"2023", D(2023, 3, 10), D(2023, 3, 20), "2"}},
         {},
         mar1,
         1,
         D(2023, 3, 10),
         D(2023, 3, 19),
         -9,
         19,
         mar1},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        // Both two-vacation cases insert 2024 first, while the look-up reads by year. The start
        // stays at 5 March from the 2023 row, and the end comes from the 2024 row read last, even
        // when that is the earlier one (14 March instead of 24).
        for (const auto& v : c.rows) f.Vac(v.year, v.leave, v.back, v.state);
        // These dates lie inside the window, so the rows that expect no vacation would fail if the
        // look-up lost its employee condition.
        f.Vac("2023", D(2023, 3, 2), D(2023, 3, 3), "1", "E2");  // another employee's
        f.Window(mar1, mar31);
        f.Params(c.params);
        FrtgnRun& r = *f.run;
        r.frt.TPRTR = Pad("V", 12);
        r.db.GLO.W_F_CAMBIO = c.change;
        r.measure.BuscarDias();
        EXPECT_EQ(r.w.fvac, c.wantFvac) << c.name;
        EXPECT_EQ(r.w.f_ini, c.wantIni) << c.name;
        EXPECT_EQ(r.w.f_fin, c.wantFin) << c.name;
        EXPECT_EQ(r.w.w_DA, c.wantDA) << c.name;
        EXPECT_EQ(r.w.w_DD, c.wantDD) << c.name;
        EXPECT_EQ(r.db.GLO.W_F_CAMBIO, c.wantChange) << c.name;
    }
}

TEST(MeasureVacations, EveryVacationTypeInAnyCaseIsNarrowed) {
    for (const char* type : {"V", "vu", "VN", "bv", "Vh"}) {
        MeasureFixture f;
        f.Window(D(2023, 3, 1), D(2023, 3, 31));
        f.LoadParameters();
        f.Vac("2023", D(2023, 3, 10), D(2023, 3, 20));
        f.run->frt.TPRTR = Pad(type, 12);
        f.run->measure.BuscarDias();
        // w_DD tells the two outcomes apart: 19 when the window was narrowed to end on 19 March,
        // 31 when it still ends on the 31st.
        EXPECT_EQ(f.run->w.w_DD, 19) << type;
    }
    // "VX" shows that the type is matched as a whole; a leading V is not enough to start the
    // vacation look-up.
    for (const char* type : {"DS", "PTUD", "", "VX"}) {
        MeasureFixture f;
        f.Window(D(2023, 3, 1), D(2023, 3, 31));
        f.LoadParameters();
        f.Vac("2023", D(2023, 3, 10), D(2023, 3, 20));
        f.run->frt.TPRTR = Pad(type, 12);
        f.run->measure.BuscarDias();
        EXPECT_EQ(f.run->w.w_DD, 31) << type;
    }
}

TEST(MeasureVacations, NoVacationMeansNoDaysAndNoFebruaryTopUp) {
    MeasureFixture f;
    f.Window(D(2023, 1, 1), D(2023, 3, 31));
    f.Params({{"Frt:PagaDiasFeb", "S"}});
    FrtgnRun& r = *f.run;
    r.frt.TPRTR = Pad("vu", 12);
    r.frt.TIPCLD = "C";
    // The window holds 28 February and both switch and calendar would allow 2 days, so a zero
    // DIASFEB shows that BuscarDias stops before the top-up when no vacation is found.
    r.measure.BuscarDias();
    EXPECT_EQ(r.w.w_DA, 0);
    EXPECT_EQ(r.w.w_DD, 0);
    EXPECT_EQ(r.w.DIASFEB, 0);
    EXPECT_EQ(r.w.FechaFeb, 0);  // manejofebrero never ran
}

TEST(MeasureVacations, MovedChangeDateHoldsForLaterConcepts) {
    MeasureFixture f;
    f.Window(D(2023, 3, 1), D(2023, 3, 31));
    f.Params({{"Frt:ValFVac", "S"}});
    f.Vac("2023", D(2023, 3, 10), D(2023, 3, 20));
    FrtgnRun& r = *f.run;
    r.frt.TPRTR = Pad("V", 12);
    r.measure.BuscarDias();
    EXPECT_EQ(r.db.GLO.W_F_CAMBIO, D(2023, 3, 10));
    // the next concept, of another type, counts from the moved date
    r.w.w_DA = r.w.w_DD = 0;
    r.frt.TPRTR = Pad("DS", 12);
    r.measure.BuscarDias();
    // From the moved date, 10 - 1 = 9 and 31 - 10 + 1 = 22; from the old one they would be 0 and
    // 31. The window itself is set afresh on this call, since the first one had left it at 10 to
    // 19 March.
    EXPECT_EQ(r.w.w_DA, 9);
    EXPECT_EQ(r.w.w_DD, 22);
}

TEST(MeasureVacations, HistoryIsReadWhenAskedWhateverItHolds) {
    for (const char* verFecHva : {"S", "s"}) {
        MeasureFixture f;
        f.Window(D(2023, 3, 1), D(2023, 3, 31));
        f.Params({{"Frt:VerFecHVA", verFecHva}});
        f.Vac("2023", D(2023, 3, 2), D(2023, 3, 4));  // the table is not read
        f.Hva("2024", D(2023, 3, 20), D(2023, 3, 25));
        f.Hva("2023", D(2023, 3, 12), D(2023, 3, 15));
        FrtgnRun& r = *f.run;
        r.frt.TPRTR = Pad("VN", 12);
        r.measure.BuscarDias();
        // The history replaces the vacation table: reading the VAC row as well would have brought
        // the start forward to 2 March. The two history rows span 12 March to 25 - 1 = 24 March,
        // which is 24 days counted from the change on the 1st.
        EXPECT_EQ(r.w.f_ini, D(2023, 3, 12)) << verFecHva;
        EXPECT_EQ(r.w.f_fin, D(2023, 3, 24)) << verFecHva;
        EXPECT_EQ(r.w.w_DD, 24) << verFecHva;
    }
}

TEST(MeasureVacations, TraceOfTheVacationTable) {
    MeasureFixture f;
    f.Vac("2023", D(2023, 3, 10), D(2023, 3, 20));
    FrtgnRun& r = *f.run;
    // the state BuscarDias leaves before the look-up
    r.frt.DEBUG = 1;
    r.frt.FINIRTR = D(2023, 3, 1);
    r.frt.FFINRTR = D(2023, 3, 31);
    r.frt.VALFVAC = "S   ";
    r.frt.VERFSALR = "    ";
    r.measure.BuscarVAC();
    // The return date is still the 20th in the line with fvac$; the last line shows the window
    // after the step back to the 19th and the change date moved to the 10th.
    const std::vector<std::string> want = {
        " FILTRADO VAC  SELECT * FROM VAC WHERE  VAC.EMPLEADO = 'E1' AND  VAC.ESTADO  >= '1' ORDER BY VAC.ANO",
        " VAC:F_Reg_R 20.03.2023 Frt:FIniRtr 01.03.2023 Vac:F_Sal_R 10.03.2023 Frt:FFinRtr 31.03.2023",
        " Frt:VerFSalR" + std::string(6, ' ') + "Vac:F_Sal_R 10.03.2023 Frt:FIniRtr 01.03.2023",
        " fvac$ 1 Fecha Salida 10.03.2023 Fecha Regreso 20.03.2023 fsv$ 10.03.2023 Frt:ValFVac S",
        " Frt:ValFVac S    Fecha Inicial 10.03.2023 Fecha Final 19.03.2023 Fecha Cambio 10.03.2023",
    };
    EXPECT_EQ(f.Trace(), want);
}

TEST(MeasureVacations, TraceOfTheHistoryShowsTheLastDayOfVacation) {
    MeasureFixture f;
    f.Hva("2023", D(2023, 3, 10), D(2023, 3, 20));
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.frt.FINIRTR = D(2023, 3, 1);
    r.frt.FFINRTR = D(2023, 3, 31);
    // N keeps the change date on 1 March although the vacation starts later, as the last trace
    // line shows.
    r.frt.VALFVAC = "N   ";
    r.measure.BuscarHVA();
    // Unlike the VAC statement, this one has no condition on a state, so history rows are read
    // whatever their state.
    const std::vector<std::string> want = {
        " FILTRADO HVA  SELECT * FROM HVA WHERE  HVA.EMPLEADO = 'E1' ORDER BY HVA.ANO",
        " HVA:F_Reg_R 20.03.2023 Frt:FIniRtr 01.03.2023 HVA:F_Sal_R 10.03.2023 Frt:FFinRtr 31.03.2023",
        " Frt:VerFSalR" + std::string(6, ' ') + "HVA:F_Sal_R 10.03.2023 Frt:FIniRtr 01.03.2023",
        " fvac$ 1 FchSalVac$ 10.03.2023 FchRegVac$ 19.03.2023 Fecha Cambio 01.03.2023 Frt:ValFVac N",
    };
    EXPECT_EQ(f.Trace(), want);
}

TEST(MeasureVacations, RefusedStatementStopsTheRun) {
    MeasureFixture f;
    // With the table gone the database itself refuses the statement. The run must stop there,
    // because a failed read taken for an empty one would look like an employee without vacation
    // and give zero days.
    f.backend->execute("DROP TABLE VAC");
    FrtgnRun& r = *f.run;
    EXPECT_THROW(r.measure.BuscarVAC(), RunStopped);
}

}  // namespace
}  // namespace frtgn::test
