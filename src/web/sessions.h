// Sessions of signed-in users. A session
// is a random token (the cookie; the store keeps only its hash) with its
// user, CSRF token and expiry.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "web/db_pool.h"
#include "web/users.h"

namespace frtgn::web {

// `bytes` random bytes as hexadecimal text (libsodium's generator).
std::string RandomToken(size_t bytes = 32);
// Compares two tokens in a time that does not depend on where they differ.
bool SameToken(const std::string& a, const std::string& b);

struct Session {
    std::string user;
    Role role = Role::Analyst;
    std::string csrf;
    std::optional<Language> language;  // the user's choice for the pages
};

// The sessions, kept in table SES of the web host's store, so that every
// serve process on the payroll database shares them. Each lookup reads the
// session's user again: a user removed or changed (role, password) by any
// process has no session any more.
class SessionStore {
public:
    // A session ends `idle` after its last use, and `absolute` after sign-in.
    SessionStore(DbPool& store, std::chrono::seconds idle, std::chrono::seconds absolute)
        : store_(store), idle_(idle), absolute_(absolute) {}

    // A new session for `user`; returns its token (the cookie's value).
    std::string Open(const User& user);
    // The session of `token` when it is live, with its user's present role.
    [[nodiscard]] std::optional<Session> Find(const std::string& token);
    void Close(const std::string& token);

private:
    DbPool& store_;
    std::chrono::seconds idle_, absolute_;
};

}  // namespace frtgn::web
