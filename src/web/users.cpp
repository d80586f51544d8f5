// Users and passwords of the web host.
#include "web/users.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "app/row_reader.h"
#include "app/run_register.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "web/sessions.h"

namespace frtgn::web {

namespace {

// sodium_init returns 1 when the library is already set up and a negative value only on failure,
// so both password functions can call this before each use without keeping a flag.
void InitSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// A hash to verify against when the user is unknown, so that the answer
// takes the same time whether the name exists or not.
const std::string& DummyHash() {
    // The static is initialised once, on the first call, and that call pays for a full Argon2
    // hash. Later calls only return it, leaving the verification as their cost. If hashing throws,
    // the next call tries again.
    static const std::string hash = HashPassword("not a password of anybody");
    return hash;
}

}  // namespace

// The match is exact and case-sensitive: "admin" gives a role, "Admin" gives none. These words
// must stay in step with RoleName, whose text AddUser and ChangeRole store and kUserReads parses
// back through here.
std::optional<Role> ParseRole(const std::string& text) {
    if (text == "analyst") return Role::Analyst;
    if (text == "approver") return Role::Approver;
    if (text == "admin") return Role::Admin;
    return std::nullopt;
}

const char* RoleName(Role role) {
    switch (role) {
        case Role::Analyst: return "analyst";
        case Role::Approver: return "approver";
        case Role::Admin: return "admin";
    }
    // Reached only by a value outside the enumeration, which is then named as the lowest role.
    return "analyst";
}

const char* RoleForPeople(Role role) {
    switch (role) {
        case Role::Analyst: return _("analyst");
        case Role::Approver: return _("approver");
        case Role::Admin: return _("administrator");
    }
    return _("analyst");
}

bool ValidUserName(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    // The bytes are taken as unsigned because std::isalnum is undefined for negative values, which
    // a plain char can hold for bytes from 0x80 up.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-')) return false;
    // Both names pass the character test above, but in a path they mean the folder itself and its
    // parent.
    return name != "." && name != "..";
}

namespace {

// Works byte by byte on its own copy, so the caller's text is unchanged. Under the C locale only A
// to Z change, and the bytes of multi-byte UTF-8 letters stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Passwords of ten characters or more found first in the lists of leaked
// passwords, and the words a payroll office would think of first.
constexpr std::array kCommonPasswords{
    "1234567890", "0123456789", "0987654321", "9876543210", "1234512345", "1122334455", "1q2w3e4r5t",
    "1qaz2wsx3edc", "qwertyuiop", "qwerty1234", "qwerty12345", "qwerty123456", "asdfghjkl1", "zxcvbnm123",
    "password12", "password123", "password1234", "password!1", "passw0rd12", "p@ssw0rd12", "iloveyou12",
    "iloveyou123", "princess123", "football123", "baseball123", "welcome123", "welcome1234", "abc1234567",
    "abcdefghij", "abcd123456", "a123456789", "123456789a", "12345678910", "123123123123", "123qweasdzxc",
    "qweasdzxc123", "letmein123", "monkey1234", "dragon1234", "sunshine123", "superman123", "trustno1234",
    "contrasena", "contrasena1", "contrasena123", "contraseña", "contraseña1", "contraseña123", "micontrasena",
    "teamo12345", "nomina1234", "nomina2024", "nomina2025", "nomina2026", "administrador", "administrator",
    "admin12345", "admin123456", "usuario1234", "usuario12345", "changeme123", "cambiame123", "bienvenido",
    "bienvenido1", "bienvenido123", "colombia123", "argentina123", "mexico1234", "espana1234", "barcelona1",
    "realmadrid", "realmadrid1", "estrella123", "tequiero123"};

// The characters of a UTF-8 text as code points (a byte that does not
// start one stands for itself).
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        // The lead byte tells how many continuation bytes should follow: 0xE2 is at least 0xE0 but
        // below 0xF0, so two.
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The shifted mask keeps the payload bits of the lead byte. For "€" (E2 82 AC) it is 0x0F,
        // leaving 2; the loop then adds six bits per byte, giving 0x82 and finally 0x20AC.
        char32_t cp = more == 0 ? c : c & (0x3F >> more);
        size_t j = 1;
        // Stops early at the end of the text or at a byte that is not a continuation, so a cut
        // sequence never reads past the end. As j starts at 1, the outer loop always advances.
        for (; j <= static_cast<size_t>(more) && i + j < text.size() && (text[i + j] & 0xC0) == 0x80; ++j)
            cp = (cp << 6) | (text[i + j] & 0x3F);
        out.push_back(cp);
        i += j;
    }
    return out;
}

// A password of one character again and again, or a run up or down the
// digits or the alphabet.
bool Monotonous(const std::string& text) {
    const std::vector<char32_t> p = CodePoints(text);
    // All three start true and are only ever cleared, so an empty or one-character text counts as
    // monotonous. "abcdefghij" keeps `up` to the end; "1234567890" loses it at the step from 9 to
    // 0 and is caught by the list of common passwords instead.
    bool same = true, up = true, down = true;
    for (size_t i = 1; i < p.size(); ++i) {
        same = same && p[i] == p[0];
        up = up && p[i] == p[i - 1] + 1;
        down = down && p[i] == p[i - 1] - 1;
    }
    return same || up || down;
}

}  // namespace

