// explain processes only the employees whose leftovers reach the explained
// employee's lines; those lines must be the ones a run of the whole
// selection writes for it. Each employee is explained three ways: after the
// whole selection before it (explainWindow -1, as a run processes it), after
// the usual number of employees, and starting from a single employee before
// it, so that the trials decide at every step which employees it needs.
#include <gtest/gtest.h>

#include <set>

#include "backend_support.h"
#include "engine_comparison.h"
#include "temp_folder.h"

namespace frtgn::test {
namespace {

struct Explained {
    int exitCode = 0;
    std::string error;
    std::vector<std::string> trace;
};

Explained Explain(Backend& be, RunRequest r, const std::string& employee, int window) {
    r.explain = true;
    r.employees = {employee};
    r.explainWindow = window;
    const RunOutcome o = ExecuteRun(r, &be);
    return {o.exitCode, o.error, o.trace};
}

std::vector<std::string> Column(Backend& be, const std::string& sql) {
    std::vector<std::string> out;
    auto c = be.query(sql);
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(Clip(row[0].asText()));
    return out;
}

// Each of `employees` explained after fewer employees gives the lines of the
// whole selection; returns how many had lines.
int ExpectLinesOfWholeSelection(Backend& be, const RunRequest& r, const std::vector<std::string>& employees,
                                const std::string& what) {
    int withLines = 0;
    for (const auto& e : employees) {
        const Explained whole = Explain(be, r, e, -1);
        if (!whole.trace.empty()) ++withLines;
        for (int window : {0, 1}) {
            const Explained few = Explain(be, r, e, window);
            EXPECT_EQ(few.exitCode, whole.exitCode) << what << " employee " << e << " window " << window;
            EXPECT_TRUE(few.trace == whole.trace) << what << " employee " << e << " window " << window << "\n"
                                                  << FirstDifference(whole.trace, few.trace);
        }
    }
    return withLines;
}

// The employees of payroll class `klass` of the sample company worth
// explaining: in surname order the first, the last, every 25th, and each one
// right after a retired one (on PostgreSQL, whose round trips are slower,
// every 75th).
std::vector<std::string> SampleEmployees(Backend& be, const std::string& klass) {
    const std::string where = " FROM EMP WHERE CLASE_NOM = '" + klass + "' ORDER BY APELLIDO, EMPLEADO";
    const auto codes = Column(be, "SELECT EMPLEADO" + where);
    const auto states = Column(be, "SELECT ESTADO" + where);
    std::set<std::string> picked{codes.front(), codes.back()};
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i % (FixturesOnPostgres() ? 75 : 25) == 0) picked.insert(codes[i]);
        if (i > 0 && !states[i - 1].empty()) picked.insert(codes[i]);
    }
    return {picked.begin(), picked.end()};
}

TEST(Explain, SampleCompanyLinesAsInTheWholeSelection) {
    TempFolder dir("explain-sample");
    auto t = TestDb::ForEnvironment();
    Backend& be = *t->backend;
    CreateDemo(be, 0, 1);
    // RET1: the employees of the payroll; RET3: an occupation grouping;
    // RET4: the teachers paid by subject or attended hour
    for (const auto& [process, klass] : {std::pair{"RET1", "01"}, {"RET3", "01"}, {"RET4", "02"}}) {
        RunRequest r = HeadlessRequest(process, dir.path().string(), "01", klass);
        const int withLines = ExpectLinesOfWholeSelection(be, r, SampleEmployees(be, klass), process);
        EXPECT_GT(withLines, 0) << process << " explained nobody";
    }
}

bool RefusedBeforeItStarts(Backend& be, RunRequest r) {
    r.dryRun = true;
    try {
        ExecuteRun(r, &be);
    } catch (const UsageError&) {
        return true;
    }
    return false;
}

TEST(Explain, RandomCompaniesLinesAsInTheWholeSelection) {
    TempFolder dir("explain-random");
    int withLines = 0;
    const uint64_t seeds = FixturesOnPostgres() ? 3 : 10;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const RandomCompany company = MakeRandomCompany(seed);
        auto t = TestDb::ForEnvironment();
        Backend& be = *t->backend;
        LoadCompany(be, company);
        const auto employees = Column(be, "SELECT EMPLEADO FROM EMP ORDER BY EMPLEADO");
        for (const auto& run : company.runs) {
            RunRequest r = RequestFor(run, dir.path());
            r.debug = false;
            // a run its data refuses is explained by nothing
            if (RefusedBeforeItStarts(be, r)) continue;
            withLines += ExpectLinesOfWholeSelection(be, r, employees,
                                                     "seed " + std::to_string(seed) + " process " + run.process);
            // the run itself, so that the next ones find its novelties
            r.debug = run.debug;
            ExecuteRun(r, &be);
        }
    }
    EXPECT_GT(withLines, 0);
}

}  // namespace
}  // namespace frtgn::test
