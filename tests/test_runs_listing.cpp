// frtgn runs and frtgn trace for people and programs: the register shows
// each run's origin and options (as typed: --employee, --replace, --append,
// --dry-run, explain, ...), and both commands give CSV and JSON.
#include <regex>
#include <set>
#include <sstream>

#include "app/listing.h"
#include "app/run_options.h"
#include "app/run_types.h"
#include "cli_harness.h"
#include "platform/values.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

// One CSV writer: quoted only where a reader needs it, and for frtgn
// import also where its reader would split or trim.
TEST(ListingForms, CsvFieldsQuoteWhatTheReaderWouldMisread) {
    // Each row holds a text and the field expected with the default comma, with ';' as separator,
    // and with the third argument that asks for the import form. A quote inside the text is
    // doubled and the whole field is wrapped, so say "hi" becomes "say ""hi""". The import form
    // quotes a;b even though the separator is a comma, and keeps a leading blank by quoting it. An
    // empty text stays empty rather than becoming a pair of quotes.
    struct Case {
        const char* text;
        const char* csv;
        const char* semicolons;
        const char* forImport;
    } cases[] = {
        {"plain", "plain", "plain", "plain"},
        {"a,b", "\"a,b\"", "a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\"", "\"two\nlines\""},
        {"a;b", "a;b", "\"a;b\"", "\"a;b\""},
        {" lead", " lead", " lead", "\" lead\""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvField(c.text), c.csv) << c.text;
        EXPECT_EQ(CsvField(c.text, ';'), c.semicolons) << c.text;
        EXPECT_EQ(CsvField(c.text, ',', true), c.forImport) << c.text;
    }
}

// JSON is written by the JSON library: escapes as JSON has them, and a
// text that is not UTF-8 still makes valid JSON.
TEST(ListingForms, JsonEscapesAndStaysUtf8) {
    // The first name of each pair becomes the JSON key, and cells are matched to the columns by
    // position, so every row below gives four cells in this order.
    Listing l({{"name", "Name"}, {"value", "Value"}, {"when", "When"}, {"codes", "Codes"}});
    // The literal is split after \xb1 because the following "a" is a hex digit and would otherwise
    // be read as part of the escape. Day number 0 stands for no date and comes out as null. The
    // last cell carries a JSON array next to its text "a b", and the JSON form writes the array.
    l.Add({TextCell("Pe\xc3\xb1" "a \"x\"\t\x01"), NumberCell(875485.46), DateCell(0),
           {"a b", false, nlohmann::json({"a", "b"}), {}}});
    // The byte \xff can never occur in UTF-8, so it comes out as the replacement character U+FFFD,
    // the bytes ef bf bd, while the text around it is kept.
    l.Add({TextCell("bad \xff byte"), IntegerCell(-3), DateCell(DayNumber(2024, 1, 16)), FlagCell(true)});
    std::ostringstream out;
    l.Write(out, ListingFormat::Json);
    // The comparison is of the whole text, so it also fixes the order of the keys, one row to a
    // line, and the comma after each row but the last.
    EXPECT_EQ(out.str(),
              "[\n  {\"name\": \"Pe\xc3\xb1" "a \\\"x\\\"\\t\\u0001\", \"value\": 875485.46, \"when\": null, "
              "\"codes\": [\"a\", \"b\"]},\n  {\"name\": \"bad \xef\xbf\xbd byte\", \"value\": -3, "
              "\"when\": \"2024-01-16\", \"codes\": true}\n]\n");
    EXPECT_TRUE(nlohmann::json::accept(out.str()));
}

