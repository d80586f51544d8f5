// Decimal rounding, number pictures, trace numbers, dates and the number of
// a text.
#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

#include <cmath>
#include <cstdint>

#include "platform/values.h"

namespace frtgn {
namespace {

// The value is first brought to fifteen significant digits and only then rounded, halves going
// away from zero. So 1234.4999999999998 becomes 1234.50000000000 and then 1235, and 2.675, which a
// double holds slightly below the half, still gives 2.68. Rounding the stored value directly would
// give 1234 and 2.67.
TEST(Values, RoundsHalvesAwayFromZeroAfterFifteenDigits) {
    struct Case {
        double x;
        int dec;
        double want;
    } cases[] = {
        {1234.5, 0, 1235}, {0.045, 2, 0.05},  {10002.5, 0, 10003}, {1234.4999999999998, 0, 1235},
        {-2.5, 0, -3},     {7.125, 2, 7.13},  {2.675, 2, 2.68},    {1.005, 2, 1.01},
        {0.0, 0, 0},       {1234.4, 0, 1234},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundDecimal(c.x, c.dec), c.want) << c.x;
}

// Trace numbers carry at most fifteen significant digits, with no grouping, no exponent and no
// trailing zeros after the point.
TEST(Values, TraceNumbersArePlain) {
    EXPECT_EQ(TraceNumber(12500), "12500");
    EXPECT_EQ(TraceNumber(0.5), "0.5");
    EXPECT_EQ(TraceNumber(12345.678), "12345.678");
    EXPECT_EQ(TraceNumber(-3), "-3");
    EXPECT_EQ(TraceNumber(1e20), "100000000000000000000");
    // The sum is held as 0.30000000000000004; the stray digit lies beyond the fifteenth and drops
    // out.
    EXPECT_EQ(TraceNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(TraceNumber(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(TraceNumber(0.000001), "0.000001");
}

// The number after the n is the whole width: sign, commas, point and decimals all count. 1,234,567
// just fills n9, while 12,345,678 needs ten places and gives nine # signs instead of a cut number.
TEST(Values, PicturesGroupRoundAndOverflow) {
    EXPECT_EQ(Picture(1.5, "N-6.2"), "  1.50");
    EXPECT_EQ(Picture(1234567, "n9"), "1,234,567");
    EXPECT_EQ(Picture(12345678, "n9"), "#########");
    EXPECT_EQ(Picture(-12.345, "n-9.2"), "   -12.35");
    EXPECT_EQ(Picture(0, "n10"), "         0");
    EXPECT_EQ(Picture(2500.5, "n10"), "     2,501");
    EXPECT_EQ(Picture(1000, "N-13"), "        1,000");
}

// Halves after fifteen digits, a carry that makes the number wider than its
// picture, a rounded-away minus, whole numbers of every size, and what is not
// a number.
TEST(Values, PicturesRoundHalvesAndOverflowAfterTheCarry) {
    struct Case {
        double x;
        const char* picture;
        const char* want;
    } cases[] = {
        {0.125, "n-9.2", "     0.13"},
        {1.005, "n-9.2", "     1.01"},
        {-2.5, "n-6", "    -3"},
        {2.5, "n3", "  3"},
        {0.5, "n1", "1"},
        {-0.5, "n2", "-1"},
        {-0.004, "n-6.2", "  0.00"},
        {-0.005, "n-6.2", " -0.01"},
        {999.995, "n-6.2", "######"},
        {999999.5, "n9", "1,000,000"},
        {9999999.5, "n9", "#########"},
        {-999.5, "n4", "####"},
        {-999.4, "n4", "-999"},
        {1e20, "n-30", "   100,000,000,000,000,000,000"},
        {123456789012345.5, "n-25.1", "    123,456,789,012,346.0"},
        {999999999999999, "n-19", "999,999,999,999,999"},
        {1e-7, "n-12.6", "    0.000000"},
        {std::nan(""), "n5", "    0"},
        {-INFINITY, "n5", "    0"},
    };
    // Width is judged on the rounded text: 999.995 in n-6.2 becomes 1,000.00, eight characters, so
    // it overflows, while 999999.5 in n9 becomes 1,000,000 and just fits. A picture without a dash
    // still shows a minus, as -0.5 in n2 does. In n-25.1 the fifteen-digit step uses up the
    // decimal: 123456789012345.5 turns into 123456789012346 and prints .0.
    for (const auto& c : cases) EXPECT_EQ(Picture(c.x, c.picture), c.want) << c.x << " " << c.picture;
    EXPECT_EQ(TraceNumber(-1e-7), "-0.0000001");
    EXPECT_EQ(TraceNumber(-999999999999999), "-999999999999999");
    // Digits after the fifteenth become zeros, so the number keeps its size: 123456789012346
    // followed by four zeros.
    EXPECT_EQ(TraceNumber(1234567890123456789.0), "1234567890123460000");
}

TEST(Values, TextsEqualIgnoringCaseAndTrailingBlanks) {
    EXPECT_TRUE(EqualsNoCase("Qorin.exe  ", "QORIN.EXE"));
    // The explicit length keeps the NUL and the blank after it in the view; both count as trailing
    // blanks. Built from the literal alone, the view would end at the NUL and test nothing of
    // this.
    EXPECT_TRUE(EqualsNoCase(std::string_view("ab\0 ", 4), "AB"));
    EXPECT_TRUE(EqualsNoCase("", "   "));
    EXPECT_FALSE(EqualsNoCase(" ab", "ab"));
    EXPECT_FALSE(EqualsNoCase("ab", "abc"));
    EXPECT_FALSE(EqualsNoCase("\xc3\xb1", "\xc3\x91"));  // case of ASCII letters only
}

// The calendar arithmetic agrees with std::chrono on every day from 1900
// to 2100, both ways, and day numbers follow one another.
TEST(Values, DayNumbersAgreeWithTheStandardCalendar) {
    using namespace std::chrono;
    // Day 0 is 28 December 1800, which makes 1 January 1801 day 4.
    const sys_days epoch = sys_days(year(1800) / December / 28);
    // Starts at the day before the loop's first, so the check that numbers follow one another
    // holds on the first pass too.
    int32_t previous = DayNumber(1899, 12, 31);
    // The span takes in both century rules: 1900 and 2100 have no 29 February, 2000 has one.
    for (sys_days d = sys_days(year(1900) / January / 1); d <= sys_days(year(2100) / December / 31); d += days(1)) {
        const year_month_day ymd(d);
        const int y = static_cast<int>(ymd.year()), m = static_cast<int>(static_cast<unsigned>(ymd.month())),
                  dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const int32_t n = DayNumber(y, m, dd);
        ASSERT_EQ(n, (d - epoch).count()) << y << "-" << m << "-" << dd;
        ASSERT_EQ(n, previous + 1) << y << "-" << m << "-" << dd;
        int yy = 0, mm = 0, ddd = 0;
        YearMonthDay(n, yy, mm, ddd);
        ASSERT_EQ(std::tie(yy, mm, ddd), std::tie(y, m, dd)) << n;
        ASSERT_EQ(LastDayOfMonth(y, m),
                  static_cast<int>(static_cast<unsigned>((ymd.year() / ymd.month() / last).day())));
        previous = n;
    }
}

TEST(Values, DatesAreDayNumbers) {
    EXPECT_EQ(DayNumber(1801, 1, 1), 4);
    EXPECT_EQ(DateDots(DayNumber(2023, 3, 15)), "15.03.2023");
    EXPECT_EQ(DateSlashes(DayNumber(2024, 2, 29)), "29/02/2024");
    EXPECT_EQ(DateIso(DayNumber(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(DateIso(DayNumber(1801, 1, 1)), "1801-01-01");
    EXPECT_EQ(DateIso(0), "");
    EXPECT_EQ(DateYmd(DayNumber(2023, 1, 31)), "20230131");
    EXPECT_EQ(DateYmd(0), "18001228");  // no date: still a valid date literal
    EXPECT_EQ(DateFromYmd(20230131), DayNumber(2023, 1, 31));
    EXPECT_EQ(DateOf("20230131"), DayNumber(2023, 1, 31));
    // DateOf takes two forms: eight digits such as 20230131 are read as year, month and day, while
    // 81234 is already a day number and comes back as it is.
    EXPECT_EQ(DateOf("81234"), 81234);
    // Times count hundredths of a second from midnight, 6000 to the minute: 16:30 is minute 990,
    // or 5,940,000.
    EXPECT_EQ(TimeHhMm((16 * 60 + 30) * 6000), "16:30");
}

TEST(Values, PadCountsCharactersNotBytes) {
    EXPECT_EQ(Pad("E1", 4), "E1  ");
    // The literal is split because a hex escape takes every hex digit after it: the final "a"
    // would be read as part of \xb1.
    EXPECT_EQ(Pad("Pe\xc3\xb1"
                  "a",
                  4),
              "Pe\xc3\xb1"
              "a");  // "Peña": 4 characters, 5 bytes
    EXPECT_EQ(Pad("Ani\xc3\xa1"
                  "ndez",
                  4),
              "Ani\xc3\xa1");  // cut after the accented letter, never inside it
    EXPECT_EQ(Pad("abcdef", 3), "abc");
}

TEST(Values, MalformedUtf8BecomesTheReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string in;
        std::string valid;  // ValidUtf8
        size_t chars;       // CharCount
    } cases[] = {
        {"ASCII", "Bogota", "Bogota", 6},
        {"accents", "Bogot\xC3\xA1", "Bogot\xC3\xA1", 6},
        {"cut inside \"\xC3\xB1\"", "Ord\xC3\xB3\xC3", "Ord\xC3\xB3" + fffd, 5},
        {"Latin-1 byte",
         "Pe\xF1"
         "a",
         "Pe" + fffd + "a", 4},
        {"stray continuation",
         "a\x80"
         "b",
         "a" + fffd + "b", 3},
        {"overlong slash", "\xC0\xAF", fffd + fffd, 2},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, 4},
        {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.what;
        // A text is valid exactly when ValidUtf8 gives it back unchanged.
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.valid) << c.what;
        EXPECT_EQ(CharCount(c.in), c.chars) << c.what;
        // Pad must give valid text of exactly three characters even from malformed input, whether
        // it cuts or fills.
        EXPECT_TRUE(IsValidUtf8(Pad(c.in, 3))) << c.what;
        EXPECT_EQ(CharCount(Pad(c.in, 3)), 3u) << c.what;
    }
    // "Bogotá Distrito Capital" keeps 20 characters in a T20 buffer
    EXPECT_EQ(Pad("Bogot\xC3\xA1 Distrito Capital", 20), "Bogot\xC3\xA1 Distrito Capi");
    EXPECT_EQ(CutChars("Mart\xC3\xADnez", 5), "Mart\xC3\xAD");
    // Five characters, six bytes: the accented letter takes two.
    EXPECT_EQ(BytesOfChars("Mart\xC3\xADnez", 5), 6u);
}

// Converting a double outside the integer's range, or a NaN, is undefined behaviour in C++, so
// these functions clamp to the nearest limit and turn NaN into 0.
TEST(Values, NoValueMakesAConversionUndefined) {
    // reals beyond any integer are kept to the integer's range
    EXPECT_EQ(TruncInt64(1e300), INT64_MAX);
    EXPECT_EQ(TruncInt64(-1e300), INT64_MIN);
    EXPECT_EQ(TruncInt32(1e300), INT32_MAX);
    EXPECT_EQ(TruncInt32(-2.5), -2);
    EXPECT_EQ(TruncInt32(std::nan("")), 0);
    EXPECT_EQ(WholeDay(1e300), INT32_MAX);
    // Four hundred nines exceed even a double, whose largest value is about 1.8e308.
    const std::string digits400(400, '9');
    EXPECT_EQ(DateOf(digits400), INT32_MAX);
    EXPECT_EQ(WholeNumberOf(digits400), INT32_MAX);
    EXPECT_EQ(SwitchOf("1"), 1);
    EXPECT_EQ(SwitchOf("0"), 0);
    EXPECT_EQ(SwitchOf("-1"), 1);
    EXPECT_EQ(SwitchOf(digits400), 1);
    // every month number names a month
    EXPECT_EQ(LastDayOfMonth(2024, 2), 29);
    // Months wrap by twelve while the year stays: 14 is February of 2023 itself, hence 28 and not
    // the 29 of 2024. Likewise 0 is December and -5 is July.
    EXPECT_EQ(LastDayOfMonth(2023, 14), 28);
    EXPECT_EQ(LastDayOfMonth(2023, 0), 31);
    EXPECT_EQ(LastDayOfMonth(-7, -5), 31);
    EXPECT_EQ(kLastDayNumber, DayNumber(9999, 12, 31));
    EXPECT_EQ(DateFromYmd(INT64_MAX), DateFromYmd(99991231));
}

TEST(Values, ParameterRangesKeepTheCalendar) {
    struct Case {
        const char* text;
        bool date, dayCount;
    } cases[] = {
        {"", true, true},
        {"0", true, true},
        {"20240301", true, false},
        {"20240231", false, false},
        {"20241301", false, false},
        {"81234", true, true},
        {"2994626", true, true},
        {"2994627", false, false},
        {"-5", false, true},
        {"2147483647", false, false},
        {"99999999999", false, false},
    };
    // The same text can pass one check and fail the other: 20240301 is a date but too large as a
    // count of days, and -5 is a count but no date. The upper limit of both, 2994626, is the day
    // number of 31 December 9999. Empty text passes both.
    for (const auto& c : cases) {
        EXPECT_EQ(DateParameterInRange(c.text), c.date) << c.text;
        EXPECT_EQ(DayCountInRange(c.text), c.dayCount) << c.text;
    }
    EXPECT_FALSE(DateParameterInRange(std::string(400, '9')));
    EXPECT_FALSE(DayCountInRange(std::string(400, '9')));
    EXPECT_TRUE(IsValidYmd(20240229));
    EXPECT_FALSE(IsValidYmd(20230229));
    // Refused although it falls three days after day 0.
    EXPECT_FALSE(IsValidYmd(18001231));
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number; text with no number gives 0, not an error.
TEST(Values, NumberOfTextTakesTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(NumberOf("  12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(NumberOf("S"), 0);
    EXPECT_DOUBLE_EQ(NumberOf("-3"), -3);
    EXPECT_DOUBLE_EQ(NumberOfDiv("1500", 1000), 1.5);
    EXPECT_DOUBLE_EQ(NumberOfDiv("36500", 100), 365);
}

}  // namespace
}  // namespace frtgn
