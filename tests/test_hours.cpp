// Hours-valued concepts ("PTUD"): salary periods from the salary history,
// programmed hours per period, attendance and novelty hours, and the subject
// valuations, against values worked out by hand.
// Common state: employee E1 of payroll type "01" (8 hours a day, 15 days a
// period, 240 hours a month), report window 01.01.2023 .. 31.12.2023,
// payment grouping "PAGO" = subjects A1, A2 and ZZ (ZZ is not a code).
#include <string>
#include <vector>

#include "fixture.h"
#include "report_support.h"

namespace frtgn::test {
namespace {

// The code as the EMP buffer holds it; the trace log keeps lines without
// trailing blanks.
const std::string kE1 = Pad("E1", 20);

struct Subject {
    const char* asignatura;
    double valor;
    const char* marca;
};

struct HistoryRow {
    int32_t date;
    const char* type;
    const char* link;
};

class HoursWorld : public RunFixture {
public:
    FrtgnRun& r = *run;

    explicit HoursWorld(double hoursPerDay = 8) {
        Insert("TNM", {{"TIPO_NOM", "01"}, {"HRS_DIA", hoursPerDay}, {"DIAS_P", 15.0}, {"HORS_POR_MES", 240.0}});
        for (const char* c : {"A1", "A2", "A3"}) Insert("CPT", {{"CONCEPTO", c}, {"FCTBSC", 0.0}});
        for (const char* c : {"A1", "A2", "ZZ"}) Insert("CAD", {{"AGRUPACION", "PAGO"}, {"CONCEPTO", c}});
        Window(D(2023, 1, 1), D(2023, 12, 31));
        r.frt.AGRPAGO = Pad("PAGO", 4);
        r.frt.REVSALPOST = Pad("N", 4);
        r.prm.GenPTUD_D = Pad("N", 4);
        r.prm.HorasMinutos = Pad("N", 4);
        r.db.GLO.ANO = "2023";
        r.db.GLO.MES = "01";
        r.db.GLO.PRD = "01";
    }
    // The report window, which is also the paying period here.
    void Window(int32_t from, int32_t to) {
        r.rpt.FCHINI = from;
        r.rpt.FCHFNL = to;
        r.db.CPR.rec.F_FINAL = to;
        r.loc.FINICIAL = r.loc.cprdesde = from;
        r.loc.FFINAL = r.loc.cprhasta = to;
    }
    void Employee(int32_t lastChange, const char* payrollType = "01") {
        Insert("EMP", {{"EMPLEADO", "E1"}, {"TIPO_NOM", payrollType}, {"F_ULT_SALAR", Cell::date(lastChange)}});
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = kE1;
        ASSERT_TRUE(r.db.EMP.GetByKey());
        r.db.TNM.Clear();
        r.db.TNM.rec.TIPO_NOM = Pad("01", 4);
        r.db.TNM.GetByKey();
    }
    void Salary(int32_t date, const char* type, const char* link = "L1") {
        Insert("HSL", {{"EMPLEADO", "E1"},
                       {"F_AUMENTO", Cell::date(date)},
                       {"SALARIO", 1000.0},
                       {"TPSALARIO", type},
                       {"CNSEMD", link}});
    }
    void History(const std::vector<HistoryRow>& rows) {
        for (const auto& h : rows) Salary(h.date, h.type, h.link);
    }
    void Subjects(const char* link, const std::vector<Subject>& subjects) {
        for (const auto& s : subjects)
            Insert("EMPM", {{"CNSEMPH", link},
                            {"EMPLEADO", "E1"},
                            {"ASIGNATRURA", s.asignatura},
                            {"VALOR", s.valor},
                            {"MARCA", s.marca}});
    }
    // A worked day of attendance, programmed on its start date.
    void Attendance(int32_t day, int startTime, int32_t endDay, int endTime, const char* estado = "1",
                    const char* manual = "1", bool entered = true) {
        Insert("PTUD", {{"EMPLEADO", "E1"},
                        {"ESTADO", estado},
                        {"HORA_ENTRADA", entered ? Cell::time(startTime) : Cell::null()},
                        {"FCH_PRG", Cell::date(day)},
                        {"F_INICIO", Cell::date(day)},
                        {"H_INICIO", Cell::time(startTime)},
                        {"F_FIN", Cell::date(endDay)},
                        {"H_FIN", Cell::time(endTime)},
                        {"MANUAL", manual}});
    }
    void Novelty(int32_t day, double hours, const char* code, const char* klass = "N", const char* marca = "1",
                 const char* mes = "01") {
        Insert("PTLQ", {{"ANO", "2023"},
                        {"MES", mes},
                        {"PERIODO", "01"},
                        {"EMPLEADO", "E1"},
                        {"F_NOVEDAD", Cell::date(day)},
                        {"CONCEPTO", code},
                        {"HORAS_AUT", hours},
                        {"HORARIO", "H1"},
                        {"CLASE_DIA", klass},
                        {"MARCA", marca}});
    }
    std::vector<int32_t> Starts() const {
        std::vector<int32_t> v;
        for (const auto& e : r.QEMPM) v.push_back(e.FECHA);
        return v;
    }
    std::vector<int32_t> Ends() const {
        std::vector<int32_t> v;
        for (const auto& e : r.QEMPM) v.push_back(e.FECHASIG);
        return v;
    }
};

// ---- salary periods ----

TEST(HoursPeriods, BuiltFromTheSalaryHistory) {
    struct Case {
        const char* name;
        std::vector<HistoryRow> history;
        int32_t lastChange;
        const char* revSalPost;
        std::vector<int32_t> starts;
        const char* tipos;
        int32_t fchUltSlr;
    };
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
        std::vector<int32_t> ends;
        std::vector<int> hours;
    };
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
        EXPECT_EQ(h.r.loc.FFINAL, D(2023, 12, 31));
    }
}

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
    EXPECT_EQ(Clip(h.r.loc.CNSEMPH), "L1");
}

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
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, (210 + 22) * 1000.0);
}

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
    struct Case {
        const char* name;
        int start;
        int endDayOffset;
        int end;
        const char* hoursAndMinutes;
        double hours;
    };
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
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 24 * 1000.0);
        EXPECT_DOUBLE_EQ(h.r.loc.TOTHRSRET, c.retroHours);
    }
}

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

