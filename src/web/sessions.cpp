// Session tokens, their expiry, and the sign-in limiter.
#include "web/sessions.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace frtgn::web {

std::string RandomToken(size_t bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

bool SameToken(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string SessionStore::Open(const User& user) {
    std::string token = RandomToken();
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    // expired sessions go when new ones come
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = (now - it->second.lastUse > idle_ || now - it->second.opened > absolute_) ? sessions_.erase(it) : ++it;
    sessions_[token] = Entry{Session{user.name, user.role, RandomToken()}, now, now};
    return token;
}

std::optional<Session> SessionStore::Find(const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(token);
    if (it == sessions_.end()) return std::nullopt;
    if (now - it->second.lastUse > idle_ || now - it->second.opened > absolute_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.lastUse = now;
    return it->second.session;
}

void SessionStore::Close(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
}

void SessionStore::CloseUser(const std::string& user) {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = it->second.session.user == user ? sessions_.erase(it) : ++it;
}

int SignInLimiter::Wait(const std::string& key) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    if (now - it->second.first >= window_) {
        entries_.erase(it);
        return 0;
    }
    if (it->second.failures < limit_) return 0;
    auto left = std::chrono::duration_cast<std::chrono::seconds>(window_ - (now - it->second.first)).count();
    return static_cast<int>(left < 1 ? 1 : left);
}

void SignInLimiter::Failed(const std::string& key) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto& e = entries_[key];
    if (e.failures == 0 || now - e.first >= window_) e = Entry{0, now};
    ++e.failures;
}

void SignInLimiter::Succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

}  // namespace frtgn::web
