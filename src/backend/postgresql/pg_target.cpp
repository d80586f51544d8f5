// What a database target may show of itself, whatever its form: a
// well-formed URI without the password of its user information or its
// query; anything else (key/value pairs, a URI without "//", an upper-case
// scheme, blanks before it, a file name) with every part that may be a
// password blotted as "***". The passwords are gathered from libpq's own
// reading of the string and from the blotting of the text (a string libpq
// cannot read may still carry one), so a message that echoes them can be
// scrubbed. Every message that names a database goes through shownTarget.
#include "backend/postgresql/pg_target.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "backend/backend.h"

namespace frtgn::pg {
namespace {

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

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Collects a password as written and as decoded.
void AddSecret(Target& t, std::string_view s) {
    if (s.empty() || s == "***") return;
    t.secrets.emplace_back(s);
    std::string decoded = PercentDecode(s);
    if (decoded != s) t.secrets.push_back(std::move(decoded));
}

// The query of a URI without its password item.
std::string QueryWithoutPassword(std::string_view query, Target& t) {
    std::string kept;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        size_t eq = item.find('=');
        if (Lower(PercentDecode(item.substr(0, eq))) == "password") {
            if (eq != std::string_view::npos) AddSecret(t, item.substr(eq + 1));
            continue;
        }
        kept += kept.empty() ? "" : "&";
        kept.append(item);
    }
    return kept;
}

// A URI as shown. User information ends at the last '@' before the query
// (libpq stops at the first, but a password may hold an '@' its writer did
// not encode: all of it stays hidden).
std::string ShownUri(const std::string& uri, Target& t) {
    size_t start = uri.find("://") + 3;
    size_t end = uri.rfind('@', uri.find('?', start));
    std::string shown = uri.substr(0, start);
    size_t rest = start;
    if (end != std::string::npos && end >= start) {
        std::string_view info(uri.data() + start, end - start);
        size_t colon = info.find(':');
        if (colon != std::string_view::npos) AddSecret(t, info.substr(colon + 1));
        shown.append(info.substr(0, colon));
        shown += '@';
        rest = end + 1;
    }
    size_t q = uri.find('?', rest);
    shown.append(uri, rest, q == std::string::npos ? std::string::npos : q - rest);
    if (q != std::string::npos) {
        std::string kept = QueryWithoutPassword(std::string_view(uri).substr(q + 1), t);
        if (!kept.empty()) shown += "?" + kept;
    }
    return shown;
}

// Where the user information of a text that reads like a URI begins (after
// "scheme:" and any "/"), or npos. Any case, blanks before it, with or
// without the "//": "postgresql://", "POSTGRES:/", "postgresql:u:pw@h".
size_t UserInfoStart(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && Blank(text[p])) ++p;
    size_t colon = p;
    while (colon < text.size() && std::isalpha(static_cast<unsigned char>(text[colon]))) ++colon;
    if (colon == p || colon >= text.size() || text[colon] != ':') return std::string_view::npos;
    const std::string scheme = Lower(text.substr(p, colon - p));
    if (!scheme.starts_with("postgres") && text.substr(colon, 3) != "://") return std::string_view::npos;
    size_t start = colon + 1;
    while (start < text.size() && text[start] == '/') ++start;
    return start;
}

// Blots text[from, to) with "***" and keeps what it held as a secret.
void Blot(std::string& text, size_t from, size_t to, Target& t) {
    if (to <= from) return;
    AddSecret(t, std::string_view(text).substr(from, to - from));
    text.replace(from, to - from, "***");
}

