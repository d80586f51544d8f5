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

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

std::string ReadText(const ColumnDef& c, std::string_view text, Cell& out) {
    std::string v = Clip(text);
    if (!IsValidUtf8(v)) return "is not UTF-8 text (save the file as UTF-8)";
    if (const size_t n = CharCount(v); n > static_cast<size_t>(c.width))
        return "is " + std::to_string(n) + " characters long; the column holds " + std::to_string(c.width);
    if (IsMonthOrPeriod(c.name) && c.width == 2 && v.size() == 1 && AllDigits(v)) v = "0" + v;
    out = Cell::text(std::move(v));
    return {};
}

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
        if (!AllDigits(d) || !AllDigits(m) || !AllDigits(y) || d.size() > 2 || m.size() > 2 || y.size() != 4)
            return kWhy;
        const int64_t ymd = DigitsValue(y) * 10000 + DigitsValue(m) * 100 + DigitsValue(d);
        if (!IsValidYmd(ymd)) return kWhy;
        out = Cell::date(DateFromYmd(ymd));
        return {};
    }
    // yyyymmdd or yyyy-mm-dd: as a date column may hold them
    if (!(AllDigits(v) ? v.size() == 8 : v.size() >= 10 && v[4] == '-')) return kWhy;
    if (!StoredDateText(v, day) || day == 0) return kWhy;
    out = Cell::date(day);
    return {};
}

// `whole` without its marks `group`, which must part it in threes after a
// first group of one to three digits; false when they do not.
bool Ungrouped(std::string_view whole, char group, std::string& out) {
    size_t sinceGroup = 0;
    bool grouped = false;
    for (char c : whole) {
        if (c == group) {
            if (sinceGroup == 0 || sinceGroup > 3 || (grouped && sinceGroup != 3)) return false;
            grouped = true;
            sinceGroup = 0;
            continue;
        }
        out += c;
        if (c >= '0' && c <= '9') ++sinceGroup;
    }
    return !grouped || sinceGroup == 3;
}

// An optional sign, digits, and "." or "," as the decimal mark. With both,
// the last one is the decimal mark and the other groups thousands; one mark
// that comes more than once groups thousands ("2.400.000").
bool ParseAmount(std::string_view v, double& out) {
    std::string s;
    const size_t dot = v.rfind('.'), comma = v.rfind(',');
    const bool both = dot != std::string_view::npos && comma != std::string_view::npos;
    const size_t mark = both ? std::max(dot, comma) : std::min(dot, comma);
    const char markChar = mark == std::string_view::npos ? '.' : v[mark];
    if (both) {
        if (!Ungrouped(v.substr(0, mark), markChar == '.' ? ',' : '.', s)) return false;
        s += "." + std::string(v.substr(mark + 1));
    } else if (mark != std::string_view::npos && v.find(markChar) != v.rfind(markChar)) {
        if (!Ungrouped(v, markChar, s)) return false;
    } else {
        s = v;
        if (mark != std::string_view::npos) s[mark] = '.';
    }
    std::string_view n = s;
    if (!n.empty() && (n.front() == '+' || n.front() == '-')) n.remove_prefix(1);
    const size_t point = n.find('.');
    const std::string_view intPart = n.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view{} : n.substr(point + 1);
    if (intPart.empty() && frac.empty()) return false;
    if ((!intPart.empty() && !AllDigits(intPart)) || (!frac.empty() && !AllDigits(frac))) return false;
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    return std::from_chars(begin, s.data() + s.size(), out, std::chars_format::fixed).ec == std::errc{};
}

std::string ReadReal(std::string_view text, Cell& out) {
    const std::string_view v = Trimmed(text);
    if (v.empty()) {
        out = Cell::real(0);
        return {};
    }
    double d = 0;
    if (!ParseAmount(v, d)) return "is not a number (digits with \".\" or \",\" as the decimal mark)";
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
    if (ec != std::errc{} || end != v.data() + v.size()) return "is not a whole number";
    out = Cell::integer(i);
    return {};
}

std::string ReadTime(std::string_view text, Cell& out) {
    static const std::string kWhy = "is not a time of day (hh:mm, hh:mm:ss or hh:mm:ss.cc)";
    const std::string_view v = Trimmed(text);
    if (v.empty()) {
        out = Cell::null();
        out.kind = ColumnKind::Time;
        return {};
    }
    int64_t hundredths = 0;
    if (AllDigits(v)) {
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
        hundredths = ((DigitsValue(hh) * 60 + DigitsValue(mm)) * 60 + (ss.empty() ? 0 : DigitsValue(ss))) * 100 +
                     (cc.empty() ? 0 : DigitsValue(cc));
    }
    if (hundredths > 24 * 60 * 60 * 100) return kWhy;
    out = Cell::time(hundredths);
    return {};
}

std::string TimeText(int64_t hundredths) {
    const int64_t cc = hundredths % 100, s = hundredths / 100 % 60, m = hundredths / 6000 % 60, h = hundredths / 360000;
    auto two = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    std::string t = two(h) + ":" + two(m);
    if (s != 0 || cc != 0) t += ":" + two(s);
    if (cc != 0) t += "." + two(cc);
    return t;
}

std::string RealText(double d) {
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed);
    if (ec != std::errc{}) return TraceNumber(d);
    return std::string(buf.data(), end);
}

}  // namespace

std::string ReadColumnValue(std::string_view table, const ColumnDef& c, std::string_view text, Cell& out) {
    std::string why;
    switch (c.kind) {
        case ColumnKind::Text: why = ReadText(c, text, out); break;
        case ColumnKind::Date: why = ReadDate(text, out); break;
        case ColumnKind::Real: why = ReadReal(text, out); break;
        case ColumnKind::Integer: why = ReadInteger(text, out); break;
        case ColumnKind::Time: why = ReadTime(text, out); break;
    }
    // the rules a run reads the value by (a date the row needs, ...)
    return why.empty() ? ValueProblem(table, c.name, c.kind, c.width, out) : why;
}

std::string ParameterProblem(std::string_view key, std::string_view value) {
    return ParameterValueProblem(KindOfParameter(key), value);
}

std::string WrittenColumnValue(const ColumnDef& c, const Cell& stored) {
    if (stored.isNull()) return {};
    switch (c.kind) {
        case ColumnKind::Text: return ValidUtf8(Clip(stored.asText()));
        case ColumnKind::Date: {
            int32_t day = 0;
            if (stored.kind == ColumnKind::Date) day = static_cast<int32_t>(stored.i);
            else if (!StoredDate(stored, day)) return ValidUtf8(stored.asText());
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

bool KeyIgnoresCase(std::string_view table, std::string_view column) {
    return column == "CLAVE" && (table == "VSV" || table == "VCP");
}

}  // namespace frtgn
