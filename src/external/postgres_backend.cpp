// The PostgreSQL backend: the payroll database on a PostgreSQL server,
// reached through libpq. Statements keep the "?" placeholders of the data
// library (converted to $1..$n); rows are streamed through server-side
// cursors, so several statements may be read at once on the one connection
// (the employee statement stays open while the statements of each employee
// run). Cursors live in a transaction: the run's own, or one the backend
// opens for them and commits when the last of them is done.
//
// Inside a transaction every statement runs under a savepoint, so a statement
// the server refuses (a second add of the same novelty, a bad statement) is
// undone alone and the transaction goes on. The savepoint, the statement and
// its release travel in one libpq pipeline: one round trip per statement.
//
// Values: DATE columns reach the data library as day numbers (NULL stays a
// null cell; a day number 0 is bound as NULL), Time columns are INTEGER
// hundredths, texts are VARCHAR(n) COLLATE "C" (byte order, as SQLite sorts)
// stored without trailing blanks: bound texts are clipped, so a value padded
// to its buffer width still equals the stored one.
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "external/backend.h"
#include "external/schema.h"
#include "platform/values.h"

#ifndef LIBPQ_HAS_PIPELINING
#error "the PostgreSQL backend needs libpq 14 or later (pipeline mode)"
#endif

namespace frtgn {
namespace {

constexpr int kFetchRows = 500;
constexpr const char* kSavepoint = "frtgn_sp";

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnFree>;

// Type oids of the built-in types (pg_type.dat); stable across versions.
enum : Oid {
    kBool = 16, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kNumeric = 1700,
};

// ---- passwords kept out of messages ----

std::string PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int v = 0;
            auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            if (ec == std::errc() && p == s.data() + i + 3) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool IsUri(std::string_view s) {
    return s.starts_with("postgresql://") || s.starts_with("postgres://");
}

// The connection string as it may be shown: without its password, and the
// passwords it carries (as written and decoded), to be blotted out of any
// message that might echo them.
struct Target {
    std::string shown;
    std::vector<std::string> secrets;
};

Target DescribeTarget(const std::string& uri) {
    Target t;
    auto addSecret = [&](std::string_view s) {
        if (s.empty()) return;
        t.secrets.emplace_back(s);
        std::string decoded = PercentDecode(s);
        if (decoded != s) t.secrets.push_back(std::move(decoded));
    };

    // Whatever libpq itself makes of it.
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (err) PQfreemem(err);
    if (opts) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (o->val && std::strcmp(o->keyword, "password") == 0) addSecret(o->val);
    }

    if (IsUri(uri)) {
        // Mirror libpq's reading: user information ends at the first '@'
        // met before any '/'.
        size_t start = uri.find("://") + 3;
        size_t end = uri.find_first_of("@/", start);
        std::string shown = uri.substr(0, start);
        size_t rest = start;
        if (end != std::string::npos && uri[end] == '@') {
            std::string_view info(uri.data() + start, end - start);
            size_t colon = info.find(':');
            if (colon != std::string_view::npos) addSecret(info.substr(colon + 1));
            shown.append(info.substr(0, colon));
            shown += '@';
            rest = end + 1;
        }
        size_t q = uri.find('?', rest);
        shown.append(uri, rest, q == std::string::npos ? std::string::npos : q - rest);
        if (q != std::string::npos) {
            std::string kept;
            std::string_view query(uri.data() + q + 1, uri.size() - q - 1);
            while (!query.empty()) {
                size_t amp = query.find('&');
                std::string_view item = query.substr(0, amp);
                query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
                size_t eq = item.find('=');
                if (PercentDecode(item.substr(0, eq)) == "password") {
                    if (eq != std::string_view::npos) addSecret(item.substr(eq + 1));
                    continue;
                }
                kept += kept.empty() ? "" : "&";
                kept.append(item);
            }
            if (!kept.empty()) shown += "?" + kept;
        }
        t.shown = shown;
    } else if (opts) {
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (!o->val || !*o->val || std::strcmp(o->keyword, "password") == 0) continue;
            if (!t.shown.empty()) t.shown += ' ';
            t.shown += o->keyword;
            t.shown += '=';
            t.shown += o->val;
        }
        if (t.shown.empty()) t.shown = "(default connection)";
    } else {
        t.shown = "(connection string)";
    }
    if (opts) PQconninfoFree(opts);

