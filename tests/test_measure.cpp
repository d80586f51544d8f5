// Period measurement against hand-worked windows and counts: the day count
// around the change date with its February top-up, the vacation narrowing,
// the payments already made, the average basis and the split-base value.
// Common state: employee E1 of payroll 01/01 hired long ago, concept C1,
// report period 1 January to 31 March 2023.
#include <optional>

#include "fixture.h"

namespace frtgn::test {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Fills the buffers that the measurement methods read, so a test can call one of them directly.
// The defaults are plain: calendar counting, a type that looks at no vacations, a change on 1
// March inside the report period, and a hire date too old to cut any window.
class MeasureFixture : public RunFixture {
public:
    MeasureFixture() {
        FrtgnRun& r = *run;
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = Pad("E1", 20);
        r.db.EMP.rec.TIPO_NOM = Pad("01", 4);
        r.db.EMP.rec.CLASE_NOM = Pad("01", 4);
        r.db.EMP.rec.F_ANTIGUEDAD = D(2010, 1, 1);
        r.db.EMP.rec.F_ULT_SALAR = D(2023, 3, 1);
        // The concept is held twice, padded to four characters. The parameter look-up goes by the
        // copy in GLO.TAB_C, so a test that switches concepts has to change that one.
        r.rtr.CONCEPTO = "C1  ";
        r.db.GLO.TAB_C.Concepto = r.rtr.CONCEPTO;
        r.rpt.FCHINI = D(2023, 1, 1);
        r.rpt.FCHFNL = D(2023, 3, 31);
        r.db.GLO.W_F_CAMBIO = D(2023, 3, 1);
        r.frt.TPRTR = Pad("DS", 12);
        r.frt.TIPCLD = " ";
    }
    // Writes the rows and then loads them, so rows added earlier through Window are loaded by the
    // same call. The type is written with its full name because this method hides it inside the
    // class.
    void Params(const frtgn::test::Params& ps, const std::string& conceptCode = "C1") {
        for (const auto& [k, v] : ps) Param(conceptCode, k, v);
        LoadParameters();
    }
    // The retroactive window of the concept, given as its own parameters.
    void Window(int32_t first, int32_t last) {
        // Stores the dates as plain day numbers and does not load them: a call to Params or
        // LoadParameters has to follow before the window takes effect.
        Param("C1", "Frt:FIniRtr", std::to_string(first));
        Param("C1", "Frt:FFinRtr", std::to_string(last));
    }
    // back is the day of return, so the vacation itself ends one day earlier: leaving on the 10th
    // and back on the 20th means the 10th to the 19th.
    void Vac(const char* year, int32_t leave, int32_t back, const char* state = "1", const char* emp = "E1") {
        Insert("VAC", {{"EMPLEADO", emp},
                       {"ESTADO", state},
                       {"ANO", year},
                       {"F_SAL_R", Cell::date(leave)},
                       {"F_REG_R", Cell::date(back)}});
    }
    // The history has no state, so unlike the VAC rows these cannot be ruled out by one.
    void Hva(const char* year, int32_t leave, int32_t back) {
        Insert("HVA",
               {{"EMPLEADO", "E1"}, {"ANO", year}, {"F_SAL_R", Cell::date(leave)}, {"F_REG_R", Cell::date(back)}});
    }
    void Member(const char* grouping, const char* conceptCode) {
        Insert("CAD", {{"AGRUPACION", grouping}, {"CONCEPTO", conceptCode}});
    }
    // Employee, payroll type and class match the EMP buffer, leaving the concept and the day to
    // decide whether a payment is counted.
    void Paid(const char* conceptCode, int32_t day, double value, double hours = 0) {
        Insert("LIQ", {{"EMPLEADO", "E1"},
                       {"TIPO_NOM", "01"},
                       {"CLASE_NOM", "01"},
                       {"CONCEPTO", conceptCode},
                       {"F_PAGO", Cell::date(day)},
                       {"HORAS", hours},
                       {"VALOR", value}});
    }
    std::vector<std::string> Lines() { return Trace(); }
};

// ---------------------------------------------------------------- day count

TEST(MeasureDays, CountsAroundTheChangeDate) {
    // Days before are change minus first day, days after are last day minus change plus one, so
    // the change date itself belongs to the days after. For January with a change on the 16th that
    // is 15 and 16. Neither is held at zero: a change on 10 February gives 40 and -9.
    struct Case {
        const char* name;
        const char* tipcld;
        int32_t first, last, change;
        // A blank or N in either case turns the top-up off; other text, even "No", leaves it on.
        // It adds 2 days in a common year and 1 in a leap year, to the days before when February
        // ends before the change (60 + 2) and otherwise to the days after (14 + 2).
        const char* pagaDiasFeb;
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
    // A new fixture for each case, because parameters are rows in its database and would otherwise
    // pile up.
    for (const auto& c : cases) {
        MeasureFixture f;
        // Comes before Params, whose load then picks up these two dates as well.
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
        // For this type the change date is read and left alone; the vacation types can move it.
        EXPECT_EQ(r.db.GLO.W_F_CAMBIO, c.change) << c.name;
        EXPECT_TRUE(f.Trace().empty()) << c.name;  // concept debug off
    }
}

// A missing, blank, zero, negative or non-numeric date falls back to the report period, each end
// on its own. Eight digits are read as year, month and day, so 20230201 is 1 February 2023.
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
        // A null pointer means that no row is written at all, while "" writes a row with a blank
        // value; both have to give the default.
        MeasureFixture f;
        if (c.first) f.Param("C1", "Frt:FIniRtr", c.first);
        if (c.last) f.Param("C1", "Frt:FFinRtr", c.last);
        f.LoadParameters();
        f.run->measure.BuscarDias();
        EXPECT_EQ(f.run->frt.FINIRTR, c.wantFirst) << (c.first ? c.first : "none");
        EXPECT_EQ(f.run->frt.FFINRTR, c.wantLast) << (c.last ? c.last : "none");
        // The change stays on 1 March, so a window ending on 15 February gives -14 + 1 = -13.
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
    // The switch is also set in the buffer, since the test enters at BuscarDias.
    r.frt.DEBUG = 1;
    r.frt.TIPCLD = "C";
    r.measure.BuscarDias();
    // The counts are logged before the top-up, 30 and 60, and then once more as 62. TpRtr is
    // logged at its full width of 12, hence 10 blanks of padding and one separator after DS.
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
    // February ends after this change, so the two days go to the days after: 28 - 15 + 1 = 14,
    // plus 2 makes 16.
    r.db.GLO.W_F_CAMBIO = D(2023, 2, 15);
    r.measure.BuscarDias();
    EXPECT_EQ(f.Trace().back(), " Dias Despues w_Dd$ 16 despues de sumar Dias Antes DIASFEB# 2");
}

// ---------------------------------------------------------------- February

TEST(MeasureFebruary, ShortfallOfTheFebruaryTheWindowEndsIn) {
    // The year of the window end picks the February, and its last day must lie in the window, both
    // ends included. The shortfall is 30 minus that day, 2 for the 28th and 1 for the 29th. From
    // November 2023 to March 2024 that is 29 February 2024.
    struct Case {
        const char* name;
        const char* paga;
        const char* tipcld;
        int32_t first, last;
        // Zero has two origins: the February looked at lies outside the window, or the switch or
        // the calendar type stops the method before it computes any date. wantFechaFeb tells the
        // two apart.
        int wantDays;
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
        r.w.DIASFEB = 7;  // left by an earlier count
        // Lower-case c counts as commercial here, although the day count of BuscarDias takes it as
        // calendar. That is how the earlier case reaches 59 + 2.
        r.frt.TIPCLD = c.tipcld;
        // The method works on f_ini$ and f_fin$, which BuscarDias fills when it makes the call;
        // here the test does it.
        r.w.f_ini = c.first;
        r.w.f_fin = c.last;
        r.measure.manejofebrero();
        EXPECT_EQ(r.w.DIASFEB, c.wantDays) << c.name;
        EXPECT_EQ(r.w.FechaFeb, c.wantFechaFeb) << c.name;
    }
}

TEST(MeasureFebruary, SwitchIsReadForTheConceptOfTheGlobalBuffer) {
    MeasureFixture f;
    // The switch is given to C2 alone, while both concept buffers still hold C1.
    f.Params({{"Frt:PagaDiasFeb", "S"}}, "C2");
    FrtgnRun& r = *f.run;
    r.frt.TIPCLD = "C";
    r.w.f_ini = D(2023, 1, 1);
    r.w.f_fin = D(2023, 3, 31);
    r.measure.manejofebrero();  // the buffer holds C1, which has no switch
    EXPECT_EQ(r.w.DIASFEB, 0);
    // Changing the global buffer is enough to find the switch, with no new load and with
    // RTR.CONCEPTO still at C1.
    r.db.GLO.TAB_C.Concepto = "C2  ";
    r.measure.manejofebrero();
    EXPECT_EQ(r.w.DIASFEB, 2);
    // The value read is left in the buffer at its padded width of four.
    EXPECT_EQ(r.frt.PAGADIASFEB, "S   ");
}

// ---------------------------------------------------------------- vacations

struct VacRow {
    // Rows are read in order of the year, not in the order they were inserted, so the year decides
    // which vacation is treated last.
    const char* year;
    // The first day off and the first day back at work; the second is no longer vacation.
    int32_t leave, back;
    const char* state = "1";
};

// One employee's vacations and the window and counts they should leave. Where no vacation
// qualifies, wantFvac is 0, the window stays March and both counts are 0.
struct VacCase {
    const char* name;
    std::vector<VacRow> rows;
    Params params;
    int32_t change;
    double wantFvac;
    int32_t wantIni, wantFin;  // the window left (March when no vacation)
    double wantDA, wantDD;
    int32_t wantChange;
};

TEST(MeasureVacations, WindowNarrowedToTheVacation) {
    const int32_t mar1 = D(2023, 3, 1), mar31 = D(2023, 3, 31);
    // The vacation replaces the window, even where it reaches outside it: 25 February to 4 March
    // gives 4 and 4. For 10 to 19 March and a change on the 1st the counts are 1 - 10 = -9 and 19
    // - 1 + 1 = 19. With ValFVac the change moves to the 10th and they become 0 and 10. With
    // several rows the end comes from the last one read, even if it is the earlier return.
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
        for (const auto& v : c.rows) f.Vac(v.year, v.leave, v.back, v.state);
        // Lies inside the window, so if the employee were not part of the selection, the cases
        // that expect no vacation would find this one.
        f.Vac("2023", D(2023, 3, 2), D(2023, 3, 3), "1", "E2");  // another employee's
        f.Window(mar1, mar31);
        f.Params(c.params);
        FrtgnRun& r = *f.run;
        // The type is what sends BuscarDias to the vacation look-up; with the DS of the fixture
        // these rows would be ignored.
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
    // With any of these types the window shrinks to 10 to 19 March, and counting from 1 March to
    // the 19th gives 19 days.
    for (const char* type : {"V", "vu", "VN", "bv", "Vh"}) {
        MeasureFixture f;
        f.Window(D(2023, 3, 1), D(2023, 3, 31));
        f.LoadParameters();
        f.Vac("2023", D(2023, 3, 10), D(2023, 3, 20));
        f.run->frt.TPRTR = Pad(type, 12);
        f.run->measure.BuscarDias();
        EXPECT_EQ(f.run->w.w_DD, 19) << type;
    }
    // For these types the vacation is not looked at and the whole of March counts, 31 days. VX
    // shows that a leading V is not enough.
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

// With a type that ignores vacations, the same window would give 60 commercial days before the
// change plus 2 for February. Here the count stops as soon as no vacation is found.
TEST(MeasureVacations, NoVacationMeansNoDaysAndNoFebruaryTopUp) {
    MeasureFixture f;
    f.Window(D(2023, 1, 1), D(2023, 3, 31));
    f.Params({{"Frt:PagaDiasFeb", "S"}});
    FrtgnRun& r = *f.run;
    r.frt.TPRTR = Pad("vu", 12);
    r.frt.TIPCLD = "C";
    r.measure.BuscarDias();
    EXPECT_EQ(r.w.w_DA, 0);
    EXPECT_EQ(r.w.w_DD, 0);
    EXPECT_EQ(r.w.DIASFEB, 0);
    EXPECT_EQ(r.w.FechaFeb, 0);  // manejofebrero never ran
}

// W_F_CAMBIO is shared by the concepts of a run, so the order in which they are measured matters:
// after the move, March splits into 10 - 1 = 9 days before and 31 - 10 + 1 = 22 from the change
// on.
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
    EXPECT_EQ(r.w.w_DA, 9);
    EXPECT_EQ(r.w.w_DD, 22);
}

TEST(MeasureVacations, HistoryIsReadWhenAskedWhateverItHolds) {
    // The switch works in either case.
    for (const char* verFecHva : {"S", "s"}) {
        MeasureFixture f;
        f.Window(D(2023, 3, 1), D(2023, 3, 31));
        f.Params({{"Frt:VerFecHVA", verFecHva}});
        // If VAC were read, this row would show up in the window through 2 or 3 March.
        f.Vac("2023", D(2023, 3, 2), D(2023, 3, 4));  // the table is not read
        // Inserted out of order: the row of 2023 is read first and gives the start, 12 March, and
        // the row of 2024 gives the end, 24 March, the day before its return.
        f.Hva("2024", D(2023, 3, 20), D(2023, 3, 25));
        f.Hva("2023", D(2023, 3, 12), D(2023, 3, 15));
        FrtgnRun& r = *f.run;
        r.frt.TPRTR = Pad("VN", 12);
        r.measure.BuscarDias();
        EXPECT_EQ(r.w.f_ini, D(2023, 3, 12)) << verFecHva;
        EXPECT_EQ(r.w.f_fin, D(2023, 3, 24)) << verFecHva;
        EXPECT_EQ(r.w.w_DD, 24) << verFecHva;
    }
}

// BuscarVAC is called on its own, so the window and the switches are put in the buffers by hand.
// The change of 1 March lies before the vacation, and with ValFVac S the last line already shows
// it moved to 10 March.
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
    // The six blanks after VerFSalR are the four of the empty field and a separator on each side.
    const std::vector<std::string> want = {
        " FILTRADO VAC  SELECT * FROM VAC WHERE  VAC.EMPLEADO = 'E1' AND  VAC.ESTADO  >= '1' ORDER BY VAC.ANO",
        " VAC:F_Reg_R 20.03.2023 Frt:FIniRtr 01.03.2023 Vac:F_Sal_R 10.03.2023 Frt:FFinRtr 31.03.2023",
        " Frt:VerFSalR" + std::string(6, ' ') + "Vac:F_Sal_R 10.03.2023 Frt:FIniRtr 01.03.2023",
        " fvac$ 1 Fecha Salida 10.03.2023 Fecha Regreso 20.03.2023 fsv$ 10.03.2023 Frt:ValFVac S",
        " Frt:ValFVac S    Fecha Inicial 10.03.2023 Fecha Final 19.03.2023 Fecha Cambio 10.03.2023",
    };
    EXPECT_EQ(f.Trace(), want);
}

