// Small value helpers shared by every subsystem: texts with fixed widths
// (record buffers pad their texts), day numbers and their pictures, decimal
// rounding, number pictures of the report and the text file, and the plain
// number form of trace lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frtgn {

// ---- texts ----
std::string Clip(std::string_view s);                       // without trailing blanks
std::string Upper(std::string_view s);                      // ASCII upper case
std::string ClipUpper(std::string_view s);
std::string Pad(std::string_view s, size_t width);          // padded with blanks or cut to width (characters)
bool IsBlank(std::string_view s);                           // empty or only blanks
bool EqualsNoCase(std::string_view a, std::string_view b);  // ignoring case and trailing blanks
// The number of a text: its leading decimal number after leading blanks
// (optional sign, digits, optional point and decimals); 0 when none.
double NumberOf(std::string_view s);
// The number of a text as an exact decimal divided by `divisor` (a power of
// ten), so "1500" / 1000 is exactly 1.5 and "0.1" / 100 is 0.001.
double NumberOfDiv(std::string_view s, int divisor);
// A whole-number parameter: the number of the text cut toward zero, kept
// within 32 bits.
int32_t WholeNumberOf(std::string_view s);
// A day held in a real, as a whole day number.
inline int32_t WholeDay(double date) { return static_cast<int32_t>(date < 0 ? -static_cast<int64_t>(-date) : static_cast<int64_t>(date)); }
// A date parameter: a day number written as a number, or yyyymmdd.
int32_t DateOf(std::string_view s);

// ---- dates: day numbers, day 4 = 1 January 1801 ----
int32_t DayNumber(int year, int month, int day);
void YearMonthDay(int32_t dayNumber, int& year, int& month, int& day);
int LastDayOfMonth(int year, int month);
int32_t DateFromYmd(int64_t yyyymmdd);                      // 0 stays 0
int64_t YmdFromDate(int32_t dayNumber);                     // 0 stays 0
std::string DateYmd(int32_t dayNumber);                     // "20230131"; 0 is "18001228"
std::string DateDots(int32_t dayNumber);                    // "d6."  dd.mm.yyyy; "" for 0
std::string DateSlashes(int32_t dayNumber);                 // "d6"   dd/mm/yyyy; "" for 0
std::string TimeHhMm(int64_t hundredths);                   // "t4."  hh:mm

// ---- numbers ----
// Decimal rounding: the real taken to 15 significant digits, then rounded
// to `decimals` places, halves away from zero.
double RoundDecimal(double x, int decimals);
// Plain number form of trace lines: whole values without decimals, others
// with up to 15 significant digits and no trailing zeros, never an exponent.
std::string TraceNumber(double x);
// A number picture such as "n9", "N-6.2", "n-9.2", "N-13": width, decimals;
// "," groups thousands, "." marks decimals, "-" leads negatives; a number
// too wide for the picture is written as that many "#".
std::string Picture(double x, std::string_view picture);

// A division whose divisor is 0 gives 0, never an infinity or NaN.
inline double SafeDiv(double a, double b) { return b == 0 ? 0.0 : a / b; }

}  // namespace frtgn
