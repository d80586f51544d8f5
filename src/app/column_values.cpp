// Values of a file's cells read by the kind and width of their column, and
// written back the same way.
#include "app/column_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/values.h"
#include "validation/data_rules.h"

namespace frtgn {

namespace {

// Returns a view into the caller's text, so it is good only as long as that text lives. Only
// spaces and tabs go: any other blank character stays and makes the number, date and time readers
// refuse the value.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// False for an empty text, so a missing part of a date, a time or a number fails this test with no
// check of its own.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no overflow check: it relies on its callers having tested that `s` is all digits and short.
// The longest they pass is the seven digits of a time.
int64_t DigitsValue(std::string_view s) {
    int64_t n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// Texts that are months or periods within their year or month: CPR holds
// them zero-padded ("04"), and a spreadsheet drops the zero.
bool IsMonthOrPeriod(std::string_view column) {
    static constexpr std::array<std::string_view, 8> kColumns = {"MES",     "PERIODO", "MES_INI", "PER_INI",
                                                                 "MES_FIN", "PER_FIN", "MES_ACU", "PER_ACU"};
    return std::find(kColumns.begin(), kColumns.end(), column) != kColumns.end();
}

// Declared ahead of its definition because ReadReal quotes both readings of an ambiguous amount
// with it.
std::string RealText(double d);

// Like the other readers here, returns an empty string when `out` has been set, and otherwise the
// reason as a phrase that follows the value ("is not ..."), with `out` left as it was.
std::string ReadText(std::string_view table, const ColumnDef& c, std::string_view text, Cell& out) {
    std::string v = Clip(text);
    if (!IsValidUtf8(v)) return "is not UTF-8 text (save the file as UTF-8)";
    // The width counts characters, not bytes, so an accented letter takes one place of the column.
    // The count comes after the UTF-8 test, since malformed bytes have no sure number of
    // characters.
    if (const size_t n = CharCount(v); n > static_cast<size_t>(c.width))
        return "is " + std::to_string(n) + " characters long; the column holds " + std::to_string(c.width);
    // Must come before the month test below: "4" becomes "04" here and then passes as a month,
    // while unpadded it would be refused for its length.
    if (IsMonthOrPeriod(c.name) && c.width == 2 && v.size() == 1 && AllDigits(v)) v = "0" + v;
    // a payroll period's month and year
    if (table == "CPR" && c.name == "MES" && !v.empty() && !(v.size() == 2 && AllDigits(v) && v >= "01" && v <= "12"))
        return "is not a month (01 to 12)";
    if (table == "CPR" && c.name == "ANO" && !v.empty() && !(v.size() == 4 && AllDigits(v))) return "is not a year of four digits";
    out = Cell::text(std::move(v));
    return {};
}

// An empty cell and a plain "0" both give day 0, which stands for no date. Three written forms are
// told apart by their shape: a slash anywhere means day first, eight digits mean yyyymmdd, and a
// dash at the fifth place means yyyy-mm-dd.
std::string ReadDate(std::string_view text, Cell& out) {
    static const std::string kWhy = "is not a date (yyyymmdd, yyyy-mm-dd or dd/mm/yyyy)";
    const std::string_view v = Trimmed(text);
    int32_t day = 0;
    if (v.empty() || v == "0") {
        out = Cell::date(0);
        return {};
    }
    // dd/mm/yyyy (one-digit day and month allowed)
    if (const size_t a = v.find('/'); a != std::string_view::npos) {
        const size_t b = v.find('/', a + 1);
        if (b == std::string_view::npos) return kWhy;
        const std::string_view d = v.substr(0, a), m = v.substr(a + 1, b - a - 1), y = v.substr(b + 1);
        // A third slash would fall into the year part and fail its digit test, so "1/2/2024/5" is
        // refused here too.
        if (!AllDigits(d) || !AllDigits(m) || !AllDigits(y) || d.size() > 2 || m.size() > 2 || y.size() != 4)
            return kWhy;
        // "5/4/2024" gives 2024 * 10000 + 4 * 100 + 5 = 20240405, the fifth of April.
        const int64_t ymd = DigitsValue(y) * 10000 + DigitsValue(m) * 100 + DigitsValue(d);
        if (!IsValidYmd(ymd)) return kWhy;
        out = Cell::date(DateFromYmd(ymd));
        return {};
    }
    // yyyymmdd or yyyy-mm-dd: as a date column may hold them
    if (!(AllDigits(v) ? v.size() == 8 : v.size() >= 10 && v[4] == '-')) return kWhy;
    // A text in a full date form that comes out as day 0 is refused: only an empty cell or "0" may
    // say that there is no date.
    if (!StoredDateText(v, day) || day == 0) return kWhy;
    out = Cell::date(day);
    return {};
}

// `whole` without its marks `group`, which must part it in threes after a
// first group of one to three digits; false when they do not.
bool Ungrouped(std::string_view whole, char group, std::string& out) {
    // Counts the digits since the last grouping mark, or since the start. A sign is copied but not
    // counted, so "-800.000" groups as "800.000" does.
    size_t sinceGroup = 0;
    bool grouped = false;
    for (char c : whole) {
        if (c == group) {
            // Refuses a mark with no digit before it (".234", "1..234"), a first group of more
            // than three digits ("1234.567") and a later group that is not of three ("1.23.456").
            if (sinceGroup == 0 || sinceGroup > 3 || (grouped && sinceGroup != 3)) return false;
            grouped = true;
            sinceGroup = 0;
            continue;
        }
        // Characters that are neither digits nor the grouping mark are copied unjudged; NumberOf
        // refuses what does not belong in a number.
        out += c;
        if (c >= '0' && c <= '9') ++sinceGroup;
    }
    // The last group has no mark after it to test it in the loop, so "1.23" is refused here. A
    // text without marks may have digits in any number.
    return !grouped || sinceGroup == 3;
}

// The digits of `v` around its one mark `at`, sign dropped.
struct OneMark {
    std::string_view before, after;
};
OneMark AroundMark(std::string_view v, size_t at) {
    std::string_view before = v.substr(0, at);
    if (!before.empty() && (before.front() == '+' || before.front() == '-')) before.remove_prefix(1);
    return {before, v.substr(at + 1)};
}

// Whether the one mark of "800.000" could group thousands: one to three
// digits before it, not starting with 0, and three after.
bool CouldGroup(std::string_view v, size_t at) {
    // "800.000" and "-12,500" could group. "0.500" could not, for its leading zero, nor
    // "1234.567", with four digits before the mark, nor "12.50", with two after it.
    const auto [before, after] = AroundMark(v, at);
    return before.size() >= 1 && before.size() <= 3 && AllDigits(before) && before.front() != '0' &&
           after.size() == 3 && AllDigits(after);
}

// `v` without its thousands marks `group` and with `decimal` as ".".
bool Normalized(std::string_view v, char decimal, std::string& s) {
    // With a decimal comma, "1.234.567,89" has its whole part ungrouped to "1234567" and becomes
    // "1234567.89". `s` must come in empty, because the digits are appended to it.
    const char group = decimal == '.' ? ',' : '.';
    const size_t mark = v.find(decimal);
    if (mark != std::string_view::npos && v.find(decimal, mark + 1) != std::string_view::npos) return false;
    if (!Ungrouped(v.substr(0, mark), group, s)) return false;
    if (mark != std::string_view::npos) {
        const std::string_view frac = v.substr(mark + 1);
        // No grouping mark may follow the decimal one: "1,234.5" read with a decimal comma is
        // refused rather than cut short.
        if (frac.find(group) != std::string_view::npos) return false;
        s += "." + std::string(frac);
    }
    return true;
}

bool NumberOf(const std::string& s, double& out) {
    std::string_view n = s;
    if (!n.empty() && (n.front() == '+' || n.front() == '-')) n.remove_prefix(1);
    const size_t point = n.find('.');
    const std::string_view intPart = n.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view{} : n.substr(point + 1);
    // One side of the point may be empty, as in "5." or ".5", but not both. This also stops an
    // empty text before `s.front()` below.
    if (intPart.empty() && frac.empty()) return false;
    if ((!intPart.empty() && !AllDigits(intPart)) || (!frac.empty() && !AllDigits(frac))) return false;
    // from_chars takes a leading minus but not a plus, so the plus is stepped over.
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    // The end of the parse needs no test, since the checks above leave only a sign, digits and one
    // point. A number too large for a double comes back as an error and is refused.
    return std::from_chars(begin, s.data() + s.size(), out, std::chars_format::fixed).ec == std::errc{};
}

// An optional sign, digits, and "." or "," as the decimal mark, the other
// grouping thousands, read with `decimal` where the value does not show it.
bool ParseAmount(std::string_view v, DecimalMark shown, char decimal, double& out) {
    // The mark the value itself shows wins over the one passed in. The cast works because the
    // enumerators of DecimalMark are the mark characters themselves.
    if (shown != DecimalMark::Unknown) decimal = static_cast<char>(shown);
    std::string s;
    return Normalized(v, decimal, s) && NumberOf(s, out);
}

// The decimal mark comes from the value when it shows one, otherwise from `columnMark`. "800.000"
// in a column of decimal commas is therefore 800000, and in one of decimal points 800. When
// neither tells, the value is refused with both readings instead of being guessed.
std::string ReadReal(std::string_view text, DecimalMark columnMark, Cell& out) {
    const std::string_view v = Trimmed(text);
    if (v.empty()) {
        out = Cell::real(0);
        return {};
    }
    static const std::string kNotNumber = "is not a number (digits with \".\" or \",\" as the decimal mark)";
    double d = 0;
    const DecimalMark shown = MarkShownBy(v);
    if (shown == DecimalMark::Unknown && columnMark == DecimalMark::Unknown) {
        const size_t mark = v.find_first_of(".,");
        if (mark != std::string_view::npos) {
            // "800.000": 800 or 800000, and nothing says which
            double asDecimal = 0, asGroup = 0;
            if (!ParseAmount(v, DecimalMark::Unknown, v[mark], asDecimal) ||
                !ParseAmount(v, DecimalMark::Unknown, v[mark] == '.' ? ',' : '.', asGroup))
                return kNotNumber;
            const std::string m(1, v[mark]);
            return "reads as " + RealText(asDecimal) + " with \"" + m + "\" as the decimal mark or as " +
                   RealText(asGroup) + " with \"" + m +
                   "\" grouping thousands, and the file does not show which it uses (write it " + RealText(asGroup) +
                   " or " + RealText(asDecimal) + " without marks, or show the decimal mark in another value)";
        }
    }
    // With both marks unknown, a value that gets here has no "." or "," at all, so the choice of
    // the point changes nothing.
    if (!ParseAmount(v, shown, static_cast<char>(columnMark == DecimalMark::Unknown ? DecimalMark::Point : columnMark),
                     d))
        return kNotNumber;
    // Written as a negated "<=" so that a NaN, for which every comparison is false, would be
    // refused as well.
    if (!(std::fabs(d) <= kLargestAmount)) return "is beyond 1e15, more than any amount or factor";
    out = Cell::real(d);
    return {};
}

std::string ReadInteger(std::string_view text, Cell& out) {
    std::string_view v = Trimmed(text);
    if (v.empty()) {
        out = Cell::integer(0);
        return {};
    }
    int64_t i = 0;
    const char* begin = v.data() + (v.front() == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, v.data() + v.size(), i);
    // Requires the whole text to be used up: "12.0" and "12 000" stop the parse early and are
    // refused instead of being read as 12.
    if (ec != std::errc{} || end != v.data() + v.size()) return "is not a whole number";
    out = Cell::integer(i);
    return {};
}

std::string ReadTime(std::string_view text, Cell& out) {
    static const std::string kWhy = "is not a time of day (hh:mm, hh:mm:ss or hh:mm:ss.cc)";
    const std::string_view v = Trimmed(text);
    if (v.empty()) {
        // An empty time becomes null, not 0 as an empty number does, because 0 is midnight. The
        // kind is set by hand so that the cell still counts as a time.
        out = Cell::null();
        out.kind = ColumnKind::Time;
        return {};
    }
    int64_t hundredths = 0;
    if (AllDigits(v)) {
        // Bare digits are hundredths of a second since midnight, not hhmm: "830" is 8.30 seconds.
        // A full day is 8640000, seven digits, so nothing longer can be valid.
        if (v.size() > 7) return kWhy;
        hundredths = DigitsValue(v);
    } else {
        // hh:mm[:ss[.cc]]
        const size_t c1 = v.find(':');
        if (c1 == std::string_view::npos) return kWhy;
        const std::string_view hh = v.substr(0, c1);
        std::string_view rest = v.substr(c1 + 1), mm = rest, ss, cc;
        if (const size_t c2 = rest.find(':'); c2 != std::string_view::npos) {
            mm = rest.substr(0, c2);
            ss = rest.substr(c2 + 1);
            if (const size_t dot = ss.find('.'); dot != std::string_view::npos) {
                cc = ss.substr(dot + 1);
                ss = ss.substr(0, dot);
                if (cc.size() != 2 || !AllDigits(cc)) return kWhy;
            }
            if (ss.size() != 2 || !AllDigits(ss) || DigitsValue(ss) > 59) return kWhy;
        }
        if (hh.empty() || hh.size() > 2 || !AllDigits(hh) || mm.size() != 2 || !AllDigits(mm) || DigitsValue(mm) > 59)
            return kWhy;
        // "8:30:15.25" gives (8 * 60 + 30) * 60 + 15 = 30615 seconds, times 100 plus 25 = 3061525.
        hundredths = ((DigitsValue(hh) * 60 + DigitsValue(mm)) * 60 + (ss.empty() ? 0 : DigitsValue(ss))) * 100 +
                     (cc.empty() ? 0 : DigitsValue(cc));
    }
    // The hour has no limit of its own above; this one bounds it. "24:00" is exactly 8640000 and
    // is accepted, "24:01" is not.
    if (hundredths > 24 * 60 * 60 * 100) return kWhy;
    out = Cell::time(hundredths);
    return {};
}

std::string TimeText(int64_t hundredths) {
    const int64_t cc = hundredths % 100, s = hundredths / 100 % 60, m = hundredths / 6000 % 60, h = hundredths / 360000;
    auto two = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    std::string t = two(h) + ":" + two(m);
    // Seconds are written even when they are zero if there are hundredths, because ReadTime looks
    // for hundredths only after seconds: 3060005 becomes "08:30:00.05", and 3060000 just "08:30".
    if (s != 0 || cc != 0) t += ":" + two(s);
    if (cc != 0) t += "." + two(cc);
    return t;
}

// Writes the fewest digits that read back as the same double, never with an exponent, which
// NumberOf would refuse. The buffer has room for the 309 digits of the largest double.
std::string RealText(double d) {
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed);
    if (ec != std::errc{}) return TraceNumber(d);
    return std::string(buf.data(), end);
}

}  // namespace

// Judges only by the marks and does not check that the text is a number: "1.2.3" yields Comma, and
// the parse that follows refuses its groups.
DecimalMark MarkShownBy(std::string_view text) {
    const std::string_view v = Trimmed(text);
    const size_t dot = v.find('.'), comma = v.find(',');
    if (dot != std::string_view::npos && comma != std::string_view::npos)  // the last is the decimal mark
        return v.rfind('.') > v.rfind(',') ? DecimalMark::Point : DecimalMark::Comma;
    // npos is the largest size_t, so the minimum is the place of whichever mark is present, and
    // npos only when neither is.
    const size_t at = std::min(dot, comma);
    if (at == std::string_view::npos) return DecimalMark::Unknown;
    if (v.find(v[at], at + 1) != std::string_view::npos)  // "2.400.000": the mark groups thousands
        return v[at] == '.' ? DecimalMark::Comma : DecimalMark::Point;
    if (CouldGroup(v, at)) return DecimalMark::Unknown;  // "800.000"
    return v[at] == '.' ? DecimalMark::Point : DecimalMark::Comma;
}

// An empty result means the value was accepted. `columnMark` matters to Real columns alone. When
// the last rule refuses a value that parsed, `out` already holds it, so the result must be looked
// at before the cell is used.
std::string ReadColumnValue(std::string_view table, const ColumnDef& c, std::string_view text, Cell& out,
                            DecimalMark columnMark) {
    std::string why;
    switch (c.kind) {
        case ColumnKind::Text: why = ReadText(table, c, text, out); break;
        case ColumnKind::Date: why = ReadDate(text, out); break;
        case ColumnKind::Real: why = ReadReal(text, columnMark, out); break;
        case ColumnKind::Integer: why = ReadInteger(text, out); break;
        case ColumnKind::Time: why = ReadTime(text, out); break;
    }
    // the rules a run reads the value by (a date the row needs, ...)
    return why.empty() ? ValueProblem(table, c.name, c.kind, c.width, out) : why;
}

std::string ParameterProblem(std::string_view key, std::string_view value) {
    return ParameterValueProblem(key, value);
}

// The counterpart of ReadColumnValue. A value stored in a form its column's kind does not expect,
// such as text in a number column, is written as it stands, with malformed UTF-8 replaced, rather
// than dropped or turned into zero.
std::string WrittenColumnValue(const ColumnDef& c, const Cell& stored) {
    if (stored.isNull()) return {};
    switch (c.kind) {
        case ColumnKind::Text: return ValidUtf8(Clip(stored.asText()));
        case ColumnKind::Date: {
            int32_t day = 0;
            if (stored.kind == ColumnKind::Date) day = static_cast<int32_t>(stored.i);
            else if (!StoredDate(stored, day)) return ValidUtf8(stored.asText());
            // Day 0 is written as an empty text, which ReadDate turns back into day 0.
            return day == 0 ? std::string() : DateYmd(day);
        }
        case ColumnKind::Real:
            return stored.type == Cell::Type::Text ? ValidUtf8(stored.s) : RealText(stored.asReal());
        case ColumnKind::Integer: return stored.type == Cell::Type::Text ? ValidUtf8(stored.s) : stored.asText();
        case ColumnKind::Time:
            return stored.type == Cell::Type::Integer ? TimeText(stored.i) : ValidUtf8(stored.asText());
    }
    return ValidUtf8(stored.asText());
}

// Both names are compared exactly, so they must come in upper case.
bool KeyIgnoresCase(std::string_view table, std::string_view column) {
    return column == "CLAVE" && (table == "VSV" || table == "VCP");
}

}  // namespace frtgn
