// Ties broken by stored order (see stored_order.h). The scan reads the
// statement's words at the outer level only (words inside parentheses belong
// to sub-statements and calls), skipping quoted texts and names.
#include "backend/stored_order.h"

#include <cctype>
#include <vector>

#include "platform/values.h"

namespace frtgn {
namespace {

// A word or a punctuation mark of the statement at the outer level.
struct Token {
    bool word = false;
    char mark = 0;  // punctuation: the character
    size_t begin = 0, end = 0;
    std::string_view text;
    bool is(std::string_view upperWord) const {
        return word && text.size() == upperWord.size() && EqualsNoCase(text, upperWord);
    }
};

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The end of the quoted part that starts at sql[i]; npos when unclosed.
size_t QuotedEnd(std::string_view sql, size_t i) {
    const char close = sql[i] == '[' ? ']' : sql[i];
    for (size_t j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != close) continue;
        if (close == '\'' && j + 1 < sql.size() && sql[j + 1] == '\'') {
            ++j;
            continue;
        }
        return j + 1;
    }
    return std::string_view::npos;
}

// The outer-level tokens of `sql`; false for a text the scan does not
// vouch for (comments, several statements, unbalanced quotes or parentheses).
bool Scan(std::string_view sql, std::vector<Token>& out) {
    int depth = 0;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == ';' || (c == '-' && next == '-') || (c == '/' && next == '*')) return false;
        size_t end = i + 1;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            end = QuotedEnd(sql, i);
            if (end == std::string_view::npos) return false;
        } else if (IsWordChar(c)) {
            while (end < sql.size() && IsWordChar(sql[end])) ++end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return false;
        }
        if (depth == 0 && c != ')') {
            Token t;
            t.word = IsWordChar(c);
            t.mark = t.word ? 0 : c;
            t.begin = i;
            t.end = end;
            t.text = sql.substr(i, end - i);
            out.push_back(t);
        }
        i = end;
    }
    return depth == 0;
}

bool IsClauseWord(const Token& t) {
    for (const char* w : {"WHERE", "ORDER", "LIMIT", "OFFSET", "FETCH"})
        if (t.is(w)) return true;
    return false;
}

bool RefusesOrderKey(const Token& t) {
    for (const char* w :
         {"DISTINCT", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW", "INTO", "FOR", "JOIN", "RETURNING"})
        if (t.is(w)) return true;
    return false;
}

// Where the text before `at` ends, blanks not counted.
size_t EndBefore(std::string_view sql, size_t at) {
    while (at > 0 && std::isspace(static_cast<unsigned char>(sql[at - 1]))) --at;
    return at;
}

// The table read and the name the statement gives it: FROM table [[AS] alias]
// followed by the end or a clause. False for anything else.
bool SingleTable(const std::vector<Token>& t, size_t from, std::string_view& table, std::string_view& qualifier,
                 size_t& after) {
    size_t k = from + 1;
    if (k >= t.size() || !t[k].word || IsClauseWord(t[k])) return false;
    table = qualifier = t[k].text;
    ++k;
    if (k < t.size() && t[k].is("AS")) ++k;
    if (k < t.size() && t[k].word && !IsClauseWord(t[k])) qualifier = t[k++].text;
    after = k;
    return k == t.size() || IsClauseWord(t[k]);
}

}  // namespace

std::optional<std::string> WithStoredOrder(std::string_view sql, const StoredOrderColumn& column, bool nullsFirst) {
    std::vector<Token> t;
    if (!Scan(sql, t) || t.empty() || !t[0].is("SELECT")) return std::nullopt;
    size_t from = 0, order = 0, limit = 0;
    for (size_t k = 1; k < t.size(); ++k) {
        if (RefusesOrderKey(t[k])) return std::nullopt;
        if (!from && t[k].is("FROM")) from = k;
        if (from && !order && t[k].is("ORDER") && k + 1 < t.size() && t[k + 1].is("BY")) order = k;
        if (from && !limit && (t[k].is("LIMIT") || t[k].is("OFFSET") || t[k].is("FETCH"))) limit = k;
    }
    std::string_view table, qualifier;
    size_t after = 0;
    if (!from || !SingleTable(t, from, table, qualifier, after)) return std::nullopt;
    const std::string key = column(table, qualifier);
    if (key.empty()) return std::nullopt;
    const size_t stop = limit ? t[limit].begin : sql.size();
    const size_t at = EndBefore(sql, stop);
    std::string out;
    size_t copied = 0;
    if (order) {
        if (limit && limit < order) return std::nullopt;
        const size_t keysEnd = limit ? limit : t.size();
        bool descending = false, placed = false;
        for (size_t k = order + 2; k < keysEnd; ++k) {
            if (t[k].mark == ',') {
                descending = placed = false;
                continue;
            }
            if (t[k].is("DESC")) descending = true;
            if (t[k].is("NULLS")) placed = true;
            const bool lastOfKey = k + 1 == keysEnd || t[k + 1].mark == ',';
            if (!lastOfKey || !nullsFirst || placed) continue;
            // where the key's rows without a value go, after all its words
            const size_t end = k + 1 == keysEnd ? at : EndBefore(sql, t[k + 1].begin);
            out.append(sql.substr(copied, end - copied));
            out += descending ? " NULLS LAST" : " NULLS FIRST";
            copied = end;
        }
        out.append(sql.substr(copied, at - copied));
        copied = at;
        out += ", " + key + (descending ? " DESC" : "");
    } else {
        const bool star = from == 2 && t[1].mark == '*';
        if (!star) return std::nullopt;
        out.append(sql.substr(0, at));
        copied = at;
        out += " ORDER BY " + key;
    }
    out.append(sql.substr(copied));
    return out;
}

}  // namespace frtgn
