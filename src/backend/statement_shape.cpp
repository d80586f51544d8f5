// The shape of a statement text (see statement_shape.h).
#include "backend/statement_shape.h"

#include <cctype>

#include "platform/values.h"

namespace frtgn {
namespace {

// Bytes from 0x80 up count as word characters, so a name in UTF-8 stays in one piece.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The text literal starting at the quote sql[i]: its value, and the index
// just past its closing quote; false when it is not closed.
bool ReadLiteral(std::string_view sql, size_t i, std::string& value, size_t& end) {
    value.clear();
    size_t j = i + 1;
    for (;;) {
        if (j >= sql.size()) return false;
        if (sql[j] == '\'') {
            // A doubled quote is one quote of the value, so 'it''s' reads as it's.
            if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                value += '\'';
                j += 2;
                continue;
            }
            break;
        }
        value += sql[j++];
    }
    end = j + 1;
    return true;
}

// A character the scan refuses where it stands: parameters of the text's
// own, a statement separator, a comment.
bool Unvouched(std::string_view sql, size_t i) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    // A "?" already in the text would mix with those ShapeOf puts in. A lone "-" or "/" passes.
    return c == '?' || c == ':' || c == '@' || c == ';' || (c == '-' && next == '-') || (c == '/' && next == '*');
}

}  // namespace

// SELECT 'a' FROM t WHERE n = 'b' gives SELECT 'a' FROM t WHERE n = ? and the value b. On false,
// both outputs may hold a partial result.
bool ShapeOf(std::string_view sql, std::string& shape, std::vector<std::string>& values) {
    shape.clear();
    values.clear();
    shape.reserve(sql.size());
    bool afterFrom = false;
    int depth = 0;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (IsWordChar(c)) {
            // Only a leading "$" refuses, as in $1; a$b is taken whole as a word.
            if (c == '$') return false;
            size_t j = i;
            while (j < n && IsWordChar(sql[j])) ++j;
            std::string_view word = sql.substr(i, j - i);
            // A FROM inside parentheses doesn't count, but once the outer one is seen, literals
            // inside later parentheses are replaced too.
            if (depth == 0 && word.size() == 4 && EqualsNoCase(word, "FROM")) afterFrom = true;
            shape.append(word);
            i = j;
        } else if (c == '\'') {
            // x'..' is a blob, not a text
            const bool blob = i > 0 && IsWordChar(sql[i - 1]);
            std::string value;
            size_t end = 0;
            if (!ReadLiteral(sql, i, value, end)) return false;
            if (afterFrom && !blob) {
                shape += '?';
                values.push_back(std::move(value));
            } else {
                // Copied from the source with its quotes, since value has the doubled ones already
                // folded.
                shape.append(sql.substr(i, end - i));
            }
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            size_t j = sql.find(c == '[' ? ']' : c, i + 1);
            if (j == std::string_view::npos) return false;
            shape.append(sql.substr(i, j + 1 - i));
            i = j + 1;
        } else {
            // Reached only outside quotes, so a ";" within a literal or quoted name doesn't refuse
            // the text.
            if (Unvouched(sql, i)) return false;
            if (c == '(') ++depth;
            if (c == ')') --depth;
            // Blanks are kept, so texts spaced differently have different shapes.
            shape += c;
            ++i;
        }
    }
    return true;
}

// Matches inside longer words too: "orders_old" holds "orders".
bool ContainsNoCase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (word.empty()) return true;
    const char first = lower(word[0]);
    // Adding on the left avoids the unsigned wrap that text.size() - word.size() would give for a
    // longer word.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (lower(text[i]) != first) continue;
        size_t k = 1;
        while (k < word.size() && lower(text[i + k]) == lower(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

}  // namespace frtgn