    // A key/value string libpq could not read may still carry one.
    for (size_t at = uri.find("password"); at != std::string::npos; at = uri.find("password", at + 1)) {
        size_t p = uri.find_first_not_of(" \t", at + 8);
        if (p == std::string::npos || uri[p] != '=') continue;
        p = uri.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos) continue;
        if (uri[p] == '\'') {
            size_t e = uri.find('\'', p + 1);
            addSecret(std::string_view(uri).substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1));
        } else {
            size_t e = uri.find_first_of(" \t&", p);
            addSecret(std::string_view(uri).substr(p, e == std::string::npos ? std::string::npos : e - p));
        }
    }
    std::sort(t.secrets.begin(), t.secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return t;
}

std::string Scrub(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3))
            text.replace(at, s.size(), "***");
    }
    return text;
}

// libpq's messages end with a newline and may span lines.
// Lines indented with a tab continue the line before (a new sentence when
// one starts with a capital); others are separate messages.
std::string OneLine(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\n') {
            bool continued = i + 1 < s.size() && s[i + 1] == '\t';
            while (i + 1 < s.size() && (s[i + 1] == '\t' || s[i + 1] == ' ')) ++i;
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (out.empty()) continue;
            bool sentence = i + 1 < s.size() && std::isupper(static_cast<unsigned char>(s[i + 1])) &&
                            std::isalnum(static_cast<unsigned char>(out.back()));
            out += !continued ? "; " : sentence ? ". " : " ";
        } else {
            out += c == '\t' ? ' ' : c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    return out;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    return std::string(s);
}

// The SQLSTATE as an integer: five digits read as a number (23505 for a
// unique key); one with letters (42P01) read in base 36, above 100000.
int SqlStateCode(std::string_view state) {
    if (state.size() != 5) return 0;
    bool digits = std::all_of(state.begin(), state.end(), [](char c) { return c >= '0' && c <= '9'; });
    int v = 0;
    for (char c : state) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
        v = v * (digits ? 10 : 36) + d;
    }
    return digits ? v : 100000 + v;
}

// ---- statements ----

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// "?" placeholders become $1..$n; a "?" inside a quoted text, a quoted
// name or a comment stays as it is.
std::string NumberPlaceholders(std::string_view sql, size_t& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    size_t i = 0;
    auto copyUntil = [&](size_t end) {
        out.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'') {
            // E'...' texts take backslash escapes; plain ones only ''.
            bool escapes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !IsIdentChar(sql[i - 2]));
            size_t j = i + 1;
            while (j < sql.size()) {
                if (escapes && sql[j] == '\\') { j += 2; continue; }
                if (sql[j] == '\'') {
                    if (j + 1 < sql.size() && sql[j + 1] == '\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(j + 1, sql.size()));
        } else if (c == '"') {
            size_t j = sql.find('"', i + 1);
            copyUntil(j == std::string_view::npos ? sql.size() : j + 1);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            copyUntil(j == std::string_view::npos ? sql.size() : j);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            copyUntil(j == std::string_view::npos ? sql.size() : j + 2);
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++count);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Only a SELECT (or VALUES, TABLE, WITH) can be a cursor's statement.
bool IsCursorStatement(std::string_view sql) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
        if (sql.substr(i, 2) == "--") {
            i = sql.find('\n', i);
            if (i == std::string_view::npos) return false;
        } else if (sql.substr(i, 2) == "/*") {
            i = sql.find("*/", i);
            if (i == std::string_view::npos) return false;
            i += 2;
        } else {
            break;
        }
    }
    size_t end = i;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    std::string word = Upper(sql.substr(i, end - i));
    return word == "SELECT" || word == "VALUES" || word == "TABLE" || word == "WITH";
}

std::string FormatReal(double v) {
    std::array<char, 64> buf{};
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc() ? std::string(buf.data(), p) : std::string("0");
}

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
    case Cell::Type::Null:
        return std::nullopt;
    case Cell::Type::Integer:
        if (c.kind == ColumnKind::Date) {
            if (c.i <= 0) return std::nullopt;  // no date
            int y, m, d;
            YearMonthDay(static_cast<int32_t>(c.i), y, m, d);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
            return std::string(buf);
        }
        return std::to_string(c.i);
    case Cell::Type::Real:
        return FormatReal(c.d);
    case Cell::Type::Text:
        return utf8 && HasHighBytes(c.s) ? WithoutCutCharacters(Clip(c.s)) : Clip(c.s);
    }
    return std::nullopt;
}