// The history logs the end of the vacation as 19 March in its summary line, where the VAC trace
// logs the return, 20 March. With ValFVac N the change date is shown unmoved.
TEST(MeasureVacations, TraceOfTheHistoryShowsTheLastDayOfVacation) {
    MeasureFixture f;
    f.Hva("2023", D(2023, 3, 10), D(2023, 3, 20));
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.frt.FINIRTR = D(2023, 3, 1);
    r.frt.FFINRTR = D(2023, 3, 31);
    r.frt.VALFVAC = "N   ";
    r.measure.BuscarHVA();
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
    // The select on the missing table is refused, and the failure must surface as RunStopped
    // instead of being taken for an employee without vacations.
    f.backend->execute("DROP TABLE VAC");
    FrtgnRun& r = *f.run;
    EXPECT_THROW(r.measure.BuscarVAC(), RunStopped);
}

// ---------------------------------------------------------------- payments

struct PayCase {
    // The rule, the calendar type, the change date and the hire date decide the window in which
    // BuscarPago adds up payments.
    const char* name;
    Params params;
    const char* tipcld;
    int32_t change;
    int32_t seniority;
    int32_t wantIni, wantFin;
};

TEST(MeasurePayments, WindowOfThePayments) {
    const int32_t mar15 = D(2023, 3, 15), old = D(2010, 1, 1);
    // The default window includes both ends: 15 March less 30 days plus one is 14 February.
    // Commercial counting goes back one whole month, to 15 February. FA starts at the later of
    // change date and period start, so a change after the period gives a start behind the end. A
    // hire date later than the start replaces it.
    const PayCase cases[] = {
        {"30 days ending on the change date", {}, " ", mar15, old, D(2023, 2, 14), mar15},
        {"commercial: 30 days back in 30-day months", {}, "C", mar15, old, D(2023, 2, 15), mar15},
        {"lower-case c is calendar", {}, "c", mar15, old, D(2023, 2, 14), mar15},
        {"own length and end",
         {{"Frt:DiasPago", "10"}, {"Frt:FFinPago", "20230310"}},
         " ",
         mar15,
         old,
         D(2023, 3, 1),
         D(2023, 3, 10)},
        {"zero length takes 30", {{"Frt:DiasPago", "0"}}, " ", mar15, old, D(2023, 2, 14), mar15},
        {"S: the report period", {{"Frt:FPagoCpr", "S"}}, " ", mar15, old, D(2023, 1, 1), D(2023, 3, 31)},
        {"s", {{"Frt:FPagoCpr", "s"}}, " ", mar15, old, D(2023, 1, 1), D(2023, 3, 31)},
        {"leading blank", {{"Frt:FPagoCpr", " S"}}, " ", mar15, old, D(2023, 1, 1), D(2023, 3, 31)},
        {"FA, change inside the period", {{"Frt:FPagoCpr", "FA"}}, " ", mar15, old, mar15, D(2023, 3, 31)},
        {"fa", {{"Frt:FPagoCpr", "fa"}}, " ", mar15, old, mar15, D(2023, 3, 31)},
        {"FA, change before the period",
         {{"Frt:FPagoCpr", "FA"}},
         " ",
         D(2022, 12, 1),
         old,
         D(2023, 1, 1),
         D(2023, 3, 31)},
        {"FA, change after the period: passed unchanged",
         {{"Frt:FPagoCpr", "FA"}},
         " ",
         D(2023, 4, 10),
         old,
         D(2023, 4, 10),
         D(2023, 3, 31)},
        {"other rule: the default", {{"Frt:FPagoCpr", "X"}}, " ", mar15, old, D(2023, 2, 14), mar15},
        {"seniority cuts the default window", {}, " ", mar15, D(2023, 3, 1), D(2023, 3, 1), mar15},
        {"seniority cuts the report period",
         {{"Frt:FPagoCpr", "S"}},
         " ",
         mar15,
         D(2023, 2, 1),
         D(2023, 2, 1),
         D(2023, 3, 31)},
        {"seniority on the window start changes nothing", {}, " ", mar15, D(2023, 2, 14), D(2023, 2, 14), mar15},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        Params ps = c.params;
        // Without a payment grouping BuscarPago stops before it works out any window, so each case
        // needs one.
        ps.push_back({"Frt:AgrPago", "PAG"});
        f.Params(ps);
        FrtgnRun& r = *f.run;
        r.frt.TIPCLD = c.tipcld;
        r.db.GLO.W_F_CAMBIO = c.change;
        r.db.EMP.rec.F_ANTIGUEDAD = c.seniority;
        r.measure.BuscarPago();
        EXPECT_EQ(r.w.f_ini, c.wantIni) << c.name;
        EXPECT_EQ(r.w.f_fin, c.wantFin) << c.name;
    }
}

