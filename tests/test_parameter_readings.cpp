// The procedure's readings of the concept and run parameters: a value is the
// number of its text (its leading decimal number, 0 when it does not start
// with one), and a value not above 0 takes the parameter's fallback. Such a
// value never refuses a run: for each parameter of the concept group and
// each computed run parameter, a run of the sample company with the odd
// value pays exactly what it pays with the value the reading gives (novelties,
// text file and trace alike), and check names the odd value as a note, with
// no problem. Only values no reading covers refuse the run. On the engine the
// environment names (SQLite, or PostgreSQL with FRTGN_TEST_BACKEND=postgresql).
#include <gtest/gtest.h>

#include "app/check.h"
#include "app/demo.h"
#include "app/run_types.h"
#include "backend_support.h"
#include "fixture.h"
#include "temp_folder.h"
#include "validation/data_rules.h"

namespace frtgn::test {
namespace {

struct Reading {
    const char* code;  // the concept, "" for a run parameter (VSV)
    const char* key;
    const char* value;  // as an administrator typed it
    const char* same;   // the value the run reads it as; nullptr: as if the parameter were not there
    bool noted;         // check names it as a note (not plainly a number, or it takes its fallback)
};

// The sample company's concepts of RET1 that read each parameter: 0110 (PV,
// basic factor 1.25), 0120 (VD, basic factor 0), 0140 (DS), 0150 (T), 0160
// (P), 0190 (HE, payments), 0200 (DF, average), 0210 (VU, split base).
constexpr Reading kReadings[] = {
    {"0110", "Frt:Factor", "ABC", "1250", true},
    {"0110", "Frt:Factor", "0", "1250", true},
    {"0110", "Frt:Factor", "-5", "1250", true},
    {"0110", "Frt:Factor", "", "1250", true},
    {"0120", "Frt:Factor", "ABC", "1000", true},
    {"0120", "Frt:Factor", "1100abc", "1100", true},
    {"0120", "Frt:Factor", "   1100", "1100", false},
    {"0120", "Frt:Factor", "1e308", "1", true},
    {"0120", "Frt:Factor", "NaN", "1000", true},
    {"0160", "Frt:FactorPgd", "ABC", "100", true},
    {"0160", "Frt:FactorPgd", "-5", "100", true},
    {"0160", "Frt:FactorPgd", "0", "100", true},
    {"0160", "Frt:FactorPgd", "8abc", "8", true},
    {"0140", "Frt:FactDiasPag", "1500abc", "1500", true},
    {"0140", "Frt:FactDiasPag", "  1500", "1500", false},
    {"0140", "Frt:FactDiasPer", "ABC", nullptr, true},
    {"0140", "Frt:FactDiasPer", "-5", nullptr, true},
    {"0140", "Frt:FactDiasPer", "1500x", "1500", true},
    {"0150", "FRT:FctInt", "-10", "100", true},
    {"0150", "FRT:FctInt", "ABC", "100", true},
    {"0150", "FRT:FctInt", "0", "100", true},
    {"0150", "FRT:FctInt", "50abc", "50", true},
    {"0150", "FRT:DiasAno", "ABC", "36500", true},
    {"0150", "FRT:DiasAno", "-5", "36500", true},
    {"0150", "FRT:DiasAno", "36000abc", "36000", true},
    {"0190", "Frt:DiasPago", "ABC", "30", true},
    {"0190", "Frt:DiasPago", "-5", "30", true},
    {"0190", "Frt:DiasPago", "60abc", "60", true},
    {"0190", "Frt:FFinPago", "ABC", nullptr, true},
    {"0190", "Frt:FFinPago", "-5", nullptr, true},
    {"0190", "Frt:FFinPago", "20240215abc", "20240215", true},
    {"0200", "Frt:Diaspromedio", "ABC", "365", true},
    {"0200", "Frt:Diaspromedio", "-5", "365", true},
    {"0200", "Frt:Diaspromedio", "0.5", "365", true},
    {"0200", "Frt:Diaspromedio", "90abc", "90", true},
    {"0200", "Frt:FFinPromedio", "ABC", nullptr, true},
    {"0200", "Frt:FFinPromedio", "0", nullptr, true},
    {"0110", "Frt:FIniRtr", "ABC", nullptr, true},
    {"0110", "Frt:FIniRtr", "-5", nullptr, true},
    {"0110", "Frt:FIniRtr", "20240115abc", "20240115", true},
    {"0110", "Frt:FFinRtr", "0", nullptr, true},
    {"0110", "Frt:FFinRtr", "ABC", nullptr, true},
    {"0110", "Frt:FFinRtr", " 20240215", "20240215", false},
    {"0210", "Frt:FCorteAntes", "ABC", nullptr, true},
    {"0210", "Frt:FCorteAntes", "-5", nullptr, true},
    {"0210", "Frt:FCorteAntes", "20240131abc", "20240131", true},
    {"0210", "Frt:FCorteDespues", "0", nullptr, true},
    {"0210", "Frt:DiasAntes", "ABC", "30", true},
    {"0210", "Frt:DiasAntes", "-5", "30", true},
    {"0210", "Frt:DiasAntes", "1e9", "1", true},
    {"0210", "Frt:DiasDespues", "", "30", true},
    {"0210", "Frt:DiasDespues", "45days", "45", true},
    {"0210", "Frt:DivAntes", "ABC", "30", true},
    {"0210", "Frt:DivAntes", "-5", "30", true},
    {"0210", "Frt:DivAntes", "2.5abc", "2.5", true},
    {"0210", "Frt:DivDespues", "0", "30", true},
    {"0110", "Frt:Debug", "S", "0", true},
    {"0110", "Frt:Debug", "1abc", "1", true},
    {"", "Frt:Fecha", "ABC", nullptr, true},
    {"", "Frt:Fecha", "0", nullptr, true},
    {"", "Frt:Fecha", "-5", nullptr, true},
    {"", "Frt:Debug", "S", "0", true},
};

// Sets (or, `value` null, removes) the parameter; gives back what it held.
std::optional<std::string> SetParameter(Backend& be, const Reading& k, const char* value) {
    const bool run = *k.code == '\0';
    const std::string table = run ? "VSV" : "VCP";
    const std::string where = run ? "UPPER(CLAVE) = UPPER(?)" : "CONCEPTO = ? AND UPPER(CLAVE) = UPPER(?)";
    std::vector<Cell> key;
    if (!run) key.push_back(Cell::text(k.code));
    key.push_back(Cell::text(k.key));
    std::optional<std::string> held;
    {
        auto c = be.query("SELECT VALOR FROM " + table + " WHERE " + where, key);
        std::vector<Cell> row;
        if (c->next(row)) held = row[0].asText();
    }
    be.execute("DELETE FROM " + table + " WHERE " + where, key);
    if (!value) return held;
    if (run) {
        const Cell row[] = {Cell::text(k.key), Cell::text(value)};
        be.execute("INSERT INTO VSV (CLAVE, DESCRIPCION, TIPO, VALOR) VALUES (?, '', 'Numerica', ?)", row);
    } else {
        const Cell row[] = {Cell::text(k.code), Cell::text(k.key), Cell::text(value)};
        be.execute("INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES (?, ?, ?)", row);
    }
    return held;
}

std::string Described(const Reading& k) {
    return std::string(*k.code ? k.code : "run") + " " + k.key + " = '" + k.value + "'";
}

TEST(ParameterReadings, EveryDefinedValueIsPaidAsItsReading) {
    TempFolder dir("parameter-readings");
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    CreateDemo(be, 0, 1);
    RunRequest r = HeadlessRequest("RET1", dir.path().string());
    r.replace = true;
    for (const Reading& k : kReadings) {
        SCOPED_TRACE(Described(k));
        const std::optional<std::string> held = SetParameter(be, k, k.value);

        std::vector<std::string> notes;
        const auto problems = CheckDatabase(be, {"RET1"}, &notes);
        EXPECT_TRUE(problems.empty()) << problems.front();
        const std::string shown = std::string(k.key) + " = '" + k.value + "' reads as ";
        bool noted = false;
        for (const auto& n : notes) noted = noted || n.find(shown) != std::string::npos;
        EXPECT_EQ(noted, k.noted) << "check's notes:\n" << ::testing::PrintToString(notes);

        const RunResult odd = RunAndCollect(be, r);
        ASSERT_EQ(odd.exitCode, 0) << odd.error;
        EXPECT_FALSE(odd.novelties.empty());
        SetParameter(be, k, k.same);
        const RunResult same = RunAndCollect(be, r);
        ASSERT_EQ(same.exitCode, 0) << same.error;
        EXPECT_EQ(FirstDifference(odd.novelties, same.novelties), "");
        EXPECT_EQ(odd.textFile, same.textFile);
        EXPECT_EQ(FirstDifference(odd.trace, same.trace), "");

        SetParameter(be, k, held ? held->c_str() : nullptr);
    }
}

// A reading that changes what is paid, so the comparisons above can fail:
// the factor of 0110 read from its text pays otherwise than its basic factor.
TEST(ParameterReadings, TheReadingIsWhatThePaymentUses) {
    TempFolder dir("parameter-readings-differ");
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    CreateDemo(be, 0, 1);
    RunRequest r = HeadlessRequest("RET1", dir.path().string());
    r.replace = true;
    const Reading k{"0110", "Frt:Factor", "2500abc", "1250", true};
    SetParameter(be, k, k.value);
    const RunResult twice = RunAndCollect(be, r);
    SetParameter(be, k, k.same);
    const RunResult once = RunAndCollect(be, r);
    ASSERT_EQ(twice.exitCode, 0) << twice.error;
    ASSERT_EQ(once.exitCode, 0) << once.error;
    EXPECT_NE(FirstDifference(twice.novelties, once.novelties), "");
}

// What no reading covers refuses the run before it writes anything, and
// check names it as a problem.
TEST(ParameterReadings, ValuesNoReadingCoversRefuseTheRun) {
    const Reading refused[] = {
        {"0110", "Frt:Factor", "99999999999999999", nullptr, false},  // beyond 1e15
        {"0110", "Frt:Factor", "2000000", nullptr, false},            // a factor of 2000
        {"0160", "Frt:FactorPgd", "200000", nullptr, false},          // a factor of 2000
        {"0150", "FRT:FctInt", "200000", nullptr, false},             // 2000 times
        {"0190", "Frt:DiasPago", "9999999", nullptr, false},          // beyond the calendar
        {"0110", "Frt:FIniRtr", "20240231", nullptr, false},          // no day
        {"", "Frt:Fecha", "20241301", nullptr, false},
    };
    TempFolder dir("parameter-refusals");
    for (const Reading& k : refused) {
        SCOPED_TRACE(Described(k));
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        CreateDemo(be, 0, 1);
        SetParameter(be, k, k.value);
        const auto problems = CheckDatabase(be, {"RET1"});
        bool named = false;
        for (const auto& p : problems)
            named = named || (p.find(std::string(k.key) + " = '" + k.value + "'") != std::string::npos &&
                              p.find("the run is refused") != std::string::npos);
        EXPECT_TRUE(named) << ::testing::PrintToString(problems);
        try {
            const RunResult out = RunAndCollect(be, HeadlessRequest("RET1", dir.path().string()));
            ADD_FAILURE() << "the run was not refused: " << out.summary;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(k.key), std::string::npos) << e.what();
            EXPECT_EQ(Count(be, "SELECT COUNT(*) FROM NVN"), 0);
        }
    }
}

// A value stored as a floating-point infinity (SQLite, in a VALOR column of
// no type) is no text the run can read: refused, not read as 0.
TEST(ParameterReadings, StoredInfinityRefusesTheRun) {
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    if (be.engine() != "sqlite") GTEST_SKIP() << "PostgreSQL's VALOR holds texts only";
    CreateDemo(be, 0, 1);
    be.execute("CREATE TABLE V2 AS SELECT * FROM VCP");
    be.execute("DROP TABLE VCP");
    be.execute("CREATE TABLE VCP (CONCEPTO TEXT, CLAVE TEXT, VALOR)");
    be.execute("INSERT INTO VCP SELECT * FROM V2");
    be.execute("INSERT INTO VCP VALUES ('0110', 'Frt:Factor', 1e308 * 10)");
    const auto problems = CheckDatabase(be, {"RET1"});
    bool named = false;
    for (const auto& p : problems) named = named || (p.find("concept 0110 parameter Frt:Factor = '") != std::string::npos &&
                                               p.find("is infinite") != std::string::npos);
    EXPECT_TRUE(named) << ::testing::PrintToString(problems);
    TempFolder dir("parameter-infinite");
    EXPECT_THROW(RunAndCollect(be, HeadlessRequest("RET1", dir.path().string())), UsageError);
}

}  // namespace
}  // namespace frtgn::test
