// Hours-valued concepts ("PTUD"): salary periods from the salary history,
// programmed hours per period and attendance hours, against values worked
// out by hand (novelty hours and the subject valuations are in
// test_hours_subjects.cpp). Common state: hours_world.h.
#include "hours_world.h"

namespace frtgn::test {
namespace {

// ---- salary periods ----

TEST(HoursPeriods, BuiltFromTheSalaryHistory) {
    // One salary history and what RevisarAumento makes of it in the window 01.01.2023 to
    // 31.12.2023. tipos is no plain list of distinct types: two monthly rows in a row give M, but
    // the DMM case keeps both. fchUltSlr is set only where the last change lies after the window
    // and another row is taken in its place.
    struct Case {
        const char* name;
        std::vector<HistoryRow> history;
        int32_t lastChange;
        const char* revSalPost;
        std::vector<int32_t> starts;
        const char* tipos;
        int32_t fchUltSlr;
    };
    // The 2020 row of the first case gives no period, as a nearer change precedes the last one.
    // Day-valued rows make periods only beside monthly ones: D, M, D gives three, D alone none.
    // With RevSalPost S the row dated after the last change stands for the salary before it, so a
    // last change of 01.02.2024 yields the row of 01.05.2024.
    const Case cases[] = {
        {"monthly salaries, last change in the window",
         {{D(2020, 1, 1), "M", "L0"}, {D(2023, 3, 1), "M", "L1"}, {D(2023, 6, 1), "M", "L2"}},
         D(2023, 6, 1),
         "N",
         {D(2023, 3, 1), D(2023, 6, 1)},
         "M",
         0},
        {"only day-valued salaries",
         {{D(2020, 1, 1), "D", "L0"}, {D(2023, 3, 1), "D", "L1"}, {D(2023, 6, 1), "D", "L2"}},
         D(2023, 6, 1),
         "N",
         {},
         "D",
         0},
        {"day, month, day",
         {{D(2023, 2, 1), "D", "L0"}, {D(2023, 4, 1), "M", "L1"}, {D(2023, 9, 1), "D", "L2"}},
         D(2023, 4, 1),
         "N",
         {D(2023, 2, 1), D(2023, 4, 1), D(2023, 9, 1)},
         "DMD",
         0},
        {"two rows of one date: the first only",
         {{D(2023, 3, 1), "M", "L0"}, {D(2023, 6, 1), "M", "L1"}, {D(2023, 6, 1), "D", "L2"}},
         D(2023, 6, 1),
         "N",
         {D(2023, 3, 1), D(2023, 6, 1)},
         "M",
         0},
        {"later change in the window, RevSalPost N",
         {{D(2023, 3, 1), "M", "L0"}, {D(2023, 6, 1), "M", "L1"}, {D(2023, 9, 1), "D", "L2"}},
         D(2023, 6, 1),
         "N",
         {D(2023, 3, 1), D(2023, 6, 1), D(2023, 9, 1)},
         "MD",
         0},
        {"later change in the window, RevSalPost S: the later row is the earlier salary",
         {{D(2023, 3, 1), "M", "L0"}, {D(2023, 6, 1), "M", "L1"}, {D(2023, 9, 1), "D", "L2"}},
         D(2023, 6, 1),
         "S",
         {D(2023, 3, 1), D(2023, 6, 1), D(2023, 9, 1)},
         "DMM",
         0},
        {"last change before the window", {{D(2022, 5, 1), "M", "L1"}}, D(2022, 5, 1), "N", {}, "", 0},
        {"last change after the window",
         {{D(2023, 3, 1), "M", "L0"}, {D(2024, 2, 1), "M", "L1"}},
         D(2024, 2, 1),
         "N",
         {D(2023, 3, 1)},
         "M",
         D(2023, 3, 1)},
        {"last change after the window, RevSalPost S",
         {{D(2023, 3, 1), "M", "L0"}, {D(2024, 2, 1), "M", "L1"}, {D(2024, 5, 1), "M", "L2"}},
         D(2024, 2, 1),
         "S",
         {D(2024, 5, 1)},
         "M",
         D(2024, 5, 1)},
        {"last change after the window, no earlier row", {{D(2024, 2, 1), "M", "L1"}}, D(2024, 2, 1), "N", {}, "", 0},
        {"last change after the window, earlier row day-valued",
         {{D(2023, 3, 1), "D", "L0"}, {D(2024, 2, 1), "M", "L1"}},
         D(2024, 2, 1),
         "N",
         {},
         "D",
         D(2023, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        h.History(c.history);
        h.Employee(c.lastChange);
        h.r.frt.REVSALPOST = Pad(c.revSalPost, 4);
        // RevisarAumento is called without LiquidarPTUD, so TIPOS is blanked by hand and no
        // subjects are needed: only the building of periods is checked.
        h.r.loc.TIPOS = std::string(10, ' ');
        h.r.hours.RevisarAumento();
        EXPECT_EQ(h.Starts(), c.starts);
        EXPECT_EQ(Clip(h.r.loc.TIPOS), c.tipos);
        EXPECT_EQ(h.r.loc.FchUltSlr, c.fchUltSlr);
    }
}

TEST(HoursPeriods, EachPeriodEndsAtTheNextChangeAndGetsItsProgrammedHours) {
    // One monthly subject of 240000 a month: each programmed hour is worth
    // 1000, so the value is the sum of the periods' programmed hours.
    struct Case {
        const char* name;
        std::vector<int32_t> changes;  // the last one is EMP:F_ULT_SALAR
        // Each end is the day after the period's last day, hence 01.01.2024 for a window closing
        // on 31.12.2023. Hours are days x 8: 01.03 to 01.06 is 92 days, 736 hours.
        std::vector<int32_t> ends;
        std::vector<int> hours;
    };
    // The first two cases cut the same ten months differently and both come to 2448 hours: a
    // further change neither loses nor doubles a day.
    const Case cases[] = {
        {"two periods", {D(2023, 3, 1), D(2023, 6, 1)}, {D(2023, 6, 1), D(2024, 1, 1)}, {736, 1712}},
        {"three periods",
         {D(2023, 3, 1), D(2023, 5, 1), D(2023, 6, 1)},
         {D(2023, 5, 1), D(2023, 6, 1), D(2024, 1, 1)},
         {488, 248, 1712}},
        {"one period", {D(2023, 6, 1)}, {D(2024, 1, 1)}, {1712}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        for (int32_t d : c.changes) h.Salary(d, "M");
        h.Subjects("L1", {{"A1", 240000, "1"}});
        h.Employee(c.changes.back());
        // HORARPRD keeps the last period's hours, so those of the earlier periods are read from
        // the trace, which needs Debug on.
        h.r.prm.Debug = 1;
        h.r.hours.LiquidarPTUD();
        EXPECT_EQ(h.Ends(), c.ends);
        double total = 0;
        for (size_t i = 0; i < c.ends.size(); ++i) {
            total += c.hours[i] * 1000.0;
            EXPECT_TRUE(h.TraceHas(" QEMPM:FECHA " + DateDots(c.changes[i]) + " QEMPM:FECHASIG " + DateDots(c.ends[i]) +
                                   " LOC:HORARPRD " + std::to_string(c.hours[i])))
                << i;
        }
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, total);
        // the window is left at the last period's
        EXPECT_EQ(h.r.loc.FINICIAL, D(2023, 6, 1));
        // FFINAL is the last day itself, one day before the end the last period carries.
        EXPECT_EQ(h.r.loc.FFINAL, D(2023, 12, 31));
    }
}

// The last change lies after the window, so the row of 01.03.2023 gives the one period. It ends on
// the window's last day and not the day after, hence 305 days where the usual count gives 306.
// FINICIAL is not moved to the period's start either.
TEST(HoursPeriods, SinglePeriodBeforeALaterChangeRunsToTheWindowEnd) {
    HoursWorld h;
    h.Salary(D(2023, 3, 1), "M", "L0");
    h.Salary(D(2024, 2, 1), "M", "L1");
    h.Subjects("L1", {{"A1", 240000, "1"}});
    h.Employee(D(2024, 2, 1));
    h.r.hours.LiquidarPTUD();
    EXPECT_EQ(h.r.loc.HORARPRD, 305 * 8);  // 01.03.2023 to 31.12.2023, no day added
    EXPECT_EQ(h.r.loc.FINICIAL, D(2023, 1, 1));
    EXPECT_EQ(h.r.loc.FFINAL, D(2023, 12, 31));
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 2440 * 1000.0);
    // The period comes from the L0 row, but its hours are valued with the subjects of L1, the link
    // of the last change.
    EXPECT_EQ(Clip(h.r.loc.CNSEMPH), "L1");
}

// The 2020 row comes just before the last change, so it gives a period though it starts outside
// the window; its days count from the window's start.
TEST(HoursPeriods, ProgrammedHoursAreTruncatedPerPeriod) {
    HoursWorld h(7.5);
    h.Window(D(2023, 1, 1), D(2023, 1, 31));
    h.Salary(D(2020, 1, 1), "M", "L0");
    h.Salary(D(2023, 1, 29), "M", "L1");
    h.Subjects("L1", {{"A1", 240000, "1"}});
    h.Employee(D(2023, 1, 29));
    h.r.hours.LiquidarPTUD();
    ASSERT_EQ(h.Starts(), (std::vector<int32_t>{D(2020, 1, 1), D(2023, 1, 29)}));
    // 28 days x 7.5 = 210, then 3 days x 7.5 = 22.5 -> 22
    EXPECT_EQ(h.r.loc.HORARPRD, 22);
    // The total alone would not show the cut per period, since 31 x 7.5 = 232.5 also cuts to 232;
    // the check of HORARPRD does.
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, (210 + 22) * 1000.0);
}

// The only salary row is older than the window, so there are no periods and the hours are the
// payroll period's, at 240000 / 240 = 1000 each. Type H still gets its 120 hours in HORARPRD, but
// no value.
TEST(HoursPeriods, WithoutPeriodsThePayrollHoursAreValuedByType) {
    struct Case {
        const char* type;
        double value;
    } cases[] = {{"M", 120 * 1000.0}, {"m", 120 * 1000.0}, {"H", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HoursWorld h;
        h.Salary(D(2022, 5, 1), c.type);
        h.Subjects("L1", {{"A1", 240000, "1"}});
        h.Employee(D(2022, 5, 1));
        h.r.hours.LiquidarPTUD();
        EXPECT_TRUE(h.r.QEMPM.empty());
        EXPECT_EQ(h.r.loc.HORARPRD, 120);  // 8 x 15
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, c.value);
    }
}

// Each case lacks one thing LiquidarPTUD needs, and the whole trace must be the one line naming
// it.
TEST(HoursPeriods, MissingDataIsReportedWithDebugOffAndValuesNothing) {
    struct Case {
        const char* name;
        bool salary;
        const char* link;
        bool subjects;
        const char* payrollType;
        std::string line;
    };
    const Case cases[] = {
        {"no salary row", false, "L1", true, "01", "Empleado " + kE1 + " sin salario definido"},
        {"no subject link", true, "", true, "01", "Empleado " + kE1 + " sin ASIGNATURAS DEFINIDAS"},
        {"no subjects for the link", true, "L9", false, "01", "Empleado " + kE1 + " SIGNATURAS NO ENCONTRADAS L9"},
        {"no payroll type", true, "L1", true, "99", "Empleado " + kE1 + " sin NOMINA DEFINIDA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        if (c.salary) h.Salary(D(2023, 6, 1), "M", c.link);
        if (c.subjects) h.Subjects(c.link, {{"A1", 240000, "1"}});
        h.Employee(D(2023, 6, 1), c.payrollType);
        // Left-over figures show what the failed call does: VALORLIQ drops from 77 to 0, so no
        // earlier value is paid, while TOTHRSRET, a total over the employee's concepts, keeps its
        // 3.
        h.r.loc.VALORLIQ = 77;
        h.r.loc.TOTHRSRET = 3;
        h.r.hours.LiquidarPTUD();
        EXPECT_EQ(h.r.loc.VALORLIQ, 0);
        EXPECT_EQ(h.r.loc.TOTHRSRET, 3);
        EXPECT_EQ(h.Trace(), std::vector<std::string>{c.line});
    }
}

// ---- attendance ----

TEST(HoursAttendance, HoursOfADay) {
    // With HorasMinutos N the time is a decimal number of hours; with S the minutes are written
    // after the point, so 08:00 to 15:20 is 7.2 for 7 h 20 min, and 07:15 to 15:00 is 7.45.
    // endDayOffset counts days after 10.03.2023.
    struct Case {
        const char* name;
        int start;
        int endDayOffset;
        int end;
        const char* hoursAndMinutes;
        double hours;
    };
    // Times count from midnight at 6000 to the minute, 360000 to the hour: 08:00 is 480 x 6000 =
    // 2880000.
    auto t = [](int hh, int mm) { return (hh * 60 + mm) * 6000; };
    const Case cases[] = {
        {"08:00 to 16:30", t(8, 0), 0, t(16, 30), "N", 8.5},
        {"08:00 to 16:30 as hours and minutes", t(8, 0), 0, t(16, 30), "S", 8.3},
        {"lower-case switch", t(8, 0), 0, t(16, 30), "s", 8.3},
        {"past midnight", t(22, 0), 1, t(6, 0), "N", 8},
        {"08:00 to 15:20", t(8, 0), 0, t(15, 20), "N", 22.0 / 3},
        {"08:00 to 15:20 as hours and minutes", t(8, 0), 0, t(15, 20), "S", 7.2},
        {"07:15 to 15:00 as hours and minutes", t(7, 15), 0, t(15, 0), "S", 7.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        h.Salary(D(2022, 5, 1), "D");
        h.Subjects("L1", {{"A1", 1, "1"}});  // one unit an hour: the value is the hours
        h.Employee(D(2022, 5, 1));
        h.r.prm.GenPTUD_D = Pad("S", 4);
        h.r.prm.HorasMinutos = Pad(c.hoursAndMinutes, 4);
        h.Attendance(D(2023, 3, 10), c.start, D(2023, 3, 10 + c.endDayOffset), c.end);
        h.r.hours.LiquidarPTUD();
        EXPECT_EQ(h.r.loc.TOTHRSRET, c.hours);
        EXPECT_EQ(h.r.loc.VALORLIQ, c.hours);
    }
}

TEST(HoursAttendance, DaysBeforeTheLastChangeAreValuedButNotRetroHours) {
    // Day-valued salaries only, so the whole window is walked at once. Days
    // after the paying period's end count as of that end.
    struct Case {
        int32_t periodEnd;
        // Hours that also go to TOTHRSRET. With the period ending on 31.01, the 15th and 20th are
        // not before the change of 15.01 and give 2 x 8 = 16. With the end on 14.01 both count as
        // of the 14th, before the change, and give 0.
        double retroHours;
    } cases[] = {{D(2023, 1, 31), 16}, {D(2023, 1, 14), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(DateDots(c.periodEnd));
        HoursWorld h;
        h.Window(D(2023, 1, 1), D(2023, 1, 31));
        h.r.db.CPR.rec.F_FINAL = c.periodEnd;
        h.Salary(D(2022, 1, 1), "D", "L0");
        h.Salary(D(2023, 1, 15), "D", "L1");
        h.Subjects("L1", {{"A1", 1000, "1"}});
        h.Employee(D(2023, 1, 15));
        h.r.prm.GenPTUD_D = Pad("S", 4);
        const int from = 8 * 360000, to = 16 * 360000;
        h.Attendance(D(2023, 1, 10), from, D(2023, 1, 10), to);
        h.Attendance(D(2023, 1, 15), from, D(2023, 1, 15), to);
        h.Attendance(D(2023, 1, 20), from, D(2023, 1, 20), to);
        // not read: another state, no entry time, outside the window
        h.Attendance(D(2023, 1, 21), from, D(2023, 1, 21), to, "2");
        h.Attendance(D(2023, 1, 22), from, D(2023, 1, 22), to, "1", "1", false);
        h.Attendance(D(2023, 2, 1), from, D(2023, 2, 1), to);
        h.r.hours.LiquidarPTUD();
        EXPECT_TRUE(h.r.QEMPM.empty());
        // All three days are paid in both cases, 3 x 8 hours, the 10th too at the rate of L1, the
        // only link with subjects here.
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 24 * 1000.0);
        EXPECT_DOUBLE_EQ(h.r.loc.TOTHRSRET, c.retroHours);
    }
}

// Two calls in one world stand for two concepts of one employee: VALORLIQ starts anew, TOTHRSRET
// is added to, 8 + 8 = 16.
TEST(HoursAttendance, RetroHoursAccumulateOverTheEmployeesConcepts) {
    HoursWorld h;
    h.Salary(D(2022, 5, 1), "D");
    h.Subjects("L1", {{"A1", 1000, "1"}});
    h.Employee(D(2022, 5, 1));
    h.r.prm.GenPTUD_D = Pad("S", 4);
    h.Attendance(D(2023, 3, 10), 8 * 360000, D(2023, 3, 10), 16 * 360000);
    h.r.hours.LiquidarPTUD();
    h.r.hours.LiquidarPTUD();
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 8000);  // each code starts from 0
    EXPECT_DOUBLE_EQ(h.r.loc.TOTHRSRET, 16);
}

}  // namespace
}  // namespace frtgn::test
