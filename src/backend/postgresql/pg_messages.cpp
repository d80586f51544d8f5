// The PostgreSQL server's messages as this program shows them.
#include "backend/postgresql/pg_messages.h"

#include <algorithm>
#include <cctype>

namespace frtgn::pg {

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

}  // namespace frtgn::pg
