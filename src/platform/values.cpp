// Texts, dates and numbers as the payroll system writes them.
#include "platform/values.h"

#include <cassert>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace frtgn {

std::string Clip(std::string_view s) {
    // NUL bytes go with the blanks, so a text made only of padding comes back empty; blanks in
    // front stay.
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s.substr(0, n));
}

// ASCII only, without the C library's locale look-up per character: texts
// are upper-cased for every key and name compared.
std::string Upper(std::string_view s) {
    std::string r(s);
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, outside a to z, so they pass
    // through unchanged.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string ClipUpper(std::string_view s) {
    // The end is trimmed on the view first, so only the bytes that remain are copied and
    // upper-cased.
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return Upper(s.substr(0, n));
}

// The caller must keep `i` below the size; it is not checked here. Every return gives a length of
// at least 1, and the loops that step through a text by this length rely on that to end.
Utf8Char CharAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1, true};
    const Utf8Char bad{0xFFFD, 1, false};
    size_t len;
    char32_t cp, min;
    // Lead bytes 0xC0 and 0xC1 could only spell code points below 0x80 the long way, so the range
    // starts at 0xC2. `min` holds the smallest code point that needs this length, for the overlong
    // test at the end.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else
        return bad;
    // A sequence cut off by the end of the text must be caught before the loop below reads its
    // continuation bytes.
    if (i + len > s.size()) return bad;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return bad;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The bit patterns alone let some bad sequences through: E0 80 80 decodes to 0, below its
    // minimum 0x800, and ED A0 80 decodes to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
    return {cp, len, true};
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

bool IsValidUtf8(std::string_view s) {
    if (IsAscii(s)) return true;
    for (size_t i = 0; i < s.size();) {
        const Utf8Char ch = CharAt(s, i);
        if (!ch.valid) return false;
        i += ch.length;
    }
    return true;
}

std::string CutChars(std::string_view s, size_t n) {
    // A text has no more characters than bytes, so an ASCII text of at most `n` bytes needs
    // neither cutting nor repair.
    if (s.size() <= n && IsAscii(s)) return std::string(s);
    std::string r;
    size_t chars = 0;
    for (size_t i = 0; i < s.size() && chars < n; ++chars) {
        const Utf8Char ch = CharAt(s, i);
        if (ch.valid)
            r.append(s.substr(i, ch.length));
        else
            r.append(kReplacement);
        // The step is the length in the source, not in the result: a malformed byte moves on by
        // one although three bytes were appended for it. The result can therefore be longer in
        // bytes than `s`.
        i += ch.length;
    }
    return r;
}

std::string ValidUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    // The byte count serves as a character limit that cannot cut anything, so CutChars only does
    // the replacing.
    return CutChars(s, s.size());
}

size_t CharCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) i += CharAt(s, i).length;
    return n;
}

size_t BytesOfChars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t chars = 0; i < s.size() && chars < n; ++chars) i += CharAt(s, i).length;
    return i;
}

std::string Pad(std::string_view s, size_t width) {
    // Widths count characters, not bytes: a UTF-8 character is never cut.
    std::string r = CutChars(s, width);
    const size_t chars = IsAscii(r) ? r.size() : CharCount(r);
    if (chars < width) r.append(width - chars, ' ');
    return r;
}

// Only the blank itself counts here: a text holding a NUL is not blank, though Clip would trim
// that NUL from its end.
bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // ClipUpper(a) == ClipUpper(b), without making either
    auto clipped = [](std::string_view s) {
        size_t n = s.size();
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
        return s.substr(0, n);
    };
    a = clipped(a);
    b = clipped(b);
    // Folding case byte by byte never changes a length, so clipped texts of different sizes cannot
    // match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

// Leading decimal number of a text as sign, digits and the count of decimals.
bool LeadingDecimal(std::string_view s, bool& negative, std::string& digits, int& decimals) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    digits.clear();
    decimals = 0;
    // Tells a number from a lone sign or point: "-" and "." give false, while ".5" and "5." are
    // numbers.
    bool any = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        digits += s[i++];
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            // Decimals join the same digit string and are only counted: "-12.50" becomes negative,
            // "1250" and 2 decimals.
            digits += s[i++];
            ++decimals;
            any = true;
        }
    }
    return any;
}

