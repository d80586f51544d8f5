// Whole runs on small companies: run set-up and liquidation modes, the
// employee loop, novelties and the text export file. Type "H" is used where
// the concept must not depend on day counts: its total is the difference of
// the daily salaries times the factor.
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "temp_folder.h"

namespace frtgn::test {
namespace {

// Builds a small payroll company in the tables, runs a retroactive process over it and compares
// the novelty rows, trace lines and export text with exact expected values. The constructor seeds
// rows that the tests share in meaning but not in storage: a test creates its own fixture object,
// and table-driven tests create one per case. A test first adds or deletes rows, then calls Run,
// which puts a new DataLibrary and FrtgnRun over the same backend. Rows must therefore be in place
// before Run, and rows written by one Run are still there for the next.
class Company : public RunFixture {
public:
    // a folder of its own: tests run in parallel and the file name is fixed
    TempFolder folder{"frtgn-pipeline-"};
    // Members are initialised in declaration order, so folder must stay declared above dir. The
    // trailing slash is needed because file names are appended to dir directly.
    std::string dir = folder.path().string() + "/";
    Company() {
        // These divisors fix the expected amounts: a salary of 2400000 gives 2400000/30 = 80000 a
        // day and 2400000/240 = 10000 an hour.
        Insert("TNM", {{"TIPO_NOM", "01"},
                       {"DESCRIPCION", "Mensual"},
                       {"HRS_DIA", 8.0},
                       {"DIAS_P", 30.0},
                       {"HORS_POR_MES", 240.0}});
        // The processes cover months 1 to 3, and month 4 is the period in which Run pays, so all
        // four need a row. The "0" prefix gives two digits only while m stays below 10.
        for (int m = 1; m <= 4; ++m)
            Insert("CPR", {{"TIPO_NOM", "01"},
                           {"CLASE_NOM", "01"},
                           {"ANO", "2024"},
                           {"MES", "0" + std::to_string(m)},
                           {"PERIODO", "01"},
                           {"F_INICIAL", Date(2024, m, 1)},
                           {"F_FINAL", Date(2024, m, LastDayOfMonth(2024, m))},
                           {"TIPO_PERIODO", "M"}});
        // A base factor of 0 acts as 1 in the expected results: E1 gets 8000 for H001 and 8000 x 2
        // = 16000 for H002.
        Concept("H001", "Diferencia diaria", 0, "H");
        Concept("H002", "Diferencia doble", 2, "H");
        // R999 is inserted directly, not through Concept, so it belongs to no grouping and has no
        // calculation type. A process that liquidates it by itself must set Frt:TpRtr first.
        Insert("CPT", {{"CONCEPTO", "R999"}, {"DESCRIPCION", "Retroactivo"}, {"FCTBSC", 0.0}});
        Process("RET1", "GRP1", "");
        // Daily difference for E1 is 88000 - 80000 = 8000, and for E2 it is 110000 - 100000 =
        // 10000. Changing a salary here changes the expected values in nearly all the tests.
        Employee("E1", "Alvarez", "Ana", 2400000, 2640000);
        Employee("E2", "Baez", "Bruno", 3000000, 3300000);
    }
    // A concept takes part in a grouping run through three rows that must agree on the code: its
    // definition in CPT, its membership in CAD and its type parameter.
    void Concept(const std::string& code, const std::string& desc, double factor, const std::string& type,
                 const std::string& grouping = "GRP1") {
        Insert("CPT", {{"CONCEPTO", code}, {"DESCRIPCION", desc}, {"FCTBSC", factor}});
        Insert("CAD", {{"AGRUPACION", grouping}, {"CONCEPTO", code}});
        Param(code, "Frt:TpRtr", type);
    }
    // Which of grouping and cptRet is filled decides the liquidation mode seen in loc.TIPOLIQ:
    // both give 1, cptRet alone gives 2, grouping alone gives 3, and neither ends the run as
    // cancelled.
    void Process(const std::string& code, const std::string& grouping, const std::string& cptRet,
                 const std::string& ocup = "", const std::string& ocupValue = "") {
        Insert("PRT", {{"PROCESO", code},
                       {"DESCRIPCION", "Retroactivo"},
                       {"AGRUP_OCUP", ocup},
                       {"VALOR_OCUP", ocupValue},
                       {"AGRUP_CPT", grouping},
                       {"CPT_RET", cptRet},
                       {"NOMINA", "0101"},
                       {"ANO_INI", "2024"},
                       {"MES_INI", "01"},
                       {"PER_INI", "01"},
                       {"ANO_FIN", "2024"},
                       {"MES_FIN", "03"},
                       {"PER_FIN", "01"},
                       {"ORIGEN", "RT"}});
    }
    // The second salary row has the same date as F_ULT_SALAR, 1 February 2024, which lies inside
    // the January to March range, so the run finds a raise to settle. Cost centre and zone contain
    // the employee code, which lets a test see that a novelty took them from the right employee.
    void Employee(const std::string& code, const std::string& surname, const std::string& name, double oldSalary,
                  double newSalary, const std::string& state = "") {
        Insert("EMP", {{"EMPLEADO", code},
                       {"TIPO_NOM", "01"},
                       {"CLASE_NOM", "01"},
                       {"ESTADO", state},
                       {"APELLIDO", surname},
                       {"NOMBRE", name},
                       {"F_ULT_SALAR", Date(2024, 2, 1)},
                       {"F_ANTIGUEDAD", Date(2015, 1, 1)},
                       {"CENTRO_COSTO", "CC" + code},
                       {"SUCURSAL", "SU"},
                       {"DEPARTAMENTO", "DE"},
                       {"CARGO", "CA"},
                       {"PROYECTO", "PR"},
                       {"AREA", "AR"},
                       {"CIUDAD", "CI"},
                       {"ZONA", "ZO" + code}});
        Insert("HSL", {{"EMPLEADO", code}, {"F_AUMENTO", Date(2023, 1, 1)}, {"SALARIO", oldSalary}});
        Insert("HSL", {{"EMPLEADO", code}, {"F_AUMENTO", Date(2024, 2, 1)}, {"SALARIO", newSalary}});
    }
    // Runs process `code` under the web host, paying in April 2024.
    int Run(const std::string& code = "RET1") {
        // The library must exist before the run that is built on it. Both are new on each call, so
        // counters read afterwards belong to the latest run, while the backend keeps its rows.
        db = std::make_unique<DataLibrary>(*backend);
        run = std::make_unique<FrtgnRun>(*db, RunHost{});
        db->PRT.Clear();
        db->PRT.rec.PROCESO = Pad(code, 4);
        // The key is padded to four characters before the lookup, and the process record has to be
        // loaded before FRTGN starts. A failed lookup marks the test as failed but does not stop
        // it.
        EXPECT_TRUE(db->PRT.GetByKey());
        db->GLO.TIPO_NOM = "01";
        db->GLO.CLASE_NOM = "01";
        db->GLO.ANO = "2024";
        db->GLO.MES = "04";
        db->GLO.PRD = "01";
        // The user name becomes part of the export file name, FRTGNtester.txt, which TextFile
        // opens. Change both together.
        db->GLO.USUARIO = "tester";
        db->GLO.appPath = dir;
        db->SYF.PROCESO_WEB = "qorin.EXE   ";
        run->FRTGN();
        // The tests read 1 as a completed run and 2 as a cancelled one.
        return db->GLO.GLOBALRESPONSE;
    }
    // Joins the nine selected columns with bars, so empty ones stay visible:
    // "1|E1|H001|8000|0||||" ends in four empty fields, the operation and the accumulator year,
    // month and period. Sorting by CONSECUTIVO makes the vector order the order of the novelty
    // numbers.
    std::vector<std::string> Novelties() {
        std::vector<std::string> rows;
        auto c = backend->query(
            "SELECT CONSECUTIVO, EMPLEADO, CONCEPTO, VALOR, HORAS, OPERACION, ANO_ACU, MES_ACU, "
            "PER_ACU FROM NVN ORDER BY CONSECUTIVO");
        std::vector<Cell> row;
        while (c->next(row)) {
            std::string s;
            for (size_t i = 0; i < row.size(); ++i) s += (i ? "|" : "") + row[i].asText();
            rows.push_back(s);
        }
        return rows;
    }
    // A file that cannot be opened yields an empty string, so a missing export shows up as a
    // failed comparison.
    std::string TextFile() {
        std::ifstream in(dir + "FRTGNtester.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// New daily salary 2640000/30 = 88000, old 80000: "H" gives 8000 x factor.
TEST(Pipeline, GroupingAloneWritesEachConceptUnderItsOwnCode) {
    Company c;
    EXPECT_EQ(c.Run(), 1);
    EXPECT_EQ(c.run->loc.TIPOLIQ, 3);
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E1|H001|8000|0||||", "2|E1|H002|16000|0||||",
                                                       "3|E2|H001|10000|0||||", "4|E2|H002|20000|0||||"}));
    EXPECT_EQ(c.db->GLO.NUMERO, 4);
    // 8000 + 16000 + 10000 + 20000 = 54000.
    EXPECT_DOUBLE_EQ(c.db->GLO.VALORES, 54000);
}

TEST(Pipeline, RetroactiveConceptWithGroupingPaysUnderTheRetroactiveConcept) {
    Company c;
    c.Process("RET2", "GRP1", "R999");
    EXPECT_EQ(c.Run("RET2"), 1);
    EXPECT_EQ(c.run->loc.TIPOLIQ, 1);
    auto n = c.Novelties();
    // Stops the test here if the size is wrong, since the next line indexes the vector. There are
    // still four rows, one per employee and grouping concept, although they are paid under R999.
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], "1|E1|R999|8000|0||||");
}