// Employee numbers are quoted where the bare text would be read differently: O'Neil 2 has a blank
// and a quote, which is doubled, the empty one would vanish, and '--replace' would pass for the
// switch.
TEST(RunOptionsText, ReadsBackWhatItWrote) {
    struct Case {
        // The rows below fill RunOptions by position: explain, employees, replace, append, dry
        // run, other payroll, again, debug, approves. Moving or inserting a field among these
        // shifts the values of the rows.
        RunOptions options;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{true, {"E00012"}}, "explain --employee E00012"},
        {{false, {"E1", "O'Neil 2", ""}, true, false, true},
         "--replace --dry-run --employee E1 --employee 'O''Neil 2' --employee ''"},
        {{false, {"--replace"}, false, true, false, true, true, true},
         "--append --other-payroll --again --debug --employee '--replace'"},
        {{false, {}, true, false, false, false, false, false, 41}, "approves 41 --replace"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(RunOptionsText(k.options), k.text);
        RunOptions back = ParseRunOptions(k.text);
        EXPECT_EQ(RunOptionsText(back), k.text);
        // The fields are compared one by one as well, to show where the reader put each value: the
        // quoted '--replace' has to come back as an employee and leave the replace switch off.
        EXPECT_EQ(back.employees, k.options.employees);
        EXPECT_EQ(back.approves, k.options.approves);
        EXPECT_EQ(back.replace, k.options.replace);
        EXPECT_EQ(back.append, k.options.append);
    }
    // a list longer than the column ends in "+N more"
    RunOptions many;
    // Each employee takes at least 20 characters with its option, as in "--employee EMPLEADO0", so
    // the thousand need over 20,000.
    for (int i = 0; i < 1000; ++i) many.employees.push_back("EMPLEADO" + std::to_string(i));
    const std::string text = RunOptionsText(many);
    EXPECT_LE(text.size(), kRunOptionsWidth);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(" \\+(\\d+) more$"))) << text.substr(text.size() - 40);
    // The employees read back and the N of "+N more" must add up to 1000. The reader therefore
    // must not take the ending for an employee, and none may be dropped without being counted.
    EXPECT_EQ(ParseRunOptions(text).employees.size() + std::stoul(m[1]), 1000u);
}

// Each switch of the table alone: the request's field reaches the
// register's and no other, is written as its option and read back.
TEST(RunSwitches, EachCarriesItsOwnFieldThroughTheRegister) {
    std::set<std::string> options, keys;
    for (const RunSwitch& s : RunSwitches()) {
        SCOPED_TRACE(std::string(s.option));
        // insert gives false for a value already in the set, so two switches sharing an option or
        // a JSON key fail here.
        EXPECT_TRUE(options.insert(std::string(s.option)).second);
        EXPECT_TRUE(keys.insert(std::string(s.listingKey)).second);
        RunRequest r;
        // The table holds pointers to members, s.request into RunRequest and s.options into
        // RunOptions, so the loop sets and reads each switch without naming its field.
        r.*s.request = true;
        const RunOptions o = OptionsOf(r);
        // Table entries are told apart by address, which works only while RunSwitches() gives the
        // same stored elements at each call. A table built anew for each call would make this
        // comparison fail.
        for (const RunSwitch& other : RunSwitches()) EXPECT_EQ(o.*other.options, &other == &s) << other.option;
        EXPECT_EQ(RunOptionsText(o), s.option);
        EXPECT_TRUE(ParseRunOptions(s.option).*s.options);
    }
}