double DecimalToDouble(bool negative, const std::string& digits, int decimals) {
    std::string text = digits.empty() ? "0" : digits;
    // The point is expressed as an exponent, so "1250" with 2 decimals is read as "1250e-2" and
    // rounded to a real once. Dividing 1250 by 100.0 as reals would be a second operation with a
    // rounding of its own.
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
    // Counts the zeros of the divisor and moves the point by that many places: for "1500" and 1000
    // the shift is 3, and "1500e-3" is read as 1.5. A divisor of 1 shifts nothing.
    for (int d = divisor; d > 1; d /= 10) ++shift;
    return DecimalToDouble(negative, digits, decimals + shift);
}

int32_t WholeNumberOf(std::string_view s) { return TruncInt32(NumberOf(s)); }

int64_t TruncInt64(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is the first real beyond int64_t
    if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // Casting a real outside the target's range is undefined in C++, so both ends are clamped
    // before the cast.
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

int32_t TruncInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(x);
}

uint8_t SwitchOf(std::string_view s) {
    // The cut toward zero comes before the range test, so "0.5" gives 0, while "256" and "-1" both
    // give 1.
    const int32_t v = TruncInt32(NumberOf(s));
    if (v >= 0 && v <= 255) return static_cast<uint8_t>(v);
    return 1;
}

int32_t DateOf(std::string_view s) {
    double v = NumberOf(s);
    // The two ways of writing a date do not collide: the smallest yyyymmdd accepted, 10000101,
    // lies above kLastDayNumber. Anything outside this range is taken as a day number as it
    // stands.
    if (v >= 10000101 && v <= 99991231) return DateFromYmd(static_cast<int64_t>(v));
    return TruncInt32(v);
}

bool DateParameterInRange(std::string_view s) {
    const double v = NumberOf(s);
    // NumberOf gives 0 for a blank text and also for one without a leading number, so both count
    // as no date.
    if (v == 0) return true;
    if (v >= 10000101 && v <= 99991231) return IsValidYmd(static_cast<int64_t>(v));
    return v >= 1 && v <= kLastDayNumber;
}

bool DayCountInRange(std::string_view s) {
    const double v = NumberOf(s);
    // Counts may run backwards as well as forwards; the limit either way is the number of the last
    // day.
    return v >= -kLastDayNumber && v <= kLastDayNumber;
}

namespace {

// A real as 15 significant decimal digits: negative, the digits (no leading
// zeros unless the value is 0) and the power of ten of the last digit. The
// digits live in the object: number pictures are made millions of times a
// run, and none of this allocates.
struct Decimal {
    bool negative = false;
    int count = 1;            // digits in use
    char digits[24] = {'0'};  // most significant first
    int exp10 = 0;            // value = digits * 10^exp10
};

Decimal ToDecimal15(double x) {
    Decimal r;
    // A fresh Decimal is already 0, so zero, NaN and the infinities all come out as a plain
    // unsigned 0.
    if (!std::isfinite(x) || x == 0) return r;
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        // a whole number of at most 15 digits is its own 15 digits
        r.negative = x < 0;
        r.count = static_cast<int>(
            std::to_chars(r.digits, r.digits + sizeof r.digits, static_cast<uint64_t>(std::fabs(x))).ptr - r.digits);
        return r;
    }
    // 15 significant digits, correctly rounded (what printf's "%.14e" gives)
    char buf[64];
    // Fifteen digits drop the residue of binary arithmetic: 0.1 + 0.2 is written as
    // "3.00000000000000e-01", which becomes the digits 300000000000000 with exp10 -15.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    const char* p = buf;
    const char* end = res.ptr;
    if (*p == '-') {
        r.negative = true;
        ++p;
    }
    r.count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') r.digits[r.count++] = *p;
    int e = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
    // for it to read.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+'), end, e);
    // The exponent belongs to the first digit, and fourteen more follow it.
    r.exp10 = e - 14;
    return r;
}

