// Acceptance tests of the frtgn command line: bad input is refused before
// anything is written, codes holding quotes reach the database only as
// literals, init and demo protect existing data, headless runs recreate
// their text file, cancelled runs leave their trace line, and the employee
// selection (retired employees, occupation groupings, --employee) picks
// exactly the employees it should, in its order.
#include <algorithm>
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

// `args` with the value of `option` replaced, added when missing, or the
// option and its value dropped when `value` is null.
Args With(Args args, const std::string& option, const char* value) {
    // The list is taken by value, so callers such as the cases below derive many variants from one
    // good command line without changing it. The option must be one that takes a value, because
    // the element after it is treated as that value.
    auto it = std::find(args.begin(), args.end(), option);
    // An absent option with a null value is left as it is; with a value, the pair goes at the end.
    if (it == args.end()) {
        if (value) args.insert(args.end(), {option, value});
        return args;
    }
    if (value) {
        *(it + 1) = value;
    } else {
        // Two elements go, the option and its value; erasing the option alone would leave the
        // value behind as a stray argument.
        args.erase(it, it + 2);
    }
    return args;
}

Args Plus(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Compares whole lines, so an expected line must match to the last character, leading space
// included.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---------------------------------------------------------------- bad input

TEST(CliBadInput, EachIsRefusedWithAMessageNamingItAndNothingIsWritten) {
    // plain.db is a valid SQLite file without the program's tables. It shows that a refusal
    // neither adds the schema to a foreign database nor touches its rows.
    TempDir dir;
    Company c(dir);
    {
        // The inner scope ends this handle's life before the program opens the same file.
        Sql plain(dir / "plain.db");
        plain.Exec("CREATE TABLE NOTES (TEXTO TEXT); INSERT INTO NOTES VALUES ('kept')");
    }
    // A command line that is right in every respect; most cases below differ from it by one
    // option, so the refusal can be put down to that option.
    const Args ok = RunArgs(c.path, "RET1", {"--headless"});
    // The texts in message are searched for one by one, so they may stand in any order and the
    // wording around them is free.
    struct Case {
        const char* what;
        Args args;
        std::vector<std::string> message;  // each must appear in stderr
    } cases[] = {
        {"missing database", With(ok, "--db", (dir / "missing.db").c_str()), {"missing.db", "does not exist"}},
        {"no schema", With(ok, "--db", (dir / "plain.db").c_str()), {"plain.db", "frtgn init"}},
        {"process not in PRT", With(ok, "--process", "NOPE"), {"NOPE", "PRT"}},
        {"process longer than its code", With(ok, "--process", "RET1X"), {"RET1X"}},
        {"process with quotes", With(ok, "--process", "x' OR '1'='1"), {"x' OR '1'='1"}},
        {"missing period", With(ok, "--period", nullptr), {"--period"}},
        {"missing process", With(ok, "--process", nullptr), {"--process"}},
        {"year of 2 digits", With(ok, "--year", "24"), {"--year", "24"}},
        {"year of 5 digits", With(ok, "--year", "20245"), {"--year", "20245"}},
        {"year not a number", With(ok, "--year", "2O24"), {"--year", "2O24"}},
        {"month 0", With(ok, "--month", "0"), {"--month", "0"}},
        {"month 13", With(ok, "--month", "13"), {"--month", "13"}},
        {"month ab", With(ok, "--month", "ab"), {"--month", "ab"}},
        {"unknown destination", With(ok, "--destination", "Pantallas"), {"destination", "Pantallas"}},
        {"replace and append", Plus(ok, {"--replace", "--append"}), {"--replace", "--append"}},
        {"employee not in EMP", With(ok, "--employee", "NOPE"), {"NOPE", "EMP"}},
        {"explain without employee",
         Args{"explain", "--db", c.path, "--process", "RET1", "--payroll-type", "01", "--payroll-class", "01", "--year",
              "2024", "--month", "04", "--period", "01"},
         {"--employee"}},
        {"runs without schema", Args{"runs", "--db", dir / "plain.db"}, {"frtgn init"}},
        {"trace without schema", Args{"trace", "--db", dir / "plain.db", "--run", "1"}, {"frtgn init"}},
        {"trace of a missing database", Args{"trace", "--db", dir / "missing.db", "--run", "1"}, {"does not exist"}},
        {"trace of an unknown run", Args{"trace", "--db", c.path, "--run", "99"}, {"99"}},
        // a file whose name starts like "postgres" is still a file
        {"missing file named postgres...",
         With(ok, "--db", "postgres_missing.db"),
         {"postgres_missing.db", "does not exist"}},
        {"runs of a missing file named postgres...",
         Args{"runs", "--db", "postgres_missing.db"},
         {"postgres_missing.db", "does not exist"}},
        {"trace of a missing file named postgres...",
         Args{"trace", "--db", "postgres_missing.db", "--run", "1"},
         {"postgres_missing.db", "does not exist"}},
    };
    // The schema rows come first and the NOTES rows after them, in one list. A table added by a
    // refused command would show up as an extra row, and a lost or changed note as a differing
    // one.
    auto plainContent = [&] {
        Sql s(dir / "plain.db");
        auto rows = s.Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
        for (auto& r : s.Rows("SELECT * FROM NOTES")) rows.push_back(r);
        return rows;
    };
    const auto plainBefore = plainContent();
    for (auto& k : cases) {
        // Read again for each case, so that one case which changes the database does not make the
        // following ones fail too.
        const std::string before = ReadFile(c.path);
        Result r = Frtgn(k.args, dir.path());
        // Status 2 is a refusal of the input. A run that starts and is then cancelled ends with 3,
        // as the cancelled runs further down show.
        EXPECT_EQ(r.status, 2) << k.what << "\n" << r.all();
        for (const auto& m : k.message)
            EXPECT_NE(r.err.find(m), std::string::npos) << k.what << ": " << m << "\n" << r.all();
        // The message belongs on stderr alone; a script that reads stdout must get nothing.
        EXPECT_TRUE(r.out.empty()) << k.what << "\n" << r.all();
        // SQLite by default creates a file that it is asked to open, so a missing path must be
        // refused without leaving an empty database behind.
        EXPECT_FALSE(fs::exists(dir / "missing.db")) << k.what;
        EXPECT_FALSE(fs::exists(dir / "postgres_missing.db")) << k.what;
        // This is the text file a headless run writes to the working directory when no other path
        // is given. Its absence shows that the refusal came before any output was opened.
        EXPECT_FALSE(fs::exists(dir / "FRTGNtester.txt")) << k.what;
        // The comparison sits inside EXPECT_TRUE so that a failure does not print two whole binary
        // databases.
        EXPECT_TRUE(ReadFile(c.path) == before) << k.what << ": the database changed";
        EXPECT_EQ(plainContent(), plainBefore) << k.what;
    }
    // Counted after all cases: none of them may have registered a run or written a novelty.
    EXPECT_EQ(c.Count("RUN"), 0);
    EXPECT_EQ(c.Count("NVN"), 0);
}

// ------------------------------------------------------------ quoted values

class CliQuotedValues : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, and the company needs the directory, so
    // dir must stay first.
    TempDir dir;
    Company c{dir};
    // Deletes the novelties of earlier runs first, so EmployeeConceptValue sees the rows of this
    // run only. The run records stay, which is why Trace asks for the last run's id.
    Result Run(const std::string& process, Args extra = {"--headless"}) {
        c.Exec("DELETE FROM NVN");
        return Frtgn(RunArgs(c.path, process, extra), dir.path());
    }
    // The cast drops the decimal part, so the expected texts hold plain integers, as in
    // E1|H001|8000.
    std::vector<std::string> EmployeeConceptValue() {
        Sql s(c.path);
        return s.Rows("SELECT EMPLEADO, CONCEPTO, CAST(VALOR AS INTEGER) FROM NVN ORDER BY EMPLEADO, CONCEPTO");
    }
    // Shows the latest run only, so call it after the Run it is meant to check and before the next
    // one.
    std::vector<std::string> Trace() {
        Result t = Frtgn({"trace", "--db", c.path, "--run", c.LastRunId()}, dir.path());
        return Lines(t.out);
    }
};

