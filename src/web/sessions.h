// Sessions of signed-in users and the limit on sign-in attempts. A session
// is a random token (the cookie) with its user, role, CSRF token and expiry;
// it lives in this process's memory only, so a restart signs everybody out.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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
};

class SessionStore {
public:
    using Clock = std::chrono::steady_clock;
    // A session ends `idle` after its last use, and `absolute` after sign-in.
    SessionStore(std::chrono::seconds idle, std::chrono::seconds absolute) : idle_(idle), absolute_(absolute) {}

    // A new session for `user`; returns its token.
    std::string Open(const User& user);
    // The session of `token` when it is live (its idle time starts again).
    std::optional<Session> Find(const std::string& token);
    void Close(const std::string& token);
    // Ends every session of `user` (the user was removed).
    void CloseUser(const std::string& user);

private:
    struct Entry {
        Session session;
        Clock::time_point opened, lastUse;
    };
    std::chrono::seconds idle_, absolute_;
    std::mutex mutex_;
    std::map<std::string, Entry> sessions_;
};

// Failed sign-ins counted per user name and per client address in a sliding
// window: past `limit` failures the next attempt is refused until the
// window has moved on.
class SignInLimiter {
public:
    using Clock = std::chrono::steady_clock;
    SignInLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}
    // Seconds to wait before `key` may try again; 0 when it may now.
    int Wait(const std::string& key);
    void Failed(const std::string& key);
    void Succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point first;
    };
    int limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace frtgn::web
