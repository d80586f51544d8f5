// Users and passwords of the web host.
#include "web/users.h"

#include <sodium.h>

#include <stdexcept>

#include "app/run_register.h"
#include "app/run_types.h"
#include "backend/backend.h"

namespace frtgn::web {

namespace {

void InitSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// A hash to verify against when the user is unknown, so that the answer
// takes the same time whether the name exists or not.
const std::string& DummyHash() {
    static const std::string hash = HashPassword("not a password of anybody");
    return hash;
}

}  // namespace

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
    return "analyst";
}

bool ValidUserName(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-')) return false;
    return name != "." && name != "..";
}

void CheckNewPassword(const std::string& password) {
    if (password.size() < 8)
        throw UsageError(Refusal{N_("the password must have at least 8 characters"), Control::Password});
    if (password.size() > 1024)
        throw UsageError(Refusal{N_("the password must have at most 1024 characters"), Control::Password});
}

std::string HashPassword(const std::string& password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    InitSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void AddUser(Backend& be, const std::string& name, Role role, const std::string& password) {
    if (!ValidUserName(name))
        throw UsageError(Refusal{N_("user name '{value}' is not valid: use 1 to 20 letters, digits, '.', '_' or '-'"),
                                 Control::User,
                                 {{"value", name}}});
    CheckNewPassword(password);
    Cell key[] = {Cell::text(name)};
    std::vector<Cell> row;
    if (be.query("SELECT 1 FROM USR WHERE USUARIO = ?", key)->next(row))
        throw UsageError(Refusal{N_("user '{value}' already exists (frtgn user remove {value} first)"), Control::User,
                                 {{"value", name}}, N_("user '{value}' already exists")});
    std::vector<std::string> cols{"USUARIO", "ROL", "CLAVE", "CREADO"};
    Cell vals[] = {Cell::text(name), Cell::text(RoleName(role)), Cell::text(HashPassword(password)),
                   Cell::text(LocalTime())};
    be.insert("USR", cols, vals);
}

std::vector<User> ListUsers(Backend& be) {
    std::vector<User> users;
    auto c = be.query("SELECT USUARIO, ROL, CREADO FROM USR ORDER BY USUARIO");
    std::vector<Cell> row;
    while (c->next(row)) {
        User u;
        u.name = row[0].asText();
        u.role = ParseRole(row[1].asText()).value_or(Role::Analyst);
        u.created = row[2].asText();
        users.push_back(std::move(u));
    }
    return users;
}

bool RemoveUser(Backend& be, const std::string& name) {
    Cell key[] = {Cell::text(name)};
    std::vector<Cell> row;
    if (!be.query("SELECT 1 FROM USR WHERE USUARIO = ?", key)->next(row)) return false;
    be.execute("DELETE FROM USR WHERE USUARIO = ?", key);
    return true;
}

std::optional<User> Authenticate(Backend& be, const std::string& name, const std::string& password) {
    if (!ValidUserName(name) || password.size() > 1024) {
        VerifyPassword(DummyHash(), password.substr(0, 1024));
        return std::nullopt;
    }
    Cell key[] = {Cell::text(name)};
    std::vector<Cell> row;
    auto c = be.query("SELECT USUARIO, ROL, CLAVE, CREADO FROM USR WHERE USUARIO = ?", key);
    if (!c->next(row)) {
        VerifyPassword(DummyHash(), password);
        return std::nullopt;
    }
    if (!VerifyPassword(row[2].asText(), password)) return std::nullopt;
    auto role = ParseRole(row[1].asText());
    if (!role) return std::nullopt;
    return User{row[0].asText(), *role, row[3].asText()};
}

}  // namespace frtgn::web
