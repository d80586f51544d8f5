// frtgn import and export: a company's tables out as CSV files and back in
// give the same runs; every form of a value the command accepts is read as
// its column means it; a file with any refused value loads nothing and names
// each one with its line and column. On the engine of the environment
// (SQLite, or PostgreSQL with FRTGN_TEST_BACKEND=postgresql).
#include <gtest/gtest.h>

#include <sstream>

#include "app/column_values.h"
#include "app/table_import.h"
#include "backend_support.h"
#include "cli_harness.h"
#include "app/demo.h"

namespace frtgn::test {
namespace {

// Every table of the sample company as `frtgn export` writes it.
std::vector<std::pair<const TableDef*, std::string>> Exported(Backend& be) {
    // The list keeps the order of schemaTables(), and each entry holds the address of a table
    // definition rather than a copy, so the definitions must outlive the list.
    std::vector<std::pair<const TableDef*, std::string>> files;
    for (const TableDef& t : schemaTables()) {
        std::string why;
        // A table that cannot be imported is left out, since its file could not be loaded into the
        // copy. The text put in why is not used here.
        if (!ImportableTable(t.name, why)) continue;
        std::ostringstream out;
        ExportTable(be, t, out);
        files.emplace_back(&t, out.str());
    }
    return files;
}

// The transaction is opened here, before ImportTable runs, and is neither committed nor rolled
// back here. Tests call this several times on one backend, so they count on ImportTable leaving no
// transaction open, whether it loads the file or refuses it.
ImportOutcome Import(Backend& be, const TableDef& t, const std::string& csv, bool replace = false) {
    std::istringstream in(csv);
    be.begin();
    return ImportTable(be, t, in, replace);
}

// The sample company, exported table by table and imported into an empty
// database, pays the same: novelties, trace log, text file and register of
// the processes of both payrolls.
TEST(ImportExport, SampleCompanyRoundTripGivesTheSameRuns) {
    auto original = TestDb::ForEnvironment();
    CreateDemo(*original->backend, 0, 1);
    // The files are taken before the first run, so they hold the company as it was created and
    // nothing that the runs below write to the original.
    const auto files = Exported(*original->backend);
    auto copy = TestDb::ForEnvironment();
    for (const auto& [t, csv] : files) {
        const ImportOutcome o = Import(*copy->backend, *t, csv);
        // Fatal, because a table missing from the copy would turn up below as differences between
        // the runs, far from their cause.
        ASSERT_EQ(o.refused, 0) << t->name << ": " << (o.refusals.empty() ? "" : o.refusals[0]);
        // Comparing with the row count of the original shows a lost row even in a table that none
        // of the three processes reads.
        EXPECT_EQ(o.rows, Count(*original->backend, "SELECT COUNT(*) FROM " + t->name)) << t->name;
    }
    clitest::TempDir dir;
    // Both databases go through the same three processes in the same order, so whatever one run
    // leaves behind for the next is alike on both sides.
    for (auto [process, cls] : {std::pair{"RET1", "01"}, {"RET3", "01"}, {"RET4", "02"}}) {
        const RunResult a = RunAndCollect(*original->backend, HeadlessRequest(process, dir.path().string(), "01", cls));
        const RunResult b = RunAndCollect(*copy->backend, HeadlessRequest(process, dir.path().string(), "01", cls));
        // The run on the original must succeed and give at least one novelty. Otherwise two failed
        // or two empty runs would compare equal and the test would pass without having shown
        // anything.
        ASSERT_EQ(a.exitCode, 0) << a.error;
        EXPECT_GT(a.novelties.size(), 0u) << process;
        EXPECT_EQ(b.exitCode, a.exitCode) << b.error;
        EXPECT_EQ(b.summary, a.summary) << process;
        // An empty string means that the two lists are equal. Otherwise the failure shows where
        // they first part instead of printing both in full.
        EXPECT_EQ(FirstDifference(a.novelties, b.novelties), "") << process;
        EXPECT_EQ(FirstDifference(a.trace, b.trace), "") << process;
        EXPECT_EQ(b.textFile, a.textFile) << process;
        EXPECT_EQ(b.registerRow, a.registerRow) << process;
    }
}

// Every form of a value import takes, from a file with a byte-order mark,
// ";" between values, columns in another order and case, quoted values.
TEST(ImportExport, FileFormsAreReadAsTheirColumnsMeanThem) {
    auto db = TestDb::ForEnvironment();
    Backend& be = *db->backend;
    // The literals are split after the \x escapes because a hex escape takes in every hex digit
    // that follows: "\xB1ez" would read the e as part of the escape. In the data, a doubled quote
    // inside quotes stands for one quote, the empty line is not a row, and the APELLIDO of E2 has
    // 15 + 1 + 14 = 30 characters, as many as the column holds, with a line end among them.
    const std::string emp =
        "\xEF\xBB\xBF" "nombre;Empleado;f_ult_salar;F_ANTIGUEDAD;apellido;TIPO_NOM;clase_nom\r\n"
        "Ana;E1;2024-02-01;01/09/2013;\"N\xC3\xBA\xC3\xB1" "ez; \"\"la\"\"\";01;01\r\n"
        "\r\n"
        "Luis;E2;20240201;;\"" + std::string(15, 'x') + "\n" + std::string(14, 'y') + "\";01;01\r\n";
    ImportOutcome o = Import(be, *findTable("EMP"), emp);
    // The text after << is built when the check fails, so a passing check does not read
    // refusals[0] from an empty list.
    ASSERT_EQ(o.refused, 0) << o.refusals[0];
    EXPECT_EQ(o.rows, 2);
    // 2024-02-01 and 20240201 end as the same day number, and 01/09/2013 is read day first, as 1
    // September. The empty F_ANTIGUEDAD of E2 is stored as 0; ESTADO and ZONA, which the header
    // does not name, are stored as empty text.
    EXPECT_EQ(Rows(be, "SELECT EMPLEADO, APELLIDO, F_ULT_SALAR, F_ANTIGUEDAD, ESTADO, ZONA FROM EMP ORDER BY EMPLEADO"),
              (std::vector<std::string>{
                  "EMPLEADO=E1|APELLIDO=N\xC3\xBA\xC3\xB1" "ez; \"la\"|F_ULT_SALAR=" + std::to_string(D(2024, 2, 1)) +
                      "|F_ANTIGUEDAD=" + std::to_string(D(2013, 9, 1)) + "|ESTADO=|ZONA=",
                  "EMPLEADO=E2|APELLIDO=" + std::string(15, 'x') + "\n" + std::string(14, 'y') +
                      "|F_ULT_SALAR=" + std::to_string(D(2024, 2, 1)) + "|F_ANTIGUEDAD=0|ESTADO=|ZONA="}));
    // amounts with either decimal mark, grouped thousands, months without their zero
    const std::string hsl =
        "EMPLEADO,F_AUMENTO,SALARIO\n"
        "E1,20240201,\"1.944.000,50\"\n"
        "E1,20230101,\"1,800,000.25\"\n"
        "E2,20240201,\"2400000,5\"\n"
        "E2,20230101, -0.75 \n";
    // Amounts with a comma are quoted because the comma also separates the values of this file.
    // Where a value has both marks, the last one is the decimal mark, so 1.944.000,50 and
    // 1,800,000.25 can stand in one column. The spaces around -0.75 are dropped.
    o = Import(be, *findTable("HSL"), hsl);
    ASSERT_EQ(o.refused, 0) << o.refusals[0];
    // This order is also that of the file, the latest F_AUMENTO first for each employee, so the
    // expected values can be read against the lines above.
    EXPECT_EQ(Rows(be, "SELECT SALARIO FROM HSL ORDER BY EMPLEADO, F_AUMENTO DESC"),
              (std::vector<std::string>{"SALARIO=1944000.5", "SALARIO=1800000.25", "SALARIO=2400000.5",
                                        "SALARIO=-0.75"}));
    o = Import(be, *findTable("CPR"),
               "TIPO_NOM;CLASE_NOM;ANO;MES;PERIODO;F_INICIAL;F_FINAL\n01;01;2024;4;1;01/04/2024;30/04/2024\n");
    ASSERT_EQ(o.refused, 0) << o.refusals[0];
    // Both come back as text with two digits: 4 is stored as 04 and 1 as 01. Without the zero, a
    // comparison with the two-digit form would miss the row.
    EXPECT_EQ(Rows(be, "SELECT MES, PERIODO FROM CPR"), (std::vector<std::string>{"MES=04|PERIODO=01"}));
    // a table that holds rows takes a file only with --replace, in one transaction
    o = Import(be, *findTable("HSL"), "EMPLEADO,F_AUMENTO,SALARIO\nE3,20240101,5\n");
    // The refusal is about the table as a whole, so it counts as 1 although the row in the file is
    // good, and the four amounts loaded above must still be there.
    EXPECT_EQ(o.refused, 1);
    EXPECT_NE(o.refusals[0].find("already holds 4 rows: --replace"), std::string::npos) << o.refusals[0];
    EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM HSL"), 4);
    o = Import(be, *findTable("HSL"), "EMPLEADO,F_AUMENTO,SALARIO\nE3,20240101,5\n", true);
    EXPECT_EQ(o.refused, 0);
    // replaced counts the rows removed, the four amounts of E1 and E2, and not the one row loaded
    // in their place.
    EXPECT_EQ(o.replaced, 4);
    EXPECT_EQ(Rows(be, "SELECT EMPLEADO FROM HSL"), std::vector<std::string>{"EMPLEADO=E3"});
}

// The value of one cell by the kind and width of its column, or the reason
// it is refused.
TEST(ImportExport, ColumnValuesAcceptedAndRefused) {
    // The widths 5 and 2 set the limits of the text cases. Spaces at the end do not count towards
    // them, so "abcde" followed by three spaces still fits in 5.
    const ColumnDef text{"APELLIDO", ColumnKind::Text, 5, true}, month{"MES", ColumnKind::Text, 2, true},
        date{"F_PAGO", ColumnKind::Date}, real{"VALOR", ColumnKind::Real}, integer{"CNS", ColumnKind::Integer},
        time{"H_INI", ColumnKind::Time};
    // An empty reason marks a value that must be accepted; value is compared in that case alone. A
    // single mark followed by exactly three digits, as in 800.000, can be read two ways and is
    // refused. 0.500 and 1234.567 are taken as decimals, since neither 0 nor 1234 can be the first
    // group of grouped thousands. Later groups need three digits, so 1.23.456 is no number.
    struct Case {
        const ColumnDef* column;
        std::string text;
        std::string value;   // Exact() of the value read, when accepted
        std::string reason;  // the start of the reason, when refused
    } cases[] = {
        {&text, "\xC3\x91\xC3\xBA\xC3\xB1" "ez", "\xC3\x91\xC3\xBA\xC3\xB1" "ez", ""},  // 5 characters, 8 bytes
        {&text, "abcde   ", "abcde", ""},
        {&text, "\xC3\x91\xC3\xBA\xC3\xB1" "eza", "", "is 6 characters long; the column holds 5"},
        {&text, "ab\xFF", "", "is not UTF-8 text"},
        {&month, "4", "04", ""},
        {&month, "12", "12", ""},
        {&date, "20240131", std::to_string(DayNumber(2024, 1, 31)), ""},
        {&date, "2024-01-31", std::to_string(DayNumber(2024, 1, 31)), ""},
        {&date, "2024-01-31 00:00:00", std::to_string(DayNumber(2024, 1, 31)), ""},
        {&date, "31/01/2024", std::to_string(DayNumber(2024, 1, 31)), ""},
        {&date, "1/2/2024", std::to_string(DayNumber(2024, 2, 1)), ""},
        {&date, "", "0", ""},
        {&date, "0", "0", ""},
        {&date, "20240231", "", "is not a date"},
        {&date, "31/02/2024", "", "is not a date"},
        {&date, "2024131", "", "is not a date"},
        {&date, "01/31/24", "", "is not a date"},
        {&date, "abc", "", "is not a date"},
        {&real, "10833.33", "10833.33", ""},
        {&real, "10833,33", "10833.33", ""},
        {&real, "1.234.567,5", "1234567.5", ""},
        {&real, "1,234,567.5", "1234567.5", ""},
        {&real, "-.5", "-0.5", ""},
        {&real, "", "0", ""},
        {&real, "2.400.000", "2400000", ""},
        {&real, "-1,234,567", "-1234567", ""},
        {&real, "1.23.456", "", "is not a number"},
        {&real, "1234.567,5", "", "is not a number"},
        {&real, "1e5", "", "is not a number"},
        {&real, "1.2.3", "", "is not a number"},
        {&real, "12,34.5", "", "is not a number"},
        {&real, "abc", "", "is not a number"},
        {&real, "NaN", "", "is not a number"},
        {&real, "800.000", "", "reads as 800 with \".\" as the decimal mark or as 800000"},
        {&real, "-1,234", "", "reads as -1.234 with \",\" as the decimal mark or as -1234"},
        {&real, "0.500", "0.5", ""},
        {&real, "1234.567", "1234.567", ""},
        {&real, "2000000000000000", "", "is beyond 1e15"},
        {&integer, "42", "42", ""},
        {&integer, "4.5", "", "is not a whole number"},
        {&time, "08:30", std::to_string((8 * 60 + 30) * 6000), ""},
        {&time, "08:30:15.25", std::to_string(((8 * 60 + 30) * 60 + 15) * 100 + 25), ""},
        {&time, "3060000", "3060000", ""},
        {&time, "", "NULL", ""},
        {&time, "25:00", "", "is not a time of day"},
        {&time, "8h30", "", "is not a time of day"},
    };
    // Times are held as hundredths of a second since midnight: 08:30 is 510 minutes and 510 * 6000
    // = 3060000, a figure also accepted as it stands. 08:30:15.25 is 30615 seconds, and 30615 *
    // 100 + 25 = 3061525. An empty time becomes NULL, while an empty date or amount becomes 0.
    for (const Case& c : cases) {
        Cell v;
        // The result is the reason for a refusal, or an empty string when the value has been put
        // in v, so v is looked at in the accepted branch only.
        const std::string why = ReadColumnValue("T", *c.column, c.text, v);
        if (c.reason.empty()) {
            EXPECT_EQ(why, "") << c.text;
            EXPECT_EQ(Exact(v), c.value) << c.text;
            // export writes what import reads back to the same value
            Cell again;
            // The two values are compared, not the two texts: 31/01/2024 may be written in another
            // form as long as it reads back as the same day.
            EXPECT_EQ(ReadColumnValue("T", *c.column, WrittenColumnValue(*c.column, v), again), "") << c.text;
            EXPECT_EQ(Exact(again), Exact(v)) << c.text;
        } else {
            // rfind with position 0 can match at the start alone, so a case may give the beginning
            // of a reason and leave out its tail.
            EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.text << ": " << why;
        }
    }
}

// The frtgn binary on files it refuses: exit 2, each refusal named by line
// and column on stderr, and the table as it was.
TEST(ImportExport, BadFilesAreRefusedNamingLineAndColumnAndLoadNothing) {
    // Declared before db and therefore destroyed after it, so the directory is removed once the
    // object that uses the SQLite file in it is gone.
    clitest::TempDir dir;
    // The binary runs as a process of its own and opens the database by db->target(), so with
    // SQLite it has to be a file that both can reach. The test looks at the tables through be
    // after each run.
    std::unique_ptr<TestDb> db =
        FixturesOnPostgres() ? TestDb::Postgres(*PostgresTestUri()) : TestDb::Sqlite((dir.path() / "c.db").string());
    Backend& be = *db->backend;
    // This row gives EMP something to lose. The EMP file given without --replace is refused
    // because of it, and the EMP files whose own rows are at fault pass --replace to get beyond
    // that refusal.
    ASSERT_EQ(Import(be, *findTable("EMP"), "EMPLEADO,APELLIDO\nE1,Baez\n").refused, 0);
    const std::string many = [] {
        std::string f = "EMPLEADO,F_AUMENTO,SALARIO\n";
        for (int i = 0; i < 25; ++i) f += "E" + std::to_string(i) + ",20240101,x\n";
        return f;
    }();
    struct Case {
        std::string table, file;
        std::vector<std::string> args;      // after the file
        std::vector<std::string> expected;  // lines of stderr, in order
    } cases[] = {
        {"HSL",
         "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101,100\nE1,20240231,abc\nE123456789012345678901,2024-01-01,1\n",
         {},
         {"line 3, column F_AUMENTO: '20240231' is not a date", "line 3, column SALARIO: 'abc' is not a number",
          "line 4, column EMPLEADO: 'E123456789012345678901' is 22 characters long; the column holds 20",
          "3 refused; nothing was loaded into HSL"}},
        {"EMP",
         "EMPLEADO,APELLIDO\nE2," + std::string(30, 'a') + "\nE3," + [] {
             std::string s;
             for (int i = 0; i < 31; ++i) s += "\xC3\xB1";
             return s;
         }() + "\n",
         {"--replace"},
         {"line 3, column APELLIDO:", "is 31 characters long; the column holds 30", "nothing was loaded into EMP"}},
        {"EMP", "EMPLEADO;APELLIDO\nE2;Ana\nE3;Luis\nE2;Eva\n", {"--replace"},
         {"line 4, column EMPLEADO: 'E2' is a duplicated key (line 2 has it too)", "nothing was loaded into EMP"}},
        {"VCP", "CONCEPTO,CLAVE,VALOR\n0100,Frt:TpRtr,CW\n0100,FRT:TPRTR,PV\n", {},
         {"line 3, columns CONCEPTO, CLAVE: '0100', 'FRT:TPRTR' is a duplicated key (line 2 has it too)"}},
        {"HSL", "EMPLEADO,SALARIO\nE1,100\n", {},
         {"column F_AUMENTO: missing from the header; it is required", "nothing was loaded into HSL"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SUELDO\nE1,20240101,100\n", {},
         {"line 1, column 'SUELDO': not a column of HSL (its columns: EMPLEADO, F_AUMENTO, SALARIO, TPSALARIO, "
          "CNSEMD, CNSEMPB)"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101\n", {},
         {"line 2: 2 values where the header names 3 columns"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101,\"100\n", {},
         {"line 2: a quote that is not closed at the end of the file"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101,1e300\n", {},
         {"line 2, column SALARIO: '1e300' is not a number"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101,9999999999999999\n", {},
         {"line 2, column SALARIO: '9999999999999999' is beyond 1e15"}},
        {"HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,,100\n", {},
         {"line 2, column F_AUMENTO: '' is no date, and the row needs one"}},
        {"VCP", "CONCEPTO,CLAVE,VALOR\n0100,Frt:TpRtr,CW\n0100,Frt:Factor,99999999999999999\n", {},
         {"line 3, column VALOR: '99999999999999999' is beyond 1e15", "(parameter Frt:Factor)"}},
        {"EMP", "EMPLEADO,APELLIDO\nE9,Diaz\n", {}, {"table EMP already holds 1 row: --replace replaces it"}},
        {"HSL", many, {},
         {"line 2, column SALARIO: 'x' is not a number", "line 21, column SALARIO: 'x' is not a number",
          "5 more refused", "25 refused; nothing was loaded into HSL"}},
        {"NVN", "CONSECUTIVO\n1\n", {}, {"table NVN is written by frtgn itself, not from a file"}},
    };
    for (const Case& c : cases) {
        const auto file = dir.path() / "in.csv";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before frtgn reads it. Binary mode keeps the bytes and line ends as the case
        // gives them.
        std::ofstream(file, std::ios::binary) << c.file;
        std::vector<std::string> args{"import", "--db", db->target(), "--table", c.table, file.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const clitest::Result r = clitest::Frtgn(args, dir.path());
        EXPECT_EQ(r.status, 2) << c.file << r.all();
        // at moves past each piece found, so the pieces must come in the given order and one place
        // cannot serve for two of them. A missing piece leaves at where it was, and those after it
        // are still looked for.
        size_t at = 0;
        for (const std::string& e : c.expected) {
            const size_t found = r.err.find(e, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << e << "\n" << r.all();
            if (found != std::string::npos) at = found + e.size();
        }
        // This covers the --replace cases too: a refused file must not cost the table the rows it
        // was meant to replace.
        EXPECT_EQ(Rows(be, "SELECT EMPLEADO FROM EMP"), std::vector<std::string>{"EMPLEADO=E1"}) << c.file;
        EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM HSL"), 0) << c.file;
        EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM VCP"), 0) << c.file;
    }
    // the first refusals shown in full, then the count of the others
    std::ofstream(dir.path() / "in.csv", std::ios::binary) << many;
    // The file is written again because in.csv still holds that of the last case. The two lines
    // beyond kShownRefusals are the number not shown and the total, so one more line on stderr
    // would fail here.
    EXPECT_EQ(clitest::Lines(clitest::Frtgn({"import", "--db", db->target(), "--table", "HSL",
                                             (dir.path() / "in.csv").string()},
                                            dir.path())
                                 .err)
                  .size(),
              kShownRefusals + 2);
}

// Numbers as the file writes them, line numbers where the fault is, and the
// values no payroll table may hold: each row a file given to the frtgn
// binary, with the values stored or the refusal it must name.
TEST(ImportExport, NumbersLinesAndBytesAsTheFileWritesThem) {
    using namespace std::string_literals;
    clitest::TempDir dir;
    std::unique_ptr<TestDb> db =
        FixturesOnPostgres() ? TestDb::Postgres(*PostgresTestUri()) : TestDb::Sqlite((dir.path() / "c.db").string());
    Backend& be = *db->backend;
    const std::string unclosed = [] {
        std::string f = "EMPLEADO,F_AUMENTO,SALARIO\nE0,20240101,1\nE1,20240101,\"1\n";
        for (int i = 2; i < 2000; ++i) f += "E" + std::to_string(i) + ",20240101,1\n";
        return f;
    }();
    // An empty query marks a file that must be refused. The files with a NUL byte need the s
    // suffix, since a plain literal turned into a string would end at the NUL.
    struct Case {
        std::string name, table, file;
        std::string query;                  // the rows stored when the file is taken
        std::vector<std::string> expected;  // those rows, or the lines of stderr in order when refused
    } cases[] = {
        {"a ';' file whose column groups thousands with '.'", "HSL",
         "EMPLEADO;F_AUMENTO;SALARIO\n1001;01/01/2023;800.000\n1001;01/02/2024;2.400.000\n",
         "SELECT SALARIO FROM HSL ORDER BY F_AUMENTO", {"SALARIO=8e+05", "SALARIO=2400000"}},
        {"a ';' file whose column shows ',' as the decimal mark", "HSL",
         "EMPLEADO;F_AUMENTO;SALARIO\n1001;01/01/2023;1.500\n1001;01/02/2024;10833,33\n",
         "SELECT SALARIO FROM HSL ORDER BY F_AUMENTO", {"SALARIO=1500", "SALARIO=10833.33"}},
        {"a column without marks takes the one another column shows", "LIQ",
         "EMPLEADO;TIPO_NOM;CLASE_NOM;CONCEPTO;F_PAGO;HORAS;VALOR\n1001;01;01;0100;31/01/2024;240,5;800.000\n",
         "SELECT HORAS, VALOR FROM LIQ", {"HORAS=240.5|VALOR=8e+05"}},
        {"a ',' file takes '.' as the decimal mark", "HSL",
         "EMPLEADO,F_AUMENTO,SALARIO\n1001,20230101,\"1,234\"\n1001,20240201,800.000\n",
         "SELECT SALARIO FROM HSL ORDER BY F_AUMENTO", {"SALARIO=1234", "SALARIO=800"}},
        {"'800.000' where nothing shows the mark", "HSL",
         "EMPLEADO;F_AUMENTO;SALARIO\n1001;01/01/2023;2400000\n1001;01/02/2024;800.000\n", "",
         {"line 3, column SALARIO: '800.000' reads as 800 with \".\" as the decimal mark or as 800000 with \".\" "
          "grouping thousands",
          "nothing was loaded into HSL"}},
        {"a quote not closed is named where it opens", "HSL", unclosed, "",
         {"line 3: a quote that is not closed at the end of the file (line 2001)", "nothing was loaded into HSL"}},
        {"the line after a quoted line end", "HSL",
         "EMPLEADO,F_AUMENTO,SALARIO\n\"E\n1\",20240101,1\nE2,20240101,x\n", "",
         {"line 4, column SALARIO: 'x' is not a number"}},
        {"a NUL byte", "EMP", "EMPLEADO,APELLIDO\nE1,Baez\nE2,a\0b\n"s, "",
         {"line 3, column APELLIDO: 'a\\0b' holds a NUL byte", "nothing was loaded into EMP"}},
        {"a NUL byte in a number", "HSL", "EMPLEADO,F_AUMENTO,SALARIO\nE1,20240101,1\0\n"s, "",
         {"line 2, column SALARIO: '1\\0' holds a NUL byte"}},
        {"a month 13 of CPR", "CPR",
         "TIPO_NOM;CLASE_NOM;ANO;MES;PERIODO;F_INICIAL;F_FINAL\n01;01;2024;13;1;01/04/2024;30/04/2024\n", "",
         {"line 2, column MES: '13' is not a month (01 to 12)", "nothing was loaded into CPR"}},
        {"a month 00 of CPR", "CPR",
         "TIPO_NOM;CLASE_NOM;ANO;MES;PERIODO;F_INICIAL;F_FINAL\n01;01;2024;0;1;01/04/2024;30/04/2024\n", "",
         {"line 2, column MES: '0' is not a month (01 to 12)"}},
        {"a year of CPR that is not four digits", "CPR",
         "TIPO_NOM;CLASE_NOM;ANO;MES;PERIODO;F_INICIAL;F_FINAL\n01;01;abcd;04;1;01/04/2024;30/04/2024\n"
         "01;01;24;05;1;01/05/2024;31/05/2024\n",
         "", {"line 2, column ANO: 'abcd' is not a year of four digits", "line 3, column ANO: '24' is not a year"}},
    };
    // In a ';' file other values can settle the mark: 2.400.000 shows that '.' groups thousands,
    // so 800.000 in its column is 800000, printed as 8e+05; 10833,33 makes 1.500 read as 1500; and
    // 240,5 in HORAS settles 800.000 in VALOR. Next to 2400000 nothing settles it, and it is
    // refused. In the ',' file 800.000 is simply 800.
    for (const Case& c : cases) {
        const auto file = dir.path() / "in.csv";
        std::ofstream(file, std::ios::binary) << c.file;
        // The cases share one database, and a file taken earlier leaves its rows: HSL holds two
        // when the unsettled 800.000 is refused. A refusal must therefore keep this number, not 0.
        const int64_t held = Count(be, "SELECT COUNT(*) FROM " + c.table);
        // --replace is given for each case, so rows left by an earlier one do not cause a refusal
        // of their own.
        const clitest::Result r =
            clitest::Frtgn({"import", "--db", db->target(), "--table", c.table, file.string(), "--replace"}, dir.path());
        if (!c.query.empty()) {
            EXPECT_EQ(r.status, 0) << c.name << "\n" << r.all();
            EXPECT_EQ(Rows(be, c.query), c.expected) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.all();
        size_t at = 0;
        for (const std::string& e : c.expected) {
            const size_t found = r.err.find(e, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": missing or out of order: " << e << "\n" << r.all();
            if (found != std::string::npos) at = found + e.size();
        }
        EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM " + c.table), held) << c.name;
    }
}

}  // namespace
}  // namespace frtgn::test