void CheckNewPassword(const std::string& password, const std::string& name) {
    // Only builds the error; each check below throws it. The checks run in order, so the user
    // hears of the first rule broken.
    auto refuse = [](const char* text) { return UsageError(Refusal{text, Control::Password}); };
    // characters, not bytes: "€€€€" is four
    const size_t characters = CodePoints(password).size();
    if (characters < 10) throw refuse(N_("the password must have at least 10 characters"));
    // CodePoints consumes at most four bytes per character, so 1024 characters fit in 4096 bytes.
    // Authenticate turns away anything above the same byte limit, so raising it here alone would
    // admit passwords that cannot sign in.
    if (characters > 1024 || password.size() > 4096) throw refuse(N_("the password must have at most 1024 characters"));
    const std::string lower = Lower(password), user = Lower(name);
    // A name of four bytes or more may not appear anywhere in the password, while a shorter one is
    // refused only as the whole password: "maria" rules out "Maria-2024-x", but "ana" does not
    // rule out "banana-split-7".
    if (!user.empty() && (lower == user || (user.size() >= 4 && lower.find(user) != std::string::npos)))
        throw refuse(N_("the password must not be or hold the user's name"));
    if (Monotonous(lower)) throw refuse(N_("the password must not be one character repeated or a plain sequence"));
    // Compares whole passwords in lower case, so entries of the list must be written in lower case
    // to match. A common password with something added passes this check.
    for (const char* common : kCommonPasswords)
        if (lower == common) throw refuse(N_("the password is one of the most common passwords: choose another"));
}

std::string HashPassword(const std::string& password) {
    InitSodium();
    // The result is a zero-terminated text that carries the algorithm, its cost settings and a
    // random salt. It therefore needs no salt column, and hashing the same password twice gives
    // different texts.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    InitSodium();
    // The salt and costs are read from the stored hash, so hashes made with other cost settings
    // still verify. A text that is not a valid hash gives false, not an exception.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

// A row of USR read by name: the user, its role as stored (none when the
// text names no role) and its password's hash.
struct UserRow {
    User user;
    // Kept apart from user.role, which cannot express "unknown". Authenticate relies on this one
    // to refuse such a user.
    std::optional<Role> role;
    std::string hash;
};
const ColumnRead<UserRow> kUserReads[] = {
    {"USUARIO", "", [](UserRow& u, const Cell& c) { u.user.name = c.asText(); }},
    {"ROL", "",
     [](UserRow& u, const Cell& c) {
         u.role = ParseRole(c.asText());
         // An unreadable role is shown as the lowest one, so ListUsers can still list the row.
         u.user.role = u.role.value_or(Role::Analyst);
     }},
    {"CLAVE", "", [](UserRow& u, const Cell& c) { u.hash = c.asText(); }},
    {"CREADO", "", [](UserRow& u, const Cell& c) { u.user.created = c.asText(); }},
    {"SELLO", "", [](UserRow& u, const Cell& c) { u.user.stamp = c.asText(); }},
};

// The rows of USR a statement picks (`tail`: its WHERE and ORDER BY), with
// the columns named in `columns`.
std::vector<UserRow> ReadUsers(Backend& be, std::span<const std::string_view> columns, const std::string& tail,
                               std::span<const Cell> params = {}) {
    // `tail` becomes part of the SQL as it stands, so it must be fixed text, with values passed
    // through `params`.
    auto c = be.query("SELECT " + SelectList<UserRow>(kUserReads, "", columns) + " FROM USR" + tail, params);
    RowReader<UserRow> read(*c, kUserReads);
    std::vector<UserRow> out;
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(read(row));
    return out;
}

// CLAVE is left out, so a plain lookup does not fetch the password's hash.
constexpr std::string_view kUserColumns[] = {"USUARIO", "ROL", "CREADO", "SELLO"};
constexpr std::string_view kSignInColumns[] = {"USUARIO", "ROL", "CLAVE", "CREADO", "SELLO"};
// Without SELLO here, the users ListUsers returns have an empty stamp.
constexpr std::string_view kListColumns[] = {"USUARIO", "ROL", "CREADO"};

// The user's row when there is one.
std::optional<User> FindUser(Backend& be, const std::string& name) {
    Cell key[] = {Cell::text(name)};
    std::vector<UserRow> rows = ReadUsers(be, kUserColumns, " WHERE USUARIO = ?", key);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().user);
}

