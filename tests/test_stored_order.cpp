// The stored order a backend adds to a statement's ORDER BY, and where
// PostgreSQL is told to put the rows without a value (where SQLite has them:
// below every value).
#include <gtest/gtest.h>

#include "backend/stored_order.h"

namespace frtgn {
namespace {

std::string Ordered(const std::string& sql, bool nullsFirst) {
    auto column = [](std::string_view, std::string_view q) { return std::string(q) + ".R"; };
    return WithStoredOrder(sql, column, nullsFirst).value_or("(as written)");
}

TEST(StoredOrder, RowsWithoutAValueSortBelowEveryValueWhenAsked) {
    struct Case {
        const char* sql;
        const char* plain;       // ties in stored order only
        const char* nullsFirst;  // and rows without a value below every value
    } cases[] = {
        {" SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO ",
         " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO, HSL.R ",
         " SELECT * FROM HSL  WHERE  HSL.Empleado = 'E1' ORDER BY HSL.F_AUMENTO NULLS FIRST, HSL.R "},
        {"SELECT * FROM HSL WHERE F_AUMENTO <= 5 ORDER BY F_AUMENTO DESC",
         "SELECT * FROM HSL WHERE F_AUMENTO <= 5 ORDER BY F_AUMENTO DESC, HSL.R DESC",
         "SELECT * FROM HSL WHERE F_AUMENTO <= 5 ORDER BY F_AUMENTO DESC NULLS LAST, HSL.R DESC"},
        {"SELECT * FROM TAG WHERE TABLA = 'A' ORDER BY DESDE, HASTA DESC LIMIT 1",
         "SELECT * FROM TAG WHERE TABLA = 'A' ORDER BY DESDE, HASTA DESC, TAG.R DESC LIMIT 1",
         "SELECT * FROM TAG WHERE TABLA = 'A' ORDER BY DESDE NULLS FIRST, HASTA DESC NULLS LAST, TAG.R DESC LIMIT 1"},
        {"SELECT * FROM EMP E ORDER BY upper(E.APELLIDO)", "SELECT * FROM EMP E ORDER BY upper(E.APELLIDO), E.R",
         "SELECT * FROM EMP E ORDER BY upper(E.APELLIDO) NULLS FIRST, E.R"},
        {"SELECT * FROM EMR ORDER BY F_ANTIGUEDAD NULLS LAST",
         "SELECT * FROM EMR ORDER BY F_ANTIGUEDAD NULLS LAST, EMR.R",
         "SELECT * FROM EMR ORDER BY F_ANTIGUEDAD NULLS LAST, EMR.R"},
        {"SELECT * FROM VLD ", "SELECT * FROM VLD ORDER BY VLD.R ", "SELECT * FROM VLD ORDER BY VLD.R "},
        {"SELECT A FROM X JOIN Y ON 1 = 1 ORDER BY A", "(as written)", "(as written)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ordered(c.sql, false), c.plain) << c.sql;
        EXPECT_EQ(Ordered(c.sql, true), c.nullsFirst) << c.sql;
    }
}

}  // namespace
}  // namespace frtgn
