// Salary by subject and flexible salary against a small salary history.
// Employee E1, payroll type 01 with 8 hours a day, 30 days a period and 240
// hours a month, change date 1 March 2023. The salary search found an old
// hourly salary of 10 and a new one of 12.
// Subject salaries: link L1 (row of 2022) sums 2,400, link L2 (row of the
// change) 4,800 over grouping GM; by the month's 240 hours that is 10 and 20
// an hour, or 2,400 and 4,800 an hour for the day-valued type "D".
// Flexible salaries: link B1 sums 480, B2 960 a pay period over grouping GF;
// over 30 x 8 hours that is 2 and 4 an hour.
#include "fixture.h"

namespace frtgn::test {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The columns of an HSL row that the tests vary. The date is a day number, cnsemd links to subject
// amounts in EMPM and cnsempb to flexible amounts in EMPC; an empty string means the row carries
// no such link.
struct Row {
    int32_t date;
    const char* type;
    const char* cnsemd;
    const char* cnsempb;
};

// Seeds both the database and the run's own state, because the tests call single salary steps
// directly. Those steps overwrite that state, so every table case builds a new world instead of
// sharing one.
class SalaryWorld : public RunFixture {
public:
    SalaryWorld() {
        Insert("EMP", {{"EMPLEADO", "E1"}, {"TIPO_NOM", "01"}, {"CLASE_NOM", "01"}, {"F_ULT_SALAR", Date(2023, 3, 1)}});
        // Both divisors come to 240 here: HORS_POR_MES for subject salaries, DIAS_P x HRS_DIA = 30
        // x 8 for flexible ones. The subject and flexible amounts therefore differ by their links,
        // not by their hours.
        Insert("TNM", {{"TIPO_NOM", "01"}, {"HRS_DIA", 8.0}, {"DIAS_P", 30.0}, {"HORS_POR_MES", 240.0}});
        // A grouping reaches amounts through its concept: GM leads to A1, the subject of the EMPM
        // rows, and GF to F1, the concept of the EMPC rows. Without these two rows the groupings
        // would cover no amounts.
        Insert("CAD", {{"AGRUPACION", "GM"}, {"CONCEPTO", "A1"}});
        Insert("CAD", {{"AGRUPACION", "GF"}, {"CONCEPTO", "F1"}});
        Insert("EMPM",
               {{"CNSEMPH", "L1"}, {"EMPLEADO", "E1"}, {"ASIGNATRURA", "A1"}, {"VALOR", 2400.0}, {"MARCA", "1"}});
        Insert("EMPM",
               {{"CNSEMPH", "L2"}, {"EMPLEADO", "E1"}, {"ASIGNATRURA", "A1"}, {"VALOR", 4800.0}, {"MARCA", "1"}});
        Insert("EMPC", {{"CNSEMPB", "B1"}, {"EMPLEADO", "E1"}, {"CONCEPTO", "F1"}, {"VALOR", 480.0}});
        Insert("EMPC", {{"CNSEMPB", "B2"}, {"EMPLEADO", "E1"}, {"CONCEPTO", "F1"}, {"VALOR", 960.0}});
        FrtgnRun& r = *run;
        r.db.EMP.Clear();
        // The buffers repeat the table rows above, with texts padded to their field widths. A
        // change to a seeded value has to be made in both places to keep them in agreement.
        r.db.EMP.rec.EMPLEADO = Pad("E1", 20);
        r.db.EMP.rec.TIPO_NOM = Pad("01", 4);
        r.db.EMP.rec.CLASE_NOM = Pad("01", 4);
        r.db.EMP.rec.F_ULT_SALAR = D(2023, 3, 1);
        r.db.TNM.rec.HRS_DIA = 8;
        r.db.TNM.rec.DIAS_P = 30;
        r.db.TNM.rec.HORS_POR_MES = 240;
        r.rtr.CONCEPTO = "C1  ";
        r.frt.REVSALPOST = "    ";
        // The Org fields keep the salary search's values while a step rewrites SLRHORANT and
        // SLRHORACT. The flexible step adds to them under AD. A result of 10 and 12 in the tests
        // below means the step left both salaries alone.
        r.loc.SlrHorAntOrg = r.loc.SLRHORANT = 10;
        r.loc.SlrHorActOrg = r.loc.SLRHORACT = 12;
    }
    // May be called several times; rows accumulate. SALARIO is the same 1000 in each row, so
    // differences between expected salaries come from the links, dates and types.
    void History(std::initializer_list<Row> rows) {
        for (const auto& h : rows)
            Insert("HSL", {{"EMPLEADO", "E1"},
                           {"F_AUMENTO", Cell::date(h.date)},
                           {"SALARIO", 1000.0},
                           {"TPSALARIO", h.type},
                           {"CNSEMD", h.cnsemd},
                           {"CNSEMPB", h.cnsempb}});
    }
    // The concept parameters and the salary type the salary search left.
    void Concept(const Params& ps, const char* tpsalario) {
        // The parameters go in under C1 and are loaded first, so that the look-ups below can find
        // them. Three values are then copied into their run fields by hand; Frt:AgrupEMPM is not
        // among them. REVSALPOST is not touched either, so tests that need it set the field
        // themselves.
        for (const auto& [k, v] : ps) Param("C1", k, v);
        LoadParameters();
        FrtgnRun& r = *run;
        r.frt.BUSCAREMPM = Pad(r.lib.VARCPTGEN(r.rtr.CONCEPTO, "No", "No", "Frt:BuscarEMPM"), 4);
        r.frt.AGRUPFLEX = Pad(r.lib.VARCPTGEN(r.rtr.CONCEPTO, "No", "No", "Frt:AgrupFlex"), 4);
        r.frt.TIPSLRFLEX = Pad(r.lib.VARCPTGEN(r.rtr.CONCEPTO, "No", "No", "Frt:TipSlrFlex"), 4);
        r.loc.TPSALARIO = tpsalario;
    }
};

// Functions, not constants: day numbers are not ready during static initialisation.
int32_t Old() { return D(2022, 1, 1); }
// The same day as F_ULT_SALAR in the constructor. A history row of this date serves as the current
// row, and an earlier one as the previous.
int32_t Change() { return D(2023, 3, 1); }

// ---------------------------------------------------------------- subjects

TEST(SubjectSalary, ReplacesBothSalariesOrLeavesThem) {
    // With type M, BuscarEMPM S and a grouping, L1 gives 2400 / 240 = 10 and L2 gives 4800 / 240 =
    // 20. That 10 equals the starting old salary, so in most cases it is the new salary, 20
    // against 12, that shows whether the step took effect.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Params params;
        const char* tpsalario;
        double wantAnt, wantAct;
    } cases[] = {
        {"subject rows",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}},
         "M",
         10,
         20},
        {"BuscarEMPM s counts as S",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "s"}, {"Frt:AgrupEMPM", "GM"}},
         "M",
         10,
         20},
        // the library's hourly value is used as it comes, whatever the type
        {"previous row valued whatever its type",
         {{Old(), "D", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}},
         "M",
         2400,
         20},
        {"no previous row",
         {{Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}},
         "M",
         0,
         20},
        {"BuscarEMPM N",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "N"}, {"Frt:AgrupEMPM", "GM"}},
         "M",
         10,
         12},
        {"blank AgrupEMPM",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}},
         "M",
         10,
         12},
        {"salary type m is not M",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}},
         "m",
         10,
         12},
        {"salary type F",
         {{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}},
         {{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}},
         "F",
         10,
         12},
    };
    for (const auto& c : cases) {
        SalaryWorld f;
        for (const auto& h : c.rows) f.History({h});
        f.Concept(c.params, c.tpsalario);
        f.run->retro.AsignaturaEMPM();
        EXPECT_EQ(f.run->loc.SLRHORANT, c.wantAnt) << c.name;
        EXPECT_EQ(f.run->loc.SLRHORACT, c.wantAct) << c.name;
    }
}

