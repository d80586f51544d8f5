// Calculation types against values worked out by hand from their formulas.
// Common state: 8 hours a day, 30 days a period, old hourly salary 100 and
// new 110 (daily 800 and 880), 10 days before and 20 after the change.
#include <cmath>

#include "fixture.h"

namespace frtgn::test {
namespace {

// One row of the table: what goes into a calculation and what must come out. VP and HP are the
// amount and hours already paid, and params are extra settings stored under concept C001. A
// refused row can still carry amounts, since a calculation may work out a total and then turn it
// down.
struct CalcCase {
    const char* name;
    const char* type;
    double paid;       // VP
    double hoursPaid;  // HP
    std::vector<std::pair<const char*, const char*>> params;
    bool accepted;
    // In the table the retro is the total less paidAfter, scaled by the day factor where one is
    // given. paidAfter differs from VP when the type values the paid part anew: VN turns 5000 into
    // 40 hours at 100, which is 4000.
    double total, retro, hours, horAnt, horAct, paidAfter;
};

class CalcFixture : public RunFixture {
public:
    // Fills the run with the common state, makes one calculation and returns whether it was
    // accepted; the amounts stay in the run to be read. It overwrites salaries, days, mode and
    // type, so a test wanting other values must set them afterwards and call TipoDeCalculo again.
    bool Evaluate(const CalcCase& c) {
        // Parameters go in ahead of LoadParameters, so that the calculation finds them.
        for (const auto& [k, v] : c.params) Param("C001", k, v);
        LoadParameters();
        FrtgnRun& r = *run;
        r.db.TNM.rec.HRS_DIA = 8;
        r.db.TNM.rec.DIAS_P = 30;
        r.loc.TIPOLIQ = 3;
        r.loc.SLRHORANT = 100;
        r.loc.SLRHORACT = 110;
        r.w.SlrDiaAnt = 800;
        r.w.SlrDiaAct = 880;
        r.rtr.CONCEPTO = "C001";
        r.rtr.SLRANT = 100;
        r.rtr.SLRACT = 110;
        r.rtr.VLRPGDCPT = c.paid;
        r.rtr.HORPGDCPT = c.hoursPaid;
        // The hours paid are held both in the concept line and in the working fields; a case gives
        // both the same number.
        r.w.HrsPago = c.hoursPaid;
        r.w.w_DA = 10;
        r.w.w_DD = 20;
        r.frt.TPRTR = Pad(c.type, 12);
        return r.retro.TipoDeCalculo();
    }
};

// Worked example for V: 10 days at 800 plus 20 days at 880 make 25600, and less the 5000 paid that
// leaves 20600. DS takes only the daily difference, 80 over 30 days, or 2400. A FactDiasPag of
// 1500 leaves the V total alone and halves the retro to 10300.
TEST(CalcTypes, TableOfTypes) {
    const CalcCase cases[] = {
        // name, type, VP, HP, params, accepted, total, retro, novelty hours, hours before, after, paid
        {"V", "V", 5000, 40, {}, true, 25600, 20600, 240, 80, 160, 5000},
        {"DF as V", "DF", 5000, 40, {}, true, 25600, 20600, 240, 80, 160, 5000},
        {"VU without split base", "VU", 0, 0, {}, true, 1600, 1600, 160, 0, 160, 0},
        {"VN paid at old rate", "VN", 5000, 40, {}, true, 25600, 21600, 240, 80, 160, 4000},
        {"vn ignores case", "vn", 5000, 40, {}, true, 25600, 21600, 240, 80, 160, 4000},
        {"VH hours paid are hours after", "VH", 5000, 40, {}, true, 25600, 21600, 160, 80, 160, 4000},
        {"VN with nothing paid", "VN", 0, 40, {}, false, 0, 0, 0, 0, 0, 0},
        {"H with 15 days of 30", "H", 0, 0, {{"Frt:FactDiasPag", "1500"}}, true, 80, 40, 15, 0, 15, 0},
        {"P without FactorPgd", "P", 5000, 0, {}, true, 10000, 5000, 1, 0, 1, 5000},
        {"P with FactorPgd 10", "P", 5000, 0, {{"Frt:FactorPgd", "10"}}, true, 5500, 500, 0.1, 0, 0.1, 5000},
        {"DS", "DS", 5000, 0, {}, true, 2400, 2400, 240, 80, 160, 0},
        {"DD", "DD", 5000, 0, {}, true, 800, 800, 80, 80, 0, 0},
        {"HE factor 20", "HE", 5000, 0, {{"Frt:Factor", "20000"}}, true, 10000, 5000, 0, 0, 0, 5000},
        {"HE factor 1.5 below paid", "HE", 5000, 0, {{"Frt:Factor", "1500"}}, false, 750, -4250, 0, 0, 0, 5000},
        {"PV", "PV", 5000, 0, {}, true, 5500, 500, 0, 0, 0, 5000},
        {"BV factor once in paid", "BV", 5000, 40, {}, true, 22000, 2000, 0, 0, 0, 20000},
        {"BV factor twice", "BV", 5000, 40, {{"Frt:Factor", "1100"}}, true, 26620, 4620, 0, 0, 0, 22000},
        {"CW", "CW", 0, 0, {}, true, 1600, 1600, 160, 0, 160, 0},
        {"VD", "VD", 5000, 40, {}, true, 400, 400, 80, 40, 40, 0},
        {"FLEX total zero", "FLEX", 5000, 0, {}, false, 0, -5000, 0, 0, 0, 5000},
        {"PP factor only in paid", "PP", 5000, 40, {{"Frt:Factor", "500"}}, true, 17600, 7600, 160, 0, 160, 10000},
        {"blank code values hours paid", "", 0, 40, {}, true, 4400, 4400, 40, 0, 40, 0},
        {"unlisted code", "ZZ", 1000, 40, {}, true, 4400, 3400, 40, 0, 40, 1000},
        {"V with day factor halved",
         "V",
         5000,
         40,
         {{"Frt:FactDiasPag", "1500"}},
         true,
         25600,
         10300,
         240,
         80,
         160,
         5000},
        {"basic factor used", "DS", 0, 0, {}, true, 2400, 2400, 240, 80, 160, 0},
    };
    // Each case gets its own fixture, because parameters and rewritten amounts would otherwise
    // carry over into the next one.
    for (const auto& c : cases) {
        CalcFixture f;
        bool ok = f.Evaluate(c);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ok, c.accepted);
        // A refused row with zero total and retro is checked for the refusal alone. Refused rows
        // with amounts, such as HE at 1.5 with 750 and -4250, go on to the comparisons.
        if (!c.accepted && c.total == 0 && c.retro == 0) continue;
        const RtrLine& l = f.run->rtr;
        EXPECT_DOUBLE_EQ(l.VLRTTLCPT, c.total);
        EXPECT_DOUBLE_EQ(l.VLRRETCPT, c.retro);
        EXPECT_DOUBLE_EQ(l.HORANTCPT, c.horAnt);
        EXPECT_DOUBLE_EQ(l.HORACTCPT, c.horAct);
        EXPECT_DOUBLE_EQ(l.VLRPGDCPT, c.paidAfter);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(f.run->loc.HRSRETCPT, c.hours);
        }
    }
}

