// Reads made ahead for the employees to come: each employee's read, answered
// from a window of employees fetched by one statement, gives the rows its
// own statement gives, row for row and in its order (ties in stored order,
// rows without a value where the engine's order puts them), for literal and
// bound statements, with values beside the employee's, for employees asked
// out of order, asked twice, or without rows; a read that does not qualify
// runs as it is.
#include <gtest/gtest.h>

#include "backend/read_ahead.h"
#include "fixture.h"

namespace frtgn::test {
namespace {

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // E01..E12, each with rows in an order of their own: ties on the
        // date (stored order decides), a row without a date, none for E05
        for (int e = 1; e <= 12; ++e) {
            if (e == 5) continue;
            const std::string code = Code(e);
            for (int r = 0; r < e % 4 + 1; ++r) {
                Cell day = r == 2 ? Cell::null() : Cell::date(D(2024, 1 + (e + r) % 3, 1));
                f.Insert("HSL", {{"EMPLEADO", code}, {"F_AUMENTO", day}, {"SALARIO", 1000.0 * e + r}, {"TPSALARIO", "F"}});
                f.Insert("VAC", {{"EMPLEADO", code}, {"ESTADO", r % 2 ? "A" : ""}, {"ANO", "2024"},
                                 {"F_SAL_R", Cell::date(D(2024, 2, 1 + r))}, {"F_REG_R", Cell::date(D(2024, 2, 9 + r))}});
            }
        }
        for (int e = 1; e <= 12; ++e) codes.push_back(Code(e));
    }
    static std::string Code(int e) { return (e < 10 ? "E0" : "E") + std::to_string(e); }

    using Rows = std::vector<std::vector<std::string>>;
    static Rows All(Cursor& c) {
        Rows rows;
        std::vector<Cell> row;
        while (c.next(row)) {
            std::vector<std::string> texts;
            for (const Cell& v : row) texts.push_back(std::to_string(static_cast<int>(v.type)) + ":" + v.asText());
            rows.push_back(texts);
        }
        return rows;
    }

    RunFixture f;
    std::vector<std::string> codes;
};

TEST_F(ReadAheadTest, EveryEmployeesReadGivesTheRowsOfItsOwnStatement) {
    struct Shape {
        const char* what;
        std::function<std::string(const std::string&)> text;  // the statement of an employee
        std::vector<Cell> values;                              // its values but the employee's (first)
    } shapes[] = {
        {"literal, as the procedure writes it",
         [](const std::string& e) { return " SELECT * FROM HSL  WHERE  HSL.Empleado = '" + e + "' ORDER BY HSL.F_AUMENTO "; },
         {}},
        {"literal, descending, another condition",
         [](const std::string& e) {
             return " SELECT * FROM VAC WHERE  VAC.EMPLEADO = '" + e + "' AND  VAC.ESTADO  >= ' ' ORDER BY VAC.ANO DESC, VAC.F_SAL_R ";
         },
         {}},
        {"bound, columns listed",
         [](const std::string&) {
             return std::string("SELECT HSL.EMPLEADO, HSL.SALARIO FROM HSL WHERE HSL.EMPLEADO = ? AND HSL.SALARIO > ? ORDER BY HSL.F_AUMENTO");
         },
         {Cell::real(2000)}},
    };
    // the order asked in: in the list's order, one skipped, one asked twice, one out of order
    const std::vector<int> asked = {1, 2, 3, 3, 6, 4, 5, 7, 8, 9, 12, 10, 11};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        auto params = [&](const std::string& e) {
            std::vector<Cell> p;
            if (!s.values.empty()) p.push_back(Cell::text(e));
            p.insert(p.end(), s.values.begin(), s.values.end());
            return p;
        };
        std::vector<Rows> expected;
        for (int e : asked) {
            auto p = params(Code(e));
            expected.push_back(All(*f.backend->query(s.text(Code(e)), p)));
        }
        ReadCache cache;
        ReadAhead ahead;
        ahead.setUpcoming(codes);
        auto run = [&](std::string_view sql, std::span<const Cell> values) { return f.backend->query(sql, values); };
        for (size_t i = 0; i < asked.size(); ++i) {
            const std::string e = Code(asked[i]);
            const std::string sql = s.text(e);
            auto p = params(e);
            ahead.before(sql, p, cache, run);
            auto c = cache.read(sql, p, true, true, [&] { return f.backend->query(sql, p); });
            EXPECT_EQ(All(*c), expected[i]) << "employee " << e;
        }
        EXPECT_GE(ahead.windows(), 1u);
        EXPECT_GE(cache.hits(), asked.size() - ahead.windows());  // all but each window's first read from memory
    }
}

TEST_F(ReadAheadTest, AReadThatDoesNotQualifyRunsAsItIs) {
    const char* texts[] = {
        " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E01' ",                                          // no order
        " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E01' OR HSL.SALARIO > 0 ORDER BY HSL.F_AUMENTO ",  // OR
        " SELECT * FROM HSL, EMP WHERE HSL.Empleado = 'E01' ORDER BY HSL.F_AUMENTO ",                 // two tables
        " SELECT SALARIO FROM HSL  WHERE  HSL.Empleado = 'E01' ORDER BY HSL.F_AUMENTO ",              // no employee column
        " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E99' ORDER BY HSL.F_AUMENTO ",                    // not to come
    };
    ReadCache cache;
    ReadAhead ahead;
    ahead.setUpcoming(codes);
    for (const char* t : texts) {
        ahead.before(t, {}, cache, [&](std::string_view sql, std::span<const Cell> values) {
            ADD_FAILURE() << "read ahead for: " << t;
            return f.backend->query(sql, values);
        });
    }
    EXPECT_EQ(ahead.windows(), 0u);
}

}  // namespace
}  // namespace frtgn::test
