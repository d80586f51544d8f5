// The old and new salary search and the decision whether an employee is
// processed, against a small salary history.
#include "fixture.h"

namespace frtgn::test {
namespace {

// Puts employee E1 straight into the run's records, so a test only adds rows to the salary history
// and calls BuscarSlr. With 30 days of 8 hours a salary is divided by 240: 2,400,000 gives 10,000
// an hour.
class SalaryFixture : public RunFixture {
public:
    SalaryFixture() {
        FrtgnRun& r = *run;
        r.db.TNM.rec.DIAS_P = 30;
        r.db.TNM.rec.HRS_DIA = 8;
        r.db.EMP.Clear();
        r.db.EMP.rec.EMPLEADO = Pad("E1", 20);
        // The date of the last change splits the history: the row on this date gives the new
        // salary and the rows before it the old one. It lies inside the range set below, so with
        // SinFAum "N" the employee is processed unless a test changes one of them.
        r.db.EMP.rec.F_ULT_SALAR = D(2024, 2, 1);
        r.rpt.FCHINI = D(2024, 1, 1);
        r.rpt.FCHFNL = D(2024, 3, 31);
        r.prm.SinFAum = "N";
        r.frt.REVSALPOST = "N   ";
    }
    void Salary(int y, int m, int d, double amount, const char* type = "") {
        Insert("HSL", {{"EMPLEADO", "E1"}, {"F_AUMENTO", Date(y, m, d)}, {"SALARIO", amount}, {"TPSALARIO", type}});
    }
};

// Of the two rows before 01.02.2024 the later one, of 2023, gives the old salary. The salary type
// comes from the row of the change, so "F" replaces the "M" of the old row.
TEST(SalarySearch, OldSalaryIsTheLastRowBeforeTheChange) {
    SalaryFixture f;
    f.Salary(2022, 1, 1, 1200000);
    f.Salary(2023, 1, 1, 2400000, "M");
    f.Salary(2024, 2, 1, 2640000, "F");
    f.run->retro.BuscarSlr();
    EXPECT_DOUBLE_EQ(f.run->loc.SLRHORANT, 2400000.0 / 240);
    EXPECT_DOUBLE_EQ(f.run->loc.SLRHORACT, 2640000.0 / 240);
    EXPECT_EQ(f.run->loc.TPSALARIO, "F");
    EXPECT_EQ(f.run->w.ChgSal, 1);
    EXPECT_TRUE(f.Trace().empty());
}

// The row of 01.06.2024 lies after the change. With "S" it still becomes the old salary, 3,000,000
// / 240 = 12,500, while a small "s" leaves 10,000 from the row of 2023.
TEST(SalarySearch, LaterRowsCountOnlyWithUpperCaseS) {
    struct Case {
        const char* revSalPost;
        double want;
    } cases[] = {{"S   ", 3000000.0 / 240}, {"s   ", 2400000.0 / 240}};
    for (const auto& c : cases) {
        SalaryFixture f;
        f.run->frt.REVSALPOST = c.revSalPost;
        f.Salary(2023, 1, 1, 2400000);
        f.Salary(2024, 2, 1, 2640000);
        f.Salary(2024, 6, 1, 3000000);
        f.run->retro.BuscarSlr();
        EXPECT_DOUBLE_EQ(f.run->loc.SLRHORANT, c.want) << c.revSalPost;
    }
}

// A missing old salary does not keep the employee out: the old rate stays 0, ChgSal is still 1,
// and the message is traced although the test turns on no switch.
TEST(SalarySearch, OnlyRowOnTheChangeDateLeavesNoOldSalaryAndSaysSo) {
    SalaryFixture f;
    f.Salary(2024, 2, 1, 2640000);
    f.run->retro.BuscarSlr();
    EXPECT_DOUBLE_EQ(f.run->loc.SLRHORANT, 0);
    EXPECT_EQ(f.run->w.ChgSal, 1);
    EXPECT_EQ(f.Trace(), std::vector<std::string>{"    Para empleado E1                   el salario Anteriror "
                                                  "loc:SlrHorAnt No se encontro REVISE EL HSL"});
}

// With "N", "S" or a blank and no Fecha, the change has to fall within 01.01.2024 to 31.03.2024,
// both ends included. "E" goes by whether the salary differs, so a change in 2025 counts and an
// equal salary in range does not; the small "e" also refuses the equal one. "X" is processed even
// for a change in 2030.
TEST(SalarySearch, DecisionBySinFAum) {
    struct Case {
        const char* sinFAum;
        int fecha;         // Frt:Fecha, 0 = not given
        int change;        // change date
        double oldSalary;  // 0: same as new
        int processed;
    } cases[] = {
        {"N", 0, D(2024, 2, 1), 2400000, 1},
        {"S", 0, D(2024, 2, 1), 2400000, 1},
        {" ", 0, D(2024, 2, 1), 2400000, 1},
        {"N", 0, D(2024, 1, 1), 2400000, 1},
        {"N", 0, D(2024, 3, 31), 2400000, 1},
        {"N", 0, D(2024, 4, 1), 2400000, 0},
        {"N", 0, D(2023, 12, 31), 2400000, 0},
        {"N", D(2024, 2, 1), D(2024, 2, 1), 2400000, 1},
        {"N", D(2024, 2, 2), D(2024, 2, 1), 2400000, 0},
        {"E", 0, D(2024, 2, 1), 0, 0},
        {"E", 0, D(2025, 2, 1), 2400000, 1},
        {"C", D(2024, 2, 2), D(2024, 2, 1), 2400000, 1},
        {"C", 0, D(2025, 2, 1), 2400000, 0},
        {"X", 0, D(2030, 1, 1), 2400000, 1},
        {"e", 0, D(2024, 2, 1), 0, 0},
    };
    for (const auto& c : cases) {
        SalaryFixture f;
        f.run->prm.SinFAum = c.sinFAum;
        f.run->prm.Fecha = c.fecha;
        f.run->db.EMP.rec.F_ULT_SALAR = c.change;
        // This row is older than every change date in the table, so it is the old salary in each
        // case. A 0 in the case puts in the new salary, 2,640,000, so that both rates come out
        // equal.
        f.Salary(2020, 1, 1, c.oldSalary ? c.oldSalary : 2640000);
        f.Insert("HSL", {{"EMPLEADO", "E1"}, {"F_AUMENTO", Cell::date(c.change)}, {"SALARIO", 2640000.0}});
        f.run->retro.BuscarSlr();
        EXPECT_EQ(f.run->w.ChgSal, c.processed) << c.sinFAum << " " << DateDots(c.fecha) << " " << DateDots(c.change);
    }
}

// This look-up follows the run's switch, prm.Debug, and traces in a fixed order: the statement,
// the old salary, the new salary, and then the values the decision is made from.
TEST(SalarySearch, TracesUnderTheRunSwitch) {
    SalaryFixture f;
    f.run->prm.Debug = 1;
    f.Salary(2023, 1, 1, 2400000);
    f.Salary(2024, 2, 1, 2640000);
    f.run->retro.BuscarSlr();
    auto t = f.Trace();
    ASSERT_EQ(t.size(), 4u);
    // the statement, as every statement of the run is traced under its routine's switch
    EXPECT_EQ(t[0], " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO");
    EXPECT_EQ(t[1],
              " 1-Salario Anterior empleado E1                   HSL:Salario 2400000 TNM:Dias_P 30 "
              "TNM:Hrs_Dia 8 loc:SlrHorAnt 10000");
    EXPECT_EQ(t[2],
              " 1-Salario Actual empleado E1                   HSL:Salario 2640000 TNM:Dias_P 30 "
              "TNM:Hrs_Dia 8 loc:SlrHorAct 11000");
    // A Fecha of 0 is written as nothing, which leaves two blanks before EMP:F_Ult_Salar. The
    // employee number appears padded to its 20 characters.
    EXPECT_EQ(t[3],
              " EN BuscarSlr empleado E1                   loc:SlrHorAnt 10000 loc:SlrHorAct 11000 "
              "Frt:SinFAum N Frt:Fecha  EMP:F_Ult_Salar 01.02.2024 Rpt:FchIni 01.01.2024 Rpt:FchFnl 31.03.2024");
}

}  // namespace
}  // namespace frtgn::test