ColumnKind KindOf(Oid type) {
    switch (type) {
    case kBool: case kInt2: case kInt4: case kInt8: case kOid:
        return ColumnKind::Integer;
    case kFloat4: case kFloat8: case kNumeric:
        return ColumnKind::Real;
    case kDate:
        return ColumnKind::Date;
    case kTime:
        return ColumnKind::Time;
    default:
        return ColumnKind::Text;
    }
}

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
    case kBool:
        return Cell::integer(v == "t" ? 1 : 0);
    case kInt2: case kInt4: case kInt8: case kOid: {
        int64_t i = 0;
        std::from_chars(v.data(), v.data() + v.size(), i);
        return kind == ColumnKind::Time ? Cell::time(i) : Cell::integer(i);
    }
    case kFloat4: case kFloat8: case kNumeric: {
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
    default:
        return Cell::text(std::string(v));
    }
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string ColumnType(const ColumnDef& c) {
    switch (c.kind) {
    case ColumnKind::Text:
        return "VARCHAR(" + std::to_string(c.width > 0 ? c.width : 255) + ") COLLATE \"C\" NOT NULL DEFAULT ''";
    case ColumnKind::Real:
        return c.notNull ? "DOUBLE PRECISION NOT NULL DEFAULT 0" : "DOUBLE PRECISION";
    case ColumnKind::Integer:
        return c.notNull ? "BIGINT NOT NULL DEFAULT 0" : "BIGINT";
    case ColumnKind::Date:
        return "DATE";
    case ColumnKind::Time:
        return c.notNull ? "INTEGER NOT NULL DEFAULT 0" : "INTEGER";
    }
    return "VARCHAR(255)";
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

std::vector<std::string> SchemaStatements() {
    std::vector<std::string> out;
    for (const TableDef& t : schemaTables()) {
        std::string sql = "CREATE TABLE IF NOT EXISTS " + t.name + " (";
        bool first = true;
        for (const ColumnDef& c : t.columns) {
            if (!first) sql += ", ";
            first = false;
            if (t.autoId && c.name == "ID")
                sql += "ID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
            else
                sql += c.name + " " + ColumnType(c);
        }
        if (!t.primaryKey.empty() && !t.autoId) sql += ", PRIMARY KEY (" + Join(t.primaryKey) + ")";
        sql += ")";
        out.push_back(std::move(sql));
        for (const IndexDef& ix : t.indexes) {
            out.push_back(std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + ix.name +
                          " ON " + t.name + " (" + Join(ix.columns) + ")");
        }
    }
    return out;
}

// ---- the connection ----

// One command of a pipeline: a statement with values, the preparation of a
// named statement, or the run of one.
struct Step {
    enum class Kind { Exec, Prepare, RunPrepared };
    Kind kind = Kind::Exec;
    std::string sql;   // Exec, Prepare: the text; RunPrepared: unused
    std::string name;  // Prepare, RunPrepared: the statement's name
    const std::vector<std::optional<std::string>>* values = nullptr;
    int paramCount = 0;  // Prepare
};

Step Exec(std::string sql, const std::vector<std::optional<std::string>>* values = nullptr) {
    Step s;
    s.sql = std::move(sql);
    s.values = values;
    return s;
}

bool Succeeded(const PGresult* r) {
    if (!r) return false;
    auto st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

class PgCursor;

class Session {
public:
    Session(Connection conn, Target target) : conn_(std::move(conn)), target_(std::move(target)) {
        const char* enc = PQparameterStatus(conn_.get(), "client_encoding");
        utf8_ = enc && (std::string_view(enc) == "UTF8" || std::string_view(enc) == "UNICODE");
    }

    enum class Tx { None, Implicit, Explicit };

    PGconn* conn() const { return conn_.get(); }
    // Texts travel as UTF-8, which the server checks.
    bool utf8() const { return utf8_; }
    Tx tx() const { return tx_; }

    [[noreturn]] void throwLost(std::string_view what) {
        broken_ = true;
        tx_ = Tx::None;
        open_.clear();
        pendingCloses_.clear();
        std::string msg = "lost the connection to the PostgreSQL database " + target_.shown;
        // Without a closing full stop: the host goes on with what it did.
        while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.remove_suffix(1);
        if (!what.empty()) msg += ": " + std::string(what);
        throw ConnectionError(Scrub(msg, target_.secrets));
    }

    void ensureUsable() {
        if (broken_ || PQstatus(conn()) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(conn())));
    }

    [[noreturn]] void throwRefused(const PGresult* r) {
        if (PQstatus(conn()) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(conn())));
        if (!r) throw DatabaseError(0, Scrub("the PostgreSQL server gave no answer", target_.secrets));
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* detailField = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        std::string full = Trimmed(PQresultErrorMessage(r));
        std::string msg = primary ? OneLine(primary) : OneLine(full);
        if (msg.empty()) msg = "the statement was refused";
        // The engine's own text, as the table's "file error": one line, like
        // SQLite's, without libpq's "ERROR:" and the "LINE 1: ..." excerpt
        // with its caret (it would show this backend's cursor wrapping, not
        // the statement the run made, and span three lines on stderr).
        std::string detail = msg;
        if (detailField && *detailField) detail += "; " + OneLine(detailField);
        if (state) msg += std::string(" (SQLSTATE ") + state + ")";
        // A duplicate key reads as on every engine, so trace logs read alike.
        if (state && std::string_view(state) == "23505")
            throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, Scrub(detail, target_.secrets));
        throw DatabaseError(state ? SqlStateCode(state) : 0, Scrub(msg, target_.secrets), Scrub(detail, target_.secrets));
    }

    // Sends the steps as one pipeline and collects one result per step (null
    // for a step the server skipped after an earlier failure).
    std::vector<Result> pipeline(const std::vector<Step>& steps) {
        ensureUsable();
        PGconn* c = conn();
        if (!PQenterPipelineMode(c)) throwLost(OneLine(PQerrorMessage(c)));
        for (const Step& s : steps) {
            std::vector<const char*> values;
            if (s.values) {
                values.reserve(s.values->size());
                for (const auto& v : *s.values) values.push_back(v ? v->c_str() : nullptr);
            }
            int n = static_cast<int>(values.size());
            int ok = 0;
            switch (s.kind) {
            case Step::Kind::Exec:
                ok = PQsendQueryParams(c, s.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0);
                break;
            case Step::Kind::Prepare:
                ok = PQsendPrepare(c, s.name.c_str(), s.sql.c_str(), s.paramCount, nullptr);
                break;
            case Step::Kind::RunPrepared:
                ok = PQsendQueryPrepared(c, s.name.c_str(), n, values.data(), nullptr, nullptr, 0);
                break;
            }
            if (!ok) throwLost(OneLine(PQerrorMessage(c)));
        }
        if (!PQpipelineSync(c)) throwLost(OneLine(PQerrorMessage(c)));

        std::vector<Result> results(steps.size());
        size_t index = 0;
        bool gotResult = false;
        int idleNulls = 0;
        for (;;) {
            PGresult* raw = PQgetResult(c);
            if (!raw) {
                // The end of one step's results.
                if (PQstatus(c) != CONNECTION_OK) throwLost(OneLine(PQerrorMessage(c)));
                if (gotResult) {
                    ++index;
                    gotResult = false;
                    idleNulls = 0;
                } else if (++idleNulls > 2) {
                    throwLost("the server's answers are out of step");
                }
                continue;
            }
            Result r(raw);
            if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC) break;
            if (index < results.size() && !gotResult && PQresultStatus(raw) != PGRES_PIPELINE_ABORTED)
                results[index] = std::move(r);
            gotResult = true;
        }
        if (!PQexitPipelineMode(c)) throwLost(OneLine(PQerrorMessage(c)));
        return results;
    }

    static size_t firstFailure(const std::vector<Result>& results) {
        for (size_t i = 0; i < results.size(); ++i)
            if (!Succeeded(results[i].get())) return i;
        return results.size();
    }

    // Runs `mains` inside the open transaction under a savepoint (in one
    // round trip); on a refusal the savepoint is rolled back, so the
    // transaction stays usable, and the refusal is thrown.
    std::vector<Result> runProtected(std::vector<Step> mains) {
        std::vector<Step> steps;
        steps.push_back(Exec(std::string("SAVEPOINT ") + kSavepoint));
        for (const auto& name : pendingCloses_) steps.push_back(Exec("CLOSE " + name));
        size_t first = steps.size();
        for (auto& s : mains) steps.push_back(std::move(s));
        steps.push_back(Exec(std::string("RELEASE SAVEPOINT ") + kSavepoint));
        pendingCloses_.clear();
        auto results = pipeline(steps);
        size_t failed = firstFailure(results);
        notePrepared(steps, results);
        if (failed < results.size()) {
            Result failure = std::move(results[failed]);
            auto undo = pipeline({Exec(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint),
                                  Exec(std::string("RELEASE SAVEPOINT ") + kSavepoint)});
            if (firstFailure(undo) < undo.size()) {
                // The transaction cannot be saved; the server has it aborted.
                pipeline({Exec("ROLLBACK")});
                tx_ = Tx::None;
                open_.clear();
            }
            throwRefused(failure.get());
        }
        std::vector<Result> out;
        for (size_t i = first; i + 1 < steps.size(); ++i) out.push_back(std::move(results[i]));
        return out;
    }

    // Runs `mains` with no transaction open: alone, they form the pipeline's
    // own transaction, which the server commits, or undoes on a refusal.
    std::vector<Result> runBare(std::vector<Step> mains) {
        auto results = pipeline(mains);
        notePrepared(mains, results);
        size_t failed = firstFailure(results);
        if (failed < results.size()) throwRefused(results[failed].get());
        return results;
    }

    // A statement that may write: with the run's transaction open, under a
    // savepoint in it; with only the backend's own (for cursors) open, there
    // too, then committed at once, as a statement outside a transaction is.
    std::vector<Result> runWrite(std::vector<Step> mains) {
        if (tx_ == Tx::None) return runBare(std::move(mains));
        auto out = runProtected(std::move(mains));
        if (tx_ == Tx::Implicit) endImplicit();
        return out;
    }

    // The prepared statement for `sql` (with `count` placeholders): its
    // name, and a step preparing it when this is its first use.
    std::string preparedName(const std::string& sql, int count, std::vector<Step>& steps) {
        auto it = prepared_.find(sql);
        if (it != prepared_.end()) return it->second;
        Step s;
        s.kind = Step::Kind::Prepare;
        s.name = "frtgn_s" + std::to_string(++statementSerial_);
        s.sql = sql;
        s.paramCount = count;
        steps.push_back(s);
        return s.name;
    }

    void notePrepared(const std::vector<Step>& steps, const std::vector<Result>& results) {
        for (size_t i = 0; i < steps.size() && i < results.size(); ++i)
            if (steps[i].kind == Step::Kind::Prepare && Succeeded(results[i].get())) prepared_[steps[i].sql] = steps[i].name;
    }

    // ---- transactions ----

    void begin() {
        if (tx_ == Tx::Explicit) throw DatabaseError(0, "a transaction is already open");
        ensureUsable();
        if (tx_ == Tx::None) runBare({Exec("BEGIN")});
        // A transaction the backend opened for its cursors holds reads only
        // (writes commit at once): it simply becomes the run's.
        tx_ = Tx::Explicit;
    }

    void commit() {
        if (tx_ != Tx::Explicit) throw DatabaseError(0, "there is no open transaction to commit");
        finishTransaction("COMMIT");
    }

    void rollback() {
        if (tx_ != Tx::Explicit) return;
        if (broken_ || PQstatus(conn()) != CONNECTION_OK) {
            // The server has dropped the transaction with the connection.
            tx_ = Tx::None;
            return;
        }
        finishTransaction("ROLLBACK");
    }

    void endImplicit() { finishTransaction("COMMIT"); }

    // Cursors die with their transaction: the rows they have not yet given
    // are fetched first, so they read on to their end.
    void finishTransaction(const char* command);

    // ---- cursors ----

    std::string newCursorName(PgCursor* cursor, int& id) {
        id = ++cursorSerial_;
        open_[id] = cursor;
        return "frtgn_c" + std::to_string(id);
    }

    void forget(int id) { open_.erase(id); }

    // A cursor whose server side is no longer needed: closed with the next
    // statement, or with the backend's own transaction when it was the last.
    // A cursor that failed while running is left to its transaction's end
    // (closing it might fail in turn).
    void release(int id, const std::string& name, bool close) {
        open_.erase(id);
        if (tx_ == Tx::None || finishing_) return;
        if (tx_ == Tx::Implicit && open_.empty()) {
            endImplicit();
            return;
        }
        if (close) pendingCloses_.push_back(name);
    }

    void startImplicit() { tx_ = Tx::Implicit; }

    // True when column `attnum` of the table with oid `table` is a time of
    // day of the table list. Looked up once per table.
    bool isTimeColumn(Oid table, int attnum) {
        auto it = timeColumns_.find(table);
        if (it == timeColumns_.end()) {
            std::vector<bool> flags;
            std::vector<std::optional<std::string>> values{std::to_string(table)};
            try {
                std::vector<Step> steps{Exec("SELECT c.relname, a.attnum, a.attname FROM pg_catalog.pg_attribute a"
                                             " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                                             " WHERE a.attrelid = $1 AND a.attnum > 0",
                                             &values)};
                auto results = tx_ == Tx::None ? runBare(std::move(steps)) : runProtected(std::move(steps));
                const PGresult* r = results[0].get();
                for (int row = 0; row < PQntuples(r); ++row) {
                    const TableDef* def = findTable(Upper(PQgetvalue(r, row, 0)));
                    if (!def) continue;
                    int num = std::atoi(PQgetvalue(r, row, 1));
                    std::string name = Upper(PQgetvalue(r, row, 2));
                    for (const ColumnDef& c : def->columns) {
                        if (c.name != name || c.kind != ColumnKind::Time) continue;
                        if (flags.size() <= static_cast<size_t>(num)) flags.resize(static_cast<size_t>(num) + 1);
                        flags[static_cast<size_t>(num)] = true;
                    }
                }
            } catch (const DatabaseError&) {
                // Without the catalogue the column reads as a plain integer.
            }
            it = timeColumns_.emplace(table, std::move(flags)).first;
        }
        return attnum > 0 && static_cast<size_t>(attnum) < it->second.size() && it->second[static_cast<size_t>(attnum)];
    }
    void failedImplicit() {
        tx_ = Tx::None;
        pendingCloses_.clear();
    }

    std::map<std::string, uint64_t> counts;

