// Small value helpers shared by every subsystem: texts with fixed widths
// (record buffers pad their texts), day numbers and their pictures, decimal
// rounding, number pictures of the report and the text file, and the plain
// number form of trace lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// ---- texts ----
std::string Clip(std::string_view s);   // without trailing blanks
std::string Upper(std::string_view s);  // ASCII upper case
std::string ClipUpper(std::string_view s);
// Padded with blanks or cut to `width` characters (never bytes); a byte that
// is not part of a well-formed UTF-8 character becomes U+FFFD.
std::string Pad(std::string_view s, size_t width);
bool IsBlank(std::string_view s);                           // empty or only blanks
bool EqualsNoCase(std::string_view a, std::string_view b);  // ignoring case and trailing blanks

// ---- UTF-8: texts are UTF-8, widths count characters ----
// The character at byte `i` of `s`: its code point and its length in bytes.
// A byte that does not start a well-formed character (a stray continuation
// byte, a cut, overlong or surrogate sequence) is one character U+FFFD of
// length 1, so that the bytes after it are read again.
struct Utf8Char {
    char32_t cp;
    size_t length;
    bool valid;
};
Utf8Char CharAt(std::string_view s, size_t i);
bool IsAscii(std::string_view s);
bool IsValidUtf8(std::string_view s);
// `s` with every byte that is not part of a well-formed character replaced
// by U+FFFD; a valid text is returned as it is.
std::string ValidUtf8(std::string_view s);
// The number of characters of `s` (a malformed byte counts as one).
size_t CharCount(std::string_view s);
// The first `n` characters of `s`, as valid UTF-8.
std::string CutChars(std::string_view s, size_t n);
// The byte length of the first `n` characters of a valid UTF-8 text.
size_t BytesOfChars(std::string_view s, size_t n);

// The number of a text: its leading decimal number after leading blanks
// (optional sign, digits, optional point and decimals); 0 when none.
[[nodiscard]] double NumberOf(std::string_view s);
// The number of a text as an exact decimal divided by `divisor` (a power of
// ten), so "1500" / 1000 is exactly 1.5 and "0.1" / 100 is 0.001.
[[nodiscard]] double NumberOfDiv(std::string_view s, int divisor);
// A whole-number parameter: the number of the text cut toward zero, kept
// within 32 bits.
[[nodiscard]] int32_t WholeNumberOf(std::string_view s);
// A real cut toward zero into 64 or 32 bits, kept within their range (NaN
// gives 0): no value, however large, makes the conversion undefined.
int64_t TruncInt64(double x);
int32_t TruncInt32(double x);
// A switch parameter ("Frt:Debug"): its whole number when 0 to 255, else 1
// for any other non-zero number (on), 0 for none.
[[nodiscard]] uint8_t SwitchOf(std::string_view s);
// A day held in a real, as a whole day number.
inline int32_t WholeDay(double date) { return TruncInt32(date); }
// A date parameter: a day number written as a number, or yyyymmdd.
[[nodiscard]] int32_t DateOf(std::string_view s);
// Whether a date parameter's text holds a date this system can compute with:
// none (0 or blank), a day number of the calendar, or a valid yyyymmdd.
[[nodiscard]] bool DateParameterInRange(std::string_view s);
// Whether a count of days keeps a window within the calendar.
[[nodiscard]] bool DayCountInRange(std::string_view s);

// ---- dates: day numbers, day 4 = 1 January 1801 ----
// The last day this system computes with: 31 December 9999.
constexpr int32_t kLastDayNumber = 2994626;
[[nodiscard]] int32_t DayNumber(int year, int month, int day);
// Whether yyyymmdd names a day of the calendar (1 January 1801 to 31
// December 9999): 20240231 does not.
[[nodiscard]] bool IsValidYmd(int64_t yyyymmdd);
void YearMonthDay(int32_t dayNumber, int& year, int& month, int& day);
int LastDayOfMonth(int year, int month);  // of any month number: 13 is January

int32_t DateFromYmd(int64_t yyyymmdd);  // 0 stays 0
// A date as a column may hold it, whatever the column was declared: the
// day number of yyyymmdd given as an integer, or of a text that is ISO
// "yyyy-mm-dd" (a time of day after it is ignored) or eight digits; 0 and a
// blank text are no date (0). False for any other value (a day that does
// not exist, such as 20240231, or a text that is no date).
[[nodiscard]] bool StoredYmd(int64_t yyyymmdd, int32_t& dayNumber);
[[nodiscard]] bool StoredDateText(std::string_view text, int32_t& dayNumber);
[[nodiscard]] int64_t YmdFromDate(int32_t dayNumber);  // 0 stays 0
std::string DateYmd(int32_t dayNumber);      // "20230131"; 0 is "18001228"
std::string DateDots(int32_t dayNumber);     // "d6."  dd.mm.yyyy; "" for 0
std::string DateSlashes(int32_t dayNumber);  // "d6"   dd/mm/yyyy; "" for 0
std::string DateIso(int32_t dayNumber);      // "2023-01-31", yyyy-mm-dd; "" for 0
std::string TimeHhMm(int64_t hundredths);    // "t4."  hh:mm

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

// The word of `words` nearest to `given` (any case) when it is close enough
// to be a typing slip (one or two edits, fewer than its length) and no other
// is as near, else "".
std::string NearestWord(std::string_view given, const std::vector<std::string>& words);

}  // namespace frtgn