// The June row is accepted as the previous one only because REVSALPOST is S. Its link L1 gives
// 2400 / 240 = 10. The new salary ends at 0 rather than keeping the search's 12, so a missing
// current row does not mean an unchanged salary.
TEST(SubjectSalary, NoCurrentRowLeavesTheNewSalaryAtZero) {
    // with later rows counting, the row after the change is the previous
    // one, and nothing is dated on or before the change
    SalaryWorld f;
    f.History({{D(2023, 6, 1), "M", "L1", ""}});
    f.Concept({{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}}, "M");
    f.run->frt.REVSALPOST = "S   ";
    f.run->retro.AsignaturaEMPM();
    EXPECT_EQ(f.run->w.CNSHSL, 1);
    EXPECT_EQ(f.run->loc.SLRHORANT, 10);
    EXPECT_EQ(f.run->loc.SLRHORACT, 0);
    EXPECT_EQ(f.run->loc.TPSALARIO, "M");  // of the row BUSCAHSLANT took
}

// What stays behind is a mixture: type and subject link come from the change's row, while the
// flexible link and the date are still those of the previous row. W_SAL_BH holds the last
// valuation, 4800 / 240 = 20. Code that reads these fields after the step depends on this.
TEST(SubjectSalary, LeavesTheStateOfTheLastRowRead) {
    SalaryWorld f;
    f.History({{Old(), "D", "L1", "P1"}, {Change(), "M", "L2", "P2"}});
    f.Concept({{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}}, "M");
    f.run->retro.AsignaturaEMPM();
    EXPECT_EQ(f.run->loc.TPSALARIO, "M");
    EXPECT_EQ(f.run->loc.CNSEMD, Pad("L2", 12));
    EXPECT_EQ(f.run->loc.CNSEMPB, Pad("P1", 12));  // only BUSCAHSLANT sets it here
    EXPECT_EQ(f.run->loc.F_AUMENTO, Old());
    EXPECT_EQ(f.run->w.W_SAL_BH, 20);
}

