// Real company data: values beyond the calendar or a real's range, texts
// that are not ASCII or not UTF-8, wrong paying periods and payrolls, and
// novelties added to those already there. Each case is the smallest company
// that shows it; the run must name the bad value and never pay a wrong one.
#include <algorithm>

#include "cli_harness.h"
#include "external/payroll_library.h"
#include "platform/values.h"

namespace frtgn::clitest {
namespace {

// An empty `part` is found in any text, so a case that gives an empty `note`
// (StartUpCancellationsComeBeforeTheRefusals) passes this check whatever stderr holds.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Joins the trace rows (RRU) of the latest run, in ID order, each ended by a newline. It reads
// through a connection of its own, after the run's process has ended. Runs before the latest are
// left out, so call it before starting another run whose trace is not the one wanted.
std::string TraceOf(Company& c) {
    Sql s(c.path);
    std::string all;
    for (const auto& line : s.Rows("SELECT TEXTO FROM RRU WHERE RUN_ID = " + c.LastRunId() + " ORDER BY ID"))
        all += line + "\n";
    return all;
}

// ------------------------------------------------- values out of range

TEST(ValuesOutOfRange, CommercialCalendarKeepsEveryDayCountInTheCalendar) {
    // The count is by months of 30 days and years of 360, not by real days. From 15 March 2024, 30
    // days back is 15 February (14 February by real days, as that February has 29), and 360 days
    // back is 15 March 2023 (21 March by real days).
    const int32_t march15 = DayNumber(2024, 3, 15);
    EXPECT_EQ(PayrollLibrary::O_FCHCOMERCIAL(march15, 30, "-"), DayNumber(2024, 2, 15));
    EXPECT_EQ(PayrollLibrary::O_FCHCOMERCIAL(march15, 360, "-"), DayNumber(2023, 3, 15));
    // The ends of the 32-bit and 64-bit ranges, on both sides of zero. INT64_MIN + 1 is the lowest
    // count whose negation still fits in 64 bits; INT64_MIN itself has none.
    for (int64_t days : {int64_t{2147483647}, int64_t{-2147483647}, INT64_MAX, INT64_MIN + 1}) {
        int y, m, d;
        // The date reached is not pinned for such counts: what is asked is that it splits into a
        // month of 1 to 12 and a day of at least 1.
        YearMonthDay(PayrollLibrary::O_FCHCOMERCIAL(march15, days, "-"), y, m, d);
        EXPECT_GE(m, 1) << days;
        EXPECT_LE(m, 12) << days;
        EXPECT_GE(d, 1) << days;
    }
}

// Two concepts are bad at once, to show how the two commands report them: the run stops with
// status 2, names the first on stderr and counts the other as "1 more", while check goes through
// both on stdout and ends with status 1.
TEST(ValuesOutOfRange, ConceptWithADayCountBeyondTheCalendarIsRefusedBeforeTheRun) {
    TempDir dir;
    Company c(dir);
    c.Param("H001", "Frt:TipCld", "C");
    c.Param("H001", "Frt:AgrPago", "PAG");
    // The largest signed 32-bit number. It reads as a number without trouble, so the refusal has
    // to come from comparing it with the calendar's length, which check's message in the last test
    // gives as 2994626 days.
    c.Param("H001", "Frt:DiasPago", "2147483647");
    c.Param("H002", "Frt:FFinPago", std::string(400, '9'));
    c.Param("H002", "Frt:AgrPago", "PAG");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(r.status, 2) << r.all();
    // No row in RUN either: a refused run is not registered, so there is no run id or trace to
    // look up and stderr is where the reason is told.
    EXPECT_EQ(c.Count("NVN"), 0);
    EXPECT_EQ(c.Count("RUN"), 0);
    EXPECT_TRUE(Contains(r.err, "concept H001 parameter Frt:DiasPago = '2147483647' is beyond the calendar")) << r.err;
    EXPECT_TRUE(Contains(r.err, "(and 1 more; frtgn check")) << r.err;
    r = Frtgn({"check", "--db", c.path, "--process", "RET1"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_TRUE(Contains(r.out, "concept H002 parameter Frt:FFinPago = '9999")) << r.out;
    // A value this long is reported with its length in characters, so the test looks for its first
    // digits and the length apart.
    EXPECT_TRUE(Contains(r.out, "(400 characters)")) << r.out;
}

TEST(ValuesOutOfRange, RunParameterDateOfFourHundredDigitsIsRefusedBeforeTheRun) {
    TempDir dir;
    Company c(dir);
    // The same 400 digits as in the concept parameter above, but in a parameter of the run itself,
    // which is refused in the same way: status 2, the parameter named on stderr, nothing written.
    c.RunParam("Frt:Fecha", std::string(400, '9'));
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "Frt:Fecha")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    EXPECT_EQ(c.Count("RUN"), 0);
}

// ------------------------------------------------- widths are characters

TEST(Characters, OptionWidthsCountCharacters) {
    // The width is 4 characters. "ÑÑÑ" is 3 characters in 6 bytes and must run, which a count of
    // bytes would refuse; five of them, 10 bytes, are over the width by either count and must be
    // refused.
    TempDir dir;
    Company c(dir);
    c.Process("\xC3\x91\xC3\x91\xC3\x91", "GRP1", "");  // "ÑÑÑ": 3 characters, 6 bytes
    Result r = Frtgn(RunArgs(c.path, "\xC3\x91\xC3\x91\xC3\x91", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(c.Count("NVN"), 4);
    r = Frtgn(RunArgs(c.path, "\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "at most 4 characters")) << r.all();
}

TEST(Characters, RecordBuffersCutAndPadByCharactersAndNeverBreakATraceRow) {
    TempDir dir;
    Company c(dir);
    // 23 characters in a T20 column; a 30-character description ending in "ñ";
    // a surname with a Latin-1 byte
    c.Exec(
        "UPDATE EMP SET CIUDAD = 'Bogot\xC3\xA1 Distrito Capital', APELLIDO = 'Pe\xF1"
        "a' WHERE EMPLEADO = 'E1'");
    // The text ends in a two-byte character, so a cut made one byte short would leave half of it
    // and the trace would no longer be valid UTF-8.
    c.Exec("UPDATE CPT SET DESCRIPCION = 'Diferencia diaria del a\xC3\xB1o \xC3\xB1' WHERE CONCEPTO = 'H001'");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--debug"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    Sql s(c.path);
    // The 23 characters are cut to 20, which take 21 bytes because of the "á". A cut at 20 bytes
    // would end in "Cap" instead of "Capi".
    EXPECT_EQ(s.Rows("SELECT DISTINCT CIUDAD FROM NVN WHERE EMPLEADO = 'E1'"),
              std::vector<std::string>{"Bogot\xC3\xA1 Distrito Capi"});
    const std::string trace = TraceOf(c);
    // Checked over the whole trace, so a single byte copied as it is from the surname, or a
    // character split by a cut in any row, fails here.
    EXPECT_TRUE(IsValidUtf8(trace));
    EXPECT_TRUE(Contains(trace, "Diferencia diaria del a\xC3\xB1o \xC3\xB1")) << "the whole description, 30 characters";
    // The literal is in two pieces because a \x escape takes in every hexadecimal digit after it:
    // written together, the "a" of the name would become part of the escape.
    EXPECT_TRUE(Contains(trace,
                         "Pe\xEF\xBF\xBD"
                         "a"))
        << "the Latin-1 byte shown as U+FFFD";
}

// ------------------------------------------------- codes longer than their width

TEST(LongCodes, ACodeLongerThanItsWidthIsRefusedNotCutIntoAnother) {
    TempDir dir;
    Company c(dir);
    // The company's own employees go, with their salaries, so that the totals and the list of paid
    // employees below come from the two added here.
    c.Exec("DELETE FROM EMP; DELETE FROM HSL");
    c.Employee("E00006AAAAAAAAAAAAAA", "Uno", 2400000, 2640000);
    // Its first 20 characters are the whole code of the employee above. Cut to the width, this row
    // would pass for that employee and be paid under the wrong code.
    c.Employee("E00006AAAAAAAAAAAAAAZZ", "Dos", 3000000, 3300000);  // 22 characters
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    // The value is that of one employee: 24000 is a tenth of 240000, the difference between the
    // two amounts given for the first one. The skipped row is counted in the outcome line, yet the
    // run still ends with status 0.
    EXPECT_EQ(r.out, "completed: 2 novelties, value 24000, hours 0, 1 rows not read (see the trace)\n");
    // The list has an entry for each novelty, not for each employee, so one employee paid for two
    // concepts appears twice.
    EXPECT_EQ(c.NoveltyEmployees(), (std::vector<std::string>{"E00006AAAAAAAAAAAAAA", "E00006AAAAAAAAAAAAAA"}));
    EXPECT_TRUE(
        Contains(TraceOf(c), "EMP.EMPLEADO 'E00006AAAAAAAAAAAAAAZZ' is longer than 20 characters: row not read"))
        << TraceOf(c);
}

// ------------------------------------------------- dates by the table layout

// Payroll periods, employees and salaries of a database made by another
// tool: date columns declared INTEGER (yyyymmdd, the documented storage).
void DeclareDatesInteger(const TempDir& dir) {
    // Text columns default to an empty string, so a row that leaves some out holds '' and not NULL
    // there. COLLATE RTRIM makes SQLite ignore trailing spaces when it compares these columns.
    const std::string text = " TEXT NOT NULL DEFAULT '' COLLATE RTRIM";
    Sql s(dir / "company.db");
    // A plain CREATE TABLE fails when the table is already there, so this function has to come
    // before whatever else creates these tables in company.db.
    s.Exec("CREATE TABLE CPR (TIPO_NOM" + text + ", CLASE_NOM" + text + ", ANO" + text + ", MES" + text + ", PERIODO" +
           text + ", F_INICIAL INTEGER, F_FINAL INTEGER, TIPO_PERIODO" + text + ")");
    std::string emp = "CREATE TABLE EMP (EMPLEADO" + text + " PRIMARY KEY";
    for (const char* col : {"TIPO_NOM", "CLASE_NOM", "ESTADO", "APELLIDO", "NOMBRE"})
        emp += std::string(", ") + col + text;
    emp += ", F_ULT_SALAR INTEGER, F_ANTIGUEDAD INTEGER";
    for (const char* col : {"CENTRO_COSTO", "SUCURSAL", "DEPARTAMENTO", "CARGO", "PROYECTO", "AREA", "CIUDAD", "ZONA"})
        emp += std::string(", ") + col + text;
    s.Exec(emp + ")");
    s.Exec("CREATE TABLE HSL (EMPLEADO" + text + ", F_AUMENTO INTEGER, SALARIO REAL, TPSALARIO" + text + ", CNSEMD" +
           text + ", CNSEMPB" + text + ")");
}

TEST(DatesByLayout, DateColumnsDeclaredIntegerAreDates) {
    TempDir dir;
    // Before the Company, not after: the tables have to stand with their INTEGER dates when the
    // company's rows are put in.
    DeclareDatesInteger(dir);
    Company c(dir);
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    // Each entry is number, employee, concept and value. These are the same figures that the
    // Append test expects of a company with the usual layout, so the declared type of the date
    // columns changes nothing in the pay.
    EXPECT_EQ(c.Novelties(),
              (std::vector<std::string>{"1|E1|H001|8000", "2|E1|H002|16000", "3|E2|H001|10000", "4|E2|H002|20000"}));
    Sql s(c.path);
    // A single distinct pair means that all the novelties carry the same period, and its dates
    // come out as the yyyymmdd integers that went in.
    EXPECT_EQ(s.Rows("SELECT DISTINCT F_INICIAL, F_FINAL FROM NVN"), std::vector<std::string>{"20240401|20240430"});
}

TEST(DatesByLayout, IsoTextDatesAreReadAndAnythingElseIsNamed) {
    TempDir dir;
    Company c(dir);
    c.Employee("E3", "Cano", 2400000, 2640000);
    c.Employee("E4", "Diaz", 2400000, 2640000);
    c.Employee("E5", "Ruiz", 2400000, 2640000);
    c.Employee("E6", "Soto", 2400000, 2640000);
    // Text dates are put in EMP alone. In HSL.F_AUMENTO they are another matter: the procedure's
    // statements compare that column, and check reports that the run is refused (see the Check
    // test).
    c.Exec("UPDATE EMP SET F_ULT_SALAR = '2024-02-01', F_ANTIGUEDAD = '2015-01-01' WHERE EMPLEADO = 'E1'");
    // 31 February has the form of a date but is not in the calendar, so a test of the digits'
    // number or range is not enough to catch it.
    c.Exec("UPDATE EMP SET F_ULT_SALAR = 20240231 WHERE EMPLEADO = 'E3'");
    c.Exec("UPDATE EMP SET F_ANTIGUEDAD = 'abc' WHERE EMPLEADO = 'E4'");
    c.Exec("UPDATE EMP SET F_ANTIGUEDAD = 1e300 WHERE EMPLEADO = 'E5'");
    // Here the employee's own row is left sound and the bad date, 30 February, is in a salary row:
    // the employee must go unpaid all the same, not be paid from the salary rows that remain.
    c.Exec("UPDATE HSL SET F_AUMENTO = 20240230 WHERE EMPLEADO = 'E6' AND F_AUMENTO = 20240201");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    // A bad row does not fail the run. It costs its employee the novelties and leaves a line in
    // the trace, while the others are paid.
    ASSERT_EQ(r.status, 0) << r.all();
    const std::vector<std::string> paid = c.NoveltyEmployees();
    // Two novelties for each paid employee, one for each of the concepts H001 and H002. E2, whose
    // rows were not touched, shows that the bad rows of others do no harm.
    EXPECT_EQ(std::count(paid.begin(), paid.end(), "E1"), 2) << "ISO text dates read as dates";
    EXPECT_EQ(std::count(paid.begin(), paid.end(), "E2"), 2);
    for (const char* e : {"E3", "E4", "E5", "E6"}) EXPECT_EQ(std::count(paid.begin(), paid.end(), e), 0) << e;
    const std::string trace = TraceOf(c);
    for (const char* line :
         {"employee E3: EMP.F_ULT_SALAR '20240231' is not a date", "employee E4: EMP.F_ANTIGUEDAD 'abc' is not a date",
          "employee E5: EMP.F_ANTIGUEDAD '1", "employee E6: HSL.F_AUMENTO '20240230' is not a date"})
        EXPECT_TRUE(Contains(trace, line)) << line << "\n" << trace;
}

// ------------------------------------------------- paying period and payroll

// The paying period after the company's last one.
void AddMay(Company& c) {
    // Without this row, a run with --month 05 would be refused because CPR has no such period, and
    // the tests of paying a range again would never reach the refusal they are about.
    c.Exec(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "VALUES ('01', '01', '2024', '05', '01', 20240501, 20240531, 'M')");
}

// Each slip of the operator is refused before anything is written, with a
// message naming what was typed.
TEST(PayingPeriod, NotAPeriodOfThePayingPayrollIsRefused) {
    TempDir dir;
    Company c(dir);
    // `args` are what the operator typed on top of the usual options; each text of `named` must be
    // on stderr. The lone quote must come back in the message as typed, which shows that it did
    // not break the statement that looks the period up.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    } cases[] = {
        {{"--period", "02"}, {"2024-04 period 02", "01/01", "CPR"}},
        {{"--period", "00"}, {"period 00", "CPR"}},
        {{"--period", "'"}, {"period '", "CPR"}},
        {{"--year", "9999"}, {"9999-04", "CPR"}},
        {{"--payroll-class", "02"}, {"01/02", "CPR"}},
    };
    // The cases share one company, which holds as long as each refusal leaves it as it was; the
    // two counts at the end of each turn check that.
    for (const auto& k : cases) {
        std::vector<std::string> extra{"--headless"};
        extra.insert(extra.end(), k.args.begin(), k.args.end());
        Result r = Frtgn(RunArgs(c.path, "RET1", extra), dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        for (const auto& n : k.named) EXPECT_TRUE(Contains(r.err, n)) << n << "\n" << r.all();
        EXPECT_EQ(c.Count("NVN"), 0);
        EXPECT_EQ(c.Count("RUN"), 0);
    }
}

TEST(PayingPeriod, AnotherPayrollIsPaidOnlyWhenAskedFor) {
    TempDir dir;
    Company c(dir);
    // Class 02 gets the same periods as class 01. The period asked for then exists, and what is
    // left to refuse is that the process belongs to another payroll.
    c.Exec(
        "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO) "
        "SELECT TIPO_NOM, '02', ANO, MES, PERIODO, F_INICIAL, F_FINAL, TIPO_PERIODO FROM CPR");
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--payroll-class", "02"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "'0101' (PRT.NOMINA)")) << r.all();
    EXPECT_TRUE(Contains(r.err, "--other-payroll")) << r.all();
    EXPECT_EQ(c.Count("NVN"), 0);
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--payroll-class", "02", "--other-payroll"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    // Two employees by two concepts, as in a run of the process's own payroll.
    EXPECT_EQ(c.Count("NVN"), 4);
}

TEST(PayingPeriod, ARangePaidInAnotherPeriodIsPaidAgainOnlyWhenAskedFor) {
    TempDir dir;
    Company c(dir);
    AddMay(c);
    // April is paid first, because the refusal depends on novelties already written for the same
    // range of dates.
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    const std::string april = c.LastRunId();
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--month", "05"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "2024-04 period 01")) << r.all();
    EXPECT_TRUE(Contains(r.err, "run " + april)) << r.all();
    EXPECT_TRUE(Contains(r.err, "--again")) << r.all();
    // Still April's four: the refused run neither added to them nor removed them.
    EXPECT_EQ(c.Count("NVN"), 4);
    r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--month", "05", "--again"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    // Four of April and four of May: --again adds the second payment and keeps the first.
    EXPECT_EQ(c.Count("NVN"), 8);
}

// The procedure's own cancellations at its start come before the host's
// refusals (period, payroll, paid again), with their trace line and exit 3.
TEST(PayingPeriod, StartUpCancellationsComeBeforeTheRefusals) {
    // `sql` prepares the company and `args` go after the usual options; `traced` must be in the
    // run's trace and `note` on stderr. Two cases also carry an option that is refused by itself,
    // --period 02 and --payroll-class 02, so status 3 in place of 2 shows which check came first.
    struct Case {
        const char* what;
        std::vector<std::string> sql, args;
        const char* traced;
        const char* note;
    } cases[] = {
        {"a payroll type that is not a row of TNM", {}, {"--payroll-type", "ZZ99"},
         " Tipo de Nomina no Definido Envio Generado ZZ99", ""},
        {"a payroll type typed without its leading zero", {}, {"--payroll-type", "1"},
         " Tipo de Nomina no Definido Envio Generado 1", "--payroll-type '1' is not a row of table TNM, which holds '01'"},
        {"a retroactive concept that is not defined", {"UPDATE PRT SET CPT_RET = 'NONE' WHERE PROCESO = 'RET1'"},
         {"--period", "02"}, "Concepto no Definido NONE", ""},
        {"no grouping and no concept", {"UPDATE PRT SET AGRUP_CPT = '', CPT_RET = '' WHERE PROCESO = 'RET1'"},
         {"--payroll-class", "02"}, "Debe Definir Agrupacion o Concepto En Parametros", ""},
    };
    for (const auto& k : cases) {
        // A new company for each case, since the statements of one would otherwise change the
        // process that the next one runs.
        TempDir dir;
        Company c(dir);
        for (const auto& q : k.sql) c.Exec(q);
        std::vector<std::string> extra{"--headless"};
        extra.insert(extra.end(), k.args.begin(), k.args.end());
        Result r = Frtgn(RunArgs(c.path, "RET1", extra), dir.path());
        EXPECT_EQ(r.status, 3) << k.what << "\n" << r.all();
        EXPECT_EQ(r.out, "cancelled\n") << k.what;
        // Unlike a refused run, a cancelled one leaves its reason in the trace, so the run must
        // have been registered by then.
        EXPECT_TRUE(Contains(TraceOf(c), k.traced)) << k.what << "\n" << TraceOf(c);
        EXPECT_TRUE(Contains(r.err, k.note)) << k.what << "\n" << r.err;
        EXPECT_EQ(c.Count("NVN"), 0);
    }
}

// A PRT.NOMINA written with a slash selects nobody: check says so, and the
// refusal of the paying payroll names what each side joins to.
TEST(PayingPeriod, AProcessPayrollNotTypeAndClassJoinedIsNamed) {
    TempDir dir;
    Company c(dir);
    // The procedure compares PRT.NOMINA with type and class written one after the other, '0101'.
    // '01/01' looks right to a reader but equals no such pair.
    c.Exec("UPDATE PRT SET NOMINA = '01/01' WHERE PROCESO = 'RET1'");
    Result chk = Frtgn({"check", "--db", c.path, "--process", "RET1"}, dir.path());
    EXPECT_EQ(chk.status, 1) << chk.all();
    EXPECT_TRUE(Contains(chk.out, "process RET1: PRT.NOMINA '01/01' is not a payroll type and class of CPR joined"))
        << chk.out;
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "payroll '01/01' (PRT.NOMINA), while payroll type and class 01/01 join to '0101'"))
        << r.err;
    EXPECT_EQ(c.Count("RUN"), 0);
}

// After a run that wrote the novelties and an appending one that added
// none, the refusal to pay the range again names the first.
TEST(PayingPeriod, ThePaidAgainRefusalNamesTheRunThatWroteTheNovelties) {
    TempDir dir;
    Company c(dir);
    AddMay(c);
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path()).status, 0);
    const std::string wrote = c.LastRunId();
    Result again = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--append"}), dir.path());
    ASSERT_EQ(again.status, 0) << again.all();
    // Makes sure that the appending run has an id of its own. If both ids were the same, the check
    // of the message below could not tell which run it names.
    ASSERT_NE(c.LastRunId(), wrote);
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--month", "05"}), dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    // The latest run is the wrong answer here: the one to name is the run whose novelties are in
    // the table, the first.
    EXPECT_TRUE(Contains(r.err, "written by run " + wrote + " (see frtgn runs)")) << r.err;
}

// ------------------------------------------------- --append

TEST(Append, AnotherEmployeeIsNumberedAfterTheHighestAndLosesNothing) {
    TempDir dir;
    Company c(dir);
    // E1 alone takes numbers 1 and 2, so the appended novelties of E2 must start at 3. Starting
    // again at 1 would clash with E1's.
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E1"}), dir.path()).status, 0);
    Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--employee", "E2", "--append"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.all();
    // The outcome counts what this run added, 10000 + 20000 = 30000 in two novelties, and not the
    // 24000 already there.
    EXPECT_EQ(r.out, "completed: 2 novelties, value 30000, hours 0\n");
    EXPECT_EQ(c.Novelties(),
              (std::vector<std::string>{"1|E1|H001|8000", "2|E1|H002|16000", "3|E2|H001|10000", "4|E2|H002|20000"}));
}

// ------------------------------------------------- missing tables and columns, frtgn check

TEST(SchemaUpFront, AMissingColumnIsRefusedBeforeTheRunNamingIt) {
    // One table that the run reads and one that it writes: a column missing from NVN must be found
    // at the start too, not at the first novelty written.
    struct Case {
        const char* table;
        const char* column;
    } cases[] = {{"EMP", "F_ULT_SALAR"}, {"NVN", "ZONA"}};
    for (const auto& k : cases) {
        TempDir dir;
        Company c(dir);
        c.Exec(std::string("ALTER TABLE ") + k.table + " DROP COLUMN " + k.column);
        Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_TRUE(Contains(r.err, std::string("table ") + k.table + " has no column " + k.column)) << r.all();
        EXPECT_EQ(c.Count("RUN"), 0);
        Result chk = Frtgn({"check", "--db", c.path}, dir.path());
        EXPECT_EQ(chk.status, 1) << chk.all();
        // Compared whole, not searched: the missing column has to be the one problem reported,
        // with no further lines that follow from it.
        EXPECT_EQ(chk.out, std::string("table ") + k.table + " has no column " + k.column + "\n");
    }
}

TEST(Check, CleanCompanyHasNoProblemAndEachFaultIsNamed) {
    TempDir dir;
    Company c(dir);
    Result r = Frtgn({"check", "--db", c.path}, dir.path());
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.out, "no problems found in " + c.path + "\n");

    // The cast takes the byte F1 into the text as it is. Alone before an "a" it is not valid
    // UTF-8, though it is "ñ" in Latin-1.
    c.Exec("UPDATE EMP SET APELLIDO = 'Pe' || CAST(x'F1' AS TEXT) || 'a' WHERE EMPLEADO = 'E1'");
    c.Employee("E00006AAAAAAAAAAAAAAZZ", "Largo", 1, 2);
    c.Exec("UPDATE EMP SET F_ULT_SALAR = 20240231 WHERE EMPLEADO = 'E2'");
    c.Exec("UPDATE HSL SET SALARIO = 'abc' WHERE EMPLEADO = 'E1' AND F_AUMENTO = 20230101");
    c.Exec("UPDATE HSL SET F_AUMENTO = '2024-02-01' WHERE EMPLEADO = 'E1' AND F_AUMENTO = 20240201");
    // E9 gets no row in HSL and is reported for that. E8 below does get one, with no date, so that
    // a missing row and a row without its date are told apart.
    c.Exec("INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, F_ULT_SALAR) VALUES ('E9', '01', '01', 20240201)");
    c.Exec("INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, F_ULT_SALAR) VALUES ('E8', '01', '01', 0)");
    c.Exec("INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO) VALUES ('E8', NULL, 1000)");
    c.Param("H001", "Frt:DiasPago", "2147483647");
    // The mild case of the list: an unknown calculation type does not stop the run or lose a row,
    // so it is reported as a note that says by which rule it is paid.
    c.Exec("UPDATE VCP SET VALOR = 'ZZ' WHERE CONCEPTO = 'H002' AND CLAVE = 'Frt:TpRtr'");
    c.RunParam("Frt:Fecha", std::string(400, '9'));
    Sql before(c.path);
    // UNION ALL keeps a row for each table even when the two counts are equal; a plain UNION would
    // merge them into one.
    const auto rows = before.Rows("SELECT COUNT(*) FROM RRU UNION ALL SELECT COUNT(*) FROM RUN");
    r = Frtgn({"check", "--db", c.path, "--process", "RET1"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.all();
    // Each problem ends with what it means for a run: a row not read, the run refused, or a note.
    // The newline added in the check below makes the end of the line count too, so a longer or
    // changed consequence fails.
    for (const char* line : {
             "employee E1: EMP.APELLIDO 'Pe\xEF\xBF\xBD"
             "a' is not UTF-8: its malformed bytes are shown as U+FFFD",
             "employee E00006AAAAAAAAAAAAAAZZ: EMP.EMPLEADO 'E00006AAAAAAAAAAAAAAZZ' is longer than 20 characters: row "
             "not read (the run pays no novelty computed without it)",
             "employee E2: EMP.F_ULT_SALAR '20240231' is not a date: row not read (the run pays no novelty computed "
             "without it)",
             "employee E1: HSL.SALARIO 'abc' is not a number: row not read (the run pays no novelty computed without "
             "it)",
             "HSL.F_AUMENTO holds 1 dates as text (such as '2024-02-01'), which the procedure's statements compare as "
             "text; store them as yyyymmdd integers: the run is refused (nothing written)",
             "employee E9 has no salary row in HSL",
             "employee E8: EMP.F_ULT_SALAR '0' is no date, and the row needs one: row not read (the run pays no "
             "novelty computed without it)",
             "employee E8: HSL.F_AUMENTO 'NULL' is no date, and the row needs one: row not read (the run pays no "
             "novelty computed without it)",
             "concept H001 parameter Frt:DiasPago = '2147483647' is beyond the calendar (a count of days of at most "
             "2994626): the run is refused (nothing written)",
             "note: concept H002 parameter Frt:TpRtr = 'ZZ' is not one of the calculation types: the run pays it by "
             "the rule for any other code, the hours paid at the new daily salary (HorPgdCpt / Hrs_Dia x SlrDiaAct x "
             "Factor)",
         })
        EXPECT_TRUE(Contains(r.out, std::string(line) + "\n")) << line << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "run parameter Frt:Fecha = '")) << r.out;
    // check only reads: neither a trace line nor a run may be left by it, even with this many
    // problems to tell.
    EXPECT_EQ(before.Rows("SELECT COUNT(*) FROM RRU UNION ALL SELECT COUNT(*) FROM RUN"), rows) << "nothing written";
    // A process that does not exist is a mistake in the command, not a problem in the data: status
    // 2 and stderr, where the problems found give status 1 and stdout.
    r = Frtgn({"check", "--db", c.path, "--process", "NOPE"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_TRUE(Contains(r.err, "NOPE")) << r.all();
}

}  // namespace
}  // namespace frtgn::clitest