// An employee code is joined into the salary statements: each employee must
// get the values of its own salaries, not of every row.
TEST_F(CliQuotedValues, EmployeeCodesGetTheirOwnSalariesOnly) {
    // The two salaries differ by 240000. The expected H001 is a thirtieth of that, 8000, and H002
    // is twice as much, 16000. For the next employee the difference is 300000, which gives 10000
    // and 20000.
    c.Employee("O'Hara", "Cano", 2400000, 2640000);
    c.Employee("x' OR '1'='1", "Diaz", 3000000, 3300000);
    Result r = Run("RET1");
    ASSERT_EQ(r.status, 0) << r.all();
    // Upper case sorts before lower case here, so the order is E1, E2, O'Hara and then the code
    // starting with x. Had that last code been joined raw, its condition would be true for every
    // salary row.
    EXPECT_EQ(
        EmployeeConceptValue(),
        (std::vector<std::string>{"E1|H001|8000", "E1|H002|16000", "E2|H001|10000", "E2|H002|20000", "O'Hara|H001|8000",
                                  "O'Hara|H002|16000", "x' OR '1'='1|H001|10000", "x' OR '1'='1|H002|20000"}));
    // The same kind of code now comes in through the option; it must find its employee and leave
    // the other three out.
    r = Run("RET1", {"--headless", "--employee", "O'Hara"});
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(EmployeeConceptValue(), (std::vector<std::string>{"O'Hara|H001|8000", "O'Hara|H002|16000"}));
}

