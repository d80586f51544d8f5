// Random companies (random_company.h): the same seed always gives the same
// company; each company's runs give the same novelties, text files, trace
// logs and register on both engines (needs FRTGN_PG_URI, skipped without
// it); and on SQLite they run without a fault (a failed run, a value that
// is not a number, a division by zero). bench/compare_engines.sh makes the
// same comparison on thousands of companies.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine_comparison.h"
#include "fixture.h"

namespace frtgn::test {
namespace {

std::string Listed(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + l;
    return s;
}

TEST(RandomCompany, ASeedGivesOneCompany) {
    const RandomCompany a = MakeRandomCompany(11), b = MakeRandomCompany(11);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t i = 0; i < a.rows.size(); ++i) {
        ASSERT_EQ(a.rows[i].table, b.rows[i].table) << "row " << i;
        ASSERT_EQ(a.rows[i].columns, b.rows[i].columns) << "row " << i;
        for (size_t c = 0; c < a.rows[i].values.size(); ++c) {
            const Cell &x = a.rows[i].values[c], &y = b.rows[i].values[c];
            ASSERT_TRUE(x.type == y.type && x.i == y.i && x.d == y.d && x.s == y.s) << "row " << i << " column " << c;
        }
    }
    EXPECT_EQ(a.Describe(), b.Describe());
    EXPECT_NE(a.Describe(), MakeRandomCompany(12).Describe());
}

// Over a few dozen seeds the generator reaches what it promises: every
// calculation type, both selection modes, every salary type, and ties and
// rows of no date only when asked for.
TEST(RandomCompany, SeedsCoverTheCompany) {
    std::set<std::string> types, salaryTypes, tables;
    bool byOccupation = false, sharedOccupation = false, sharedSurname = false, undatedSalary = false;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        for (bool ties : {false, true}) {
            const RandomCompany c = MakeRandomCompany(seed, {.ties = ties, .nullDates = ties});
            std::map<std::string, int> occupations, surnames;
            for (const auto& r : c.rows) {
                tables.insert(r.table);
                auto value = [&](const char* col) {
                    for (size_t i = 0; i < r.columns.size(); ++i)
                        if (r.columns[i] == col) return r.values[i].s;
                    return std::string();
                };
                if (r.table == "VCP" && value("CLAVE") == "Frt:TpRtr") types.insert(ClipUpper(value("VALOR")));
                if (r.table == "HSL") {
                    salaryTypes.insert(value("TPSALARIO"));
                    if (r.values[1].isNull()) {
                        EXPECT_TRUE(ties) << "seed " << seed;
                        undatedSalary = true;
                    }
                }
                if (r.table == "PRT" && !value("AGRUP_OCUP").empty()) byOccupation = true;
                if (r.table == "OGR") {
                    const int n = ++occupations[value("AGRUPACION") + "/" + value("DATO") + "/" + value("OFICIO")];
                    if (n > 1) {
                        EXPECT_TRUE(ties) << "seed " << seed;
                        sharedOccupation = true;
                    }
                }
                if (r.table == "EMP" && ++surnames[value("APELLIDO")] > 1) {
                    EXPECT_TRUE(ties) << "seed " << seed;
                    sharedSurname = true;
                }
            }
        }
    }
    for (const char* t : {"V",  "VU", "VN", "VH", "H",  "P",    "T",    "TN", "DS", "DD", "DF",
                          "HE", "PV", "BV", "CW", "VD", "PTUD", "FLEX", "PP", "",   "XX"})
        EXPECT_TRUE(types.count(t)) << "calculation type '" << t << "'";
    for (const char* t : {"", "F", "M", "D"}) EXPECT_TRUE(salaryTypes.count(t)) << "salary type '" << t << "'";
    for (const char* t :
         {"EMP", "HSL", "LIQ", "VAC", "HVA", "EMR", "TAG", "VLD", "EMPM", "EMPC", "PTUD", "PTLQ", "OGR", "HCP", "VSV"})
        EXPECT_TRUE(tables.count(t)) << "table " << t;
    EXPECT_TRUE(byOccupation);
    EXPECT_TRUE(sharedOccupation);
    EXPECT_TRUE(sharedSurname);
    EXPECT_TRUE(undatedSalary);
}

// Every run of a company on SQLite alone: no fault, and novelties written.
TEST(RandomCompany, RunsWithoutFaultOnSqlite) {
    int64_t novelties = 0;
    for (uint64_t seed = 1000; seed < 1040; ++seed) {
        const RandomCompany c = MakeRandomCompany(seed, {.maxEmployees = 30});
        const ComparisonOutcome out = CompareCompanyOnNewDatabases(c, "");
        EXPECT_TRUE(out.faults.empty()) << c.Describe() << Listed(out.faults);
        novelties += out.novelties;
    }
    EXPECT_GT(novelties, 400);
}

class RandomCompanyOnBothEngines : public ::testing::TestWithParam<uint64_t> {};

TEST_P(RandomCompanyOnBothEngines, GivesTheSameRuns) {
    const auto uri = PostgresTestUri();
    if (!uri) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
    // ties and rows of no date included: both engines break ties in stored
    // order and sort missing values below every value
    const RandomCompany c = MakeRandomCompany(GetParam(), {.maxEmployees = 12});
    const ComparisonOutcome out = CompareCompanyOnNewDatabases(c, *uri);
    EXPECT_TRUE(out.differences.empty()) << c.Describe() << Listed(out.differences);
    EXPECT_TRUE(out.faults.empty()) << c.Describe() << Listed(out.faults);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomCompanyOnBothEngines, ::testing::Range<uint64_t>(1, 37));

}  // namespace
}  // namespace frtgn::test