// Text that is empty, not a number or negative counts as no factor, and the basic factor takes
// over; if that is zero, the factor is 1.
TEST(CalcTypes, FactorFallsBackToBasicFactorThenOne) {
    struct Case {
        const char* factor;
        double basic;
        double want;
    } cases[] = {{"1500", 2, 1.5}, {"", 2, 2}, {"", 0, 1}, {"abc", 0, 1}, {"-5", 3, 3}};
    for (const auto& c : cases) {
        CalcFixture f;
        CalcCase cc{"factor", "DS", 0, 0, {}, true, 0, 0, 0, 0, 0, 0};
        if (*c.factor) cc.params.push_back({"Frt:Factor", c.factor});
        f.run->rtr.FCTBSC = c.basic;
        for (const auto& [k, v] : cc.params) f.Param("C001", k, v);
        f.LoadParameters();
        // Set again after loading, so that the case's basic factor is what the calculation meets
        // whatever loading does to the field.
        f.run->rtr.FCTBSC = c.basic;
        f.run->db.TNM.rec.HRS_DIA = 8;
        f.run->db.TNM.rec.DIAS_P = 30;
        f.run->loc.TIPOLIQ = 3;
        f.run->w.SlrDiaAnt = 800;
        f.run->w.SlrDiaAct = 880;
        f.run->w.w_DA = 10;
        f.run->w.w_DD = 20;
        f.run->rtr.CONCEPTO = "C001";
        f.run->frt.TPRTR = Pad("DS", 12);
        ASSERT_TRUE(f.run->retro.TipoDeCalculo());
        EXPECT_DOUBLE_EQ(f.run->frt.FACTOR, c.want) << c.factor << " " << c.basic;
        // The factor settled on is also written back to the line: with "1500" and a basic factor
        // of 2, FCTBSC ends as 1.5.
        EXPECT_DOUBLE_EQ(f.run->rtr.FCTBSC, c.want);
        // 2400 is the DS total at factor 1, so a factor of 1.5 gives 3600.
        EXPECT_DOUBLE_EQ(f.run->rtr.VLRTTLCPT, RoundDecimal(2400 * c.want, 0));
    }
}