TEST(MeasurePayments, ValueAndHoursPaidOverTheWindow) {
    // The change on 15 March gives a window from 14 February to 15 March. The hours use the
    // payment grouping unless they have a grouping of their own.
    struct Case {
        const char* name;
        const char* agrHrsPago;
        double wantValue, wantHours;
    } cases[] = {
        // value and hours of SB on 14 February and 15 March; the days
        // around fall outside the window
        {"hours over the payment grouping", "", 110, 11},
        {"blank after clipping", "   ", 110, 11},
        {"hours over their own grouping", "HRS", 110, 500},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        f.Member("PAG", "SB");
        f.Member("HRS", "HE");
        // The four payments of SB are powers of ten, so the sum shows which days were counted: 110
        // means the two days on the edges, and the 13th would make it 111. HE has 500 hours and no
        // value and is a member of HRS alone; XX is in neither grouping.
        f.Paid("SB", D(2023, 2, 13), 1, 0.5);
        f.Paid("SB", D(2023, 2, 14), 10, 1);
        f.Paid("SB", D(2023, 3, 15), 100, 10);
        f.Paid("SB", D(2023, 3, 16), 1000, 100);
        f.Paid("HE", D(2023, 3, 1), 0, 500);
        f.Paid("XX", D(2023, 3, 1), 7, 7);
        f.Params({{"Frt:AgrPago", "PAG"}, {"Frt:AgrHrsPago", c.agrHrsPago}});
        FrtgnRun& r = *f.run;
        r.db.GLO.W_F_CAMBIO = D(2023, 3, 15);
        r.measure.BuscarPago();
        EXPECT_EQ(r.rtr.VLRPGDCPT, c.wantValue) << c.name;
        EXPECT_EQ(r.w.VlrPago, c.wantValue) << c.name;
        EXPECT_EQ(r.rtr.HORPGDCPT, c.wantHours) << c.name;
        EXPECT_EQ(r.w.HrsPago, c.wantHours) << c.name;
    }
}

