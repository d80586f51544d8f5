// Check and run agree row for row, bounds by meaning, no novelty that is no
// sum of money: the sample company changed one way at a time, on the engine
// the environment names (SQLite, or PostgreSQL with
// FRTGN_TEST_BACKEND=postgresql; values a PostgreSQL column cannot hold are
// SQLite's only). Each case says what `check` and the run both name, and
// what the run does:
//  - not read: the employee's row is named by check ("row not read") and by
//    the run's trace, counted in the summary, and the employee is paid no
//    more than the sample pays them (nothing from the concept that meets it
//    on);
//  - refused: the run refuses before it starts (exit 2, nothing written),
//    naming table, column, key and value, as check does;
//  - stopped: a novelty that is no sum of money stops the run (exit 1)
//    naming employee and concept; nothing is written.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>

#include <random>
#include <set>

#include "app/check.h"
#include "app/demo.h"
#include "backend_support.h"
#include "engine_comparison.h"
#include "random_company.h"
#include "temp_folder.h"
#include "validation/data_rules.h"

namespace frtgn::test {
namespace {

// The outcome picks the branch of the first test's loop. Refused and Stopped each end their pass
// with a continue, so the assertions at the loop's end hold for NotRead alone; a new outcome needs
// its own branch before them.
enum class Expect { NotRead, Refused, Stopped };

// The cases fill this by position, so the order of the fields is part of every case. The last
// three have defaults, which lets a refused or stopped case end after `why`.
struct RowCase {
    const char* what;
    // the change; "#yyyymmdd" is the engine's literal of that date, and
    // "NULLABLE T.C" lets column C of table T hold NULL
    std::vector<std::string> statements;
    Expect expect;
    // For check's lines and the trace this must be the very start of the line; in the text of a
    // refusal it may stand anywhere. A stopped case leaves it empty, as its branch does not look
    // at it.
    const char* named;  // NotRead, Refused: how the line starts ("employee E00001: HSL.F_AUMENTO '20240231'")
    const char* why;    // the words that follow it; Stopped: the words of the stop
    // Read for NotRead alone: whose pay is compared with the sample's. ValueOf takes an empty name
    // as all employees, so a NotRead case without one would compare the whole company twice.
    const char* employee = "";
    // Set where the statement puts into a date column something that is no date to PostgreSQL: the
    // integer 20240231, a 0 or a blob. These cases write their dates as bare integers, as they run
    // on SQLite alone.
    bool sqliteOnly = false;
    bool teachers = false;  // RET4, the teachers' process of payroll 01/02
};

// The table is built at the first call and shared after that. Each case is applied to a new sample
// company, so no case sees another's change, and their order matters only to the order of the
// messages.
const std::vector<RowCase>& Cases() {
    // Where a case has several statements, they run in the order written, and the outcome may need
    // all of them. A salary of 9e11 and a factor of 1000 are each within bounds, the factor being
    // at its limit; it is the value computed from both that stops the run. A NULLABLE entry has to
    // come before the UPDATE that stores the NULL.
    static const std::vector<RowCase> cases = {
        // ---- rows the procedure's statements compare or order by ----
        {"HSL.F_AUMENTO 20240231 on the old salary row",
         {"UPDATE HSL SET F_AUMENTO = 20240231 WHERE EMPLEADO = 'E00001' AND F_AUMENTO = 20230101"}, Expect::NotRead,
         "employee E00001: HSL.F_AUMENTO '20240231'", "is not a date", "E00001", true},
        {"LIQ.F_PAGO NULL on a payment",
         {"UPDATE LIQ SET F_PAGO = NULL WHERE EMPLEADO = 'E00001' AND CONCEPTO = '0100' AND F_PAGO = #20240131"},
         Expect::NotRead, "employee E00001: LIQ.F_PAGO 'NULL'", "is no date, and the row needs one", "E00001"},
        {"LIQ.F_PAGO 0 on a payment",
         {"UPDATE LIQ SET F_PAGO = 0 WHERE EMPLEADO = 'E00001' AND CONCEPTO = '0100' AND F_PAGO = 20240131"},
         Expect::NotRead, "employee E00001: LIQ.F_PAGO '0'", "is no date, and the row needs one", "E00001", true},
        {"LIQ.F_PAGO a blob",
         {"UPDATE LIQ SET F_PAGO = x'0102' WHERE EMPLEADO = 'E00001' AND CONCEPTO = '0100' AND F_PAGO = 20240131"},
         Expect::NotRead, "employee E00001: LIQ.F_PAGO '\\x01\\x02'", "is not a date", "E00001", true},
        {"HSL.F_AUMENTO a blob",
         {"UPDATE HSL SET F_AUMENTO = x'0102' WHERE EMPLEADO = 'E00001' AND F_AUMENTO = 20230101"}, Expect::NotRead,
         "employee E00001: HSL.F_AUMENTO '\\x01\\x02'", "is not a date", "E00001", true},
        {"PTUD.H_FIN 99999999",
         {"UPDATE PTUD SET H_FIN = 99999999 WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"}, Expect::NotRead,
         "employee H00002: PTUD.H_FIN '99999999'", "is not a time of day", "H00002", false, true},
        {"PTUD.H_FIN 8640001", {"UPDATE PTUD SET H_FIN = 8640001 WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"},
         Expect::NotRead, "employee H00002: PTUD.H_FIN '8640001'", "is not a time of day", "H00002", false, true},
        {"PTUD.H_INICIO -5", {"UPDATE PTUD SET H_INICIO = -5 WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"},
         Expect::NotRead, "employee H00002: PTUD.H_INICIO '-5'", "is not a time of day", "H00002", false, true},
        {"PTUD.FCH_PRG NULL", {"UPDATE PTUD SET FCH_PRG = NULL WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"},
         Expect::NotRead, "employee H00002: PTUD.FCH_PRG 'NULL'", "is no date, and the row needs one", "H00002", false,
         true},
        {"PTUD.FCH_PRG 0", {"UPDATE PTUD SET FCH_PRG = 0 WHERE EMPLEADO = 'H00002' AND FCH_PRG = 20240102"},
         Expect::NotRead, "employee H00002: PTUD.FCH_PRG '0'", "is no date, and the row needs one", "H00002", true,
         true},
        {"PTUD.ESTADO NULL",
         {"NULLABLE PTUD.ESTADO", "UPDATE PTUD SET ESTADO = NULL WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"},
         Expect::NotRead, "employee H00002: PTUD.ESTADO 'NULL'", "is NULL", "H00002", false, true},
        {"VAC.ESTADO NULL", {"NULLABLE VAC.ESTADO", "UPDATE VAC SET ESTADO = NULL WHERE EMPLEADO = 'E00004'"},
         Expect::NotRead, "employee E00004: VAC.ESTADO 'NULL'", "is NULL", "E00004"},
        {"EMP.TIPO_NOM ending in blanks", {"UPDATE EMP SET TIPO_NOM = '01  ' WHERE EMPLEADO = 'E00001'"},
         Expect::NotRead, "employee E00001: EMP.TIPO_NOM '01  '", "ends in blanks", "E00001"},
        {"EMP.CLASE_NOM ending in blanks", {"UPDATE EMP SET CLASE_NOM = '01 ' WHERE EMPLEADO = 'E00002'"},
         Expect::NotRead, "employee E00002: EMP.CLASE_NOM '01 '", "ends in blanks", "E00002"},
        // ---- bounds by meaning: an employee's row ----
        {"HSL.SALARIO 9e14 on the new salary",
         {"UPDATE HSL SET SALARIO = 9e14 WHERE EMPLEADO = 'E00001' AND F_AUMENTO = #20240201"}, Expect::NotRead,
         "employee E00001: HSL.SALARIO '900000000000000'", "is out of bounds (a salary", "E00001"},
        {"LIQ.VALOR -2e12", {"UPDATE LIQ SET VALOR = -2e12 WHERE EMPLEADO = 'E00001' AND F_PAGO = #20240131"},
         Expect::NotRead, "employee E00001: LIQ.VALOR '-2000000000000'", "is out of bounds (a payment", "E00001"},
        {"VAC.F_SAL_R 18010101", {"UPDATE VAC SET F_SAL_R = #18010101 WHERE EMPLEADO = 'E00004'"}, Expect::NotRead,
         "employee E00004: VAC.F_SAL_R '18010101'", "is out of bounds (a date from 19000101 to 21001231)", "E00004"},
        {"VAC.F_SAL_R 20990101, after the return",
         {"UPDATE VAC SET F_SAL_R = #20990101 WHERE EMPLEADO = 'E00004'"}, Expect::NotRead,
         "employee E00004: VAC.F_SAL_R '20990101'", "is after the return VAC.F_REG_R '20240207'", "E00004"},
        {"a PTUD day ending in 2099", {"UPDATE PTUD SET F_FIN = #20990101 WHERE EMPLEADO = 'H00002' AND FCH_PRG = #20240102"},
         Expect::NotRead, "employee H00002: PTUD.H_FIN '", "more than 24 hours after the day starts", "H00002", false,
         true},
        // ---- bounds by meaning: the process's payroll and concepts ----
        {"TNM.HRS_DIA 0", {"UPDATE TNM SET HRS_DIA = 0"}, Expect::Refused, "TNM row TIPO_NOM='01': TNM.HRS_DIA '0'",
         "is out of bounds (hours a day"},
        {"TNM.HRS_DIA -8", {"UPDATE TNM SET HRS_DIA = -8"}, Expect::Refused, "TNM row TIPO_NOM='01': TNM.HRS_DIA '-8'",
         "is out of bounds (hours a day"},
        {"TNM.HRS_DIA 25", {"UPDATE TNM SET HRS_DIA = 25"}, Expect::Refused, "TNM row TIPO_NOM='01': TNM.HRS_DIA '25'",
         "is out of bounds (hours a day"},
        {"TNM.DIAS_P -30", {"UPDATE TNM SET DIAS_P = -30"}, Expect::Refused, "TNM row TIPO_NOM='01': TNM.DIAS_P '-30'",
         "is out of bounds (days of a period"},
        {"TNM.DIAS_P 0", {"UPDATE TNM SET DIAS_P = 0"}, Expect::Refused, "TNM row TIPO_NOM='01': TNM.DIAS_P '0'",
         "is out of bounds (days of a period"},
        {"CPT.FCTBSC 1e14", {"UPDATE CPT SET FCTBSC = 1e14 WHERE CONCEPTO = '0100'"}, Expect::Refused,
         "CPT row CONCEPTO='0100': CPT.FCTBSC '100000000000000'", "is out of bounds (a factor, at most 1000)"},
        {"CPR period ending 99991231",
         {"UPDATE CPR SET F_FINAL = #99991231 WHERE CLASE_NOM = '01' AND MES = '12'"}, Expect::Refused,
         "CPR row TIPO_NOM='01' CLASE_NOM='01' ANO='2024' MES='12' PERIODO='01': CPR.F_FINAL '99991231'",
         "is out of bounds (a date from 19000101 to 21001231)"},
        {"CPR period starting 18010101",
         {"UPDATE CPR SET F_INICIAL = #18010101 WHERE CLASE_NOM = '01' AND MES = '01'"}, Expect::Refused,
         "CPR row TIPO_NOM='01' CLASE_NOM='01' ANO='2024' MES='01' PERIODO='01': CPR.F_INICIAL '18010101'",
         "is out of bounds (a date from 19000101 to 21001231)"},
        {"CPR period ending before it starts",
         {"UPDATE CPR SET F_INICIAL = #20240701 WHERE CLASE_NOM = '01' AND MES = '06'"}, Expect::Refused,
         "CPR row TIPO_NOM='01' CLASE_NOM='01' ANO='2024' MES='06' PERIODO='01': CPR.F_INICIAL '20240701'",
         "is after the period's last day CPR.F_FINAL '20240630'"},
        {"CPR period overlapping the next month",
         {"UPDATE CPR SET F_FINAL = #20240515 WHERE CLASE_NOM = '01' AND MES = '04'"}, Expect::Refused,
         "CPR row TIPO_NOM='01' CLASE_NOM='01' ANO='2024' MES='05' PERIODO='01': CPR.F_INICIAL '20240501'",
         "is inside the period ANO='2024' MES='04' PERIODO='01' (20240401 to 20240515) of the same payroll"},
        // ---- novelties that are no sum of money ----
        {"TNM.HRS_DIA 1e-302: values beyond every sum", {"UPDATE TNM SET HRS_DIA = 1e-302"}, Expect::Stopped, "",
         "the novelty is not written, its value"},
        {"a salary of 9e11 with a factor of 1000",
         {"UPDATE HSL SET SALARIO = 9e11 WHERE EMPLEADO = 'E00001' AND F_AUMENTO = #20240201",
          "UPDATE CPT SET FCTBSC = 1000 WHERE CONCEPTO = '0100'"},
         Expect::Stopped, "", "employee E00001, concept 0100: the novelty is not written, its value"},
        {"negative hours: a vacation before the change narrows the window",
         {"UPDATE VCP SET VALOR = 'VH' WHERE CONCEPTO = '0180' AND CLAVE = 'Frt:TpRtr'",
          "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('0180', 'Frt:ValFVac', 'S')",
          "UPDATE VAC SET F_SAL_R = #20240110, F_REG_R = #20240125 WHERE EMPLEADO = 'E00004'"},
         Expect::Stopped, "", "employee E00004, concept 0180: the novelty is not written, its hours -56 are negative"},
    };
    return cases;
}

// The statement in the engine's words.
std::string InEngine(Backend& be, std::string s) {
    // SQLite holds these dates as integers of the form yyyymmdd, so there the eight digits
    // themselves are the literal; the other engine gets a DATE literal.
    const bool sqlite = be.engine() == "sqlite";
    // Each pass replaces nine characters, the # and its eight digits: #20240131 becomes 20240131
    // or DATE '2024-01-31'. Neither form has a # in it, so searching again from the start comes to
    // an end. A # in a statement must therefore always begin a date.
    for (size_t at; (at = s.find('#')) != std::string::npos;) {
        const std::string d = s.substr(at + 1, 8);
        s.replace(at, 9, sqlite ? d : "DATE '" + d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "'");
    }
    return s;
}

// Runs one statement of a case. NULLABLE is no SQL but a word of this table of cases, worked out
// here for each engine; everything else goes through InEngine.
void Apply(Backend& be, const std::string& statement) {
    if (statement.rfind("NULLABLE ", 0) != 0) {
        be.execute(InEngine(be, statement));
        return;
    }
    // Nine is the length of "NULLABLE " with its blank: "NULLABLE PTUD.ESTADO" leaves PTUD.ESTADO,
    // which the dot parts into table and column.
    const std::string target = statement.substr(9);
    const std::string table = target.substr(0, target.find('.')), column = target.substr(target.find('.') + 1);
    if (be.engine() == "sqlite") {
        // SQLite keeps NOT NULL with the table: a copy without it
        be.execute("CREATE TABLE " + table + "_COPY AS SELECT * FROM " + table);
        // CREATE TABLE AS SELECT carries over the columns and rows but no constraints. The first
        // copy holds the rows while the name is freed, the second brings them back under the name
        // the run reads. All columns lose NOT NULL this way, not just the one named, and the
        // table's keys and indexes go too.
        be.execute("DROP TABLE " + table);
        be.execute("CREATE TABLE " + table + " AS SELECT * FROM " + table + "_COPY");
        be.execute("DROP TABLE " + table + "_COPY");
    } else {
        // Here the one column changes and the rest of the table's constraints stay, so a case must
        // not count on the others being gone.
        be.execute("ALTER TABLE " + table + " ALTER COLUMN " + column + " DROP NOT NULL");
    }
}

// Adds up the values of one employee's novelties, or of all of them when the employee is empty.
// The rows are texts of fields between bars, such as |EMPLEADO=E00001|; with the bars on both
// sides E1 does not match E12.
double ValueOf(const std::vector<std::string>& novelties, const std::string& employee) {
    double value = 0;
    for (const auto& row : novelties) {
        if (!employee.empty() && row.find("|EMPLEADO=" + employee + "|") == std::string::npos) continue;
        // Seven is the length of "|VALOR=", so strtod starts at the number and stops at the bar
        // after it. The leading bar keeps a column whose name merely ends in VALOR from matching.
        // A row without the field adds nothing.
        const size_t at = row.find("|VALOR=");
        if (at != std::string::npos) value += std::strtod(row.c_str() + at + 7, nullptr);
    }
    return value;
}

// The words may stand anywhere in the line, while start and end are fixed to its two ends. The
// size is compared before the subtraction, which would wrap round for a line shorter than the
// ending.
bool StartsAndHas(const std::string& line, const std::string& start, const std::string& words,
                  const std::string& end) {
    return line.rfind(start, 0) == 0 && line.find(words) != std::string::npos && line.size() >= end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
}

// What the sample pays each employee of a process, run once.
const std::vector<std::string>& SampleNovelties(bool teachers, const std::string& dir) {
    // One entry for each kind of process, kept until the program ends. A map's entries stay where
    // they are when another is added, so a reference handed out earlier remains valid. The folder
    // matters only to the call that makes the entry.
    static std::map<bool, std::vector<std::string>> paid;
    if (!paid.count(teachers)) {
        auto t = TestDb::ForEnvironment();
        // The same arguments as in the test below, so that the case's statements are the only
        // difference between the two companies whose pay is compared.
        CreateDemo(*t->backend, 0, 1);
        const RunRequest r =
            teachers ? HeadlessRequest("RET4", dir, "01", "02") : HeadlessRequest("RET1", dir);
        paid[teachers] = RunAndCollect(*t->backend, r).novelties;
    }
    return paid[teachers];
}

// Each case makes a new sample company, changes it, asks check about it and then runs the process
// on it. Both must name the same row in the same words, and what the run pays is measured against
// the unchanged sample. An ASSERT that fails ends the whole test, so the cases after it are not
// tried.
TEST(RowsRead, CheckAndRunNameTheSameRowsAndNoSumIsWrong) {
    TempFolder dir("rows-read");
    for (const RowCase& k : Cases()) {
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        // Skipped before any company is made. The database itself has to be opened first, since it
        // is what tells the engine.
        if (k.sqliteOnly && be.engine() != "sqlite") continue;
        SCOPED_TRACE(k.what);
        const auto& sample = SampleNovelties(k.teachers, dir.path().string());
        CreateDemo(be, 0, 1);
        for (const auto& s : k.statements) Apply(be, s);
        const std::string process = k.teachers ? "RET4" : "RET1";
        const RunRequest r = k.teachers ? HeadlessRequest(process, dir.path().string(), "01", "02")
                                        : HeadlessRequest(process, dir.path().string());
        // Check is asked after the changes and before the run, so it judges the rows as the run
        // will find them.
        const auto problems = CheckDatabase(be, {process});
        // One matching line is enough; the changed company may have other problems listed as well.
        // The ending is what tells a refusal from a row not read, so each branch passes its own.
        auto checkNames = [&](const std::string& end) {
            for (const auto& p : problems)
                if (StartsAndHas(p, k.named, k.why, end)) return true;
            return false;
        };
        auto listed = [&] {
            std::string s;
            for (const auto& p : problems) s += "\n  " + p;
            return s;
        };

        // A refusal comes as a UsageError, not as a result. Should the run return instead, the
        // failure is recorded and the count of NVN is still made, which shows whether something
        // was written.
        if (k.expect == Expect::Refused) {
            EXPECT_TRUE(checkNames(": the run is refused (nothing written)")) << "check does not refuse" << listed();
            try {
                const RunResult out = RunAndCollect(be, r);
                ADD_FAILURE() << "the run was not refused: exit " << out.exitCode << " " << out.summary << out.error;
            } catch (const UsageError& e) {
                const std::string said = e.what();
                EXPECT_NE(said.find(k.named), std::string::npos) << said;
                EXPECT_NE(said.find(k.why), std::string::npos) << said;
                EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
            }
            EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM NVN"), 0);
            continue;
        }

        const RunResult out = RunAndCollect(be, r);
        // Check is not asked here, since its list of problems is not compared for a stop. The run
        // returns normally, with exit code 1 and its error text.
        if (k.expect == Expect::Stopped) {
            EXPECT_EQ(out.exitCode, 1) << out.summary;
            EXPECT_NE(out.error.find(k.why), std::string::npos) << out.error;
            EXPECT_TRUE(out.novelties.empty()) << out.novelties.size() << " novelties written";
            // The register must have a row although no novelty was written: a stopped run is still
            // recorded, with its state. The assertion also guards the access to the first element.
            ASSERT_FALSE(out.registerRow.empty());
            EXPECT_NE(out.registerRow[0].find("ESTADO=stopped"), std::string::npos) << out.registerRow[0];
            continue;
        }

        EXPECT_TRUE(checkNames(": row not read (the run pays no novelty computed without it)"))
            << "check does not name the row" << listed();
        // A row not read does not fail the run: it completes with exit code 0, and the summary and
        // the trace are where the row shows.
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_NE(out.summary.find(" rows not read"), std::string::npos) << out.summary;
        bool traced = false;
        // The trace's line has the same start and words as check's but a shorter ending, without
        // the remark about what the run pays.
        for (const auto& line : out.trace) traced = traced || StartsAndHas(line, k.named, k.why, ": row not read");
        EXPECT_TRUE(traced) << "the trace does not name the row";
        // the employee is paid no more than the sample pays them, and no
        // one else is paid more either
        EXPECT_LE(ValueOf(out.novelties, k.employee), ValueOf(sample, k.employee));
        // The whole company's total, so that money missing from the employee cannot turn up as a
        // larger sum paid to the others.
        EXPECT_LE(ValueOf(out.novelties, ""), ValueOf(sample, ""));
        // Strictly less: the changed row has to be one the sample's pay depends on. A new NotRead
        // case on a row that brings the employee nothing would fail here.
        EXPECT_LT(ValueOf(out.novelties, k.employee), ValueOf(sample, k.employee))
            << "the employee is paid what the sample pays them, with a row not read";
    }
}

// ---- check against the trace, on random companies with hostile rows ----

// Hostile values laid over some of a company's employee rows: values a
// statement of the procedure would compare or order by without a word, and
// values out of their bounds. Those only SQLite can hold on SQLite only.
int MakeHostile(RandomCompany& c, uint64_t seed, bool sqlite) {
    // The draws depend on the seed alone; seed 1 gives the generator 7936. The raw numbers are
    // taken modulo, not through a standard distribution, whose results may differ between
    // libraries, so a seed that fails can be repeated elsewhere.
    std::mt19937_64 rng(seed * 7919 + 17);
    const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    int made = 0;
    for (CompanyRow& r : c.rows) {
        // Points into the row itself, so that writing through it changes the company before it is
        // loaded. Null when the row has no such column.
        auto at = [&](const char* column) -> Cell* {
            for (size_t i = 0; i < r.columns.size(); ++i)
                if (r.columns[i] == column) return &r.values[i];
            return nullptr;
        };
        // Both draws are made without regard to the engine, and the pick before the table is
        // looked at. The engine then changes only the value laid down, so with the same company
        // and seed both engines get their changes in the same rows.
        if (!chance(6)) continue;
        const int pick = static_cast<int>(rng() % 3);
        Cell* v = nullptr;
        Cell hostile;
        if (r.table == "HSL") {
            v = at(pick == 0 ? "SALARIO" : "F_AUMENTO");
            // Pick 0 is a salary out of bounds and pick 1 a NULL date. Pick 2 is the integer
            // 20240231 on SQLite, and NULL again on an engine whose date column cannot hold it.
            hostile = pick == 0 ? Cell::real(5e12) : pick == 1 || !sqlite ? Cell::null() : Cell::integer(20240231);
        } else if (r.table == "LIQ") {
            v = at(pick == 0 ? "VALOR" : "F_PAGO");
            hostile = pick == 0 ? Cell::real(-3e12) : pick == 1 || !sqlite ? Cell::null() : Cell::integer(0);
        } else if (r.table == "PTUD") {
            // The column and its value are chosen by the same pick and must be kept in step:
            // 99999999 for H_FIN, -5 for H_INICIO, NULL for FCH_PRG.
            v = at(pick == 0 ? "H_FIN" : pick == 1 ? "H_INICIO" : "FCH_PRG");
            hostile = pick == 0 ? Cell::time(99999999) : pick == 1 ? Cell::time(-5) : Cell::null();
        } else if (r.table == "VAC" || r.table == "HVA") {
            v = at("F_SAL_R");
            hostile = pick == 0 ? Cell::date(4) : Cell::date(DayNumber(2099, 1, 1));  // 1801, or after the return
        } else if (r.table == "EMR") {
            v = at("F_RETIRO");
            // Past 21001231, the last date within bounds, so the pick makes no difference here.
            hostile = Cell::date(DayNumber(2200, 1, 1));
        } else if (r.table == "EMPM" || r.table == "EMPC") {
            v = at("VALOR");
            hostile = Cell::real(pick == 0 ? 2e12 : -2e12);
        } else if (r.table == "PTLQ") {
            v = at("F_NOVEDAD");
            hostile = Cell::null();
        }
        // Still null for a table not listed above, or a row without the column; such a row stays
        // as it was and is not counted.
        if (!v) continue;
        *v = hostile;
        ++made;
    }
    return made;
}

// The dot is compared along with the name, so EMP does not match a line about EMPM. The position
// may be at most the line's length, or compare throws; the caller passes the place just after a ":
// " it has found.
bool EmployeeTable(const std::string& line, size_t from) {
    for (const char* t : EmployeeTablesTheRunReads())
        if (line.compare(from, std::strlen(t) + 1, std::string(t) + ".") == 0) return true;
    return false;
}

// "employee E1: HSL.F_AUMENTO ..." of a table of one employee's rows: the
// employee, else empty.
std::string EmployeeOf(const std::string& line) {
    // Nine is the length of "employee " with its blank. In "employee E00001: HSL.F_AUMENTO ..."
    // the colon is at 15, so six characters from 9 on give E00001.
    if (line.rfind("employee ", 0) != 0) return "";
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || !EmployeeTable(line, colon + 2)) return "";
    return line.substr(9, colon - 9);
}

TEST(RowsRead, CheckNamesTheRowsTheRunsTraceNamesOnRandomCompanies) {
    // The two endings differ, and each is cut from its own lines. What remains, from the employee
    // to the reason, has to be the same text on both sides for the sets to be equal.
    constexpr const char* kCheckEnd = ": row not read (the run pays no novelty computed without it)";
    constexpr const char* kTraceEnd = ": row not read";
    TempFolder dir("rows-read-random");
    int companies = 0, runs = 0, hostile = 0;
    size_t named = 0, employees = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        RandomCompany c = MakeRandomCompany(seed, {.maxEmployees = 12});
        // The values are laid over the company in memory, so this has to come before it is loaded
        // into the database.
        hostile += MakeHostile(c, seed, be.engine() == "sqlite");
        LoadCompany(be, c);
        ++companies;
        // what check names, by employee
        std::map<std::string, std::set<std::string>> checked;
        for (const auto& p : CheckDatabase(be, {})) {
            const std::string e = EmployeeOf(p);
            if (e.empty() || !p.ends_with(kCheckEnd)) continue;
            // Kept by employee because a run may walk only some of them. Check is asked once for
            // each company, before its first run, and all of its runs are compared with that
            // answer.
            checked[e].insert(p.substr(0, p.size() - std::strlen(kCheckEnd)));
        }
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const CompanyRun& run = c.runs[i];
            if (!run.debug) continue;  // the employees walked are told by the debug lines
            SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(i + 1));
            RunResult out;
            try {
                out = RunAndCollect(be, RequestFor(run, dir.path()));
            } catch (const UsageError&) {
                continue;  // refused before it started: it read no employee
            }
            ++runs;
            std::set<std::string> walked, traced, expected;
            for (const auto& line : out.trace) {
                // The heading is 17 characters long with its blanks, and the employee's key is in
                // the 20 after it. It is clipped because it is looked up below under the key as
                // check writes it.
                if (line.rfind(" Inicia empleado ", 0) == 0) walked.insert(Clip(line.substr(17, 20)));
                if (!EmployeeOf(line).empty() && line.ends_with(kTraceEnd))
                    traced.insert(line.substr(0, line.size() - std::strlen(kTraceEnd)));
            }
            // Only employees the run walked can have rows in its trace, so what check says of the
            // others is left out of the expectation.
            for (const auto& e : walked)
                if (auto it = checked.find(e); it != checked.end()) expected.insert(it->second.begin(), it->second.end());
            // Equality works both ways: a row check names and the run passes over fails, and so
            // does one the run names without check. As these are sets, a row traced twice counts
            // once.
            EXPECT_EQ(traced, expected) << c.Describe();
            named += traced.size();
            employees += walked.size();
        }
    }
    // the comparison is worth something only when rows were named
    EXPECT_GT(named, 50u);
    std::cout << "check against the trace: " << companies << " companies, " << hostile << " hostile values, " << runs
              << " runs, " << employees << " employees walked, " << named << " rows named by both\n";
}

}  // namespace
}  // namespace frtgn::test