TEST(RunsListing, ShowsEachRunsOptionsInEachForm) {
    TempDir dir;
    Company c(dir);
    // The runs are made in this order and get the ids 1 to 4 that the expected rows use. The first
    // names E2 before E1, so a listing that sorted the employees would fail.
    const Args runs[] = {
        RunArgs(c.path, "RET1", {"--headless", "--dry-run", "--employee", "E2", "--employee", "E1"}),
        RunArgs(c.path, "RET1", {"--headless", "--debug"}),
        RunArgs(c.path, "RET1", {"--headless", "--replace", "--employee", "E1"}),
        {"explain", "--db", c.path, "--process", "RET1", "--payroll-type", "01", "--payroll-class", "01", "--year",
         "2024", "--month", "04", "--period", "01", "--user", "tester", "--employee", "E2"},
    };
    for (const auto& a : runs) ASSERT_EQ(Frtgn(a, dir.path()).status, 0);
    // Start and end times differ at each test run, so every date with a time becomes "T" and the
    // rest can be compared exactly.
    auto masked = [](const std::string& out) {
        return std::regex_replace(out, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), "T");
    };
    // The values add up from the novelties of each employee, 8000 + 16000 for E1 and 10000 + 20000
    // for E2. Runs 1 and 2 cover both and show 54000 in 4 novelties, run 3 has E1 alone with
    // 24000, and run 4 explains E2 with 30000.
    Result table = Frtgn({"runs", "--db", c.path}, dir.path());
    ASSERT_EQ(table.status, 0) << table.all();
    // explain's totals are those of the explained employee, the novelties it
    // records
    EXPECT_EQ(masked(table.out),
              "id|process|type|class|year|month|period|user|started|ended|mode|status|novelties|value|hours|not "
              "added|origin|options\n"
              "1|RET1|01|01|2024|04|01|tester|T|T|web|dry run|4|54000|0|0|RT|--dry-run --employee E2 --employee E1\n"
              "2|RET1|01|01|2024|04|01|tester|T|T|web|completed|4|54000|0|0|RT|--debug\n"
              "3|RET1|01|01|2024|04|01|tester|T|T|web|completed|2|24000|0|0|RT|--replace --employee E1\n"
              "4|RET1|01|01|2024|04|01|tester|T|T|web|dry run|2|30000|0|0|RT|explain --employee E2\n");
    Result json = Frtgn({"runs", "--db", c.path, "--format", "json"}, dir.path());
    ASSERT_EQ(json.status, 0) << json.all();
    auto lines = Lines(masked(json.out));
    // Four objects between a line with "[" and one with "]" make six lines, so lines[n] is the run
    // with id n.
    ASSERT_EQ(lines.size(), 6u) << json.out;
    // The JSON form gives the options twice: as the text typed, and as one key for each switch
    // with the employees in an array, still in the order typed.
    EXPECT_EQ(lines[1],
              "  {\"id\": 1, \"process\": \"RET1\", \"payroll_type\": \"01\", \"payroll_class\": \"01\", \"year\": "
              "\"2024\", \"month\": \"04\", \"period\": \"01\", \"user\": \"tester\", \"started\": \"T\", \"ended\": "
              "\"T\", \"mode\": \"web\", \"status\": \"dry run\", \"novelties\": 4, \"value\": 54000, \"hours\": 0, "
              "\"not_added\": 0, \"origin\": \"RT\", \"options\": \"--dry-run --employee E2 --employee E1\", "
              "\"explain\": false, \"employees\": [\"E2\", \"E1\"], \"replace\": false, \"append\": false, "
              "\"dry_run\": true, \"other_payroll\": false, \"again\": false, \"debug\": false, "
              "\"files_not_in_place\": false},");
    // The explain run has the status "dry run" in the table, yet its dry_run is false here: the
    // key tells which option was typed, not how the run ended.
    EXPECT_NE(lines[4].find("\"explain\": true, \"employees\": [\"E2\"], \"replace\": false, \"append\": false, "
                            "\"dry_run\": false,"),
              std::string::npos)
        << lines[4];
    Result csv = Frtgn({"runs", "--db", c.path, "--format", "csv"}, dir.path());
    auto rows = Lines(masked(csv.out));
    ASSERT_EQ(rows.size(), 5u);
    // After the options text come the same separate columns as in JSON, but a switch that is off
    // is left empty and one that is on reads "yes". Here explain is empty, E1 is the employee,
    // replace is "yes" and six empty fields follow. The \r remains because the rows end in \r\n
    // and are split at \n.
    EXPECT_EQ(rows[3],
              "3,RET1,01,01,2024,04,01,tester,T,T,web,completed,2,24000,0,0,RT,--replace --employee E1,,E1,"
              "yes,,,,,,\r");
}

TEST(TraceListing, CsvAndJsonHoldTheLinesAsWritten) {
    TempDir dir;
    Company c(dir);
    // A surname with both quotes and a comma makes the trace hold characters that CSV and JSON
    // each have to treat. It is set before the run, which writes the name into its trace.
    c.Exec("UPDATE EMP SET APELLIDO = 'Alvarez \"el, viejo\"' WHERE EMPLEADO = 'E1'");
    ASSERT_EQ(Frtgn(RunArgs(c.path, "RET1", {"--headless", "--debug"}), dir.path()).status, 0);
    Result plain = Frtgn({"trace", "--db", c.path, "--run", "1"}, dir.path());
    ASSERT_EQ(plain.status, 0) << plain.all();
    const auto lines = Lines(plain.out);
    ASSERT_GT(lines.size(), 10u);
    Result json = Frtgn({"trace", "--db", c.path, "--run", "1", "--format", "json"}, dir.path());
    ASSERT_EQ(json.status, 0) << json.all();
    auto j = Lines(json.out);
    // The plain listing is the reference: JSON has one object for each of its lines plus the two
    // brackets.
    ASSERT_EQ(j.size(), lines.size() + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only quotes are escaped in the expected text, so this holds while the trace lines have
        // no backslash or control character.
        std::string text = std::regex_replace(lines[i], std::regex("\""), "\\\"");
        EXPECT_EQ(j[i + 1], "  {\"line\": " + std::to_string(i + 1) + ", \"text\": \"" + text + "\"}" +
                                (i + 1 < lines.size() ? "," : ""));
    }
    Result csv = Frtgn({"trace", "--db", c.path, "--run", "1", "--format", "csv"}, dir.path());
    // The quotes around el, viejo are doubled, and the third quote at the end closes the field.
    EXPECT_NE(csv.out.find(" Antes de BuscarSlr Alvarez \"\"el, viejo\"\"\"\r\n"), std::string::npos) << csv.out;
    // Only run 1 exists here. Asking for JSON does not change how the failure is told: status 2
    // and a plain message on the error output.
    Result none = Frtgn({"trace", "--db", c.path, "--run", "5", "--format", "json"}, dir.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "frtgn: there is no run 5 in the register (see frtgn runs)\n");
}

}  // namespace
}  // namespace frtgn::clitest