// Rounds to a multiple of 10^-decimals, halves away from zero.
Decimal RoundTo(Decimal v, int decimals) {
    const int keepExp = -decimals;
    // The last digit already stands at or above the place to keep, so there is nothing to round
    // and no zeros are added; Picture pads the missing places itself.
    if (v.exp10 >= keepExp) return v;
    const int drop = keepExp - v.exp10;  // digits to drop
    // The value is below a tenth of the last place kept and cannot round up. When `drop` equals
    // `count` it still can: 0.07 to one place drops all 15 digits, the first of them 7, and
    // becomes 0.1.
    if (drop > v.count) {
        v.count = 1;
        v.digits[0] = '0';
        v.exp10 = keepExp;
        return v;
    }
    // Read before the digits are cut, since the zero written below may overwrite it. It alone
    // decides the rounding, and as the sign is held apart, halves move away from zero on both
    // sides.
    const char first = v.digits[v.count - drop];
    v.count -= drop;
    if (v.count == 0) {
        v.count = 1;
        v.digits[0] = '0';
    }
    if (first >= '5') {
        int i = v.count - 1;
        while (i >= 0 && v.digits[i] == '9') v.digits[i--] = '0';
        if (i >= 0) {
            ++v.digits[i];
        } else {
            // Every kept digit was a 9 and is now 0, so the number grows by a digit: 9.99 to one
            // place goes from "99" to "00" to "100", read as 10.0. The ranges overlap, hence the
            // backward copy.
            std::copy_backward(v.digits, v.digits + v.count, v.digits + v.count + 1);
            v.digits[0] = '1';
            ++v.count;
        }
    }
    v.exp10 = keepExp;
    return v;
}

double ToDouble(const Decimal& v) {
    char text[48];
    char* p = text;
    if (v.negative) *p++ = '-';
    p = std::copy(v.digits, v.digits + v.count, p);
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, v.exp10).ptr;
    double r = 0;
    std::from_chars(text, p, r);
    // A negative value rounded to nothing would come back as -0.0; this turns it into a plain 0.
    return r == 0 ? 0.0 : r;
}

bool IsZero(const Decimal& v) {
    for (int i = 0; i < v.count; ++i)
        if (v.digits[i] != '0') return false;
    return true;
}

// The integer part of a decimal in fixed notation, without leading zeros
// ("0" for none), and the digits of its fraction, each appended to a buffer.
struct FixedText {
    std::string_view whole, frac;
};
FixedText FixedParts(const Decimal& v, char (&buf)[400]) {
    // the digits written out in full: zeros before (a fraction shorter than
    // its places) or after (a positive power of ten)
    int fracLen = v.exp10 < 0 ? -v.exp10 : 0;
    // One zero more than the fraction needs, so that the whole part has a digit: "5" with exp10 -2
    // is written "005" and splits into "0" and "05".
    int lead = fracLen >= v.count ? fracLen - v.count + 1 : 0;
    int trail = v.exp10 > 0 ? v.exp10 : 0;
    const int total = lead + v.count + trail;
    if (total > static_cast<int>(sizeof buf)) return {"0", ""};  // beyond any real: cannot happen
    char* p = std::fill_n(buf, lead, '0');
    p = std::copy(v.digits, v.digits + v.count, p);
    std::fill_n(p, trail, '0');
    // The views returned point into the caller's buffer, which must outlive them.
    std::string_view all(buf, static_cast<size_t>(total));
    std::string_view whole = all.substr(0, all.size() - static_cast<size_t>(fracLen));
    std::string_view frac = all.substr(all.size() - static_cast<size_t>(fracLen));
    const size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string_view::npos ? std::string_view("0") : whole.substr(nz);
    return {whole, frac};
}

}  // namespace

// Going through decimal digits decides halves as they are written: 2.675 is held as a real
// slightly below that, but its 15 digits are 267500000000000, so two places give 2.68.
double RoundDecimal(double x, int decimals) { return ToDouble(RoundTo(ToDecimal15(x), decimals)); }

