// Statement texts for a PostgreSQL server (see pg_statements.h).
#include "backend/postgresql/pg_statements.h"

#include <algorithm>
#include <cctype>

#include "backend/postgresql/pg_messages.h"
#include "backend/postgresql/pg_values.h"
#include "platform/values.h"

namespace frtgn::pg {
namespace {

// Bytes from 0x80 up count as name characters, so a name with UTF-8 letters is not taken to end in
// the middle. NumberPlaceholders uses this to tell an E prefix from the last letter of a longer
// name.
bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// "?" placeholders become $1..$n; a "?" inside a quoted text, a quoted
// name or a comment stays as it is.
std::string NumberPlaceholders(std::string_view sql, size_t& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    size_t i = 0;
    // Takes over the text from i up to end unchanged and moves i there, so the main loop never
    // looks at a "?" inside it.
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
                // The backslash and the character after it are skipped together, so \' does not
                // end the text. This can carry j past the end of sql, which the min below clamps.
                if (escapes && sql[j] == '\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == '\'') {
                    // A doubled quote stands for one quote within the text, so the scan goes on:
                    // 'it''s ?' is copied whole.
                    if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(j + 1, sql.size()));
        } else if (c == '"') {
            // A doubled "" needs no case of its own: the first quote ends this piece, and the
            // second starts a new one on the next turn.
            size_t j = sql.find('"', i + 1);
            copyUntil(j == std::string_view::npos ? sql.size() : j + 1);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            copyUntil(j == std::string_view::npos ? sql.size() : j);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            copyUntil(j == std::string_view::npos ? sql.size() : j + 2);
        } else if (c == '?') {
            // For example, "a = ? AND b = '?'" becomes "a = $1 AND b = '?'" with count 1.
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
        // Blanks and opening parentheses may come again after a comment, so the loop repeats until
        // neither they nor a comment lead the text.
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
    // The word is empty when something other than a letter comes first, or nothing is left, and
    // the answer is then false.
    std::string word = Upper(sql.substr(i, end - i));
    return word == "SELECT" || word == "VALUES" || word == "TABLE" || word == "WITH";
}

// Stricter than IsIdentChar: bytes from 0x80 up are refused, and so is an empty name.
bool IsIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string Converted(std::string_view sql, std::span<const Cell> params, bool utf8) {
    size_t count = 0;
    std::string out = NumberPlaceholders(sql, count);
    if (utf8 && HasHighBytes(out)) out = WithoutCutCharacters(std::move(out));
    // Only the "?" that NumberPlaceholders replaced are counted, so one inside quotes or a comment
    // needs no value.
    if (count != params.size())
        throw DatabaseError(SqlStateCode("07001"), "the statement has " + std::to_string(count) + " placeholders but " +
                                                       std::to_string(params.size()) + " values were given");
    return out;
}

std::string InsertSql(std::string_view table, std::span<const std::string> columns, size_t valueCount) {
    // The names go into the statement unquoted, so each must pass IsIdentifier first; the values
    // are only referred to as $n.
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
    // With no columns the text still ends in " (", and those two characters are cut: "INSERT INTO
    // T DEFAULT VALUES".
    if (columns.empty()) return sql.substr(0, sql.size() - 2) + " DEFAULT VALUES";
    return sql + ") VALUES (" + marks + ")";
}

}  // namespace frtgn::pg
