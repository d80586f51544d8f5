// O_SALPRO, the sum of a grouping's payments, held to the rule it stands
// for: the LIQ rows of the employee, payroll type and class, paid in the
// window, whose concept is a member of the grouping in CAD. The library
// reads the grouping's members and the employee's rows of the payroll
// (reads the run's transaction answers again from memory) and applies the
// window and the membership itself; these tests compare it, to the last
// bit, with the plain statement over a list of the grouping's concepts, on
// rows whose sum depends on their order, check that stored payment dates
// that are not dates are taken or passed by as the database compares them,
// and that the second sum of a pair costs no statement yet sees a row
// added in between.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace frtgn::test {
namespace {

class PayrollLibrarySums : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* c : {"C1", "C2"}) f.Insert("CAD", {{"AGRUPACION", "PAGO"}, {"CONCEPTO", c}});
        f.Insert("CAD", {{"AGRUPACION", "OTRA"}, {"CONCEPTO", "C3"}});
        // Reals whose sum depends on the order they are added in.
        const double values[] = {0.1, 3e11, 0.2, -3e11, 0.3, 7.7, 1e-3, 123456.789};
        int day = 1;
        for (double v : values) {
            Paid("E1", "C1", D(2024, 1, day), v, v / 7);
            Paid("E1", "C2", D(2024, 1, day), v * 3, v / 3);
            Paid("E1", "C3", D(2024, 1, day), 1000, 1);  // another grouping
            day += 3;
        }
        Paid("E1", "C1", D(2024, 1, 1), 55.5, 5, "02");  // another payroll type
        Paid("E2", "C1", D(2024, 1, 1), 77.25, 7);       // another employee
        Paid("E1", "C1", D(2023, 12, 31), 99.125, 9);    // before the window
        Paid("E1", "C2  ", D(2024, 1, 31), 0.7, 0.07);   // trailing blanks: the same concept
    }

    void Paid(const char* emp, const char* cpt, int32_t day, double value, double hours, const char* type = "01") {
        f.Insert("LIQ", {{"EMPLEADO", emp},
                         {"TIPO_NOM", type},
                         {"CLASE_NOM", "01"},
                         {"CONCEPTO", cpt},
                         {"F_PAGO", Cell::date(day)},
                         {"HORAS", hours},
                         {"VALOR", value}});
    }

    // The rule as a plain statement over the list of the grouping's concepts.
    double Reference(const char* column, const char* grouping, int32_t first, int32_t last) {
        Cell p[] = {Cell::text("E1"),  Cell::text("01"), Cell::text("01"),
                    Cell::date(first), Cell::date(last), Cell::text(grouping)};
        auto c = f.backend->query(std::string("SELECT SUM(") + column +
                                      ") FROM LIQ WHERE EMPLEADO = ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND "
                                      "F_PAGO >= ? AND F_PAGO <= ? AND CONCEPTO IN (SELECT CONCEPTO FROM CAD "
                                      "WHERE AGRUPACION = ?)",
                                  p);
        std::vector<Cell> row;
        return c->next(row) && !row[0].isNull() ? row[0].asReal() : 0.0;
    }

    double Sum(const char* grouping, int32_t first, int32_t last, int flag) {
        return f.run->lib.O_SALPRO(grouping, "E1", "01", "01", first, last, flag);
    }

    uint64_t Statements() {
        uint64_t n = 0;
        for (const auto& [kind, count] : f.backend->statementCounts())
            if (kind != "compiled") n += count;
        return n;
    }

    static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    RunFixture f;
};