TEST(Pipeline, RetroactiveConceptAloneIsItsOwnLine) {
    Company c;
    // Gives R999 the type that the constructor leaves out. Its base factor is 0, so the amounts
    // equal the plain daily differences.
    c.Param("R999", "Frt:TpRtr", "H");
    c.Process("RET3", "", "R999");
    EXPECT_EQ(c.Run("RET3"), 1);
    EXPECT_EQ(c.run->loc.TIPOLIQ, 2);
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E1|R999|8000|0||||", "2|E2|R999|10000|0||||"}));
}

TEST(Pipeline, NothingToEvaluateEndsCancelledWithTheTraceLine) {
    Company c;
    c.Process("NONE", "", "");
    // This process does name a grouping, but no CAD row belongs to it, so the concept list comes
    // out empty and the run is cancelled as well.
    c.Process("EMPT", "NOGR", "");
    EXPECT_EQ(c.Run("NONE"), 2);
    EXPECT_TRUE(c.TraceHas("Debe Definir Agrupacion o Concepto En Parametros"));
    EXPECT_EQ(c.Run("EMPT"), 2);
    EXPECT_TRUE(c.Novelties().empty());
}

TEST(Pipeline, MissingRetroactiveConceptOrPayrollTypeEndsTheRun) {
    Company c;
    c.Process("BADC", "GRP1", "X999");
    EXPECT_EQ(c.Run("BADC"), 2);
    EXPECT_TRUE(c.TraceHas("Concepto no Definido X999"));
    // RET1 itself is complete, so with TNM emptied the payroll type is the one thing left that can
    // end this run.
    c.backend->execute("DELETE FROM TNM");
    EXPECT_EQ(c.Run(), 2);
    EXPECT_TRUE(c.TraceHas(" Tipo de Nomina no Definido Envio Generado 01"));
    EXPECT_TRUE(c.Novelties().empty());
}