private:
    Connection conn_;
    Target target_;
    Tx tx_ = Tx::None;
    bool broken_ = false;
    bool utf8_ = false;
    bool finishing_ = false;  // the transaction is ending: its cursors are being drained
    std::map<int, PgCursor*> open_;
    std::vector<std::string> pendingCloses_;
    std::unordered_map<std::string, std::string> prepared_;
    std::map<Oid, std::vector<bool>> timeColumns_;
    int cursorSerial_ = 0;
    int statementSerial_ = 0;
};

class PgCursor final : public Cursor {
public:
    PgCursor(const std::shared_ptr<Session>& session, const std::string& sql,
             const std::vector<std::optional<std::string>>& values)
        : session_(session) {
        Session& s = *session;
        name_ = s.newCursorName(this, id_);
        serverOpen_ = true;
        std::vector<Step> mains{Exec("DECLARE " + name_ + " NO SCROLL CURSOR FOR " + sql, &values),
                                Exec("FETCH " + std::to_string(kFetchRows) + " FROM " + name_)};
        std::vector<Result> results;
        try {
            if (s.tx() == Session::Tx::None) {
                // The backend's own transaction, for this cursor and any
                // opened while it is read.
                mains.insert(mains.begin(), Exec("BEGIN"));
                auto raw = s.pipeline(mains);
                size_t failed = Session::firstFailure(raw);
                if (failed < raw.size()) {
                    Result failure = std::move(raw[failed]);
                    if (failed > 0) s.pipeline({Exec("ROLLBACK")});
                    s.failedImplicit();
                    s.throwRefused(failure.get());
                }
                s.startImplicit();
                results.push_back(std::move(raw[1]));
                results.push_back(std::move(raw[2]));
            } else {
                results = s.runProtected(std::move(mains));
            }
        } catch (...) {
            serverOpen_ = false;
            s.forget(id_);
            throw;
        }
        describe(results[1].get(), s);
        take(std::move(results[1]));
    }