// The payment grouping governs the whole step: with it blank, the hours are not looked up either,
// although their own grouping is given and has payments.
TEST(MeasurePayments, BlankGroupingPaidNothingAndKeepsTheWindow) {
    MeasureFixture f;
    f.Member("PAG", "SB");
    f.Paid("SB", D(2023, 3, 1), 100, 10);
    f.Params({{"Frt:AgrHrsPago", "PAG"}, {"Frt:FPagoCpr", "S"}});
    FrtgnRun& r = *f.run;
    // Arbitrary marks: the four results have to be cleared, while the window has to come out
    // exactly as it went in.
    r.w.f_ini = 11;
    r.w.f_fin = 22;
    r.rtr.VLRPGDCPT = 5;
    r.rtr.HORPGDCPT = 6;
    r.w.HrsPago = 7;
    r.w.VlrPago = 8;
    r.measure.BuscarPago();
    EXPECT_EQ(r.rtr.VLRPGDCPT, 0);
    EXPECT_EQ(r.rtr.HORPGDCPT, 0);
    EXPECT_EQ(r.w.HrsPago, 0);
    EXPECT_EQ(r.w.VlrPago, 0);
    EXPECT_EQ(r.w.f_ini, 11);
    EXPECT_EQ(r.w.f_fin, 22);
    EXPECT_TRUE(IsBlank(r.frt.FPAGOCPR));  // not read
}