// A change of the user: its stamp changes with it, so that every session
// opened before ends, in whatever process it was opened.
void ChangeUser(Backend& be, const std::string& name, const char* column, const std::string& value) {
    // `column` is pasted into the statement below and must be a fixed name; the callers pass "ROL"
    // and "CLAVE". The user is looked up first because an UPDATE that matches no row would pass
    // without an error.
    if (!FindUser(be, name))
        throw UsageError(Refusal{N_("there is no user '{value}'"), Control::User, {{"value", name}}});
    Cell vals[] = {Cell::text(value), Cell::text(RandomToken(16)), Cell::text(name)};
    // One transaction covers both statements, so the new stamp and the removal of the sessions are
    // committed together.
    be.begin();
    be.execute(std::string("UPDATE USR SET ") + column + " = ?, SELLO = ? WHERE USUARIO = ?", vals);
    // Reuses the third value, the name, as this statement's only parameter; reordering `vals`
    // would break it.
    be.execute("DELETE FROM SES WHERE USUARIO = ?", std::span<const Cell>(vals + 2, 1));
    be.commit();
}

}  // namespace

void AddUser(Backend& be, const std::string& name, Role role, const std::string& password) {
    if (!ValidUserName(name))
        throw UsageError(Refusal{N_("user name '{value}' is not valid: use 1 to 20 letters, digits, '.', '_' or '-'"),
                                 Control::User,
                                 {{"value", name}}});
    CheckNewPassword(password, name);
    // Looked up before the password is hashed below, so a name already taken does not cost an
    // Argon2 run.
    if (FindUser(be, name))
        throw UsageError(Refusal{N_("user '{value}' already exists (frtgn user remove {value} first)"), Control::User,
                                 {{"value", name}}, N_("user '{value}' already exists")});
    // Columns and values are paired by position, so both lists must keep the same order.
    std::vector<std::string> cols{"USUARIO", "ROL", "CLAVE", "CREADO", "SELLO"};
    Cell vals[] = {Cell::text(name), Cell::text(RoleName(role)), Cell::text(HashPassword(password)),
                   Cell::text(LocalTime()), Cell::text(RandomToken(16))};
    be.insert("USR", cols, vals);
}

std::vector<User> ListUsers(Backend& be) {
    std::vector<User> users;
    for (UserRow& u : ReadUsers(be, kListColumns, " ORDER BY USUARIO")) users.push_back(std::move(u.user));
    return users;
}

bool RemoveUser(Backend& be, const std::string& name) {
    // An unknown name returns false before a transaction is opened.
    if (!FindUser(be, name)) return false;
    Cell key[] = {Cell::text(name)};
    be.begin();
    be.execute("DELETE FROM USR WHERE USUARIO = ?", key);
    be.execute("DELETE FROM SES WHERE USUARIO = ?", key);
    be.commit();
    return true;
}

void ChangeRole(Backend& be, const std::string& name, Role role) { ChangeUser(be, name, "ROL", RoleName(role)); }

void SetPassword(Backend& be, const std::string& name, const std::string& password) {
    CheckNewPassword(password, name);
    // The argument is evaluated before ChangeUser starts, so the slow hashing is done before its
    // transaction opens.
    ChangeUser(be, name, "CLAVE", HashPassword(password));
}

bool UserExists(Backend& be, const std::string& name) {
    if (!ValidUserName(name)) return false;
    Cell key[] = {Cell::text(name)};
    std::vector<Cell> row;
    return be.query("SELECT 1 FROM USR WHERE USUARIO = ?", key)->next(row);
}

std::optional<Language> StoredLanguage(const std::string& code) {
    if (code == "es") return Language::Spanish;
    if (code == "en") return Language::English;
    return std::nullopt;
}

// No language is stored as NULL. SELLO is left alone, unlike in ChangeUser, which is why the
// sessions go on; an unknown name changes no row and raises no error.
void SetUserLanguage(Backend& be, const std::string& name, std::optional<Language> language) {
    Cell vals[] = {language ? Cell::text(LanguageCode(*language)) : Cell::null(), Cell::text(name)};
    be.execute("UPDATE USR SET IDIOMA = ? WHERE USUARIO = ?", vals);
}

std::optional<User> Authenticate(Backend& be, const std::string& name, const std::string& password) {
    if (!ValidUserName(name) || password.size() > 4096) {
        // The result is dropped on purpose: the call only spends the time a real check would. The
        // cut to 4096 bytes bounds the work for an oversized password.
        VerifyPassword(DummyHash(), password.substr(0, 4096));
        return std::nullopt;
    }
    Cell key[] = {Cell::text(name)};
    std::vector<UserRow> rows = ReadUsers(be, kSignInColumns, " WHERE USUARIO = ?", key);
    if (rows.empty()) {
        VerifyPassword(DummyHash(), password);
        return std::nullopt;
    }
    if (!VerifyPassword(rows.front().hash, password)) return std::nullopt;
    // Tested after the password, so a row whose role cannot be read still takes the time of a full
    // verification.
    if (!rows.front().role) return std::nullopt;
    User u = std::move(rows.front().user);
    // Reached only once the password and the role have passed, so a failed sign-in writes nothing
    // to USR.
    if (u.stamp.empty()) {
        // a user put in by other means than frtgn
        u.stamp = RandomToken(16);
        Cell vals[] = {Cell::text(u.stamp), Cell::text(u.name)};
        be.execute("UPDATE USR SET SELLO = ? WHERE USUARIO = ? AND SELLO IS NULL", vals);
    }
    return u;
}

}  // namespace frtgn::web