TEST_F(PayrollLibrarySums, EqualThePlainStatementToTheLastBit) {
    struct Window {
        const char* grouping;
        int32_t first, last;
    } windows[] = {
        {"PAGO", D(2024, 1, 1), D(2024, 1, 31)},                                           // the whole month, both ends
        {"PAGO", D(2024, 1, 2), D(2024, 1, 21)},                                           // inner days only
        {"PAGO", D(2023, 12, 1), D(2024, 1, 1)},                                           // reaches before
        {"OTRA", D(2024, 1, 1), D(2024, 1, 31)}, {"NADA", D(2024, 1, 1), D(2024, 1, 31)},  // a grouping without members
        {"PAGO", D(2024, 2, 1), D(2024, 2, 29)},                                           // no payment in the window
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(std::string(w.grouping) + " " + DateDots(w.first) + ".." + DateDots(w.last));
        const double hours = Sum(w.grouping, w.first, w.last, 1);
        const double value = Sum(w.grouping, w.first, w.last, 0);
        EXPECT_TRUE(SameBits(hours, Reference("HORAS", w.grouping, w.first, w.last)))
            << hours << " vs " << Reference("HORAS", w.grouping, w.first, w.last);
        EXPECT_TRUE(SameBits(value, Reference("VALOR", w.grouping, w.first, w.last)))
            << value << " vs " << Reference("VALOR", w.grouping, w.first, w.last);
    }
    EXPECT_EQ(Sum("PAGO", D(2024, 1, 31), D(2024, 1, 1), 0), 0.0);  // first after last
}

TEST_F(PayrollLibrarySums, TheSecondSumOfAPairCostsNoStatementButSeesWhatChanged) {
    const int32_t first = D(2024, 1, 1), last = D(2024, 1, 31);
    const uint64_t before = Statements();
    const double hours = Sum("PAGO", first, last, 1);
    const double value = Sum("PAGO", first, last, 0);
    EXPECT_EQ(Statements(), before + 2);  // the members and the rows, once
    EXPECT_TRUE(SameBits(hours, Reference("HORAS", "PAGO", first, last)));
    EXPECT_TRUE(SameBits(value, Reference("VALOR", "PAGO", first, last)));

    // a row added between the two calls is in the second sum
    Sum("PAGO", first, last, 1);
    Paid("E1", "C1", D(2024, 1, 15), 1000000, 100);
    EXPECT_TRUE(SameBits(Sum("PAGO", first, last, 0), Reference("VALOR", "PAGO", first, last)));
    // and a pair for another window or grouping is its own statement
    Sum("PAGO", first, last, 1);
    EXPECT_TRUE(SameBits(Sum("PAGO", first, D(2024, 1, 30), 0), Reference("VALOR", "PAGO", first, D(2024, 1, 30))));
    Sum("PAGO", first, last, 1);
    EXPECT_TRUE(SameBits(Sum("OTRA", first, last, 0), Reference("VALOR", "OTRA", first, last)));
}

// A stored payment date that is not a date: a number in the window (an
// impossible day, a fraction) is taken by the window as the database
// compares it, then named and left out of the sum; a text or no value is
// outside every window and passes by without a word, as it does in the
// statement. (PostgreSQL's DATE column cannot hold such values.)
TEST_F(PayrollLibrarySums, StoredPaymentDatesThatAreNotDatesMeetTheWindowAsTheDatabaseComparesThem) {
    if (FixturesOnPostgres()) GTEST_SKIP() << "a DATE column holds dates only";
    const int32_t first = D(2024, 1, 1), last = D(2024, 3, 31);
    const double before = Sum("PAGO", first, last, 0);
    const int64_t named = f.run->db.refusedRows;
    struct Odd {
        Cell paid;
        int64_t namedAfter;  // rows named so far
    } odd[] = {
        {Cell::integer(20240231), 1},  // a day February has not, inside the window by number
        {Cell::real(20240110.5), 2},   // a fraction of a day
        {Cell::integer(20240431), 2},  // an impossible day after the window: not met
        {Cell::text("abc"), 2},        // a text: after every number, outside the window
        {Cell::null(), 2},             // no value: compares with nothing
    };
    for (const Odd& o : odd) {
        f.Insert("LIQ", {{"EMPLEADO", "E1"},
                         {"TIPO_NOM", "01"},
                         {"CLASE_NOM", "01"},
                         {"CONCEPTO", "C1"},
                         {"F_PAGO", o.paid},
                         {"HORAS", 1.0},
                         {"VALOR", 1000000.0}});
        EXPECT_TRUE(SameBits(Sum("PAGO", first, last, 0), before));
        EXPECT_EQ(f.run->db.refusedRows - named, o.namedAfter);
    }
}

}  // namespace
}  // namespace frtgn::test