    // The rows of a statement that cannot be a cursor's (an INSERT with
    // RETURNING, SHOW), run already.
    PgCursor(const std::shared_ptr<Session>& session, Result whole) : session_(session) {
        describe(whole.get(), *session);
        batches_.push_back(std::move(whole));
    }

    ~PgCursor() override {
        try {
            closeServerSide();
        } catch (...) {
            // Nothing to report from a destructor; a lost connection shows
            // at the next statement.
        }
    }

    const std::vector<std::string>& columns() const override { return columns_; }
    const std::vector<ColumnKind>& kinds() const override { return kinds_; }

    bool next(std::vector<Cell>& row) override {
        for (;;) {
            if (!batches_.empty()) {
                const PGresult* r = batches_.front().get();
                if (row_ < PQntuples(r)) {
                    row.resize(columns_.size());
                    for (size_t c = 0; c < columns_.size(); ++c)
                        row[c] = CellOf(r, row_, static_cast<int>(c), types_[c], kinds_[c]);
                    ++row_;
                    return true;
                }
                batches_.pop_front();
                row_ = 0;
                continue;
            }
            if (pendingError_) {
                auto e = std::exchange(pendingError_, nullptr);
                std::rethrow_exception(e);
            }
            if (!serverOpen_) return false;
            fetch("FETCH " + std::to_string(kFetchRows));
        }
    }

