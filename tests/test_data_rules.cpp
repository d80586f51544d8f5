// Never a silent wrong sum: the sample company changed by one hostile
// statement at a time. For each, check names the table and column, and the
// run either refuses before it starts (nothing written) or completes with
// the bad rows not read and counted, never paying more than the sample.
// On the engine the environment names (SQLite, or PostgreSQL with
// FRTGN_TEST_BACKEND=postgresql); the values PostgreSQL's typed columns
// cannot hold are SQLite's only.
#include <gtest/gtest.h>

#include <cmath>

#include "app/check.h"
#include "app/demo.h"
#include "backend_support.h"
#include "temp_folder.h"
#include "validation/data_rules.h"

namespace frtgn::test {
namespace {

// Total of the VALOR fields the RET1 run writes for the unchanged sample company, the same figure
// RowsNoRunReadsRefuseNothing expects inside its summary text. It is the ceiling for the hostile
// cases, the RET4 ones included, so a change to what CreateDemo fills in or to the calculation
// means updating both places.
constexpr double kSampleValue = 683141909;

// One way of damaging the sample company. The statements run in order on a freshly filled
// database, and the outcome is judged by searching for the expected words in what check reports,
// so a case needs no code of its own.
struct HostileCase {
    const char* what;
    std::vector<std::string> statements;
    // Matched as a substring of one problem line, so a short name also accepts a longer one:
    // "PRT.ANO_INI" is found in a line that says "PRT.ANO_INI, MES_INI, PER_INI" too.
    const char* named;  // what check names: "TABLE.COLUMN" or the words of its line
    bool sqliteOnly = false;
    bool teachers = false;  // read by RET4, the teachers' process of payroll 01/02
};

// Built on the first call and shared by reference afterwards. Cases that need duplicate keys, or a
// NULL in EMP.ESTADO, first rebuild the table with CREATE TABLE AS SELECT, which copies the rows
// but not the keys or NOT NULL constraints; the copy has to exist before the DROP. Conditions such
// as EMPLEADO < 'E00100' spoil only the rows of the lower codes, so good and bad rows meet in one
// run.
const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        {"PRT start period blank", {"UPDATE PRT SET ANO_INI = '', MES_INI = '', PER_INI = '' WHERE PROCESO = 'RET1'"},
         "PRT.ANO_INI"},
        {"PRT start month '1' where CPR holds '01'", {"UPDATE PRT SET MES_INI = '1' WHERE PROCESO = 'RET1'"},
         "PRT.ANO_INI, MES_INI, PER_INI"},
        {"PRT end period not a row of CPR", {"UPDATE PRT SET PER_FIN = '07' WHERE PROCESO = 'RET1'"},
         "PRT.ANO_FIN"},
        {"VAC.F_SAL_R of 0", {"UPDATE VAC SET F_SAL_R = 0"}, "VAC.F_SAL_R", true},
        {"VAC.F_REG_R NULL", {"UPDATE VAC SET F_REG_R = NULL"}, "VAC.F_REG_R"},
        {"HSL.SALARIO NULL", {"UPDATE HSL SET SALARIO = NULL WHERE EMPLEADO < 'E00100'"}, "HSL.SALARIO"},
        {"HSL.SALARIO huge", {"UPDATE HSL SET SALARIO = 9223372036854775807 WHERE EMPLEADO < 'E00100'"},
         "HSL.SALARIO"},
        {"HSL.SALARIO infinite", {"UPDATE HSL SET SALARIO = 1e308 * 10 WHERE EMPLEADO < 'E00100'"}, "HSL.SALARIO",
         true},
        {"HSL.SALARIO not a number", {"UPDATE HSL SET SALARIO = 'abc' WHERE EMPLEADO < 'E00100'"}, "HSL.SALARIO",
         true},
        {"HSL.F_AUMENTO NULL", {"UPDATE HSL SET F_AUMENTO = NULL WHERE EMPLEADO < 'E00050'"}, "HSL.F_AUMENTO"},
        {"CPT.FCTBSC huge", {"UPDATE CPT SET FCTBSC = 9223372036854775807"}, "CPT.FCTBSC"},
        {"CPT.FCTBSC NULL", {"UPDATE CPT SET FCTBSC = NULL"}, "CPT.FCTBSC"},
        {"CPR.F_INICIAL NULL", {"UPDATE CPR SET F_INICIAL = NULL"}, "CPR.F_INICIAL"},
        {"TNM.HRS_DIA NULL", {"UPDATE TNM SET HRS_DIA = NULL"}, "TNM.HRS_DIA"},
        {"TNM.DIAS_P huge", {"UPDATE TNM SET DIAS_P = 1e300"}, "TNM.DIAS_P"},
        {"TNM.HORS_POR_MES NULL", {"UPDATE TNM SET HORS_POR_MES = NULL"}, "TNM.HORS_POR_MES"},
        // what no reading of a parameter covers (the readings: test_parameter_readings.cpp)
        {"Frt:Factor beyond 1e15", {"UPDATE VCP SET VALOR = '99999999999999999' WHERE CLAVE = 'Frt:Factor'"},
         "Frt:Factor"},
        {"Frt:Fecha not a day", {"INSERT INTO VSV (CLAVE, DESCRIPCION, TIPO, VALOR) VALUES ('Frt:Fecha', '', 'Fecha', '20240231')"},
         "Frt:Fecha"},
        {"EMP rows twice (no key)",
         {"CREATE TABLE E2 AS SELECT * FROM EMP", "DROP TABLE EMP", "CREATE TABLE EMP AS SELECT * FROM E2",
          "INSERT INTO EMP SELECT * FROM E2"},
         "EMP holds 2 rows of the key EMPLEADO"},
        {"CAD rows twice (no key)",
         {"CREATE TABLE C2 AS SELECT * FROM CAD", "DROP TABLE CAD", "CREATE TABLE CAD AS SELECT * FROM C2",
          "INSERT INTO CAD SELECT * FROM C2"},
         "CAD holds 2 rows of the key AGRUPACION"},
        {"EMP.ESTADO NULL",
         {"CREATE TABLE E2 AS SELECT * FROM EMP", "DROP TABLE EMP", "CREATE TABLE EMP AS SELECT * FROM E2",
          "UPDATE EMP SET ESTADO = NULL WHERE EMPLEADO < 'E00100'"},
         "EMP.ESTADO"},
        {"ISO text dates in EMP, HSL, CPR",
         {"UPDATE EMP SET F_ULT_SALAR = substr(F_ULT_SALAR, 1, 4) || '-' || substr(F_ULT_SALAR, 5, 2) || '-' || "
          "substr(F_ULT_SALAR, 7, 2)",
          "UPDATE HSL SET F_AUMENTO = substr(F_AUMENTO, 1, 4) || '-' || substr(F_AUMENTO, 5, 2) || '-' || "
          "substr(F_AUMENTO, 7, 2)",
          "UPDATE CPR SET F_INICIAL = substr(F_INICIAL, 1, 4) || '-' || substr(F_INICIAL, 5, 2) || '-' || "
          "substr(F_INICIAL, 7, 2)"},
         "HSL.F_AUMENTO holds", true},
        {"LIQ.F_PAGO 20240230", {"UPDATE LIQ SET F_PAGO = 20240230 WHERE EMPLEADO < 'E00100'"}, "LIQ.F_PAGO", true},
        {"LIQ.VALOR NULL", {"UPDATE LIQ SET VALOR = NULL WHERE EMPLEADO < 'E00100'"}, "LIQ.VALOR"},
        {"LIQ.VALOR huge", {"UPDATE LIQ SET VALOR = -1e300 WHERE EMPLEADO < 'E00100'"}, "LIQ.VALOR"},
        {"LIQ.HORAS not a number", {"UPDATE LIQ SET HORAS = 'x' WHERE EMPLEADO < 'E00100'"}, "LIQ.HORAS", true},
        {"EMPM.VALOR NULL", {"UPDATE EMPM SET VALOR = NULL"}, "EMPM.VALOR", false, true},
        {"EMPC.VALOR huge", {"UPDATE EMPC SET VALOR = 1e300"}, "EMPC.VALOR"},
        {"PTLQ.HORAS_AUT NULL", {"UPDATE PTLQ SET HORAS_AUT = NULL"}, "PTLQ.HORAS_AUT", false, true},
        {"EMR.F_ANTIGUEDAD NULL", {"UPDATE EMR SET F_ANTIGUEDAD = NULL"}, "EMR.F_ANTIGUEDAD"},
        {"TAG.PORCENTAJE huge", {"UPDATE TAG SET PORCENTAJE = 1e300"}, "TAG.PORCENTAJE"},
        {"HCP.HORAS NULL", {"UPDATE HCP SET HORAS = NULL"}, "HCP.HORAS"},
        {"EMP.F_ULT_SALAR NULL", {"UPDATE EMP SET F_ULT_SALAR = NULL WHERE EMPLEADO < 'E00100'"}, "EMP.F_ULT_SALAR"},
    };
    return cases;
}