// Codes of the process record and of the payroll: each selects exactly its
// own rows; joined raw, each of these would select more (or break).
TEST_F(CliQuotedValues, ProcessAndPayrollCodesSelectNothingExtra) {
    // PRT.NOMINA: joined raw, "x' OR '1" would select every active employee
    c.Process("QNOM", "GRP1", "", "", "", "x' OR '1");
    // PRT.AGRUP_CPT: a concept grouping whose code holds a quote
    c.Exec("INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('x''OR', 'H001')");
    // The SQL text above doubles the quote, while this argument holds the plain value; both name
    // the same grouping. Its only member is H001, so H002 must be absent from the result.
    c.Process("QGRP", "x'OR", "");
    // PRT.AGRUP_OCUP and VALOR_OCUP: only the row with exactly this value
    c.Process("QOCU", "GRP1", "", "PLAN'TA", "x' OR '1'='1");
    // Only this row matches both the grouping and the value. The next one has another value and
    // the third lacks the quote in its grouping. Both list E1, so any E1 in the result means a
    // comparison was too wide.
    c.Occupation("PLAN'TA", "x' OR '1'='1", "A", "E2");
    c.Occupation("PLAN'TA", "OPER", "B", "E1");
    c.Occupation("PLANTA", "x' OR '1'='1", "C", "E1");
    // PRT.CPT_RET: not a concept
    c.Process("QRET", "GRP1", "O'H");
    // PRT.PROCESO itself
    c.Process("O'H", "GRP1", "");

    // Status 0 with no novelties is a completed run that selected nobody, as for QNOM, whose
    // payroll code fits no employee. Status 3 is a cancelled run, which also names its reason in
    // the trace.
    struct Case {
        const char* process;
        int status;
        std::vector<std::string> novelties;
        const char* line = nullptr;  // a line of the run's trace
    } cases[] = {
        {"QNOM", 0, {}},
        {"QGRP", 0, {"E1|H001|8000", "E2|H001|10000"}},
        {"QOCU", 0, {"E2|H001|10000", "E2|H002|20000"}},
        {"QRET", 3, {}, "Concepto no Definido O'H"},
        {"O'H", 0, {"E1|H001|8000", "E1|H002|16000", "E2|H001|10000", "E2|H002|20000"}},
    };
    // The cases share one database. That works because Run clears the novelties each time and
    // Trace reads the run just made.
    for (const auto& k : cases) {
        // QNOM pays in a payroll other than its own on purpose
        Result r = Run(k.process, {"--headless", "--other-payroll"});
        EXPECT_EQ(r.status, k.status) << k.process << "\n" << r.all();
        EXPECT_EQ(EmployeeConceptValue(), k.novelties) << k.process;
        // The trace is fetched only for cases that expect a line in it.
        if (k.line) {
            EXPECT_TRUE(Has(Trace(), k.line)) << k.process;
        }
    }
}

