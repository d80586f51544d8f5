// Texts, dates and numbers as the payroll system writes them.
#include "platform/values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace frtgn {

std::string Clip(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s.substr(0, n));
}

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string ClipUpper(std::string_view s) { return Upper(Clip(s)); }

std::string Pad(std::string_view s, size_t width) {
    // Widths count characters, not bytes: a UTF-8 character is never cut.
    size_t bytes = 0, chars = 0;
    while (bytes < s.size() && chars < width) {
        const unsigned char c = static_cast<unsigned char>(s[bytes]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (bytes + len > s.size()) len = s.size() - bytes;
        bytes += len;
        ++chars;
    }
    std::string r(s.substr(0, bytes));
    r.append(width - chars, ' ');
    return r;
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool EqualsNoCase(std::string_view a, std::string_view b) { return ClipUpper(a) == ClipUpper(b); }

namespace {

// Leading decimal number of a text as sign, digits and the count of decimals.
bool LeadingDecimal(std::string_view s, bool& negative, std::string& digits, int& decimals) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    digits.clear();
    decimals = 0;
    bool any = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { digits += s[i++]; any = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits += s[i++];
            ++decimals;
            any = true;
        }
    }
    return any;
}

double DecimalToDouble(bool negative, const std::string& digits, int decimals) {
    std::string text = digits.empty() ? "0" : digits;
    text += "e-" + std::to_string(decimals);
    double v = std::strtod(text.c_str(), nullptr);
    return negative ? -v : v;
}

}  // namespace

double NumberOf(std::string_view s) {
    bool negative;
    std::string digits;
    int decimals;
    if (!LeadingDecimal(s, negative, digits, decimals)) return 0;
    return DecimalToDouble(negative, digits, decimals);
}

double NumberOfDiv(std::string_view s, int divisor) {
    bool negative;
    std::string digits;
    int decimals;
    if (!LeadingDecimal(s, negative, digits, decimals)) return 0;
    int shift = 0;
    for (int d = divisor; d > 1; d /= 10) ++shift;
    return DecimalToDouble(negative, digits, decimals + shift);
}

int32_t WholeNumberOf(std::string_view s) {
    const double v = std::trunc(NumberOf(s));
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

int32_t DateOf(std::string_view s) {
    double v = NumberOf(s);
    if (v >= 10000101 && v <= 99991231) return DateFromYmd(static_cast<int64_t>(v));
    return static_cast<int32_t>(v);
}

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
constexpr int64_t kEpoch = DaysFromCivil(1800, 12, 28);  // day number 0
}  // namespace

int32_t DayNumber(int year, int month, int day) {
    return static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

void YearMonthDay(int32_t dayNumber, int& year, int& month, int& day) {
    CivilFromDays(dayNumber + kEpoch, year, month, day);
}

int LastDayOfMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    return days[(month - 1) % 12];
}

int32_t DateFromYmd(int64_t ymd) {
    if (ymd <= 0) return 0;
    return DayNumber(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100));
}

int64_t YmdFromDate(int32_t dayNumber) {
    if (dayNumber <= 0) return 0;
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    return int64_t{y} * 10000 + m * 100 + d;
}

std::string DateYmd(int32_t dayNumber) {
    // A day number that holds no date (0) is still written as a date, the
    // first day of the calendar, so a statement built with it stays valid on
    // every database and the day compares earlier than any real date.
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

namespace {
std::string DateWith(int32_t dayNumber, char sep) {
    if (dayNumber <= 0) return "";
    int y, m, d;
    YearMonthDay(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d, sep, m, sep, y);
    return buf;
}
}  // namespace

std::string DateDots(int32_t dayNumber) { return DateWith(dayNumber, '.'); }
std::string DateSlashes(int32_t dayNumber) { return DateWith(dayNumber, '/'); }

std::string TimeHhMm(int64_t hundredths) {
    if (hundredths < 0) hundredths = 0;
    int64_t minutes = hundredths / 6000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(minutes / 60 % 24),
                  static_cast<long long>(minutes % 60));
    return buf;
}