TEST(SubjectSalary, TraceUnderTheRunSwitch) {
    SalaryWorld f;
    f.History({{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}});
    f.Concept({{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}}, "M");
    f.run->prm.Debug = 1;
    f.run->retro.AsignaturaEMPM();
    // The 11 blanks after a link are the 10 that pad L1 or L2 to 12 characters plus the one before
    // the next label.
    const std::vector<std::string> want = {
        " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO",
        " BUSCAHSLANT LOC:CNSEMD L1" + std::string(11, ' ') + "LOC:TPSALARIO M LOC:F_AUMENTO 01/01/2022",
        // the buffer holds the row the reading stopped at, the change's
        " SALARIO HORA 10 HSL:CNSEMD L2" + std::string(11, ' ') + "HSL:TPSALARIO M AGRUPACION GM",
        " SALARIO HORA 20 HSL:CNSEMD L2" + std::string(11, ' ') + "HSL:TPSALARIO M AGRUPACION GM",
        " ASIGNATURA HSL:TPSALARIO M AGRUPACION GM",
    };
    EXPECT_EQ(f.Trace(), want);

    // under the concept switch only the look-up of the previous row is traced, its statement first
    SalaryWorld g;
    // A second world is needed because the first one's trace already holds the five lines of the
    // run switch.
    g.History({{Old(), "M", "L1", ""}, {Change(), "M", "L2", ""}});
    g.Concept({{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}}, "M");
    g.run->frt.DEBUG = 1;
    g.run->retro.AsignaturaEMPM();
    EXPECT_EQ(g.Trace(), (std::vector<std::string>{want[0], want[1]}));
}

// ---------------------------------------------------------------- flexible