std::string TraceNumber(double x) {
    const Decimal v = ToDecimal15(x);
    if (IsZero(v)) return "0";
    char buf[400];
    auto [whole, frac] = FixedParts(v, buf);
    while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
    std::string r;
    r.reserve(whole.size() + frac.size() + 2);
    if (v.negative) r += '-';
    r += whole;
    if (!frac.empty()) {
        r += '.';
        r += frac;
    }
    return r;
}

std::string Picture(double x, std::string_view picture) {
    // Picture: [nN][-]width[.decimals]
    size_t i = 0;
    // The letter and the minus sign are stepped over without effect: "n9" and "n-9" give the same
    // text, and a negative number gets its sign either way.
    if (i < picture.size() && (picture[i] == 'n' || picture[i] == 'N')) ++i;
    if (i < picture.size() && picture[i] == '-') ++i;
    int width = 0, decimals = 0;
    while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])))
        width = width * 10 + (picture[i++] - '0');
    if (i < picture.size() && picture[i] == '.') {
        ++i;
        while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])))
            decimals = decimals * 10 + (picture[i++] - '0');
    }
    // Rounding comes before measuring because it can lengthen the number: 999.995 with two
    // decimals becomes 1,000.00.
    const Decimal v = RoundTo(ToDecimal15(x), decimals);
    char digits[400];
    const auto [whole, frac] = FixedParts(v, digits);
    // the text: sign, the whole part grouped by thousands, the fraction cut
    // or padded to its places
    const size_t commas = (whole.size() - 1) / 3;
    // -0.004 with two decimals keeps its negative flag after rounding, but is to be shown as 0.00
    // without a sign.
    const bool minus = v.negative && !IsZero(v);
    const size_t length =
        (minus ? 1 : 0) + whole.size() + commas + (decimals > 0 ? 1 + static_cast<size_t>(decimals) : 0);
    // The width covers sign, commas and point: -1234.5 with two decimals is "-1,234.50", nine
    // cells, so "n-9.2" holds it and "n-8.2" gives eight "#". A picture without a width gives an
    // empty text.
    if (static_cast<int>(length) > width) return std::string(static_cast<size_t>(width), '#');
    std::string text(static_cast<size_t>(width), ' ');
    char* p = text.data() + (static_cast<size_t>(width) - length);
    if (minus) *p++ = '-';
    for (size_t k = 0; k < whole.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5.
        if (k > 0 && (whole.size() - k) % 3 == 0) *p++ = ',';
        *p++ = whole[k];
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int k = 0; k < decimals; ++k)
            *p++ = static_cast<size_t>(k) < frac.size() ? frac[static_cast<size_t>(k)] : '0';
    }
    assert(p == text.data() + text.size());  // the figure fills the picture's width to its last cell
    return text;
}

namespace {

// Edits (insert, delete, change, swap of two neighbours) from a to b.
size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits from the first i bytes of `a` to the first j bytes of `b`;
    // the first row and column are pure inserts and deletes.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped cost one edit instead of two changes, so "teh" is one away
            // from "the".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string NearestWord(std::string_view given, const std::vector<std::string>& words) {
    const std::string g = LowerAscii(given);
    std::string best;
    // One above the largest distance accepted, so only words one or two edits away can be taken.
    size_t bestDistance = 3;
    bool tie = false;  // two words as near: neither is offered
    for (const auto& w : words) {
        const size_t d = EditDistance(g, LowerAscii(w));
        // An exact match is no slip and is passed over. A distance as great as the length of the
        // given text would mean that nothing of it need remain, so short texts do not draw in
        // unrelated words.
        if (d == 0 || d >= g.size()) continue;
        if (d < bestDistance) {
            bestDistance = d;
            best = w;
            // A nearer word settles any tie among those further away.
            tie = false;
        } else if (d == bestDistance && !best.empty() && LowerAscii(w) != LowerAscii(best)) {
            tie = true;
        }
    }
    return tie ? "" : best;
}

}  // namespace frtgn
