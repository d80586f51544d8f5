// Values between the data library and a PostgreSQL server (see pg_values.h).
#include "backend/postgresql/pg_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/values.h"

namespace frtgn::pg {
namespace {

std::string FormatReal(double v) {
    std::array<char, 64> buf{};
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc() ? std::string(buf.data(), p) : std::string("0");
}

}  // namespace

// A record buffer holds a text column in as many bytes as the column has
// characters, so a value with accented letters may come cut inside its last
// character. SQLite stores such bytes as they are; a UTF-8 server refuses
// the whole statement ("invalid byte sequence"), which would fail the add of
// a novelty or lose a trace line on PostgreSQL only. The bytes of a
// character cut short are dropped, wherever in the text they are (a value
// quoted into a statement is followed by its closing quote); any other
// invalid byte is left for the server to report.
std::string WithoutCutCharacters(std::string s) {
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
        if (c >= 0xF5) len = 1;
        size_t have = 1;
        while (have < len && i + have < s.size() && continuation(static_cast<unsigned char>(s[i + have]))) ++have;
        if (have < len)
            s.erase(i, have);
        else
            i += len;
    }
    return s;
}

bool HasHighBytes(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A bound value in the server's text form; nullopt is NULL.
std::optional<std::string> ParamText(const Cell& c, bool utf8) {
    switch (c.type) {
        case Cell::Type::Null: return std::nullopt;
        case Cell::Type::Integer:
            if (c.kind == ColumnKind::Date) {
                if (c.i <= 0) return std::nullopt;  // no date
                return DateIso(static_cast<int32_t>(c.i));
            }
            return std::to_string(c.i);
        case Cell::Type::Real: return FormatReal(c.d);
        case Cell::Type::Text: return utf8 && HasHighBytes(c.s) ? WithoutCutCharacters(Clip(c.s)) : Clip(c.s);
    }
    return std::nullopt;
}

ColumnKind KindOf(Oid type) {
    switch (type) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: return ColumnKind::Integer;
        case kFloat4:
        case kFloat8:
        case kNumeric: return ColumnKind::Real;
        case kDate: return ColumnKind::Date;
        case kTime: return ColumnKind::Time;
        default: return ColumnKind::Text;
    }
}

namespace {

// Reads the leading digits of `s` from `pos`; -1 when there are none.
long ReadNumber(std::string_view s, size_t& pos) {
    long v = 0;
    size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') v = v * 10 + (s[pos++] - '0');
    return pos == start ? -1 : v;
}

// A DATE in ISO form ("2023-01-31", the backend sets DateStyle) as a day
// number; infinities and dates before Christ have none.
std::optional<int32_t> ParseDate(std::string_view s) {
    size_t pos = 0;
    long y = ReadNumber(s, pos);
    if (y < 0 || pos >= s.size() || s[pos++] != '-') return std::nullopt;
    long m = ReadNumber(s, pos);
    if (m < 1 || m > 12 || pos >= s.size() || s[pos++] != '-') return std::nullopt;
    long d = ReadNumber(s, pos);
    if (d < 1 || d > 31 || pos != s.size()) return std::nullopt;
    return DayNumber(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

// A TIME ("13:45:30.25") in hundredths of a second.
std::optional<int64_t> ParseTime(std::string_view s) {
    size_t pos = 0;
    long h = ReadNumber(s, pos);
    if (h < 0 || pos >= s.size() || s[pos++] != ':') return std::nullopt;
    long m = ReadNumber(s, pos);
    if (m < 0 || pos >= s.size() || s[pos++] != ':') return std::nullopt;
    long sec = ReadNumber(s, pos);
    if (sec < 0) return std::nullopt;
    int64_t v = (int64_t{h} * 3600 + m * 60 + sec) * 100;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int scale = 10;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && scale > 0) {
            v += (s[pos++] - '0') * scale;
            scale /= 10;
        }
    }
    return v;
}

}  // namespace

// A value of the column; every cell, null or not, carries the column's kind.
Cell CellOf(const PGresult* r, int row, int col, Oid type, ColumnKind kind) {
    if (PQgetisnull(r, row, col)) {
        Cell c = Cell::null();
        c.kind = kind;
        return c;
    }
    const char* p = PQgetvalue(r, row, col);
    std::string_view v(p, static_cast<size_t>(PQgetlength(r, row, col)));
    switch (type) {
        case kBool: return Cell::integer(v == "t" ? 1 : 0);
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            int64_t i = 0;
            std::from_chars(v.data(), v.data() + v.size(), i);
            return kind == ColumnKind::Time ? Cell::time(i) : Cell::integer(i);
        }
        case kFloat4:
        case kFloat8:
        case kNumeric: {
            double d = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
            (void)end;
            if (ec != std::errc()) d = std::strtod(p, nullptr);
            return Cell::real(d);
        }
        case kDate: {
            auto day = ParseDate(v);
            return day ? Cell::date(*day) : Cell::null();
        }
        case kTime: {
            auto t = ParseTime(v);
            return t ? Cell::time(*t) : Cell::null();
        }
        case kBpchar:
            // CHAR(n) pads with blanks that PostgreSQL itself treats as insignificant.
            return Cell::text(Clip(v));
        default: return Cell::text(std::string(v));
    }
}

void AppendCopyField(std::string& row, const std::optional<std::string>& text) {
    if (!text) {
        row += "\\N";
        return;
    }
    for (char c : *text) switch (c) {
            case '\\': row += "\\\\"; break;
            case '\t': row += "\\t"; break;
            case '\n': row += "\\n"; break;
            case '\r': row += "\\r"; break;
            default: row += c;
        }
}

std::vector<std::optional<std::string>> ParamTexts(std::span<const Cell> params, bool utf8) {
    std::vector<std::optional<std::string>> out;
    out.reserve(params.size());
    for (const Cell& c : params) out.push_back(ParamText(c, utf8));
    return out;
}

}  // namespace frtgn::pg