// The -1 for a result without rows cannot be mistaken for a count: the callers expect 0, so a
// query that yields nothing fails the test instead of passing as an empty table.
int64_t CountOf(Backend& be, const std::string& table) {
    auto c = be.query("SELECT COUNT(*) FROM " + table);
    std::vector<Cell> row;
    return c->next(row) ? row[0].asInteger() : -1;
}

// Takes each case through the same steps: fill the sample, damage it, ask check, then run. Both
// ways a run may end are accepted, but each has its own proof to give: a completed run must
// mention the rows it left out and stay within the sample's total, a refused one must have left
// NVN and RUN empty.
TEST(DataRules, EveryHostileValueIsRefusedOrSkippedAndNamedByCheck) {
    TempFolder dir("data-rules");
    for (const HostileCase& k : Cases()) {
        // Asked for again in every case because the statements drop and rebuild whole tables. The
        // reference be points into what t owns, so t has to stay alive until the end of the
        // iteration.
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        // Skipped before the sample is created, so a case the engine cannot hold costs no filling
        // and its statements are not tried.
        if (k.sqliteOnly && be.engine() != "sqlite") continue;
        SCOPED_TRACE(k.what);
        CreateDemo(be, 0, 1);
        for (const auto& s : k.statements) be.execute(s);

        // Check comes before the run, so it sees the data just as the statements left it. It is
        // given the same process the run uses below; asking about RET1 for a teachers' case would
        // leave the damaged rows outside what that process reads.
        const auto problems = CheckDatabase(be, {k.teachers ? "RET4" : "RET1"});
        bool named = false;
        for (const auto& p : problems) named = named || p.find(k.named) != std::string::npos;
        EXPECT_TRUE(named) << "check does not name " << k.named;

        const RunRequest r =
            k.teachers ? HeadlessRequest("RET4", dir.path().string(), "01", "02") : HeadlessRequest("RET1", dir.path().string());
        // Only UsageError counts as a refusal; another exception type leaves the test body and
        // fails it. A failed ASSERT inside the block returns from the whole test, so the remaining
        // cases are then not tried.
        try {
            const RunResult out = RunAndCollect(be, r);
            ASSERT_EQ(out.exitCode, 0) << out.error;
            // Completing is not enough: a run that dropped the bad rows without saying so in its
            // summary fails here.
            EXPECT_NE(out.summary.find(" rows not read"), std::string::npos) << out.summary;
            double value = 0;
            for (const auto& row : out.novelties) {
                // The 7 is the length of "|VALOR=". From there strtod reads up to the first
                // character that cannot belong to a number, so a row containing "|VALOR=1500|"
                // adds 1500. A row without the field adds nothing.
                const size_t at = row.find("|VALOR=");
                if (at != std::string::npos) value += std::strtod(row.c_str() + at + 7, nullptr);
            }
            // An upper bound, not an equality, since leaving rows out may lower the total. A NaN
            // sum fails as well, because a comparison with NaN is false.
            EXPECT_LE(value, kSampleValue) << out.summary;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find("nothing was written"), std::string::npos) << e.what();
            // The message's claim is checked against the database: neither novelties nor a
            // registered run may be there. This also relies on CreateDemo leaving both tables
            // empty.
            EXPECT_EQ(CountOf(be, "NVN"), 0);
            EXPECT_EQ(CountOf(be, "RUN"), 0);
        }
    }
}