// ---- novelties ----

TEST(HoursNovelties, MonthlySalaryPaysNoveltiesOutsideTheOrdinarySchedule) {
    struct Case {
        const char* name;
        int32_t day;
        double hours;
        const char* code;
        const char* klass;
        double value;
    };
    const Case cases[] = {
        {"extra hours", D(2023, 1, 10), 2, "HE1", "N", 10000},
        {"ordinary schedule", D(2023, 1, 12), 3, "ORD", "N", 0},
        {"ordinary code on another day class", D(2023, 1, 12), 3, "ORD", "F", 15000},
        {"no hours", D(2023, 1, 15), 0, "HE1", "N", 0},
        {"31st after the period end counts as of the end", D(2023, 1, 31), 1, "HE1", "N", 5000},
        {"1st after the period end keeps its date", D(2023, 2, 1), 4, "HE1", "N", 0},
        {"before the window", D(2022, 12, 20), 6, "HE1", "N", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        h.Window(D(2023, 1, 1), D(2023, 1, 30));
        h.Salary(D(2022, 5, 1), "M");
        h.Employee(D(2022, 5, 1));
        HcpRecord ordinary;
        ordinary.HORARIO = Pad("H1", 4);
        ordinary.CLASE_DIA = "N";
        ordinary.CONCEPTO = Pad("ORD", 4);
        h.r.QHCP.push_back(ordinary);
        h.Novelty(c.day, c.hours, c.code, c.klass);
        h.Novelty(D(2023, 1, 10), 9, "HE1", "N", "1", "02");  // another payroll period
        h.r.lib.O_CNSHSL();
        h.r.loc.CNSEMPHACT = Pad("L1", 40);
        h.r.w.SALARIOH = 5000;
        h.r.hours.HorasNovedad();
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, c.value);
        EXPECT_EQ(h.r.loc.OPERACION, c.value > 0 ? "4" : " ");
    }
}

TEST(HoursNovelties, MonthlySalaryAddsNoveltiesToTheProgrammedHours) {
    HoursWorld h;
    h.Salary(D(2022, 5, 1), "M");
    h.Subjects("L1", {{"A1", 1200000, "1"}, {"A2", 600000, "2"}});
    h.Employee(D(2022, 5, 1));
    h.Novelty(D(2023, 1, 10), 2, "HE1");
    h.r.hours.LiquidarPTUD();
    // 2 hours at 1200000 / 240; then 120 programmed hours for each subject
    EXPECT_DOUBLE_EQ(h.r.w.SALARIOH, 5000);
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 2 * 5000 + 120 * 1200000 / 240.0 + 120 * 600000 / 240.0);
    EXPECT_EQ(h.r.loc.OPERACION, " ");       // the subjects were valued last
    EXPECT_DOUBLE_EQ(h.r.loc.TOTHRSRET, 0);  // novelty hours are not attendance
}

