// Decimal rounding, number pictures, trace numbers, dates and the number of
// a text.
#include <gtest/gtest.h>

#include "platform/values.h"

namespace frtgn {
namespace {

TEST(Values, RoundsHalvesAwayFromZeroAfterFifteenDigits) {
    struct Case { double x; int dec; double want; } cases[] = {
        {1234.5, 0, 1235}, {0.045, 2, 0.05}, {10002.5, 0, 10003}, {1234.4999999999998, 0, 1235},
        {-2.5, 0, -3}, {7.125, 2, 7.13}, {2.675, 2, 2.68}, {1.005, 2, 1.01}, {0.0, 0, 0}, {1234.4, 0, 1234},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundDecimal(c.x, c.dec), c.want) << c.x;
}

TEST(Values, TraceNumbersArePlain) {
    EXPECT_EQ(TraceNumber(12500), "12500");
    EXPECT_EQ(TraceNumber(0.5), "0.5");
    EXPECT_EQ(TraceNumber(12345.678), "12345.678");
    EXPECT_EQ(TraceNumber(-3), "-3");
    EXPECT_EQ(TraceNumber(1e20), "100000000000000000000");
    EXPECT_EQ(TraceNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(TraceNumber(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(TraceNumber(0.000001), "0.000001");
}

TEST(Values, PicturesGroupRoundAndOverflow) {
    EXPECT_EQ(Picture(1.5, "N-6.2"), "  1.50");
    EXPECT_EQ(Picture(1234567, "n9"), "1,234,567");
    EXPECT_EQ(Picture(12345678, "n9"), "#########");
    EXPECT_EQ(Picture(-12.345, "n-9.2"), "   -12.35");
    EXPECT_EQ(Picture(0, "n10"), "         0");
    EXPECT_EQ(Picture(2500.5, "n10"), "     2,501");
    EXPECT_EQ(Picture(1000, "N-13"), "        1,000");
}

TEST(Values, DatesAreDayNumbers) {
    EXPECT_EQ(DayNumber(1801, 1, 1), 4);
    EXPECT_EQ(DateDots(DayNumber(2023, 3, 15)), "15.03.2023");
    EXPECT_EQ(DateSlashes(DayNumber(2024, 2, 29)), "29/02/2024");
    EXPECT_EQ(DateYmd(DayNumber(2023, 1, 31)), "20230131");
    EXPECT_EQ(DateYmd(0), "18001228");  // no date: still a valid date literal
    EXPECT_EQ(DateFromYmd(20230131), DayNumber(2023, 1, 31));
    EXPECT_EQ(DateOf("20230131"), DayNumber(2023, 1, 31));
    EXPECT_EQ(DateOf("81234"), 81234);
    EXPECT_EQ(TimeHhMm((16 * 60 + 30) * 6000), "16:30");
}

TEST(Values, PadCountsCharactersNotBytes) {
    EXPECT_EQ(Pad("E1", 4), "E1  ");
    EXPECT_EQ(Pad("Pe\xc3\xb1" "a", 4), "Pe\xc3\xb1" "a");          // "Peña": 4 characters, 5 bytes
    EXPECT_EQ(Pad("Ani\xc3\xa1" "ndez", 4), "Ani\xc3\xa1");      // cut after the accented letter, never inside it
    EXPECT_EQ(Pad("abcdef", 3), "abc");
}

TEST(Values, NumberOfTextTakesTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(NumberOf("  12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(NumberOf("S"), 0);
    EXPECT_DOUBLE_EQ(NumberOf("-3"), -3);
    EXPECT_DOUBLE_EQ(NumberOfDiv("1500", 1000), 1.5);
    EXPECT_DOUBLE_EQ(NumberOfDiv("36500", 100), 365);
}

}  // namespace
}  // namespace frtgn