namespace {

// A real as 15 significant decimal digits: negative, the digits (no leading
// zeros unless the value is 0) and the power of ten of the last digit.
struct Decimal {
    bool negative = false;
    std::string digits;  // most significant first
    int exp10 = 0;       // value = digits * 10^exp10
};

Decimal ToDecimal15(double x) {
    Decimal r;
    if (!std::isfinite(x) || x == 0) { r.digits = "0"; return r; }
    // 15 significant digits, correctly rounded (what printf's "%.14e" gives)
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::scientific, 14);
    *res.ptr = '\0';
    const char* p = buf;
    if (*p == '-') { r.negative = true; ++p; }
    while (*p && *p != 'e') {
        if (std::isdigit(static_cast<unsigned char>(*p))) r.digits += *p;
        ++p;
    }
    int e = std::atoi(p + 1);
    r.exp10 = e - 14;
    return r;
}

// Rounds to a multiple of 10^-decimals, halves away from zero.
Decimal RoundTo(Decimal v, int decimals) {
    int keepExp = -decimals;
    if (v.exp10 >= keepExp) return v;
    int drop = keepExp - v.exp10;  // digits to drop
    if (drop > static_cast<int>(v.digits.size())) {
        v.digits = "0";
        v.exp10 = keepExp;
        return v;
    }
    std::string kept = v.digits.substr(0, v.digits.size() - drop);
    char first = v.digits[v.digits.size() - drop];
    if (kept.empty()) kept = "0";
    if (first >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[i] == '9') { kept[i] = '0'; --i; } else { ++kept[i]; break; }
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    v.digits = kept;
    v.exp10 = keepExp;
    return v;
}

double ToDouble(const Decimal& v) {
    std::string text = (v.negative ? "-" : "") + v.digits + "e" + std::to_string(v.exp10);
    double r = std::strtod(text.c_str(), nullptr);
    return r == 0 ? 0.0 : r;
}

// Integer part and fraction digits of a decimal, in fixed notation.
void FixedParts(const Decimal& v, std::string& whole, std::string& frac) {
    std::string digits = v.digits;
    if (v.exp10 >= 0) {
        whole = digits + std::string(static_cast<size_t>(v.exp10), '0');
        frac.clear();
    } else {
        int fracLen = -v.exp10;
        if (static_cast<int>(digits.size()) <= fracLen)
            digits = std::string(static_cast<size_t>(fracLen - static_cast<int>(digits.size()) + 1), '0') + digits;
        whole = digits.substr(0, digits.size() - fracLen);
        frac = digits.substr(digits.size() - fracLen);
    }
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
}

bool IsZero(const Decimal& v) { return v.digits.find_first_not_of('0') == std::string::npos; }

}  // namespace

double RoundDecimal(double x, int decimals) { return ToDouble(RoundTo(ToDecimal15(x), decimals)); }

std::string TraceNumber(double x) {
    Decimal v = ToDecimal15(x);
    if (IsZero(v)) return "0";
    std::string whole, frac;
    FixedParts(v, whole, frac);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string r = v.negative ? "-" : "";
    r += whole;
    if (!frac.empty()) r += "." + frac;
    return r;
}

std::string Picture(double x, std::string_view picture) {
    // Picture: [nN][-]width[.decimals]
    size_t i = 0;
    if (i < picture.size() && (picture[i] == 'n' || picture[i] == 'N')) ++i;
    if (i < picture.size() && picture[i] == '-') ++i;
    int width = 0, decimals = 0;
    while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i]))) width = width * 10 + (picture[i++] - '0');
    if (i < picture.size() && picture[i] == '.') {
        ++i;
        while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])))
            decimals = decimals * 10 + (picture[i++] - '0');
    }
    Decimal v = RoundTo(ToDecimal15(x), decimals);
    std::string whole, frac;
    FixedParts(v, whole, frac);
    frac.resize(static_cast<size_t>(decimals), '0');
    std::string grouped;
    int count = 0;
    for (int k = static_cast<int>(whole.size()) - 1; k >= 0; --k) {
        grouped.insert(grouped.begin(), whole[k]);
        if (++count % 3 == 0 && k > 0) grouped.insert(grouped.begin(), ',');
    }
    std::string text = (v.negative && !IsZero(v) ? "-" : "") + grouped;
    if (decimals > 0) text += "." + frac;
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '#');
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

}  // namespace frtgn
