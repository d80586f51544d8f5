// Hours-valued concepts ("PTUD"): novelty hours and the subject valuations,
// against values worked out by hand. Common state: hours_world.h.
#include "hours_world.h"

namespace frtgn::test {
namespace {

// ---- novelties ----

TEST(HoursNovelties, MonthlySalaryPaysNoveltiesOutsideTheOrdinarySchedule) {
    // HorasNovedad alone, at 5000 an hour. A novelty pays nothing when its code is the ordinary
    // one for its day class, so ORD gives 0 on class N and 3 x 5000 on class F. A 31st just past
    // the window's end is moved back to the 30th and paid; 01.02 stays outside.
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
        // If the payroll period were not part of the look-up, this row would add 9 x 5000 = 45000
        // to each case.
        h.Novelty(D(2023, 1, 10), 9, "HE1", "N", "1", "02");  // another payroll period
        h.r.lib.O_CNSHSL();
        h.r.loc.CNSEMPHACT = Pad("L1", 40);
        // This world has no subjects to derive an hourly salary from, so it is set by hand;
        // LiquidarPTUD would look it up first.
        h.r.w.SALARIOH = 5000;
        h.r.hours.HorasNovedad();
        EXPECT_DOUBLE_EQ(h.r.loc.VALORLIQ, c.value);
        // OPERACION becomes 4 only when a novelty gave a value.
        EXPECT_EQ(h.r.loc.OPERACION, c.value > 0 ? "4" : " ");
    }
}

// Two rules meet here: the hourly salary for novelties comes from the subject marked 1 alone,
// while the programmed hours are valued for both subjects. The total is 10000 + 600000 + 300000 =
// 910000.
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
        // The novelty's marker. 1 pays both subjects, 8.5 x (20000 + 15000) = 297500; 2 pays only
        // the subject marked 1, 8.5 x 20000 = 170000.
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
    // Without its table the SELECT is refused. That has to stop the run, not pass for an employee
    // without novelties.
    h.backend->execute("DROP TABLE PTLQ");
    const std::string stmt =
        "SELECT * FROM PTLQ  WHERE  PTLQ.ANO = '2023' AND  PTLQ.MES = '01' AND  PTLQ.PERIODO = '01' AND "
        " PTLQ.EMPLEADO = 'E1' ORDER BY PTLQ.F_NOVEDAD";
    try {
        h.r.hours.HorasNovedad();
        FAIL() << "the run went on";
    } catch (const RunStopped& e) {
        const std::string message = e.what();
        // The message must end in a blank and the statement, compared character by character,
        // double spaces included.
        EXPECT_EQ(message.substr(message.size() - stmt.size() - 1), " " + stmt);
    }
    EXPECT_EQ(ReadFile(app / "FRTGN.clip"), stmt);

    // a user who goes on gets no rows and no value
    h.r.host.askEnd = [](const std::string&) { return false; };
    // The table is still gone, but with askEnd answering false the same refusal throws nothing.
    h.r.hours.HorasNovedad();
    EXPECT_EQ(h.r.loc.VALORLIQ, 0);
}

// ---- subject look-ups ----

TEST(HoursSubjects, HourlySalaryFromTheSubjectsMarkedOne) {
    // SalarioAsignatura reads the subjects of the link in CNSEMPH. A2, marked 2, is left out of
    // SALARIOM; SALARIOH is 1200000 / 240 = 5000.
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
    // A left-over rate must not survive a failed look-up, or later hours would be valued at 99.
    h.r.w.SALARIOH = 99;
    h.r.loc.CNSEMPH = Pad("L1", 40);
    h.r.hours.SalarioAsignatura();
    EXPECT_EQ(h.r.w.SALARIOH, 0);
    EXPECT_EQ(h.Trace(), std::vector<std::string>{"Empleado " + kE1 + " sin salario POR ASIGNATURA definido"});
}

// Monthly subjects are worth hours x value / 240 whatever the marker: 120 x 1200000 / 240 =
// 600000, and 300000 more for A2. Hourly ones are worth hours x value, and there a day marked 2
// leaves out the subjects marked 2. A3 is outside the grouping and adds nothing.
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
        // The same subject under another link, which would change the value if the link were
        // ignored.
        h.Subjects("L2", {{"A1", 5, "1"}});  // another link
        h.Employee(D(2022, 5, 1));
        // ValorAsignaturas takes the salary type from the current HSL record, so the test fills
        // that record and needs no salary row.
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

// The unknown subject comes first, so the 2 x 20000 = 40000 of A1 shows that the loop goes on
// after reporting it. The report does not need Debug.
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

// BuscarSlrCausado puts the link for the day FECHA_ in CNSEMPH. Between the changes of 01.01 and
// 01.06 that is L1, the link of the June row, not L0 of the January row.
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
        // A link that no row has, so finding L1 afterwards proves that the call set it, also where
        // nothing is read.
        h.r.loc.CNSEMPH = Pad("XX", 40);
        h.r.loc.FECHA_ = c.day;
        h.r.hours.BuscarSlrCausado();
        EXPECT_EQ(Clip(h.r.loc.CNSEMPH), "L1");
        EXPECT_DOUBLE_EQ(h.r.w.SALARIOH, c.salarioH);
        EXPECT_EQ(h.Trace(), c.trace);
    }
}

// The same world is valued twice, first with Debug off. RECORDS(QEMPM) is 2 after the second call,
// so the periods are built afresh and not added to those of the first.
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
    // The first period's value: 92 days x 8 = 736 hours, at 240000 / 240 = 1000 each.
    EXPECT_TRUE(h.TraceHas(" w_Valor 736000 EMPM:VALOR 240000 HORASNVN$ 736 TNM:HORS_POR_MES 240"));
}

}  // namespace
}  // namespace frtgn::test