// Payroll type and class with quotes, given on the command line, reach the
// payroll type, the periods and the novelty rows as they are.
TEST_F(CliQuotedValues, PayrollTypeAndClassWithQuotes) {
    // Inside an SQL literal a quote is written twice, so 'O''' stores the two characters O'.
    c.Exec("INSERT INTO TNM (TIPO_NOM, DESCRIPCION, HRS_DIA, DIAS_P, HORS_POR_MES) VALUES ('O''', 'Q', 8, 30, 240)");
    // Copies the periods of payroll type 01 to the quoted type and class, so that the run below
    // finds its dates.
    c.Exec(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "SELECT 'O''', 'H''', ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR WHERE TIPO_NOM = '01'");
    c.Employee("Q1", "Quintero", 2400000, 2640000, "", "O'", "H'");
    // The process holds its payroll as type followed by class: O' and H' give O'H'. This run does
    // not pass --other-payroll, so the two must agree.
    c.Process("QPAY", "GRP1", "", "", "", "O'H'");
    Result r = Run("QPAY", {"--headless", "--payroll-type", "O'", "--payroll-class", "H'"});
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(c.path);
    // The dates are those of the copied period, 20240401 to 20240430. Ordering by concept is
    // enough, as Q1 is the only employee in this payroll.
    EXPECT_EQ(
        s.Rows("SELECT EMPLEADO, CONCEPTO, CAST(VALOR AS INTEGER), TIPO_NOM, CLASE_NOM, F_INICIAL, F_FINAL "
               "FROM NVN ORDER BY CONCEPTO"),
        (std::vector<std::string>{"Q1|H001|8000|O'|H'|20240401|20240430", "Q1|H002|16000|O'|H'|20240401|20240430"}));

    // a payroll type with periods but no TNM row
    c.Exec(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "SELECT 'x''OR', CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR WHERE TIPO_NOM = '01'");
    // The periods exist, so the run is started and cancelled later, with status 3 instead of 2.
    // RET1 belongs to another payroll, hence --other-payroll.
    r = Run("RET1", {"--headless", "--payroll-type", "x'OR", "--other-payroll"});
    EXPECT_EQ(r.status, 3) << r.all();
    EXPECT_TRUE(Has(Trace(), " Tipo de Nomina no Definido Envio Generado x'OR"));
    // Run has deleted the two rows of Q1, so a row found here would come from the cancelled run.
    EXPECT_EQ(c.Count("NVN"), 0);
}

// ---------------------------------------------------------- init, demo, help

