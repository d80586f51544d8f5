// Session tokens and their expiry.
#include "web/sessions.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "app/row_reader.h"
#include "backend/backend.h"

namespace frtgn::web {

// Opens, finds and closes sessions kept as rows of SES, each under the hash of its token. Open
// writes the row and hands the plain token back; Find and Close hash the token they are given to
// reach the same row. Find joins that row to its user and checks both age limits before it returns
// a Session. Tokens come from libsodium, which must be initialised first, and sodium_bin2hex
// writes a closing zero: 32 bytes need a buffer of 65 characters, and the last is dropped.
std::string RandomToken(size_t bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

// sodium_memcmp reads the same number of bytes from both sides, so the lengths are compared first.
// Two empty tokens do not match, so an absent token never passes for another absent one.
bool SameToken(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// Wall-clock seconds, since the values are stored in SES and compared later, perhaps by another
// process; a steady clock's readings would mean nothing there.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The store keeps the hash of a token, never the token: its rows open no session.
std::string TokenHash(const std::string& token) {
    // No key is passed, so the same token gives the same hash in every process. The 32 bytes
    // become 64 digits and a closing zero.
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace

// The user's stamp is copied into the row, and Find asks for it to equal the user's present one: a
// new stamp ends the sessions opened under the old.
std::string SessionStore::Open(const User& user) {
    const std::string token = RandomToken();
    const int64_t now = Now();
    auto db = store_.Borrow();
    // expired sessions go when new ones come
    Cell old[] = {Cell::integer(now - idle_.count()), Cell::integer(now - absolute_.count())};
    db->execute("DELETE FROM SES WHERE USADA < ? OR ABIERTA < ?", old);
    const std::vector<std::string> cols{"TOKEN", "USUARIO", "SELLO", "CSRF", "ABIERTA", "USADA"};
    Cell vals[] = {Cell::text(TokenHash(token)), Cell::text(user.name), Cell::text(user.stamp),
                   Cell::text(RandomToken()),    Cell::integer(now),    Cell::integer(now)};
    db->insert("SES", cols, vals);
    return token;
}

namespace {
// A session's row (SES) with its user's role (USR), read by name.
struct SessionRow {
    std::string user, csrf;
    std::optional<Role> role;
    int64_t opened = 0, used = 0;
    std::optional<Language> language;
};
const ColumnRead<SessionRow> kSessionReads[] = {
    {"USUARIO", "S.USUARIO", [](SessionRow& s, const Cell& c) { s.user = c.asText(); }},
    {"ROL", "U.ROL", [](SessionRow& s, const Cell& c) { s.role = ParseRole(c.asText()); }},
    {"CSRF", "S.CSRF", [](SessionRow& s, const Cell& c) { s.csrf = c.asText(); }},
    {"ABIERTA", "S.ABIERTA", [](SessionRow& s, const Cell& c) { s.opened = c.asInteger(); }},
    {"USADA", "S.USADA", [](SessionRow& s, const Cell& c) { s.used = c.asInteger(); }},
    {"IDIOMA", "U.IDIOMA", [](SessionRow& s, const Cell& c) { s.language = StoredLanguage(c.asText()); }},
};
}  // namespace

std::optional<Session> SessionStore::Find(const std::string& token) {
    // Tokens made by Open have 64 characters; an overlong one is turned away before any hashing or
    // borrowed connection.
    if (token.empty() || token.size() > 128) return std::nullopt;
    const int64_t now = Now();
    const std::string hash = TokenHash(token);
    auto db = store_.Borrow();
    Cell key[] = {Cell::text(hash)};
    std::optional<SessionRow> found;
    {
        // The inner join gives no row when the user is gone or the stamp differs. The cursor lives
        // in this block only, so it is finished before the connection runs the statements below.
        auto c = db->query("SELECT " + SelectList<SessionRow>(kSessionReads) +
                               " FROM SES S JOIN USR U ON U.USUARIO = S.USUARIO AND U.SELLO = S.SELLO "
                               "WHERE S.TOKEN = ?",
                           key);
        RowReader<SessionRow> read(*c, kSessionReads);
        std::vector<Cell> row;
        if (!c->next(row)) return std::nullopt;
        found = read(row);
    }
    const std::optional<Role> role = found->role;
    const int64_t opened = found->opened, used = found->used;
    // Use renews the idle time but not the absolute one. With an idle limit of 1800 seconds, a
    // session last used 1800 seconds ago is live, and at 1801 its row is deleted.
    if (!role || now - used > idle_.count() || now - opened > absolute_.count()) {
        db->execute("DELETE FROM SES WHERE TOKEN = ?", key);
        return std::nullopt;
    }
    // its idle time starts again (written at most every few seconds)
    if (now - used >= 5) {
        // A use within 5 seconds of the stored one is not written: stored at 100 and used at 104,
        // the idle time still counts from 100.
        Cell touch[] = {Cell::integer(now), Cell::text(hash)};
        db->execute("UPDATE SES SET USADA = ? WHERE TOKEN = ?", touch);
    }
    return Session{found->user, *role, found->csrf, found->language};
}

void SessionStore::Close(const std::string& token) {
    if (token.empty() || token.size() > 128) return;
    Cell key[] = {Cell::text(TokenHash(token))};
    auto db = store_.Borrow();
    db->execute("DELETE FROM SES WHERE TOKEN = ?", key);
}

}  // namespace frtgn::web