TEST(Pipeline, SetUpTracesAndPeriods) {
    Company c;
    c.RunParam("frt:debug", "1");
    c.Insert("CAD", {{"AGRUPACION", "GRP1"}, {"CONCEPTO", "GONE"}});  // not a concept: no line
    c.Run();
    // The first pair of dates is the range being recalculated, January to March, taken from the
    // process. The second pair is the April period in which it is paid, taken from the values Run
    // sets.
    EXPECT_EQ(c.run->rpt.FCHINI, D(2024, 1, 1));
    EXPECT_EQ(c.run->rpt.FCHFNL, D(2024, 3, 31));
    EXPECT_EQ(c.run->rpt.DIAINI, D(2024, 4, 1));
    EXPECT_EQ(c.run->rpt.DIAFIN, D(2024, 4, 30));
    auto t = c.Trace();
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t[0], " IniciarENV PRT:Cpt_Ret      PRT:Agrup_CPT GRP1 PRT:PROCESO RET1");
    EXPECT_EQ(t[1], " carga_agr RTR:Concepto H001 Rtr:Descripcion " + Pad("Diferencia diaria", 30) +
                        " rtr:FctBsc 0 loc:tipoLiq 0");
    // Index 3 follows directly after the two lines for H001 and H002, which proves that GONE left
    // no line of its own.
    EXPECT_EQ(t[3], " Rpt:FchIni 01.01.2024");
    EXPECT_EQ(t[4], " Rpt:FchIni 01.01.2024 Rpt:FchFnl 31.03.2024 loc:tpfil  PRT:Nomina 0101");
    EXPECT_EQ(t[5], " Rpt:DiaIni 01.04.2024 Rpt:DiaFin 30.04.2024");
    EXPECT_EQ(t[6], "  iniciando FRTGNsyf:tmpfile " + c.dir + "FRTGNtester.txt");
}