// With FA the window is set in three steps, each with its own line: the default of 30 days from 17
// January, then the report period, then the start moved to the change on 15 February. The payment
// of 1 March is inside the last one.
TEST(MeasurePayments, TraceOfTheReportPeriodRule) {
    MeasureFixture f;
    f.Member("PAG", "SB");
    f.Paid("SB", D(2023, 3, 1), 1234.5, 8);
    f.Params({{"Frt:AgrPago", "PAG"}, {"Frt:FPagoCpr", "FA"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.db.GLO.W_F_CAMBIO = D(2023, 2, 15);
    r.measure.BuscarPago();
    // These two lines log the change date as a bare day number, not in the dotted form.
    const std::string change = std::to_string(D(2023, 2, 15));
    const std::vector<std::string> want = {
        " INICIO BuscarPago Frt:AgrPago PAG",
        " Frt:AgrPago PAG  Frt:AgrHrsPago",
        " INICIO BuscarPago f_ini$ 17.01.2023 F_FIN$ 15.02.2023 Frt:FPagoCpr FA   Rpt:FchIni 01.01.2023 "
        "Rpt:FchFnl 31.03.2023 emp:f_antiguedad 01.01.2010",
        " Frt:FPagoCpr POR FA f_ini$ 01.01.2023 F_FIN$ 31.03.2023 GLO:w_f_cambio " + change,
        " Despues Frt:FPagoCpr POR FA f_ini$ 15.02.2023 F_FIN$ 31.03.2023 GLO:w_f_cambio " + change,
        " 1-. BuscarPago f_ini$ 15.02.2023 f_ini$ 15.02.2023 Frt:FPagoCpr FA   Rpt:FchIni 01.01.2023 "
        "Rpt:FchFnl 31.03.2023 emp:f_antiguedad 01.01.2010 Frt:AgrPago PAG",
        " Fin BuscarPago Valor 1234.5 Fecha Inicial 15.02.2023 Fecha Final 31.03.2023 De la Agrupación "
        "Frt:AgrPago    PAG  Rtr:Concepto C1   Rtr:VlrPgdCpt 1234.5 Frt:FPagoCpr FA",
        " Fin BuscarPago Horas 8 Fecha Inicial 15.02.2023 Fecha Final 31.03.2023 De la Agrupación "
        "Frt:AgrHrsPago PAG  Rtr:Concepto C1   rtr:HorPgdCpt 8 Frt:FPagoCpr FA",
    };
    EXPECT_EQ(f.Trace(), want);
}

// ---------------------------------------------------------------- average

struct AvgCase {
    // The hire date can cut the window, and then the divisor follows the days really covered.
    const char* name;
    Params params;
    const char* tipcld;
    int32_t seniority;
    int32_t wantIni, wantFin;
    double wantDivisor;
};

TEST(MeasureAverage, WindowAndDivisor) {
    const int32_t change = D(2023, 3, 15), old = D(2010, 1, 1);
    // The start is the end minus the length, with no day added: 28 February less 30 is 29 January.
    // Commercial counting takes 365 days as 12 months and 5 days, back to 10 March 2022. A hire
    // date inside the window becomes its start, and the divisor is then the days up to the end,
    // both included: 101 after 100 days. Hired 5 days after the end gives -5 + 1 = -4.
    const AvgCase cases[] = {
        {"365 days before the change", {}, " ", old, change - 365, change, 365},
        {"J: 360 days", {}, "J", old, change - 360, change, 360},
        {"lower-case j: 365", {}, "j", old, change - 365, change, 365},
        {"commercial: 365 days in 30-day months", {}, "C", old, D(2022, 3, 10), change, 365},
        {"own length and end",
         {{"Frt:Diaspromedio", "30"}, {"Frt:FFinPromedio", "20230228"}},
         " ",
         old,
         D(2023, 1, 29),
         D(2023, 2, 28),
         30},
        {"hired 100 days before the change", {}, " ", change - 100, change - 100, change, 101},
        {"hired on 1 February, commercial", {}, "C", D(2023, 2, 1), D(2023, 2, 1), change, 45},
        {"hired on the window end", {}, " ", change, change, change, 1},
        {"hired after the window end", {}, " ", change + 5, change + 5, change, -4},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        f.Params(c.params);
        FrtgnRun& r = *f.run;
        r.frt.TIPCLD = c.tipcld;
        // Written to the buffer after the load, padded to its width of four.
        r.frt.AGRPROMEDIO = "PRO ";
        r.db.GLO.W_F_CAMBIO = change;
        r.db.EMP.rec.F_ANTIGUEDAD = c.seniority;
        r.measure.promedio();
        EXPECT_EQ(r.w.f_ini, c.wantIni) << c.name;
        EXPECT_EQ(r.w.f_fin, c.wantFin) << c.name;
        EXPECT_EQ(r.w.divisor, c.wantDivisor) << c.name;
        EXPECT_EQ(r.w.Promedio, 0) << c.name;  // nothing paid
    }
}

TEST(MeasureAverage, SumOverTheWindowPerDay) {
    const int32_t change = D(2023, 3, 15);
    MeasureFixture f;
    f.Member("PRO", "HE");
    // The amounts just outside the window are large, so counting one of them could not be mistaken
    // for rounding. Inside are 3000 + 650 = 3650, and over 365 days that is 10.
    f.Paid("HE", change - 366, 100000);  // before the window
    f.Paid("HE", change - 365, 3000);    // first day
    f.Paid("HE", change, 650);           // last day
    f.Paid("HE", change + 1, 100000);    // after
    f.Params({});
    FrtgnRun& r = *f.run;
    r.frt.AGRPROMEDIO = "PRO ";
    r.db.GLO.W_F_CAMBIO = change;
    r.measure.promedio();
    EXPECT_EQ(r.w.Promedio, 10);

    // hired 100 days before: the same sum over 101 days
    MeasureFixture g;
    g.Member("PRO", "HE");
    g.Paid("HE", change - 100, 1000);
    g.Paid("HE", change, 10);
    g.Params({});
    g.run->frt.AGRPROMEDIO = "PRO ";
    g.run->db.GLO.W_F_CAMBIO = change;
    g.run->db.EMP.rec.F_ANTIGUEDAD = change - 100;
    g.run->measure.promedio();
    EXPECT_EQ(g.run->w.Promedio, 10);
}

TEST(MeasureAverage, DivisorNotAboveZeroGivesNoAverage) {
    const int32_t change = D(2023, 3, 15);
    MeasureFixture f;
    f.Params({});
    FrtgnRun& r = *f.run;
    r.frt.AGRPROMEDIO = "PRO ";
    r.db.GLO.W_F_CAMBIO = change;
    // Hired one day after the window end: -1 + 1 = 0, the value at which a division has to be left
    // out.
    r.db.EMP.rec.F_ANTIGUEDAD = change + 1;
    r.measure.promedio();
    EXPECT_EQ(r.w.divisor, 0);
    EXPECT_EQ(r.w.Promedio, 0);
}

// From 1 February to 15 March is 45 commercial days with both ends, so 4500 becomes 100. The sum
// and the average are logged as separate lines under the same window.
TEST(MeasureAverage, Trace) {
    MeasureFixture f;
    f.Member("PRO", "HE");
    f.Paid("HE", D(2023, 2, 1), 4500);
    f.Params({});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.frt.TIPCLD = "C";
    r.frt.AGRPROMEDIO = "PRO ";
    r.db.GLO.W_F_CAMBIO = D(2023, 3, 15);
    r.db.EMP.rec.F_ANTIGUEDAD = D(2023, 2, 1);
    r.measure.promedio();
    const std::vector<std::string> want = {
        " Dias Promedio 365 Antiguedad 01.02.2023 Fecha Inicial 01.02.2023 divisor 45",
        " Promedio 4500 Fecha Inicial 01.02.2023 Fecha Final 15.03.2023 divisor 45",
        " Promedio Dividido 100 Fecha Inicial 01.02.2023 Fecha Final 15.03.2023 divisor 45",
    };
    EXPECT_EQ(f.Trace(), want);
}

// ---------------------------------------------------------------- split base

class SplitFixture : public MeasureFixture {
public:
    // 240 hours a month at 8 a day make the 30 days a month used as DIASPER. The running total
    // starts at 500, so an added amount can be told from a replaced one.
    SplitFixture() {
        FrtgnRun& r = *run;
        r.db.TNM.rec.HORS_POR_MES = 240;
        r.db.TNM.rec.HRS_DIA = 8;
        r.w.w_DD = 10;
        r.frt.FACTOR = 1;
        r.rtr.VLRTTLCPT = 500;
        Member("OB", "BA");
        // default windows around a change on 1 March 2023: before 29 January
        // to 28 February, after 31 January to 2 March
        Paid("BA", D(2023, 1, 28), 1000000);  // in neither
        Paid("BA", D(2023, 3, 3), 1000000);   // in neither
    }
};

TEST(MeasureSplitBase, GrowthOfTheOtherBaseIsAdded) {
    struct Case {
        const char* name;
        // The two default windows overlap from 31 January to 28 February. These two days belong to
        // one window each, so the bases before and after can be set separately.
        double before, after;  // the base on 29 January and on 2 March
        double w_DD, factor;
        // Each base is brought to a day, 3000 / 30 = 100 and 3600 / 30 = 120; the growth of 20
        // times 10 days times the factor is 200. A fall, or a number of days after the change that
        // is not positive, adds 0 and takes nothing off the total.
        double wantAntes, wantDespues, wantAdded;
    } cases[] = {
        {"3,000 to 3,600 per 30 days", 3000, 3600, 10, 1, 100, 120, 200},
        {"factor doubles it", 3000, 3600, 10, 2, 100, 120, 400},
        {"a fall adds nothing", 3600, 3000, 10, 1, 120, 100, 0},
        {"no days after the change", 3000, 3600, 0, 1, 100, 120, 0},
        {"negative days after the change", 3000, 3600, -3, 1, 100, 120, 0},
    };
    for (const auto& c : cases) {
        SplitFixture f;
        f.Paid("BA", D(2023, 1, 29), c.before);
        f.Paid("BA", D(2023, 3, 2), c.after);
        f.Params({{"Frt:AgrOBase", "OB"}});
        FrtgnRun& r = *f.run;
        // Replaces the 10 days of the fixture; BuscarOBase does not count the days itself but uses
        // what the day count has left in w_DD.
        r.w.w_DD = c.w_DD;
        r.frt.FACTOR = c.factor;
        r.measure.BuscarOBase();
        EXPECT_EQ(r.w.DIASPER, 30) << c.name;
        EXPECT_EQ(r.w.ValorAntes, c.wantAntes) << c.name;
        EXPECT_EQ(r.w.ValorDespues, c.wantDespues) << c.name;
        EXPECT_EQ(r.w.ValorObase, c.wantAdded) << c.name;
        EXPECT_EQ(r.rtr.VLRTTLCPT, 500 + c.wantAdded) << c.name;
    }
}

// By default the windows end on the day before the change and the day after it, and go back 30
// days: 2 March less 30 is 31 January, or 2 February in commercial counting. A later hire date
// moves the start, but the divisor stays 30, unlike in the average.
TEST(MeasureSplitBase, DefaultAndGivenWindows) {
    struct Case {
        const char* name;
        Params params;
        const char* tipcld;
        int32_t seniority;
        int32_t wantCutBefore, wantCutAfter;
        int32_t wantIni, wantFin;  // the after window, left in f_ini$/f_fin$
        // Need not be whole or equal to the length of the window: the last case covers 5 days and
        // divides by 2.5.
        double wantDivAfter;
    } cases[] = {
        {"defaults, calendar",
         {},
         " ",
         D(2010, 1, 1),
         D(2023, 2, 28),
         D(2023, 3, 2),
         D(2023, 1, 31),
         D(2023, 3, 2),
         30},
        {"defaults, commercial",
         {},
         "C",
         D(2010, 1, 1),
         D(2023, 2, 28),
         D(2023, 3, 2),
         D(2023, 2, 2),
         D(2023, 3, 2),
         30},
        {"seniority inside the window",
         {},
         " ",
         D(2023, 2, 10),
         D(2023, 2, 28),
         D(2023, 3, 2),
         D(2023, 2, 10),
         D(2023, 3, 2),
         30},
        {"given",
         {{"Frt:FCorteAntes", "20230215"},
          {"Frt:DiasAntes", "10"},
          {"Frt:DivAntes", "10"},
          {"Frt:FCorteDespues", "20230320"},
          {"Frt:DiasDespues", "5"},
          {"Frt:DivDespues", "2.5"}},
         " ",
         D(2010, 1, 1),
         D(2023, 2, 15),
         D(2023, 3, 20),
         D(2023, 3, 15),
         D(2023, 3, 20),
         2.5},
    };
    for (const auto& c : cases) {
        MeasureFixture f;
        Params ps = c.params;
        // Needed in each case, since a blank grouping ends the method before any default is filled
        // in.
        ps.push_back({"Frt:AgrOBase", "OB"});
        f.Params(ps);
        FrtgnRun& r = *f.run;
        r.frt.TIPCLD = c.tipcld;
        r.db.EMP.rec.F_ANTIGUEDAD = c.seniority;
        // The fixture used here does not set the hours, and the days per month are derived from
        // them.
        r.db.TNM.rec.HORS_POR_MES = 240;
        r.db.TNM.rec.HRS_DIA = 8;
        r.measure.BuscarOBase();
        EXPECT_EQ(r.frt.FCORTEANTES, c.wantCutBefore) << c.name;
        EXPECT_EQ(r.frt.FCORTEDESPUES, c.wantCutAfter) << c.name;
        EXPECT_EQ(r.w.f_ini, c.wantIni) << c.name;
        EXPECT_EQ(r.w.f_fin, c.wantFin) << c.name;
        EXPECT_EQ(r.frt.DIVDESPUES, c.wantDivAfter) << c.name;
    }
}

TEST(MeasureSplitBase, BlankGroupingAndMissingDaysPerMonth) {
    {
        SplitFixture f;
        f.Paid("BA", D(2023, 3, 2), 3600);
        f.Params({});
        FrtgnRun& r = *f.run;
        r.w.DIASPER = 99;
        r.measure.BuscarOBase();
        EXPECT_EQ(r.rtr.VLRTTLCPT, 500);
        EXPECT_EQ(r.w.DIASPER, 99);  // nothing beyond the grouping is computed
    }
    {
        SplitFixture f;
        f.Paid("BA", D(2023, 3, 2), 3600);
        f.Params({{"Frt:AgrOBase", "OB"}});
        FrtgnRun& r = *f.run;
        // With no hours a day there are no days per month to work with. The base of 3600 is then
        // worth 0 a day and the total keeps its 500.
        r.db.TNM.rec.HRS_DIA = 0;
        r.measure.BuscarOBase();
        EXPECT_EQ(r.w.ValorDespues, 0);
        EXPECT_EQ(r.rtr.VLRTTLCPT, 500);
    }
}

// Each window is logged first with its parameters as given, here 0 and blank, and then with the
// defaults filled in. The last two lines show the total before and after adding (120 - 100) x 10 =
// 200.
TEST(MeasureSplitBase, Trace) {
    SplitFixture f;
    f.Paid("BA", D(2023, 1, 29), 3000);
    f.Paid("BA", D(2023, 3, 2), 3600);
    f.Params({{"Frt:AgrOBase", "OB"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.measure.BuscarOBase();
    const std::vector<std::string> want = {
        " Frt:DiasAntes 0 Frt:FCorteAntes  Frt:DivAntes 0 Dias Despues 10 DIASPER$ 30",
        " Frt:DiasAntes 30 Frt:FCorteAntes 28.02.2023 Frt:DivAntes 30",
        " Para Antes Fecha Inicial 29.01.2023 Fecha Final 28.02.2023",
        " Valorantes$ 3000 Fecha Inicial 29.01.2023 Fecha Final 28.02.2023",
        " Valorantes$ en dias100 Frt:DivAntes 30 DIASPER$ 30",
        " Frt:DiasDespues 0 Frt:FCorteDespues  Frt:DivDespues 0",
        " Frt:DiasDespues 30 Frt:FCorteDespues 02.03.2023 Frt:DivDespues 30",
        " Para Despues Fecha Inicial 31.01.2023 Fecha Final 02.03.2023",
        " ValorDespues$ 3600 Fecha Inicial 31.01.2023 Fecha Final 02.03.2023",
        " ValorDespues$ en dias120 Frt:DivDespues 30 DIASPER$ 30",
        " ValorObase$ 200 ValorDespues$ 120 ValorAntes$ 100 Dias Despues 10 Rtr:VlrTtlCpt 500",
        " Rtr:VlrTtlCpt 700",
    };
    EXPECT_EQ(f.Trace(), want);
}

}  // namespace
}  // namespace frtgn::test