TEST(FlexSalary, ReplacesAddsToOrClearsBothSalaries) {
    // Four outcomes are covered. Links B1 and B2 give 480 / 240 = 2 and 960 / 240 = 4, which
    // replace the salaries; under AD they are added, 10 + 2 = 12 and 12 + 4 = 16. A blank grouping
    // or a type other than F leaves 10 and 12. A missing previous row, or a previous or current
    // row that is not flexible, clears both to 0, even under AD.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Params params;
        const char* tpsalario;
        double wantAnt, wantAct;
        // The type left in LOC afterwards. When the previous row is not flexible it is that row's
        // M, although the change's row is F; when no previous row exists it is a blank.
        const char* wantType;
    } cases[] = {
        {"flexible rows",
         {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}},
         "F",
         2,
         4,
         "F"},
        {"AD adds to the salary search's value",
         {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "AD"}},
         "F",
         12,
         16,
         "F"},
        {"ad as AD",
         {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "ad"}},
         "F",
         12,
         16,
         "F"},
        {"other TipSlrFlex replaces",
         {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "X"}},
         "F",
         2,
         4,
         "F"},
        {"blank AgrupFlex", {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}}, {}, "F", 10, 12, "F"},
        {"salary type f is not F",
         {{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}},
         "f",
         10,
         12,
         "f"},
        {"no row before the change", {{Change(), "F", "", "B2"}}, {{"Frt:AgrupFlex", "GF"}}, "F", 0, 0, " "},
        {"previous row not flexible",
         {{Old(), "M", "L1", "B1"}, {Change(), "F", "", "B2"}},
         {{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "AD"}},
         "F",
         0,
         0,
         "M"},
        {"current row not flexible",
         {{Old(), "F", "", "B1"}, {Change(), "M", "L2", "B2"}},
         {{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "AD"}},
         "F",
         0,
         0,
         "M"},
    };
    for (const auto& c : cases) {
        SalaryWorld f;
        for (const auto& h : c.rows) f.History({h});
        f.Concept(c.params, c.tpsalario);
        f.run->retro.BuscarEMPC();
        EXPECT_EQ(f.run->loc.SLRHORANT, c.wantAnt) << c.name;
        EXPECT_EQ(f.run->loc.SLRHORACT, c.wantAct) << c.name;
        EXPECT_EQ(f.run->loc.TPSALARIO, c.wantType) << c.name;
    }
}

// Unlike a missing previous row, a missing current row clears only the new salary: the old one
// keeps 480 / 240 = 2 from the June row. The link and date also remain those of that row.
TEST(FlexSalary, NoCurrentRowLeavesTheNewSalaryAtZero) {
    SalaryWorld f;
    f.History({{D(2023, 6, 1), "F", "", "B1"}});
    f.Concept({{"Frt:AgrupFlex", "GF"}}, "F");
    f.run->frt.REVSALPOST = "S   ";
    f.run->retro.BuscarEMPC();
    EXPECT_EQ(f.run->loc.SLRHORANT, 2);
    EXPECT_EQ(f.run->loc.SLRHORACT, 0);
    EXPECT_EQ(f.run->loc.CNSEMPB, Pad("B1", 12));
    EXPECT_EQ(f.run->loc.F_AUMENTO, D(2023, 6, 1));
}

// Link B2 sums 960, so 30 x 8 hours give 4 and 15 x 8 give 8. Zero days or zero hours must give 0
// instead of a division by zero.
TEST(FlexSalary, PeriodAmountOverDaysAndHoursOfThePeriod) {
    struct Case {
        double diasP, hrsDia, want;
    } cases[] = {{30, 8, 4}, {15, 8, 8}, {0, 8, 0}, {30, 0, 0}};
    for (const auto& c : cases) {
        SalaryWorld f;
        FrtgnRun& r = *f.run;
        // The valuation takes days and hours from the TNM buffer, so changing the record is enough
        // and the table row can stay at 30 and 8.
        r.db.TNM.rec.DIAS_P = c.diasP;
        r.db.TNM.rec.HRS_DIA = c.hrsDia;
        // The link and the grouping are set by hand since no history is read here; in BuscarEMPC
        // the link comes from the history row.
        r.loc.CNSEMPB = Pad("B2", 12);
        r.frt.AGRUPFLEX = "GF  ";
        r.retro.SalarioEMPC();
        EXPECT_EQ(r.w.W_SAL_BH, c.want) << c.diasP << " x " << c.hrsDia;
    }
}