TEST(Pipeline, RetiredEmployeesOnlyWithIncRet) {
    struct Case {
        // Both letter cases of "S" switch the option on. Three employees with two concepts make 6
        // novelties, and without the retired one 4 remain.
        const char* incRet;
        size_t novelties;
    } cases[] = {{"N", 4}, {"s", 6}, {"S", 6}};
    for (const auto& k : cases) {
        Company c;
        c.Employee("E3", "Cano", "Carla", 2400000, 2640000, "R");
        c.RunParam("Frt:IncRet", k.incRet);
        c.Run();
        EXPECT_EQ(c.Novelties().size(), k.novelties) << k.incRet;
    }
}

TEST(Pipeline, OccupationGroupingKeepsItsOrderAndRepeats) {
    Company c;
    c.Employee("E3", "Cano", "Carla", 2400000, 2640000);
    // X1 exists but has payroll type 02, so the grouping may list it and the run must still leave
    // it out.
    c.Insert("EMP", {{"EMPLEADO", "X1"},
                     {"TIPO_NOM", "02"},
                     {"CLASE_NOM", "01"},
                     {"APELLIDO", "Otro"},
                     {"F_ULT_SALAR", Date(2024, 2, 1)}});
    c.Process("OCUP", "GRP1", "", "PLANTA", "OPER");
    // The rows are inserted out of order on purpose: the result follows OFICIO, so A, B, C give
    // E2, E3, E2. NOPE has no employee row and yields nothing, and E1 is not listed, so it gets no
    // novelty either.
    for (auto [oficio, emp] : {std::pair{"B", "E3"}, {"A", "E2"}, {"C", "E2"}, {"D", "X1"}, {"E", "NOPE"}})
        c.Insert("OGR", {{"AGRUPACION", "PLANTA"}, {"DATO", "OPER"}, {"OFICIO", oficio}, {"EMPLEADO", emp}});
    // Switches H002 off, leaving one novelty for each pass over an employee.
    c.Param("H002", "Frt:Npag", "S");
    c.Run("OCUP");
    EXPECT_EQ(c.Novelties(),
              (std::vector<std::string>{"1|E2|H001|10000|0||||", "2|E3|H001|8000|0||||", "3|E2|H001|10000|0||||"}));
}

TEST(Pipeline, ConceptSwitchesNpagAndPromedio) {
    // These switches are not alike in letter case to Frt:IncRet: for Frt:Npag a capital "S" drops
    // the concept, while "s" leaves it in. The expected count is 2 when H001 is paid, one per
    // employee.
    struct Case {
        const char* key;
        const char* value;
        size_t h001;
    } cases[] = {{"Frt:Npag", "S", 0}, {"Frt:Npag", "s", 2}, {"Frt:promedio", "S", 0}, {"Frt:promedio", "n", 2}};
    for (const auto& k : cases) {
        Company c;
        c.Param("H001", k.key, k.value);
        c.Run();
        size_t count = 0;
        // The bars on both sides tie the match to a whole field, and the comparison adds 1 or 0.
        for (const auto& n : c.Novelties()) count += n.find("|H001|") != std::string::npos;
        EXPECT_EQ(count, k.h001) << k.key << "=" << k.value;
    }
}