    // Reads every remaining row now (before the transaction ends); a
    // refusal is kept for `next` to report after the rows read before it.
    void drain() {
        if (!serverOpen_) return;
        try {
            fetch("FETCH ALL");
        } catch (const ConnectionError&) {
            throw;
        } catch (...) {
            pendingError_ = std::current_exception();
        }
        serverOpen_ = false;
    }

    // The transaction that held the server side has ended.
    void orphan() { serverOpen_ = false; }

private:
    void describe(const PGresult* r, Session& s) {
        int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            columns_.push_back(Upper(PQfname(r, i)));
            types_.push_back(PQftype(r, i));
            kinds_.push_back(KindOf(types_.back()));
            // Times of day are INTEGER columns: the table list tells them
            // from other integers.
            Oid table = PQftable(r, i);
            if (types_.back() == kInt4 && table != InvalidOid && s.isTimeColumn(table, PQftablecol(r, i)))
                kinds_.back() = ColumnKind::Time;
        }
    }

    std::shared_ptr<Session> lock() const {
        auto s = session_.lock();
        if (!s) throw ConnectionError("the PostgreSQL connection of this statement was closed");
        return s;
    }

    void fetch(const std::string& command) {
        auto s = lock();
        std::vector<Result> results;
        try {
            results = s->runProtected({Exec(command + " FROM " + name_)});
        } catch (const ConnectionError&) {
            serverOpen_ = false;
            throw;
        } catch (...) {
            // A cursor whose statement failed while running cannot go on.
            closeServerSide(false);
            throw;
        }
        take(std::move(results[0]));
    }

    void take(Result r) {
        bool exhausted = PQntuples(r.get()) < kFetchRows;
        batches_.push_back(std::move(r));
        if (exhausted) closeServerSide();
    }

    void closeServerSide(bool close = true) {
        if (!serverOpen_) return;
        serverOpen_ = false;
        if (auto s = session_.lock()) s->release(id_, name_, close);
    }

    std::weak_ptr<Session> session_;
    int id_ = 0;
    std::string name_;
    bool serverOpen_ = false;
    std::vector<std::string> columns_;
    std::vector<ColumnKind> kinds_;
    std::vector<Oid> types_;
    std::deque<Result> batches_;
    int row_ = 0;
    std::exception_ptr pendingError_;
};