TEST(HoursNovelties, DayValuedSalaryValuesTheNoveltyPerSubject) {
    struct Case {
        const char* marca;
        double value;
    } cases[] = {{"1", 297500}, {"2", 170000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marca);
        HoursWorld h;
        h.Salary(D(2022, 5, 1), "D");
        h.Subjects("L1", {{"A1", 20000, "1"}, {"A2", 15000, "2"}});
        h.Employee(D(2022, 5, 1));
        h.Novelty(D(2023, 1, 10), 8.5, "HE1", "N", c.marca);
        h.r.hours.LiquidarPTUD();
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, c.value);
    }
}

TEST(HoursNovelties, RefusedStatementStopsTheRunWithTheStatementOnTheClipboard) {
    HoursWorld h;
    h.Salary(D(2022, 5, 1), "M");
    h.Employee(D(2022, 5, 1));
    TempDir app;
    h.r.db.GLO.appPath = app.path().string() + "/";
    h.backend->execute("DROP TABLE PTLQ");
    const std::string stmt =
        "SELECT * FROM PTLQ  WHERE  PTLQ.ANO = '2023' AND  PTLQ.MES = '01' AND  PTLQ.PERIODO = '01' AND "
        " PTLQ.EMPLEADO = 'E1' ORDER BY PTLQ.F_NOVEDAD";
    try {
        h.r.hours.HorasNovedad();
        FAIL() << "the run went on";
    } catch (const RunStopped& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.substr(message.size() - stmt.size() - 1), " " + stmt);
    }
    EXPECT_EQ(ReadFile(app / "FRTGN.clip"), stmt);

    // a user who goes on gets no rows and no value
    h.r.host.askEnd = [](const std::string&) { return false; };
    h.r.hours.HorasNovedad();
    EXPECT_EQ(h.r.loc.VALORLIQ, 0);
}

// ---- subject look-ups ----

TEST(HoursSubjects, HourlySalaryFromTheSubjectsMarkedOne) {
    HoursWorld h;
    h.Salary(D(2022, 5, 1), "M");
    h.Subjects("L1", {{"A1", 1200000, "1"}, {"A2", 600000, "2"}});
    h.Employee(D(2022, 5, 1));
    h.r.loc.CNSEMPH = Pad("L1", 40);
    h.r.hours.SalarioAsignatura();
    EXPECT_DOUBLE_EQ(h.r.w.SALARIOM, 1200000);
    EXPECT_DOUBLE_EQ(h.r.w.SALARIOH, 5000);
    EXPECT_TRUE(h.Trace().empty());
}

TEST(HoursSubjects, NoSubjectMarkedOneGivesNoHourlySalary) {
    HoursWorld h;
    h.Subjects("L1", {{"A2", 600000, "2"}});
    h.Employee(D(2022, 5, 1));
    h.r.w.SALARIOH = 99;
    h.r.loc.CNSEMPH = Pad("L1", 40);
    h.r.hours.SalarioAsignatura();
    EXPECT_EQ(h.r.w.SALARIOH, 0);
    EXPECT_EQ(h.Trace(), std::vector<std::string>{"Empleado " + kE1 + " sin salario POR ASIGNATURA definido"});
}

TEST(HoursSubjects, HoursValuedPerSubjectOfThePaymentGrouping) {
    struct Case {
        const char* name;
        const char* type;
        double hours;
        const char* manual;
        std::vector<Subject> subjects;
        double value;
    };
    const std::vector<Subject> perHour = {{"A1", 20000, "1"}, {"A2", 15000, "2"}};
    const Case cases[] = {
        {"monthly subject over 120 hours", "M", 120, " ", {{"A1", 1200000, "1"}}, 600000},
        {"monthly subjects ignore the marker", "M", 120, "2", {{"A1", 1200000, "1"}, {"A2", 600000, "2"}}, 900000},
        {"hourly subjects", "D", 8.5, "1", perHour, 297500},
        {"day marked 2 pays the subjects marked 1", "D", 8.5, "2", perHour, 170000},
        {"lower-case type", "d", 8.5, "2", perHour, 170000},
        {"subject outside the grouping", "D", 8.5, " ", {{"A1", 20000, "1"}, {"A3", 99999, "1"}}, 170000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        h.Subjects("L1", c.subjects);
        h.Subjects("L2", {{"A1", 5, "1"}});  // another link
        h.Employee(D(2022, 5, 1));
        h.r.db.HSL.rec.TPSALARIO = c.type;
        h.r.loc.CNSEMPH = Pad("L1", 40);
        h.r.loc.MANUAL = c.manual;
        h.r.loc.OPERACION = "4";
        h.r.w.HORASNVN = c.hours;
        h.r.hours.ValorAsignaturas();
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, c.value);
        EXPECT_EQ(h.r.loc.OPERACION, " ");
    }
}