TEST(Pipeline, AccumulatorNoveltyFollowsWithTheNextNumber) {
    Company c;
    // Here a lower-case "s" does switch the accumulator on, unlike Frt:Npag.
    for (auto [k, v] : {std::pair{"Frt:AfecACU", "s"},
                        {"Frt:AnoAcu", "2024"},
                        {"Frt:MesAcu", "12"},
                        {"Frt:PerAcu", "01"},
                        {"Frt:CptAcu", "A900"}})
        c.Param("H001", k, v);
    c.Param("H002", "Frt:AfecACU", "S");  // year missing: no accumulator novelty
    c.Param("H002", "Frt:MesAcu", "12");
    c.Param("H002", "Frt:PerAcu", "01");
    c.Param("H002", "Frt:CptAcu", "A900");
    c.Run();
    // The accumulator novelty repeats the amount under A900 with operation 5 and the period
    // parameters. It takes the number right after its concept, so H002 of E1 moves from 2 to 3.
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E1|H001|8000|0||||", "2|E1|A900|8000|0|5|2024|12|01",
                                                       "3|E1|H002|16000|0||||", "4|E2|H001|10000|0||||",
                                                       "5|E2|A900|10000|0|5|2024|12|01", "6|E2|H002|20000|0||||"}));
}

TEST(Pipeline, NoveltyRowCarriesThePeriodAndEmployeeAttributes) {
    Company c;
    c.Run();
    // Number 1 is E1 with H001. Selecting all columns also pins their names and order, so adding a
    // column to NVN means updating the expected text.
    auto q = c.backend->query("SELECT * FROM NVN WHERE CONSECUTIVO = 1");
    std::vector<Cell> row;
    ASSERT_TRUE(q->next(row));
    std::string s;
    for (size_t i = 0; i < row.size(); ++i) s += q->columns()[i] + "=" + row[i].asText() + ";";
    EXPECT_EQ(s,
              "CONSECUTIVO=1;TIPO_NOM=01;CLASE_NOM=01;ANO=2024;MES=04;PERIODO=01;ORIGEN=RT;EMPLEADO=E1;"
              "CENTRO_COSTO=CCE1;SUCURSAL=SU;CONCEPTO=H001;F_FINAL=" +
                  std::to_string(D(2024, 4, 30)) + ";F_INICIAL=" + std::to_string(D(2024, 4, 1)) +
                  ";TIPO_PERIODO=M;HORAS=0;VALOR=8000;OPERACION=;"
                  "DEPARTAMENTO=DE;CARGO=CA;PROYECTO=PR;AREA=AR;CIUDAD=CI;ANO_ACU=;MES_ACU=;PER_ACU=;ZONA=ZOE1;");
}

TEST(Pipeline, RefusedAddIsReportedAndTheRunGoesOn) {
    Company c;
    c.Run();
    c.Run();  // the same novelties again: every add collides with the unique key
    // Run created a new FrtgnRun, so these four failures belong to the second run alone, and the
    // table still holds the four rows of the first.
    EXPECT_EQ(c.run->failedAdds, 4);
    EXPECT_EQ(c.db->GLO.NUMERO, 4);
    EXPECT_TRUE(c.TraceHas("Error Creates Duplicate Key ADD NVN 40"));
    EXPECT_EQ(c.Novelties().size(), 4u);
}

TEST(Pipeline, TextFileIsRecreatedWithHeaderAndPictures) {
    Company c;
    {
        // Puts a stale line in the file. The whole content is compared below, so appending to the
        // old file instead of recreating it would fail.
        std::ofstream old(c.dir + "FRTGNtester.txt");
        old << "left from an earlier run\n";
    }
    c.Param("H001", "Frt:Factor", "1000000");  // 1000, the largest factor: too wide for N-6.2
    c.Run();
    // Salaries appear per hour: 2400000/240 = 10,000 and 2640000/240 = 11,000. A factor too wide
    // for its six places prints as hashes, yet the amount still uses it: 8000 x 1000 = 8,000,000.
    // H002 keeps its base factor of 2.
    EXPECT_EQ(c.TextFile(),
              "CONCEPTO|DESCRIPCION|FACTOR BASICO|SALARIO ANTERIOR|SALARIO ACTUAL|HORAS ANTERIOR|HORAS ACTUALES|"
              "HORAS PAGADAS|VALOR PAGADO|VALOR TOTAL|VALOR RETROACTIVO|\n"
              "H001|Diferencia diaria|######|   10,000|   11,000|     0.00|     0.00|     0.00|         0| 8,000,000|"
              " 8,000,000|\n"
              "H002|Diferencia doble|  2.00|   10,000|   11,000|     0.00|     0.00|     0.00|         0|    16,000|"
              "    16,000|\n"
              "H001|Diferencia diaria|######|   12,500|   13,750|     0.00|     0.00|     0.00|         0|10,000,000|"
              "10,000,000|\n"
              "H002|Diferencia doble|  2.00|   12,500|   13,750|     0.00|     0.00|     0.00|         0|    20,000|"
              "    20,000|\n");
}

}  // namespace
}  // namespace frtgn::test