void Session::finishTransaction(const char* command) {
    // The cursors first: drain() may run statements and change `open_`.
    std::vector<PgCursor*> cursors;
    for (auto& [id, c] : open_) cursors.push_back(c);
    finishing_ = true;
    try {
        for (PgCursor* c : cursors) c->drain();
    } catch (...) {
        finishing_ = false;
        throw;
    }
    finishing_ = false;
    for (PgCursor* c : cursors) c->orphan();
    open_.clear();
    pendingCloses_.clear();
    tx_ = Tx::None;
    auto results = pipeline({Exec(command)});
    if (!Succeeded(results[0].get())) throwRefused(results[0].get());
}

std::vector<std::optional<std::string>> ParamTexts(std::span<const Cell> params, bool utf8) {
    std::vector<std::optional<std::string>> out;
    out.reserve(params.size());
    for (const Cell& c : params) out.push_back(ParamText(c, utf8));
    return out;
}

std::string Converted(std::string_view sql, std::span<const Cell> params, bool utf8) {
    size_t count = 0;
    std::string out = NumberPlaceholders(sql, count);
    if (utf8 && HasHighBytes(out)) out = WithoutCutCharacters(std::move(out));
    if (count != params.size())
        throw DatabaseError(SqlStateCode("07001"), "the statement has " + std::to_string(count) +
                                                       " placeholders but " + std::to_string(params.size()) +
                                                       " values were given");
    return out;
}

class PostgresBackend final : public Backend {
public:
    explicit PostgresBackend(std::shared_ptr<Session> s) : s_(std::move(s)) {}

    std::string_view engine() const override { return "postgresql"; }

    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params) override {
        ++s_->counts[params.empty() ? "query" : "prepared"];
        std::string text = Converted(sql, params, s_->utf8());
        auto values = ParamTexts(params, s_->utf8());
        if (!IsCursorStatement(text)) {
            auto results = s_->runWrite({Exec(text, &values)});
            return std::make_unique<PgCursor>(s_, std::move(results.back()));
        }
        return std::make_unique<PgCursor>(s_, text, values);
    }

    void execute(std::string_view sql, std::span<const Cell> params) override {
        ++s_->counts["execute"];
        std::string text = Converted(sql, params, s_->utf8());
        auto values = ParamTexts(params, s_->utf8());
        s_->runWrite(statementSteps(text, values));
    }

    void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) override {
        ++s_->counts["insert"];
        auto texts = ParamTexts(values, s_->utf8());
        s_->runWrite(statementSteps(insertSql(table, columns, values.size()), texts));
    }

    int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                              std::span<const Cell> values) override {
        ++s_->counts["insert"];
        auto texts = ParamTexts(values, s_->utf8());
        auto results = s_->runWrite(statementSteps(insertSql(table, columns, values.size()) + " RETURNING ID", texts));
        const PGresult* r = results.back().get();
        if (PQntuples(r) < 1 || PQnfields(r) < 1 || PQgetisnull(r, 0, 0))
            throw DatabaseError(0, "the database assigned no ID to the row added to " + std::string(table));
        int64_t id = 0;
        std::string_view v = PQgetvalue(r, 0, 0);
        std::from_chars(v.data(), v.data() + v.size(), id);
        return id;
    }

    void begin() override { s_->begin(); }
    void commit() override { s_->commit(); }
    void rollback() override { s_->rollback(); }
    bool inTransaction() const override { return s_->tx() == Session::Tx::Explicit; }

    bool hasTable(std::string_view table) override {
        std::vector<std::optional<std::string>> values{std::string(table)};
        PgCursor c(s_,
                          "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                          " WHERE c.relname::text IN (CAST($1 AS TEXT), lower(CAST($1 AS TEXT))) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                          " AND n.nspname = ANY (current_schemas(false))",
                          values);
        std::vector<Cell> row;
        return c.next(row);
    }

    void createSchema() override {
        std::vector<Step> steps;
        for (auto& sql : SchemaStatements()) steps.push_back(Exec(std::move(sql)));
        s_->runWrite(std::move(steps));
    }

    std::vector<std::pair<std::string, uint64_t>> statementCounts() const override {
        return {s_->counts.begin(), s_->counts.end()};
    }

