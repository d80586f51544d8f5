// check follows codes across tables: each case is one change to the sample
// company that leaves a code naming no row where the run looks for it;
// `frtgn check` names code, table and the row likely meant, and where the
// change cancels the run, the cancelled run says why on stderr after its
// summary. On the engine of the environment (SQLite, or PostgreSQL with
// FRTGN_TEST_BACKEND=postgresql), through the frtgn binary.
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend_support.h"
#include "cli_harness.h"
#include "sample_company.h"

namespace frtgn::test {
namespace {

// Runs through the table of cases, each on a sample company of its own: make the change, look for
// the line in the output of check, and, where the case names a process, run it and expect it to be
// cancelled for the same reason.
TEST(CrossReferences, CheckNamesCodesNamingNoRowAndTheCancelledRunSaysWhy) {
    // A checkLine that begins with "note: " also sets the exit status expected of check. Most
    // changes drop a leading zero or alter letter case, so that check can name the likely row:
    // '100' against '0100', 'reth' against 'RETH'. An employee 'X9' resembles no row, and its line
    // has no suggestion. In the last case SUBSTR counts from 1 and keeps the code from its second
    // character on, which gives '9220' and '9250'.
    struct Case {
        std::string name;
        std::vector<std::string> sql;  // the change to the sample company
        std::string checkLine;         // a part of the line check prints ("note: " for a note)
        // a run the change cancels (process, payroll class) and a part of
        // the line it prints after "cancelled"; no run when empty
        std::string process, payrollClass, cancelLine;
    } cases[] = {
        {"an employee's payroll type with trailing blanks",
         {"UPDATE EMP SET TIPO_NOM = '01  ' WHERE EMPLEADO = 'E00001'"},
         "employee E00001: EMP.TIPO_NOM '01  ' ends in blanks, which the employee statement keeps when it joins the "
         "payroll code", "", "", ""},
        {"an employee's payroll class with trailing blanks",
         {"UPDATE EMP SET CLASE_NOM = '01 ' WHERE EMPLEADO = 'E00001'"},
         "employee E00001: EMP.CLASE_NOM '01 ' ends in blanks", "", "", ""},
        {"an employee's payroll type without its zero",
         {"UPDATE EMP SET TIPO_NOM = '1' WHERE EMPLEADO = 'E00002'"},
         "EMP.TIPO_NOM '1' of 1 employee(s), such as E00002, is not a payroll type of TNM, which holds '01' (likely "
         "the one meant): no run selects them", "", "", ""},
        {"an employee's payroll class without its zero",
         {"UPDATE EMP SET CLASE_NOM = '2' WHERE EMPLEADO = 'E00003'"},
         "EMP.CLASE_NOM '2' of 1 employee(s), such as E00003, of payroll type '01' is not a payroll of NOM (type and "
         "class joined), which holds '02' (likely the one meant)", "", "", ""},
        {"a payment of a concept without its zero",
         {"UPDATE LIQ SET CONCEPTO = '100' WHERE CONCEPTO = '0100' AND EMPLEADO = 'E00001'"},
         "note: LIQ.CONCEPTO '100' of 3 row(s) is not a row of CPT, which holds '0100' (likely the one meant): the run "
         "reads none of them", "", "", ""},
        {"a grouping's concept without its zero", {"UPDATE CAD SET CONCEPTO = '120' WHERE CONCEPTO = '0120'"},
         "note: CAD.CONCEPTO '120' of 2 row(s) is not a row of CPT, which holds '0120' (likely the one meant)", "", "", ""},
        {"a concept parameter of no concept", {"UPDATE VCP SET CONCEPTO = '110' WHERE CONCEPTO = '0110'"},
         "note: VCP.CONCEPTO '110' of", "", "", ""},
        {"a salary row of no employee", {"UPDATE HSL SET EMPLEADO = 'E4' WHERE EMPLEADO = 'E00004' AND F_AUMENTO = (SELECT MIN(F_AUMENTO) FROM HSL "
          "WHERE EMPLEADO = 'E00004')"},
         "note: HSL.EMPLEADO 'E4' of 1 row(s) is not a row of EMP, which holds 'E00004' (likely the one meant)", "", "", ""},
        {"a payment of no employee", {"UPDATE LIQ SET EMPLEADO = 'e00005' WHERE EMPLEADO = 'E00005'"},
         "note: LIQ.EMPLEADO 'e00005' of", "", "", ""},
        {"a vacation of no employee", {"UPDATE VAC SET EMPLEADO = 'X9' WHERE EMPLEADO = 'E00006'"},
         "note: VAC.EMPLEADO 'X9' of 1 row(s) is not a row of EMP: the run reads none of them", "", "", ""},
        {"a retroactive concept without its zero", {"UPDATE PRT SET CPT_RET = '999' WHERE PROCESO = 'RET2'"},
         "process RET2: PRT.CPT_RET '999' is not a concept of CPT, which holds '0999' (likely the one meant): its run "
         "is cancelled (\"Concepto no Definido\")",
         "RET2", "01", "process RET2: PRT.CPT_RET '999' is not a concept of CPT, which holds '0999'"},
        {"TNM empty", {"DELETE FROM TNM"},
         "table TNM is empty: a run of process RET1 is cancelled", "RET1", "01", "table TNM is empty"},
        {"the process's payroll type not a row of TNM", {"UPDATE TNM SET TIPO_NOM = '1'"},
         "process RET1: its payroll type '01' is not a row of TNM, which holds '1' (likely the one meant): its run is "
         "cancelled",
         "RET1", "01", "process RET1: its payroll type '01' is not a row of TNM, which holds '1'"},
        {"CAD empty", {"DELETE FROM CAD"},
         "table CAD is empty: the grouping 'RETA' of process RET1 (PRT.AGRUP_CPT) holds no concept", "RET1", "01",
         "table CAD is empty: the grouping 'RETA' of process RET1"},
        {"neither a concept nor a grouping", {"UPDATE PRT SET AGRUP_CPT = '', CPT_RET = '' WHERE PROCESO = 'RET1'"},
         "process RET1 names neither a concept (PRT.CPT_RET) nor a grouping of concepts (PRT.AGRUP_CPT): its run is "
         "cancelled",
         "RET1", "01", "process RET1 names neither a concept"},
        {"a grouping in lower case", {"UPDATE PRT SET AGRUP_CPT = 'reth' WHERE PROCESO = 'RET4'"},
         "process RET4: PRT.AGRUP_CPT 'reth' is not a grouping of CAD, which holds 'RETH' (likely the one meant): its "
         "run is cancelled",
         "RET4", "02", "process RET4: PRT.AGRUP_CPT 'reth' is not a grouping of CAD"},
        {"a grouping none of whose concepts is in CPT",
         {"UPDATE CAD SET CONCEPTO = '9' || SUBSTR(CONCEPTO, 2) WHERE AGRUPACION = 'RETH'"},
         "process RET4: no concept of its grouping 'RETH' in CAD ('9220', '9250') is a concept of CPT: its run is "
         "cancelled",
         "RET4", "02", "process RET4: no concept of its grouping 'RETH'"},
    };
    for (const Case& c : cases) {
        // Declared before the database, so it is destroyed after it: the folder outlives the
        // connection that may have files in it.
        clitest::TempDir dir;
        // A new company for each case; on a shared one the changes would pile up, and a note case
        // would meet the errors of an earlier case and no longer get status 0.
        auto db = SampleCompany(dir);
        for (const auto& q : c.sql) db->backend->execute(q);
        // check is a separate process that opens the database by its target, so it sees the change
        // only as the statements above left it stored.
        const clitest::Result chk = clitest::Frtgn({"check", "--db", db->target()}, dir.path());
        // Notes alone leave the status at 0, and any other finding makes it 1. A note case
        // therefore also proves that its change caused nothing worse than notes.
        EXPECT_EQ(chk.status, c.checkLine.starts_with("note: ") ? 0 : 1) << c.name << "\n" << chk.all();
        EXPECT_NE(chk.out.find(c.checkLine), std::string::npos) << c.name << "\n" << chk.all();
        // These changes cancel no run that the case could show, so only check is tried.
        if (c.process.empty()) continue;
        // The payroll class comes from the case because the processes differ in it: the RET4 cases
        // run on class '02', the others on '01'.
        const clitest::Result run = clitest::Frtgn(
            clitest::RunArgs(db->target(), c.process, {"--payroll-class", c.payrollClass, "--headless", "--quiet"}),
            dir.path());
        // 3 is the status of a cancelled run, apart from the 2 that a refused command line gives.
        EXPECT_EQ(run.status, 3) << c.name << "\n" << run.all();
        // With --quiet the summary is this one word. It is compared whole, so the reason must not
        // slip into stdout; it is looked for on stderr below.
        EXPECT_EQ(run.out, "cancelled\n") << c.name;
        // Only the beginning of the reason is compared, up to the code or table at fault. The
        // "frtgn: " in front ties it to the program's own message.
        EXPECT_NE(run.err.find("frtgn: " + c.cancelLine), std::string::npos) << c.name << "\n" << run.all();
    }
}

// The line of a cancelled run follows the user's language.
TEST(CrossReferences, TheCancelledRunSaysWhyInTheUsersLanguage) {
    clitest::TempDir dir;
    auto db = SampleCompany(dir);
    // The same change as the case "neither a concept nor a grouping" above, whose English line is
    // the counterpart of the Spanish one expected here.
    db->backend->execute("UPDATE PRT SET AGRUP_CPT = '', CPT_RET = '' WHERE PROCESO = 'RET1'");
    // Set in the test's own environment, which the started program inherits; the 1 replaces a
    // value the user may already have.
    setenv("LANGUAGE", "es", 1);
    const clitest::Result run =
        clitest::Frtgn(clitest::RunArgs(db->target(), "RET1", {"--headless", "--quiet"}), dir.path());
    // Removed before the checks, so that the English texts expected by other tests in this process
    // are not affected.
    unsetenv("LANGUAGE");
    EXPECT_EQ(run.status, 3) << run.all();
    // The summary on stdout stays the English word even under Spanish; only the reason on stderr
    // is translated.
    EXPECT_EQ(run.out, "cancelled\n");
    // Table and column names stay as they are inside the translated sentence, so PRT.CPT_RET can
    // be looked up in either language.
    EXPECT_NE(run.err.find("frtgn: el proceso RET1 no nombra un concepto (PRT.CPT_RET) ni una agrupación de conceptos"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace frtgn::test