namespace frtgn::test {
namespace {

// The employee and concept trace lines appear in their order; lines of the
// measurement routines may come between them.
TEST(Pipeline, EmployeeAndConceptTraceLinesInOrder) {
    Company c;
    c.RunParam("Frt:Debug", "1");
    c.Param("H001", "Frt:Debug", "1");
    c.Param("H002", "Frt:Npag", "S");
    c.Param("H002", "Frt:Debug", "S");  // not a number: off
    // Leaves E1 as the sole employee, so no lines of a second one mix into the sequence.
    c.backend->execute("DELETE FROM EMP WHERE EMPLEADO = 'E2'");
    c.Run();
    const std::string e1 = Pad("E1", 20);
    // The list opens with the blank line that precedes an employee. For H002 it holds just the
    // heading line, because Frt:Npag drops the concept before any calculation is traced.
    const std::vector<std::string> want = {
        "",
        " Inicia empleado " + e1 + " Antes de BuscarSlr Alvarez",
        " empleado Despues de BuscarSlr " + e1 + " ChgSal# 1",
        " 1-.EMPLEADO " + e1 + " RECORDS(RTR) 2 GLO:w_f_cambio 01.02.2024",
        " --EMPLEADO " + e1 + " Rtr:Concepto H001 Frt:Debug 1 Frt:AgrupFlex",
        " --loc:SlrHorAnt 10000 loc:SlrHorAct 11000 loc:SlrHorAntOrg 10000 loc:SlrHorActOrg 11000 "
        "Frt:RevSalPost N    Frt:TipSlrFlex",
        " Despues de BuscarEMPC EMPLEADO " + e1 + " Rtr:Concepto H001 Frt:Debug 1",
        " Inicia Concepto H001 Empleado Alvarez",
        " SlrDiaAnt$ 80000 SlrDiaAct$ 88000 rtr:SlrAnt 10000 rtr:SlrAct 11000 Frt:TipCld   Frt:promedio",
        " AL FINAL Valor Total 8000 Valor Pagado 0 Valor Retrocactivo 8000 Frt:Factor 1 Frt:TpRtr H",
        " VALIDAR CONCEPTO loc:tipoLiq 3 PRT:Cpt_Ret      RTR:Concepto H001 loc:Cpto",
        " VALIDAR CONCEPTO loc:Cpto H001 PRT:Cpt_Ret      RTR:Concepto H001 Frt:AfecACU",
        " GenerarNVN loc:Cpto H001",
        " --EMPLEADO " + e1 + " Rtr:Concepto H002 Frt:Debug 0 Frt:AgrupFlex",
    };
    auto trace = c.Trace();
    // Index of the next wanted line. A trace line that matches it moves the index on and others
    // are skipped, so extra lines are tolerated while a missing or misplaced one leaves the index
    // short of the end.
    size_t at = 0;
    for (const auto& line : trace)
        if (at < want.size() && line == Clip(want[at])) ++at;
    // On failure the message names the first wanted line not found, and the check on the index
    // avoids reading past the list when all were found.
    EXPECT_EQ(at, want.size()) << "missing: " << (at < want.size() ? want[at] : "");
    // H002 is not liquidated, silently since its concept switch is off
    for (const auto& line : trace) EXPECT_EQ(line.find("Concepto no Liquidado H002"), std::string::npos);
}

}  // namespace
}  // namespace frtgn::test