namespace frtgn::clitest {
namespace {

// frtgn novelties --compare: a dry run against the previous one names each
// employee and concept added, removed or changed, with the differences, in
// every form; equal ones are left out.
TEST(NoveltiesCompare, NamesWhatWasAddedRemovedOrChangedBetweenTwoRuns) {
    TempDir dir;
    Company c(dir);
    // Each call enters one more run in the register, so the first gives run 1 and the second run
    // 2, the numbers used by the commands below.
    auto dryRun = [&] {
        Result r = Frtgn(RunArgs(c.path, "RET1", {"--headless", "--dry-run"}), dir.path());
        EXPECT_EQ(r.status, 0) << r.all();
    };
    dryRun();  // run 1: E1 8000 + 16000, E2 10000 + 20000
    // E3 gets in run 2 the same values E1 had in run 1, 8,000 and 16,000. They must still show as
    // removed and added, since rows are matched by employee and concept, not by value.
    c.Employee("E3", "Cano", 2400000, 2640000);
    c.Exec("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E1'");
    // The condition on SALARIO changes only the row of the raise and leaves other salary rows of
    // E2 alone, so the raise itself grows and with it the retroactive values.
    c.Exec("UPDATE HSL SET SALARIO = 3330000 WHERE EMPLEADO = 'E2' AND SALARIO = 3300000");
    dryRun();  // run 2: E1 left out, E2 raised more, E3 new
    // The run given by --run is the new side and the one given by --compare the old side. The
    // difference is new less old, 11,000 - 10,000 = 1,000 for the first concept of E2, and a
    // missing side counts as 0.
    Result table = Frtgn({"novelties", "--db", c.path, "--run", "2", "--compare", "1"}, dir.path());
    ASSERT_EQ(table.status, 0) << table.all();
    const auto lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 7u) << table.out;
    EXPECT_NE(lines[0].find("value in 1  value in 2  difference"), std::string::npos) << lines[0];
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"removed  E1", "8,000           0      -8,000"}, {"removed  E1", "16,000           0     -16,000"},
        {"changed  E2", "10,000      11,000       1,000"}, {"changed  E2", "20,000      22,000       2,000"},
        {"added    E3", "0       8,000       8,000"},    {"added    E3", "0      16,000      16,000"}};
    // lines[0] is the heading, hence i + 1. rfind with position 0 finds the text only at the start
    // of the line, and the second check includes the blanks between the numbers, so it also fixes
    // how the columns are aligned.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(lines[i + 1].rfind(rows[i].first, 0), 0u) << lines[i + 1];
        EXPECT_NE(lines[i + 1].find(rows[i].second), std::string::npos) << lines[i + 1];
    }
    Result csv = Frtgn({"novelties", "--db", c.path, "--run", "2", "--compare", "1", "--format", "csv"}, dir.path());
    EXPECT_EQ(Lines(csv.out)[0],
              "change,employee,name,concept,description,operation,value_before,value,difference,hours_before,hours\r");
    Result json = Frtgn({"novelties", "--db", c.path, "--run", "2", "--compare", "1", "--format", "json"}, dir.path());
    EXPECT_NE(json.out.find("{\"change\": \"added\", \"employee\": \"E3\""), std::string::npos) << json.out;
    // a run against itself: nothing changed
    EXPECT_EQ(Lines(Frtgn({"novelties", "--db", c.path, "--run", "2", "--compare", "2"}, dir.path()).out).size(), 1u);
    // a run that is not in the register is named
    Result none = Frtgn({"novelties", "--db", c.path, "--run", "2", "--compare", "9"}, dir.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("9"), std::string::npos) << none.all();
}

}  // namespace
}  // namespace frtgn::clitest