private:
    // A statement with values runs as a prepared statement, prepared once.
    std::vector<Step> statementSteps(const std::string& sql, const std::vector<std::optional<std::string>>& values) {
        std::vector<Step> steps;
        if (values.empty()) {
            steps.push_back(Exec(sql));
            return steps;
        }
        // The values must outlive the pipeline: keep them with the backend
        // until the steps have run.
        scratch_ = values;
        Step run;
        run.kind = Step::Kind::RunPrepared;
        run.name = s_->preparedName(sql, static_cast<int>(values.size()), steps);
        run.values = &scratch_;
        steps.push_back(std::move(run));
        return steps;
    }

    static std::string insertSql(std::string_view table, std::span<const std::string> columns, size_t valueCount) {
        if (!IsIdentifier(table)) throw DatabaseError(0, "not a table name: \"" + std::string(table) + "\"");
        if (columns.size() != valueCount)
            throw DatabaseError(0, "an add to " + std::string(table) + " names " + std::to_string(columns.size()) +
                                       " columns but gives " + std::to_string(valueCount) + " values");
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        std::string marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!IsIdentifier(columns[i])) throw DatabaseError(0, "not a column name: \"" + columns[i] + "\"");
            if (i) {
                sql += ", ";
                marks += ", ";
            }
            sql += columns[i];
            marks += "$" + std::to_string(i + 1);
        }
        if (columns.empty()) return sql.substr(0, sql.size() - 2) + " DEFAULT VALUES";
        return sql + ") VALUES (" + marks + ")";
    }

    std::shared_ptr<Session> s_;
    std::vector<std::optional<std::string>> scratch_;
};

void IgnoreNotice(void*, const char*) {}

}  // namespace

std::string shownTarget(const std::string& target) {
    if (IsUri(target)) {
        Target t = DescribeTarget(target);
        return Scrub(t.shown, t.secrets);
    }
    if (target.find("password") == std::string::npos) return target;
    return Scrub(target, DescribeTarget(target).secrets);
}

std::unique_ptr<Backend> openPostgres(const std::string& uri) {
    Target target = DescribeTarget(uri);
    auto fail = [&](std::string_view why) -> ConnectionError {
        return ConnectionError(
            Scrub("cannot connect to the PostgreSQL database " + target.shown + ": " + std::string(why), target.secrets));
    };

    // The connection string decides; a bound on the wait for an unreachable
    // host applies unless it (or PGCONNECT_TIMEOUT) sets its own.
    std::vector<const char*> keys{"fallback_application_name"};
    std::vector<const char*> values{"frtgn"};
    if (!std::getenv("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("15");
    }
    keys.push_back("dbname");
    values.push_back(uri.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Connection conn(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn) throw fail("out of memory");
    if (PQstatus(conn.get()) != CONNECTION_OK) throw fail(OneLine(PQerrorMessage(conn.get())));
    PQsetNoticeProcessor(conn.get(), IgnoreNotice, nullptr);

    // Settings the value conversions rely on, whatever the server's defaults.
    Result set(PQexec(conn.get(), "SET DateStyle = ISO, YMD; SET extra_float_digits = 3"));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) throw fail(OneLine(PQerrorMessage(conn.get())));
    Result scs(PQexec(conn.get(), "SHOW standard_conforming_strings"));
    if (PQresultStatus(scs.get()) != PGRES_TUPLES_OK || PQntuples(scs.get()) != 1)
        throw fail(OneLine(PQerrorMessage(conn.get())));
    if (std::string_view(PQgetvalue(scs.get(), 0, 0)) != "on")
        throw fail("the server has standard_conforming_strings off; frtgn quotes texts by doubling ' only and "
                   "needs it on (ALTER DATABASE ... SET standard_conforming_strings = on)");

    auto session = std::make_shared<Session>(std::move(conn), std::move(target));
    return std::make_unique<PostgresBackend>(std::move(session));
}

}  // namespace frtgn