// Only what a run reads refuses it: a bad row of a payroll type, a
// schedule group, a seniority table, a concept or a payroll no process of
// the run uses leaves the run of RET1 paying the sample company in full;
// check with --process RET1 names it as a note, and check of every process
// as a problem only when another process reads it.
TEST(DataRules, RowsNoRunReadsRefuseNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        const char* named;    // what check's note names
        // True only for the CPR case: its UPDATE touches the rows of TIPO_NOM '01' and CLASE_NOM
        // '02', the payroll RET4 is run for, while RET1 works on another class.
        bool readByAnother;   // another process of the company reads it (RET4, payroll 01/02)
    } cases[] = {
        {"a payroll type no one is paid in",
         {"INSERT INTO TNM (TIPO_NOM, DESCRIPCION, HRS_DIA, DIAS_P, HORS_POR_MES) VALUES ('09', 'Otra', NULL, 30, 240)"},
         "TNM.HRS_DIA", false},
        {"a schedule of another group",
         {"INSERT INTO HCP (HORARIO, CLASE_DIA, CONCEPTO, HORAS, HOR_VLR, POLITICA, PRIORIDAD, GRUPOCPTOS) "
          "VALUES ('H9', 'N', '0100', NULL, 'H', '', 1, 'Especial')"},
         "HCP.HORAS", false},
        {"a seniority table no concept names",
         {"INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES ('ANT9', '', 0, 99, 1e300)"},
         "TAG.PORCENTAJE", false},
        {"a concept of no process",
         {"INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('0998', 'Otro', NULL)",
          "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('ZZZZ', '0998')"},
         "CPT.FCTBSC", false},
        {"a payroll period of the teachers' payroll",
         {"UPDATE CPR SET F_INICIAL = NULL WHERE TIPO_NOM = '01' AND CLASE_NOM = '02'"}, "CPR.F_INICIAL", true},
    };
    TempFolder dir("data-rules-unread");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        CreateDemo(be, 0, 1);
        for (const auto& s : k.statements) be.execute(s);

        std::vector<std::string> notes;
        const auto problems = CheckDatabase(be, {"RET1"}, &notes);
        // The same name must be absent from the problems and present in the notes, so a finding
        // reported in both lists fails.
        for (const auto& p : problems) EXPECT_EQ(p.find(k.named), std::string::npos) << p;
        // Both texts have to stand in one note; the name in one note and "refuses none" in another
        // do not count.
        bool noted = false;
        for (const auto& n : notes)
            noted = noted || (n.find(k.named) != std::string::npos && n.find("refuses none") != std::string::npos);
        EXPECT_TRUE(noted) << ::testing::PrintToString(notes);
        // An empty process list asks about every process. The result is compared for equality, so
        // the four rows nobody reads must not be reported as refusing a run, just as the teachers'
        // period must be.
        bool refusedForAnother = false;
        for (const auto& p : CheckDatabase(be, {}))
            refusedForAnother = refusedForAnother || (p.find(k.named) != std::string::npos &&
                                                      p.find("the run is refused") != std::string::npos);
        EXPECT_EQ(refusedForAnother, k.readByAnother);

        const RunResult out = RunAndCollect(be, HeadlessRequest("RET1", dir.path().string()));
        ASSERT_EQ(out.exitCode, 0) << out.error;
        // The full text is compared, so one novelty more or less, or a changed value or hour,
        // fails even if the run completes.
        EXPECT_EQ(out.summary, "completed: 2871 novelties, value 683141909, hours 875485.46");
    }
}