// The starting type M lets the subject step work, giving 10 and 20. It leaves the F of the
// change's row in TPSALARIO, and that F is what makes the flexible step apply and replace them
// with 2 and 4. In the opposite order the flexible step would meet M and change nothing.
TEST(FlexSalary, SubjectStepRunsFirstAndTheFlexibleStepSeesItsType) {
    // a subject step that read a flexible current row hands the type on
    SalaryWorld f;
    f.History({{Old(), "F", "L1", "B1"}, {Change(), "F", "L2", "B2"}});
    f.Concept({{"Frt:BuscarEMPM", "S"}, {"Frt:AgrupEMPM", "GM"}, {"Frt:AgrupFlex", "GF"}}, "M");
    FrtgnRun& r = *f.run;
    r.retro.AsignaturaEMPM();
    EXPECT_EQ(r.loc.SLRHORANT, 10);
    EXPECT_EQ(r.loc.SLRHORACT, 20);
    EXPECT_EQ(r.loc.TPSALARIO, "F");
    r.retro.BuscarEMPC();
    EXPECT_EQ(r.loc.SLRHORANT, 2);
    EXPECT_EQ(r.loc.SLRHORACT, 4);
}

TEST(FlexSalary, TraceUnderEitherSwitch) {
    // The lines follow the calculation twice, for the previous row and then the current one. Each
    // salary stands at 0 before the sum, so AD builds on the Org value: 2 + 10 = 12, then 4 + 12 =
    // 16. The 14 blanks after LOC:CNSEMD are an empty link of 12 characters with a blank on either
    // side.
    const std::vector<std::string> want = {
        " BuscarEMPC Frt:AgrupFlex GF   LOC:TPSALARIO F loc:SlrHorAnt 10 loc:SlrHorAct 12 Frt:TipSlrFlex AD",
        " loc:SlrHorAntOrg 10 loc:SlrHorActOrg 12",
        " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO",
        " BUSCAHSLANT LOC:CNSEMD" + std::string(14, ' ') + "LOC:TPSALARIO F LOC:F_AUMENTO 01/01/2022",
        " FLEXIBLE SALARIO 480 LOC:CNSEMPB B1" + std::string(11, ' ') + "LOC:TPSALARIO F Frt:AgrupFlex GF",
        " FLEXIBLE SALARIO HORA 2 TNM:Dias_P 30 TNM:Hrs_Dia 8",
        " Despues de Flexible W_SAL_BH$ 2 loc:SlrHorAnt 0 Frt:TipSlrFlex AD   loc:SlrHorAntOrg 10",
        " loc:SlrHorAnt 12",
        " FLEXIBLE SALARIO 960 LOC:CNSEMPB B2" + std::string(11, ' ') + "LOC:TPSALARIO F Frt:AgrupFlex GF",
        " FLEXIBLE SALARIO HORA 4 TNM:Dias_P 30 TNM:Hrs_Dia 8",
        " Despues de Flexible W_SAL_BH$ 4 loc:SlrHorAct 0 Frt:TipSlrFlex AD   loc:SlrHorActOrg 12",
        " loc:SlrHorAct 16",
        " FLEXIBLE HSL:TPSALARIO F Frt:AgrupFlex GF   loc:SlrHorAnt 12 loc:SlrHorAct 16",
    };
    // Round 0 has both switches off and must write nothing, round 1 sets the run's switch and
    // round 2 the concept's. Either one alone gives the full trace here, whereas the subject step
    // writes only its first two lines under the concept's switch.
    for (int which = 0; which < 3; ++which) {
        SalaryWorld f;
        f.History({{Old(), "F", "", "B1"}, {Change(), "F", "", "B2"}});
        f.Concept({{"Frt:AgrupFlex", "GF"}, {"Frt:TipSlrFlex", "AD"}}, "F");
        f.run->prm.Debug = which == 1;
        f.run->frt.DEBUG = which == 2;
        f.run->retro.BuscarEMPC();
        if (which == 0)
            EXPECT_TRUE(f.Trace().empty());
        else
            EXPECT_EQ(f.Trace(), want) << which;
    }
}

// The grouping and type F make the step apply, so it goes on to read the history. Dropping HSL
// makes the database refuse that statement, and the refusal must surface as RunStopped, not pass
// for an employee without history, whose salaries would be cleared to 0.
TEST(FlexSalary, RefusedHistoryStatementStopsTheRun) {
    SalaryWorld f;
    f.Concept({{"Frt:AgrupFlex", "GF"}}, "F");
    f.backend->execute("DROP TABLE HSL");
    EXPECT_THROW(f.run->retro.BuscarEMPC(), RunStopped);
}

}  // namespace
}  // namespace frtgn::test