TEST(HoursSubjects, SubjectThatIsNoConceptIsReportedAndSkipped) {
    HoursWorld h;
    h.Subjects("L1", {{"ZZ", 50000, "1"}, {"A1", 20000, "1"}});
    h.Employee(D(2022, 5, 1));
    h.r.db.HSL.rec.TPSALARIO = "D";
    h.r.loc.CNSEMPH = Pad("L1", 40);
    h.r.w.HORASNVN = 2;
    h.r.hours.ValorAsignaturas();
    EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, 40000);
    EXPECT_EQ(h.Trace(), std::vector<std::string>{"Empleado " + kE1 + " Concepto No encontrado  ZZ"});
}

TEST(HoursSubjects, SalaryInForceOnADay) {
    struct Case {
        const char* name;
        int32_t day;
        bool subjects;
        std::vector<std::string> trace;
        double salarioH;
    };
    const Case cases[] = {
        {"on the last change: the current link, nothing read", D(2023, 6, 1), true, {}, 0},
        {"before the first history row: the current link", D(2022, 12, 1), true, {}, 0},
        {"between changes: the salary row and its monthly subjects", D(2023, 3, 1), true, {}, 5000},
        {"between changes, subjects missing",
         D(2023, 3, 1),
         false,
         {"Empleado " + kE1 + " SIGNATURAS NO ENCONTRADAS L1"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoursWorld h;
        h.Salary(D(2023, 1, 1), "M", "L0");
        h.Salary(D(2023, 6, 1), "M", "L1");
        if (c.subjects) h.Subjects("L1", {{"A1", 1200000, "1"}});
        h.Employee(D(2023, 6, 1));
        h.r.loc.CNSEMPHACT = Pad("L1", 40);
        h.r.loc.CNSEMPH = Pad("XX", 40);
        h.r.loc.FECHA_ = c.day;
        h.r.hours.BuscarSlrCausado();
        EXPECT_EQ(Clip(h.r.loc.CNSEMPH), "L1");
        EXPECT_DOUBLE_EQ(h.r.w.SALARIOH, c.salarioH);
        EXPECT_EQ(h.Trace(), c.trace);
    }
}

TEST(HoursSubjects, TracesFollowTheRunSwitch) {
    HoursWorld h;
    h.Salary(D(2023, 3, 1), "M", "L0");
    h.Salary(D(2023, 6, 1), "M", "L1");
    h.Subjects("L1", {{"A1", 240000, "1"}});
    h.Employee(D(2023, 6, 1));
    h.r.hours.LiquidarPTUD();
    EXPECT_TRUE(h.Trace().empty());
    h.r.prm.Debug = 1;
    h.r.hours.LiquidarPTUD();
    EXPECT_TRUE(h.TraceHas(" RECORDS(QEMPM) 2"));
    EXPECT_TRUE(h.TraceHas(" PARA EL EMPLEADO " + kE1 + " NRO SALARIOS  2 TIPOS M"));
    EXPECT_TRUE(
        h.TraceHas(" FILTRADO HSL BUSCAR SALARIO CAUSADO  SELECT * FROM HSL  WHERE  HSL.EMPLEADO = 'E1'"
                   " ORDER BY  HSL.F_AUMENTO "));
    EXPECT_TRUE(h.TraceHas(" PUT QEMPM FECHA 01.03.2023 QEMPM:FECHASIG 01.06.2023"));
    EXPECT_TRUE(h.TraceHas(" w_Valor 736000 EMPM:VALOR 240000 HORASNVN$ 736 TNM:HORS_POR_MES 240"));
}

}  // namespace
}  // namespace frtgn::test