// One judge made for a statement's columns judges every row it reads, each
// on its own: columns named in any case and order, one the layout does not
// know passed by, the row's rules over columns read out of order, a row
// shorter than the column list, and nothing kept from the row before.
TEST(DataRules, OneJudgeForEveryRowOfAStatement) {
    // Cells are matched to these names by position. The return date stands before the departure
    // date and NOTE is not a column the layout of VAC knows, so a judge relying on the layout's
    // own order would read the wrong cells.
    const std::vector<std::string> columns = {"f_reg_r", "Empleado", "NOTE", "f_sal_r"};
    const RowJudge judge("VAC", columns);
    // One character beyond the 20 that EMPLEADO may hold, the shortest code that is refused.
    const std::string longCode(21, 'E');
    struct Case {
        // Rows 0 and 2 are the same good row around a bad one, so anything kept from row 1 would
        // show up in row 2. In row 1 the departure 20240310 lies after the return 20240301, and
        // the finding falls on F_SAL_R. Row 5 ends after two cells, and the absent F_SAL_R is not
        // taken for a NULL. In row 6, 18991231 is one day below the lower bound.
        std::vector<Cell> row;
        std::vector<std::string> problems;  // column|value|reason|employee
    } cases[] = {
        {{Cell::integer(20240310), Cell::text("E1"), Cell::text("x"), Cell::integer(20240301)}, {}},
        {{Cell::integer(20240301), Cell::text("E2"), Cell::null(), Cell::integer(20240310)},
         {"F_SAL_R|20240310|is after the return VAC.F_REG_R '20240301'|E2"}},
        {{Cell::integer(20240310), Cell::text("E1"), Cell::text("x"), Cell::integer(20240301)}, {}},
        {{Cell::null(), Cell::text("E3  "), Cell::text("x"), Cell::text("abc")},
         {"F_REG_R|NULL|is no date, and the row needs one|E3", "F_SAL_R|abc|is not a date|E3"}},
        {{Cell::integer(20240310), Cell::text(longCode), Cell::text("x"), Cell::integer(20240301)},
         {"EMPLEADO|" + longCode + "|is longer than 20 characters|" + longCode}},
        {{Cell::integer(20240301), Cell::text("E5")}, {}},
        {{Cell::integer(18991231), Cell::text("E6")},
         {"F_REG_R|18991231|is out of bounds (a date from 19000101 to 21001231)|E6"}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        std::vector<std::string> got;
        // Joined into one string so that a mismatch prints readably. The expected names are in
        // capitals although the list gave them in mixed case, and "E3  " comes back as "E3".
        // Findings are compared in order, which here follows the column list.
        for (const RefusedValue& v : judge.Problems(cases[n].row))
            got.push_back(v.column + "|" + v.value + "|" + v.reason + "|" + v.employee);
        EXPECT_EQ(got, cases[n].problems) << "row " << n;
    }
    // A table without a known layout has no rules to break, so even a row of NULLs yields nothing.
    const std::vector<Cell> bad = {Cell::null(), Cell::null(), Cell::null(), Cell::null()};
    EXPECT_TRUE(RowJudge("NO_SUCH_TABLE", columns).Problems(bad).empty());
}

// The rules an importer calls value by value.
TEST(DataRules, OneValueAtATime) {
    struct Case {
        const char *table, *column;
        ColumnKind kind;
        // The longest text accepted, given by the caller: 'E00001' has 6 characters and fails
        // against 4. The other kinds pass 0 here.
        int width;
        Cell value;
        // Empty means the value is accepted; otherwise the whole reason must match. The pairs show
        // that the column decides, not just the kind: a NULL is refused in HSL.SALARIO but
        // accepted in HCP.DCTO_ALIM, and a date of 0 is refused in HSL.F_AUMENTO but accepted in
        // EMP.F_ANTIGUEDAD.
        const char* problem;
    } cases[] = {
        {"HSL", "SALARIO", ColumnKind::Real, 0, Cell::real(1800000), ""},
        {"HSL", "SALARIO", ColumnKind::Real, 0, Cell::null(), "is NULL"},
        {"HSL", "SALARIO", ColumnKind::Real, 0, Cell::text("abc"), "is not a number"},
        {"HSL", "SALARIO", ColumnKind::Real, 0, Cell::real(2e15), "is beyond 1e15"},
        {"HSL", "SALARIO", ColumnKind::Real, 0, Cell::real(std::nan("")), "is not a number"},
        {"HCP", "DCTO_ALIM", ColumnKind::Real, 0, Cell::null(), ""},
        {"HSL", "F_AUMENTO", ColumnKind::Date, 0, Cell::integer(0), "is no date, and the row needs one"},
        {"EMP", "F_ANTIGUEDAD", ColumnKind::Date, 0, Cell::integer(0), ""},
        {"LIQ", "F_PAGO", ColumnKind::Date, 0, Cell::integer(20240230), "is not a date"},
        {"EMP", "EMPLEADO", ColumnKind::Text, 4, Cell::text("E00001"), "is longer than 4 characters"},
        {"EMP", "ESTADO", ColumnKind::Text, 1, Cell::null(), "is NULL"},
        {"PTUD", "H_INICIO", ColumnKind::Time, 0, Cell::null(), ""},
        {"PTUD", "H_INICIO", ColumnKind::Time, 0, Cell::integer(9000000), "is not a time of day"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueProblem(c.table, c.column, c.kind, c.width, c.value), c.problem) << c.table << "." << c.column;
    struct Param {
        const char *key, *value;
        // Limits are tried on both sides: 1000000 passes for Frt:Factor and 1000001 does not; for
        // Frt:FactorPgd and FRT:FctInt the step is from 100000 to 100001. Size alone does not
        // decide: "1e16" is accepted while the smaller 2000000000000000, written out in digits, is
        // refused.
        bool fine;
    } params[] = {{"Frt:Factor", "1500", true},    {"Frt:Factor", "", true},
                  {"Frt:Factor", "NaN", true},     {"Frt:Factor", "-0", true},
                  {"Frt:Factor", "1e308", true},   {"Frt:Factor", "1000000", true},
                  {"Frt:Factor", "1000001", false}, {"Frt:Factor", "1e16", true},
                  {"Frt:Factor", "2000000000000000", false},{"Frt:DiasPago", "-30", true},
                  {"Frt:Fecha", "-5", true},       {"Frt:Fecha", "0.5", true},       {"Frt:Fecha", "20240131", true},
                  {"Frt:Fecha", "20240231", false}, {"Frt:TpRtr", "ZZ", true},
                  {"Frt:FactorPgd", "100000", true}, {"Frt:FactorPgd", "100001", false},
                  {"FRT:FctInt", "100000", true},  {"FRT:FctInt", "100001", false}};
    // Only whether there is a problem is compared, so the wording of a parameter's message can
    // change without touching this table.
    for (const Param& p : params)
        EXPECT_EQ(ParameterValueProblem(p.key, p.value).empty(), p.fine) << p.key << " " << p.value;
}

}  // namespace
}  // namespace frtgn::test