TEST(CalcTypes, RoundsTotalsToUnitsAndHoursToHundredthsHalvesUp) {
    CalcFixture f;
    CalcCase c{"round", "V", 0, 0, {}, true, 0, 0, 0, 0, 0, 0};
    f.Evaluate(c);
    // hours before 3.125 and after 4 give 7.13; a total of 1234.5 gives 1235
    FrtgnRun& r = *f.run;
    // These fractions are exact in binary, so 7.125 hours and 1234.5 are true halves and the
    // result shows the rounding rule, not a representation error. The hours before stay at 3.125,
    // as only their sum is rounded.
    r.w.w_DA = 0.390625;
    r.w.w_DD = 0.5;
    r.w.SlrDiaAnt = 0;
    r.w.SlrDiaAct = 2469;
    ASSERT_TRUE(r.retro.TipoDeCalculo());
    EXPECT_DOUBLE_EQ(r.rtr.HORANTCPT, 3.125);
    EXPECT_DOUBLE_EQ(r.rtr.HORACTCPT, 4);
    EXPECT_DOUBLE_EQ(r.loc.HRSRETCPT, 7.13);
    EXPECT_DOUBLE_EQ(r.rtr.VLRTTLCPT, 1235);
}

TEST(CalcTypes, MissingOldSalaryOrPaidHoursIsReportedInEveryCase) {
    CalcFixture f;
    f.run->loc.SLRHORANT = 0;
    CalcCase pv{"PV", "PV", 5000, 0, {}, false, 0, 0, 0, 0, 0, 0};
    f.Evaluate(pv);
    // Evaluate has put the old hourly salary back to 100, so the zero must be set right before the
    // direct call.
    f.run->loc.SLRHORANT = 0;
    EXPECT_FALSE(f.run->retro.TipoDeCalculo());
    EXPECT_TRUE(f.TraceHas("  Por PV  Para empleado " + f.run->db.EMP.rec.EMPLEADO +
                           " el salario Anteriror loc:SlrHorAnt No se encontro REVISE EL HSL  EL CONCEPTO "
                           "Rtr:Concepto C001 NO CALCULADO "));
    CalcFixture g;
    CalcCase bv{"BV", "BV", 5000, 0, {}, false, 0, 0, 0, 0, 0, 0};
    // Here the old salary is present and the hours paid are zero, which is what BV refuses.
    EXPECT_FALSE(g.Evaluate(bv));
    EXPECT_TRUE(g.TraceHas("  Por BV  Para empleado " + g.run->db.EMP.rec.EMPLEADO +
                           " el rtr:HorPgdCpt No se encontro REVISE  EL CONCEPTO Rtr:Concepto C001 NO CALCULADO "));
}

TEST(CalcTypes, DivisionByZeroGivesNoInfinityOrNaN) {
    CalcFixture f;
    CalcCase bv{"BV", "BV", 5000, 40, {}, false, 0, 0, 0, 0, 0, 0};
    f.Evaluate(bv);
    FrtgnRun& r = *f.run;
    // Zeros replace the 8 hours and the daily 800 only now, since Evaluate would overwrite them.
    r.db.TNM.rec.HRS_DIA = 0;
    r.w.SlrDiaAnt = 0;
    // The first calculation rewrote the paid amount (5000 becomes 20000 in the table's BV row), so
    // it is restored before the second.
    r.rtr.VLRPGDCPT = 5000;
    r.retro.TipoDeCalculo();
    EXPECT_TRUE(std::isfinite(r.rtr.VLRTTLCPT));
    EXPECT_TRUE(std::isfinite(r.rtr.VLRRETCPT));
    EXPECT_TRUE(std::isfinite(r.rtr.VLRPGDCPT));
}

// Modes 1 and 2 book the novelty under the process's CPT_RET, mode 3 under the concept itself, and
// mode 0 is refused. Operation "2" needs a capital S; a trailing blank does no harm, but a
// lower-case s leaves the operation blank.
TEST(CalcTypes, NoveltySettingsByLiquidationMode) {
    struct Case {
        int tipoLiq;
        const char* adicional;
        bool accepted;
        const char* cpto;
        const char* op;
    } cases[] = {
        {1, "", true, "R001", " "},   {2, "S", true, "R001", "2"}, {3, "s", true, "C001", " "},
        {3, "S ", true, "C001", "2"}, {0, "", false, "", ""},
    };
    for (const auto& c : cases) {
        CalcFixture f;
        if (*c.adicional) f.Param("C001", "Frt:NvAdicional", c.adicional);
        CalcCase cc{"ds", "DS", 0, 0, {}, true, 0, 0, 0, 0, 0, 0};
        f.Evaluate(cc);
        // Evaluate always sets mode 3, so the case's mode and CPT_RET are put in afterwards and
        // the calculation is made again.
        f.run->loc.TIPOLIQ = static_cast<uint8_t>(c.tipoLiq);
        f.run->db.PRT.rec.CPT_RET = Pad("R001", 4);
        EXPECT_EQ(f.run->retro.TipoDeCalculo(), c.accepted) << c.tipoLiq;
        if (!c.accepted) continue;
        EXPECT_EQ(Clip(f.run->loc.CPTO), c.cpto);
        EXPECT_EQ(f.run->loc.OPERACION, c.op) << c.adicional;
    }
}

}  // namespace
}  // namespace frtgn::test
