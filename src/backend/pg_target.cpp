// What a PostgreSQL connection string may show of itself: a URI without the
// password of its user information or its query, key/value pairs without the
// password pair. The passwords are gathered from libpq's own reading of the
// string and from a scan of the text (a string libpq cannot read may still
// carry one), so a message that echoes them can be scrubbed.
#include "backend/pg_target.h"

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

// Collects a password as written and as decoded.
void AddSecret(Target& t, std::string_view s) {
    if (s.empty()) return;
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
        if (PercentDecode(item.substr(0, eq)) == "password") {
            if (eq != std::string_view::npos) AddSecret(t, item.substr(eq + 1));
            continue;
        }
        kept += kept.empty() ? "" : "&";
        kept.append(item);
    }
    return kept;
}

// A URI as shown. It mirrors libpq's reading: user information ends at the
// first '@' met before any '/'.
std::string ShownUri(const std::string& uri, Target& t) {
    size_t start = uri.find("://") + 3;
    size_t end = uri.find_first_of("@/", start);
    std::string shown = uri.substr(0, start);
    size_t rest = start;
    if (end != std::string::npos && uri[end] == '@') {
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

// Key/value pairs as libpq read them, without the password.
std::string ShownPairs(const PQconninfoOption* opts) {
    std::string shown;
    for (const PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val || std::strcmp(o->keyword, "password") == 0) continue;
        if (!shown.empty()) shown += ' ';
        shown += o->keyword;
        shown += '=';
        shown += o->val;
    }
    return shown.empty() ? "(default connection)" : shown;
}

// Every "password = value" of the text, quoted or not.
void ScanPasswordPairs(std::string_view text, Target& t) {
    for (size_t at = text.find("password"); at != std::string::npos; at = text.find("password", at + 1)) {
        size_t p = text.find_first_not_of(" \t", at + 8);
        if (p == std::string::npos || text[p] != '=') continue;
        p = text.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos) continue;
        if (text[p] == '\'') {
            size_t e = text.find('\'', p + 1);
            AddSecret(t, text.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1));
        } else {
            size_t e = text.find_first_of(" \t&", p);
            AddSecret(t, text.substr(p, e == std::string::npos ? std::string::npos : e - p));
        }
    }
}

// A user-and-password part written without the URI's "//"
// ("postgresql:/user:PW@/db", "postgres:user:PW@host"): the text between the
// colon and the "@" of each user part is taken for a password.
void ScanUserInfo(std::string_view text, Target& t) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        size_t p = text.find_last_of(":/", at == 0 ? 0 : at - 1);
        if (p == std::string::npos || text[p] != ':' || p + 1 >= at) continue;
        AddSecret(t, text.substr(p + 1, at - p - 1));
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
    }
    if (IsPostgresTarget(connection))
        t.shown = ShownUri(connection, t);
    else
        t.shown = opts ? ShownPairs(opts) : "(connection string)";
    if (opts) PQconninfoFree(opts);
    ScanPasswordPairs(connection, t);
    ScanUserInfo(connection, t);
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

}  // namespace frtgn::pg

namespace frtgn {

std::string shownTarget(const std::string& target) {
    if (IsPostgresTarget(target)) {
        pg::Target t = pg::DescribeTarget(target);
        return pg::Scrub(t.shown, t.secrets);
    }
    if (target.find("password") == std::string::npos && target.find('@') == std::string::npos) return target;
    return pg::Scrub(target, pg::DescribeTarget(target).secrets);
}

}  // namespace frtgn