TEST(CliInit, IsIdempotentAndKeepsData) {
    // The database already holds a table unknown to the program, so init is tried on a file in use
    // and not just on a new one.
    TempDir dir;
    const std::string db = dir / "p.db";
    {
        Sql s(db);
        s.Exec("CREATE TABLE NOTES (TEXTO TEXT); INSERT INTO NOTES VALUES ('kept')");
    }
    // The first init builds the schema and is kept out of the loop, because its result is the
    // reference for the later ones.
    ASSERT_EQ(Frtgn({"init", "--db", db}, dir.path()).status, 0);
    Sql s(db);
    // The SQL text of each object is part of the comparison, so a table rebuilt with other columns
    // is noticed even when its name stays the same.
    const auto schema = s.Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    s.Exec("INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'Alvarez')");
    s.Exec("INSERT INTO NVN (CONSECUTIVO, TIPO_NOM, EMPLEADO, VALOR) VALUES (1, '01', 'E1', 500)");
    // Both repeats run with rows present; dropping and recreating the tables would lose E1 and the
    // novelty.
    for (int i = 0; i < 2; ++i) {
        Result r = Frtgn({"init", "--db", db}, dir.path());
        EXPECT_EQ(r.status, 0) << r.all();
    }
    EXPECT_EQ(s.Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(s.Rows("SELECT EMPLEADO, APELLIDO FROM EMP"), (std::vector<std::string>{"E1|Alvarez"}));
    EXPECT_EQ(s.Rows("SELECT EMPLEADO, CAST(VALOR AS INTEGER) FROM NVN"), (std::vector<std::string>{"E1|500"}));
    EXPECT_EQ(s.Rows("SELECT TEXTO FROM NOTES"), (std::vector<std::string>{"kept"}));
}

// The two halves differ in the data they protect: first the demo's own, then a company's.
TEST(CliDemo, FillsAnEmptyDatabaseAndRefusesOneWithEmployees) {
    TempDir dir;
    const std::string db = dir / "demo.db";
    Result r = Frtgn({"demo", "--db", db}, dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(db);
    EXPECT_GT(s.Count("EMP"), 0);
    EXPECT_EQ(s.Rows("SELECT PROCESO FROM PRT ORDER BY PROCESO"),
              (std::vector<std::string>{"RET1", "RET2", "RET3", "RET4"}));
    // Taken after the first demo and compared byte for byte, so the refusal must come before the
    // first write.
    const std::string before = ReadFile(db);
    r = Frtgn({"demo", "--db", db}, dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_NE(r.err.find("employees"), std::string::npos) << r.all();
    EXPECT_TRUE(ReadFile(db) == before) << "the database changed";

    // A database of the company's own: one employee is enough to refuse.
    TempDir other;
    Company c(other);
    // These counts are taken before the demo, since the company already has rows of its own and
    // zero would be the wrong expectation.
    const long long emp = c.Count("EMP"), cpt = c.Count("CPT"), prt = c.Count("PRT");
    r = Frtgn({"demo", "--db", c.path}, other.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_EQ(c.Count("EMP"), emp);
    EXPECT_EQ(c.Count("CPT"), cpt);
    EXPECT_EQ(c.Count("PRT"), prt);
}

// The listed words are looked for anywhere in the help text, so layout and order may change
// freely.
TEST(CliHelp, ListsEveryCommandAndOption) {
    TempDir dir;
    struct Case {
        Args args;
        std::vector<std::string> listed;
    } cases[] = {
        {{"--help"}, {"init", "demo", "run", "explain", "runs", "trace"}},
        {{"init", "--help"}, {"--db"}},
        {{"demo", "--help"}, {"--db", "--employees", "--seed"}},
        {{"run", "--help"},
         {"--db",       "--process",  "--payroll-type", "--payroll-class", "--year",        "--month",     "--period",
          "--headless", "--app-path", "--user",         "--company",       "--destination", "Pantalla",    "Impresora",
          "Disco",      "Archivo",    "MetaFile",       "--file",          "--copies",      "--landscape", "--font",
          "--print",    "--debug",    "--dry-run",      "--employee",      "--quiet",       "--replace",   "--append"}},
        {{"explain", "--help"},
         {"--db", "--process", "--payroll-type", "--payroll-class", "--year", "--month", "--period", "--employee"}},
        {{"runs", "--help"}, {"--db"}},
        {{"trace", "--help"}, {"--db", "--run"}},
    };
    for (const auto& k : cases) {
        Result r = Frtgn(k.args, dir.path());
        EXPECT_EQ(r.status, 0) << k.args[0] << "\n" << r.all();
        for (const auto& o : k.listed)
            EXPECT_NE(r.out.find(o), std::string::npos) << k.args[0] << " --help lacks " << o << "\n" << r.out;
    }
}

// ------------------------------------------------------------ headless file

TEST(CliHeadless, TextFileStartsWithTheHeaderAndIsRecreatedOnEveryRun) {
    TempDir dir;
    Company c(dir);
    // The directory differs from the working directory, which shows that --app-path decides where
    // the file goes. Its name is FRTGN, the user and .txt.
    fs::create_directory(dir.path() / "app");
    const std::string file = dir / "app/FRTGNana.txt";
    {
        // The scope closes the stream, so the stale text is on disk before the program starts. It
        // has two lines, which would raise the count below if the run appended.
        std::ofstream stale(file);
        stale << "left from an earlier run\nsecond stale line\n";
    }
    // The header ends with a bar after its last column.
    const std::string header =
        "CONCEPTO|DESCRIPCION|FACTOR BASICO|SALARIO ANTERIOR|SALARIO ACTUAL|HORAS ANTERIOR|HORAS ACTUALES|"
        "HORAS PAGADAS|VALOR PAGADO|VALOR TOTAL|VALOR RETROACTIVO|";
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--app-path", dir / "app", "--user", "ana"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    auto lines = Lines(ReadFile(file));
    // Five lines are the header and two concepts for each of two employees.
    ASSERT_EQ(lines.size(), 5u) << ReadFile(file);
    EXPECT_EQ(lines[0], header);
    // Finding the text at position 0 means that the line starts with it.
    EXPECT_EQ(lines[1].rfind("H001|Diferencia diaria|", 0), 0u) << lines[1];

    // Again, for one employee: the file holds this run's lines only.
    r = Frtgn(RunArgs(c.path, "RET1",
                      {"--headless", "--app-path", dir / "app/", "--user", "ana", "--replace", "--employee", "E2"}),
              dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    lines = Lines(ReadFile(file));
    // The header and the two concepts of E2. This run wrote its path with a trailing slash and
    // still has to reach the same file.
    ASSERT_EQ(lines.size(), 3u) << ReadFile(file);
    EXPECT_EQ(lines[0], header);

    // A run that accepts no concept leaves the header alone; the default
    // application path is the current directory.
    c.Exec("UPDATE HSL SET SALARIO = 2400000 WHERE EMPLEADO = 'E1'");
    // With all salaries of E1 set to the same amount there is no raise to pay, so neither concept
    // is accepted.
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--replace", "--employee", "E1"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    // Equality with the header and one newline also rules out a blank or partial line after it.
    EXPECT_EQ(ReadFile(dir / "FRTGNtester.txt"), header + "\n");
}

// ------------------------------------------------------------ cancelled runs

TEST(CliCancelled, EndsWithItsTraceLineAndNoNovelty) {
    struct Case {
        const char* what;
        const char* process;
        Args extra;
        const char* line;
    } cases[] = {
        {"no grouping, no concept", "NONE", {}, "Debe Definir Agrupacion o Concepto En Parametros"},
        {"grouping without members", "EMPT", {}, "Debe Definir Agrupacion o Concepto En Parametros"},
        {"retroactive concept missing", "BADC", {}, "Concepto no Definido X999"},
        {"payroll type missing",
         "RET1",
         {"--payroll-type", "07", "--other-payroll"},
         " Tipo de Nomina no Definido Envio Generado 07"},
    };
    // Each case gets a new database, so RUN holds a single row and its state can be read without
    // naming the run.
    for (const auto& k : cases) {
        TempDir dir;
        Company c(dir);
        // All three processes exist in every case, though a case uses at most one. NOGR is a
        // grouping with no concepts and X999 a concept that is not defined.
        c.Process("NONE", "", "");
        c.Process("EMPT", "NOGR", "");
        c.Process("BADC", "GRP1", "X999");
        // payroll type 07 has periods but no TNM row
        c.Exec(
            "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
            "SELECT '07', CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR");
        Args extra{"--headless"};
        extra.insert(extra.end(), k.extra.begin(), k.extra.end());
        Result r = Frtgn(RunArgs(c.path, k.process, extra), dir.path());
        EXPECT_EQ(r.status, 3) << k.what << "\n" << r.all();
        EXPECT_EQ(r.out, "cancelled\n") << k.what;
        EXPECT_EQ(c.Count("NVN"), 0) << k.what;
        // The trace is read after the program has ended: cancelling must keep these lines while
        // leaving no novelty.
        Result t = Frtgn({"trace", "--db", c.path, "--run", c.LastRunId()}, dir.path());
        EXPECT_TRUE(Has(Lines(t.out), k.line)) << k.what << "\n" << t.all();
        // The stored state must agree with the exit status and the word printed on stdout.
        Sql s(c.path);
        EXPECT_EQ(s.One("SELECT ESTADO FROM RUN"), "cancelled") << k.what;
    }
}

// ------------------------------------------------------------ selection

TEST(CliSelection, IncRetIncludesRetiredEmployeesWhateverItsCase) {
    // Only s and S let the retired E3 in; N gives the same result as no parameter at all.
    struct Case {
        const char* incRet;  // null: no parameter
        std::vector<std::string> employees;
    } cases[] = {{nullptr, {"E1", "E2"}}, {"N", {"E1", "E2"}}, {"s", {"E1", "E2", "E3"}}, {"S", {"E1", "E2", "E3"}}};
    for (const auto& k : cases) {
        TempDir dir;
        Company c(dir);
        c.Employee("E3", "Cano", 2400000, 2640000, "R");
        // With null no row is written, which tests the default and not an empty value.
        if (k.incRet) c.RunParam("Frt:IncRet", k.incRet);
        Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        Sql s(c.path);
        // Each employee has two novelties, one per concept, so DISTINCT reduces them to the list
        // of those selected.
        EXPECT_EQ(s.Rows("SELECT DISTINCT EMPLEADO FROM NVN ORDER BY EMPLEADO"), k.employees)
            << (k.incRet ? k.incRet : "none");
    }
}

// The occupation grouping gives the order (OFICIO) and its repeats; the
// payroll and the state still filter.
TEST(CliSelection, OccupationGroupingProcessesAnEmployeeListedTwiceTwice) {
    TempDir dir;
    Company c(dir);
    c.Employee("E3", "Cano", 2400000, 2640000);
    c.Employee("X1", "Otro", 2400000, 2640000, "", "02");
    c.Employee("R1", "Retirado", 2400000, 2640000, "R");
    c.Process("OCUP", "GRP1", "", "PLANTA", "OPERARIOS");
    // The first element names std::pair and fixes the type, so the others can be plain braces. The
    // rows are inserted out of order on purpose: sorted by OFICIO they give E2, E3, E2, and then
    // X1, NOPE and R1, which are dropped for another payroll, no employee record and retirement.
    for (auto [oficio, emp] : {std::pair{"B", "E3"}, {"A", "E2"}, {"C", "E2"}, {"D", "X1"}, {"E", "NOPE"}, {"F", "R1"}})
        c.Occupation("PLANTA", "OPERARIOS", oficio, emp);
    // Same grouping but another value. Its OFICIO sorts first, so E1 would head the list if the
    // value were ignored.
    c.Occupation("PLANTA", "OTROS", "0", "E1");
    Result r = Frtgn(RunArgs(c.path, "OCUP", {"--headless"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    // The leading number runs on from 1 to 6, so E2's second turn adds rows 5 and 6 and does not
    // replace rows 1 and 2.
    EXPECT_EQ(c.Novelties(), (std::vector<std::string>{"1|E2|H001|10000", "2|E2|H002|20000", "3|E3|H001|8000",
                                                       "4|E3|H002|16000", "5|E2|H001|10000", "6|E2|H002|20000"}));
    // The value is the sum of the six rows: 30000 for E2, 24000 for E3 and 30000 for E2 again make
    // 84000.
    EXPECT_EQ(r.out, "completed: 6 novelties, value 84000, hours 0\n");
}

// --employee keeps the selection's order, not the order of the options, in
// both selection modes.
TEST(CliSelection, EmployeeOptionLimitsTheRunInTheSelectionOrder) {
    TempDir dir;
    Company c(dir);
    c.Employee("E3", "Cano", 2400000, 2640000);
    c.Process("OCUP", "GRP1", "", "PLANTA", "OPERARIOS");
    for (auto [oficio, emp] : {std::pair{"A", "E3"}, {"B", "E2"}, {"C", "E1"}, {"D", "E3"}})
        c.Occupation("PLANTA", "OPERARIOS", oficio, emp);
    // In OCUP the list is E3, E2, E1, E3. Asking for E1 and E3 removes E2 and keeps both turns of
    // E3, with two novelties per turn. Naming E2 twice does not process it twice.
    struct Case {
        const char* process;
        Args employees;
        std::vector<std::string> order;  // employee of each novelty
    } cases[] = {
        {"RET1", {"E3", "E1"}, {"E1", "E1", "E3", "E3"}},
        {"RET1", {"E2"}, {"E2", "E2"}},
        {"OCUP", {"E1", "E3"}, {"E3", "E3", "E1", "E1", "E3", "E3"}},
        {"OCUP", {"E2", "E2"}, {"E2", "E2"}},
    };
    for (const auto& k : cases) {
        // The cases share one database, so earlier novelties must go before the order is read.
        c.Exec("DELETE FROM NVN");
        Args extra{"--headless"};
        // The option is repeated once for each employee, in the order given by the case.
        for (const auto& e : k.employees) extra.insert(extra.end(), {"--employee", e});
        Result r = Frtgn(RunArgs(c.path, k.process, extra), dir.path());
        ASSERT_EQ(r.status, 0) << r.all();
        EXPECT_EQ(c.NoveltyEmployees(), k.order) << k.process << " " << k.employees[0];
    }
}

}  // namespace
}  // namespace frtgn::clitest