// The value of every "password = value" pair (any case, quoted or not,
// with libpq's backslash escapes, or percent-encoded in a URI's query)
// blotted; in a URI a value ends at "&", elsewhere at a blank.
void BlotPasswordPairs(std::string& text, bool uri, Target& t) {
    for (size_t at = Lower(text).find("password"); at != std::string::npos;) {
        size_t p = at + 8;
        while (p < text.size() && Blank(text[p])) ++p;
        if (p >= text.size() || text[p] != '=') {
            at = Lower(text).find("password", at + 1);
            continue;
        }
        ++p;
        while (p < text.size() && Blank(text[p])) ++p;
        size_t e = p;
        if (p < text.size() && text[p] == '\'') {
            ++p;
            e = p;
            while (e < text.size() && text[e] != '\'') e += text[e] == '\\' ? 2 : 1;
            e = std::min(e, text.size());
        } else {
            while (e < text.size() && !Blank(text[e]) && !(uri && (text[e] == '&' || text[e] == '#'))) ++e;
        }
        Blot(text, p, e, t);
        at = Lower(text).find("password", p + 3);
    }
}

// A percent-encoded "password" key of a URI's query ("pass%77ord=...").
void BlotEncodedKeys(std::string& text, size_t query, Target& t) {
    for (size_t item = query; item < text.size();) {
        size_t amp = text.find('&', item);
        if (amp == std::string::npos) amp = text.size();
        size_t eq = text.find('=', item);
        if (eq != std::string::npos && eq < amp &&
            Lower(PercentDecode(std::string_view(text).substr(item, eq - item))) == "password") {
            Blot(text, eq + 1, amp, t);
            amp = text.find('&', eq + 1);
            if (amp == std::string::npos) break;
        }
        item = amp + 1;
    }
}

// The user information before an "@": in a text that reads like a URI, what
// follows the first ":" after the scheme up to the last "@" before the
// query; elsewhere, for each "@", what follows the first ":" of its word.
void BlotUserInfo(std::string& text, size_t start, Target& t) {
    if (start != std::string::npos) {
        const size_t query = text.find('?', start);
        const size_t at = text.rfind('@', query == std::string::npos ? std::string::npos : query);
        if (at == std::string::npos || at < start) return;
        const size_t colon = text.find(':', start);
        if (colon != std::string::npos && colon < at) Blot(text, colon + 1, at, t);
        return;
    }
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        size_t word = at;
        while (word > 0 && !Blank(text[word - 1])) --word;
        const size_t colon = text.find(':', word);
        if (colon == std::string::npos || colon + 1 >= at) continue;
        Blot(text, colon + 1, at, t);
        at = colon + 4;  // the "@" after the "***"
    }
}

}  // namespace

Target DescribeTarget(const std::string& connection) {
    Target t;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(connection.c_str(), &err);
    if (err) PQfreemem(err);
    if (opts) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (o->val && std::strcmp(o->keyword, "password") == 0) AddSecret(t, o->val);
        PQconninfoFree(opts);
    }
    // Whatever the form, well-formed or not, every part that may be a
    // password is blotted and kept as a secret.
    std::string blotted = connection;
    const size_t userInfo = UserInfoStart(blotted);
    BlotUserInfo(blotted, userInfo, t);
    BlotPasswordPairs(blotted, userInfo != std::string::npos, t);
    if (userInfo != std::string::npos)
        if (size_t query = blotted.find('?', userInfo); query != std::string::npos) BlotEncodedKeys(blotted, query + 1, t);
    t.shown = IsPostgresTarget(connection) ? ShownUri(connection, t) : blotted;
    std::sort(t.secrets.begin(), t.secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // libpq's reading of "u:p@ss@h" is "p", a part of the "p@ss" blotted:
    // the whole one is scrubbed, not every "p" of a message
    std::vector<std::string> kept;
    for (auto& s : t.secrets)
        if (std::none_of(kept.begin(), kept.end(), [&](const std::string& k) { return k.find(s) != std::string::npos; }))
            kept.push_back(std::move(s));
    t.secrets = std::move(kept);
    return t;
}

std::string Scrub(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3))
            text.replace(at, s.size(), "***");
    }
    return text;
}

}  // namespace frtgn::pg

namespace frtgn {

std::string HostStoreTarget(const std::string& target) { return IsPostgresTarget(target) ? target : target + "-web"; }

std::string shownTarget(const std::string& target) {
    pg::Target t = pg::DescribeTarget(target);
    return pg::Scrub(t.shown, t.secrets);
}

}  // namespace frtgn
