// Period measurement against hand-worked windows and counts: the payments
// already made, the average basis and the split-base value. Common state
// (measure_fixture.h): employee E1 of payroll 01/01 hired long ago, concept
// C1, report period 1 January to 31 March 2023.
#include "measure_fixture.h"

namespace frtgn::test {
namespace {

// ---------------------------------------------------------------- payments

struct PayCase {
    const char* name;
    Params params;
    const char* tipcld;
    int32_t change;
    // Seniority date of the employee. A window that would start earlier is cut to start on it; the
    // end is not touched.
    int32_t seniority;
    int32_t wantIni, wantFin;
};

TEST(MeasurePayments, WindowOfThePayments) {
    // The default window is 30 days with both ends included, so calendar counting from 15 March
    // gives 15 March - 30 + 1 = 14 February. Commercial counting goes back one full 30-day month,
    // to 15 February. The seniority of 2010 lies before these windows and leaves them alone.
    const int32_t mar15 = D(2023, 3, 15), old = D(2010, 1, 1);
    // Frt:FPagoCpr picks the window after blanks and case are set aside: S takes the report
    // period, FA runs from the later of the change date and the report's first day to the report's
    // last day, and another value keeps the default. The seniority cut comes after that choice, so
    // it shortens the report period too.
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
        // A grouping is needed in each row, because BuscarPago returns before it works out a
        // window when Frt:AgrPago is blank.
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
    struct Case {
        const char* name;
        // Hours use the payment grouping when this is blank, and blanks alone count as blank. The
        // value stays on Frt:AgrPago in either case.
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
        // The amounts are powers of ten, so a wrong total names the payment that slipped in: 10 +
        // 100 = 110 is right, 111 would mean 13 February was counted and 1110 that 16 March was.
        f.Paid("SB", D(2023, 2, 13), 1, 0.5);
        f.Paid("SB", D(2023, 2, 14), 10, 1);
        f.Paid("SB", D(2023, 3, 15), 100, 10);
        f.Paid("SB", D(2023, 3, 16), 1000, 100);
        // HE belongs to HRS and not to PAG, so its 500 hours appear in the last row alone.
        f.Paid("HE", D(2023, 3, 1), 0, 500);
        // This concept is in neither grouping; its 7 would show in both totals if the grouping
        // were ignored.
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

TEST(MeasurePayments, BlankGroupingPaidNothingAndKeepsTheWindow) {
    MeasureFixture f;
    f.Member("PAG", "SB");
    f.Paid("SB", D(2023, 3, 1), 100, 10);
    // An hours grouping and a window rule are given on purpose: neither is enough to start the
    // look-up without Frt:AgrPago.
    f.Params({{"Frt:AgrHrsPago", "PAG"}, {"Frt:FPagoCpr", "S"}});
    FrtgnRun& r = *f.run;
    // Values no calculation would give, so the checks can tell a field that was cleared from one
    // that was left alone. The four totals must be cleared, or the concept would keep the payments
    // of an earlier one; the window must stay.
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

TEST(MeasurePayments, TraceOfTheReportPeriodRule) {
    MeasureFixture f;
    f.Member("PAG", "SB");
    f.Paid("SB", D(2023, 3, 1), 1234.5, 8);
    f.Params({{"Frt:AgrPago", "PAG"}, {"Frt:FPagoCpr", "FA"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.db.GLO.W_F_CAMBIO = D(2023, 2, 15);
    r.measure.BuscarPago();
    // The trace prints this date as its bare day number, while the window dates beside it are
    // formatted.
    const std::string change = std::to_string(D(2023, 2, 15));
    // The window is set in stages, each traced: first the default, 15 February - 30 + 1 = 17
    // January; then the report period; then the start moved to the change date. The last line
    // names PAG for the hours as well, since no hours grouping was given.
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
    const char* name;
    Params params;
    const char* tipcld;
    int32_t seniority;
    int32_t wantIni, wantFin;
    // The full length in days (365, 360 under J, or the given one) as long as the seniority does
    // not cut the window; after a cut, the days from the seniority date to the end, both included.
    double wantDivisor;
};

TEST(MeasureAverage, WindowAndDivisor) {
    // The first day is the end minus the length, without the extra day BuscarPago adds, so 28
    // February less 30 is 29 January. In 30-day months, 365 days are one year and 5 days, which
    // leads from 15 March 2023 to 10 March 2022.
    const int32_t change = D(2023, 3, 15), old = D(2010, 1, 1);
    // Hired 100 days before the end gives 100 + 1 = 101. In commercial counting, 1 February to 15
    // March is 44 + 1 = 45, where the calendar would give 43. A seniority after the end is not
    // held back: 5 days later gives -5 + 1 = -4.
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
        // promedio works from the grouping in the buffer, so it is set here directly and not
        // through the parameters.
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
    f.Paid("HE", change - 366, 100000);  // before the window
    // Both edge days count: 3000 + 650 = 3650, divided by 365, is 10. Losing either edge or taking
    // in a neighbouring 100000 changes the average.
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
    // The seniority date is the first day of the cut window and its payment counts: (1000 + 10) /
    // 101 = 10.
    EXPECT_EQ(g.run->w.Promedio, 10);
}

TEST(MeasureAverage, DivisorNotAboveZeroGivesNoAverage) {
    const int32_t change = D(2023, 3, 15);
    MeasureFixture f;
    f.Params({});
    FrtgnRun& r = *f.run;
    r.frt.AGRPROMEDIO = "PRO ";
    r.db.GLO.W_F_CAMBIO = change;
    // One day past the window's end makes the divisor -1 + 1 = 0, the case that would otherwise
    // divide by zero.
    r.db.EMP.rec.F_ANTIGUEDAD = change + 1;
    r.measure.promedio();
    EXPECT_EQ(r.w.divisor, 0);
    EXPECT_EQ(r.w.Promedio, 0);
}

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
    // The first line still gives the full length of 365 although the seniority has cut the divisor
    // to 45. The sum is traced before the division and again after it: 4500 / 45 = 100.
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
    // Common start for the split-base tests: BuscarOBase compares the daily value of another
    // grouping before and after the change and adds the growth to the concept's total. The days
    // per month come from 240 / 8 = 30 and serve as the default window length and divisor.
    SplitFixture() {
        FrtgnRun& r = *run;
        r.db.TNM.rec.HORS_POR_MES = 240;
        r.db.TNM.rec.HRS_DIA = 8;
        r.w.w_DD = 10;
        r.frt.FACTOR = 1;
        // A total other than zero, so the tests can see that the growth is added to it and does
        // not replace it.
        r.rtr.VLRTTLCPT = 500;
        Member("OB", "BA");
        // default windows around a change on 1 March 2023: before 29 January
        // to 28 February, after 31 January to 2 March
        Paid("BA", D(2023, 1, 28), 1000000);  // in neither
        // This payment and the one before it lie one day outside the windows; their size makes a
        // window that is a day too long plain in the result.
        Paid("BA", D(2023, 3, 3), 1000000);   // in neither
    }
};

TEST(MeasureSplitBase, GrowthOfTheOtherBaseIsAdded) {
    struct Case {
        const char* name;
        // The windows overlap from 31 January to 28 February, where a payment would count in both.
        // These two dates belong to one window each, so either value can be set without moving the
        // other.
        double before, after;  // the base on 29 January and on 2 March
        double w_DD, factor;
        // With the default divisor the daily values are 3000 / 30 = 100 and 3600 / 30 = 120. The
        // growth of 20 times 10 days after the change times the factor 1 adds 200. A fall, or a
        // w_DD of zero or less, adds 0 and never lowers the total.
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

TEST(MeasureSplitBase, DefaultAndGivenWindows) {
    struct Case {
        const char* name;
        Params params;
        const char* tipcld;
        int32_t seniority;
        // The default cuts are the day before and the day after the change on 1 March, so the
        // change date itself is neither cut.
        int32_t wantCutBefore, wantCutAfter;
        // The before window is worked out first and then overwritten. The start is the cut less
        // the length: 2 March less 30 days is 31 January by the calendar and 2 February in 30-day
        // months, and the given 20 March less 5 is 15 March.
        int32_t wantIni, wantFin;  // the after window, left in f_ini$/f_fin$
        // Unlike the divisor of promedio, this one does not shrink when the seniority cuts the
        // window: a start on 10 February still divides by 30.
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
        // Without this grouping BuscarOBase returns at once and the cut dates would not be filled
        // in.
        ps.push_back({"Frt:AgrOBase", "OB"});
        f.Params(ps);
        FrtgnRun& r = *f.run;
        r.frt.TIPCLD = c.tipcld;
        r.db.EMP.rec.F_ANTIGUEDAD = c.seniority;
        // Needed here because this test uses the plain fixture: 240 / 8 gives the 30 days behind
        // the default lengths and divisors.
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
        // Zero hours per day leave no days per month to work with. The result must be no value and
        // an unchanged total, although 3600 was paid inside the after window.
        r.db.TNM.rec.HRS_DIA = 0;
        r.measure.BuscarOBase();
        EXPECT_EQ(r.w.ValorDespues, 0);
        EXPECT_EQ(r.rtr.VLRTTLCPT, 500);
    }
}

TEST(MeasureSplitBase, Trace) {
    SplitFixture f;
    f.Paid("BA", D(2023, 1, 29), 3000);
    f.Paid("BA", D(2023, 3, 2), 3600);
    f.Params({{"Frt:AgrOBase", "OB"}});
    FrtgnRun& r = *f.run;
    r.frt.DEBUG = 1;
    r.measure.BuscarOBase();
    // Each side is traced with its parameters as read, zero or blank, and again with the defaults
    // filled in. The before side is finished first, because the growth of 120 - 100 = 20 needs
    // both daily values; 20 over 10 days then raises the total from 500 to 700.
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
