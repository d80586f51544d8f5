// The sign-in throttle's counts and waits.
#include "web/throttle.h"

#include <algorithm>
#include <thread>

namespace frtgn::web {

SignInThrottle::SignInThrottle(Limits limits) : limits_(limits), checks_(std::clamp(limits.parallelChecks, 1, 64)) {}

SignInThrottle::Clock::duration SignInThrottle::Delay(int failures, int free) const {
    if (failures < free) return Clock::duration::zero();
    const int doublings = std::min(failures - free, 16);
    return std::min<Clock::duration>(std::chrono::seconds(int64_t{1} << doublings), limits_.longestDelay);
}

SignInThrottle::Entry& SignInThrottle::At(const std::string& key) {
    const auto now = Clock::now();
    if (auto it = entries_.find(key); it != entries_.end()) {
        if (it->second.failures > 0 && now - it->second.last > limits_.memory) it->second.failures = 0;
        return it->second;
    }
    if (entries_.size() >= limits_.entries) {
        // forgotten failures go first, then the oldest
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->second.last > limits_.memory ? entries_.erase(it) : std::next(it);
        while (entries_.size() >= limits_.entries) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.last < oldest->second.last) oldest = it;
            entries_.erase(oldest);
        }
    }
    return entries_[key];
}

std::unique_ptr<SignInThrottle::Turn> SignInThrottle::Take(const std::string& name, const std::string& address,
                                                           int& retryAfter) {
    const std::string nameKey = "name:" + name.substr(0, 64), addressKey = "address:" + address;
    std::shared_ptr<std::timed_mutex> checking;
    {
        std::lock_guard lock(mutex_);
        checking = At(nameKey).checking;
    }
    // one check at a time per name; the others wait their turn, not for ever
    const auto start = Clock::now();
    std::unique_lock turn(*checking, std::defer_lock);
    if (!turn.try_lock_for(limits_.longestWait)) {
        retryAfter = static_cast<int>(limits_.longestWait.count());
        return nullptr;
    }
    Clock::time_point next;
    {
        std::lock_guard lock(mutex_);
        next = std::max(At(nameKey).next, At(addressKey).next);
    }
    const auto now = Clock::now();
    if (next - now > limits_.longestWait - (now - start)) {
        retryAfter = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(next - now).count());
        return nullptr;
    }
    if (next > now) std::this_thread::sleep_until(next);
    return std::make_unique<Turn>(*this, nameKey, addressKey, std::move(turn));
}

void SignInThrottle::Failed(Turn& t) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    for (const auto& [key, free] : {std::pair{t.name_, limits_.freeNameFailures}, {t.address_, limits_.freeAddressFailures}}) {
        Entry& e = At(key);
        ++e.failures;
        e.last = now;
        e.next = now + Delay(e.failures, free);
    }
}

// The address's count only: an attacker's failures on a name stay when its
// user signs in meanwhile.
void SignInThrottle::Succeeded(Turn& t) {
    std::lock_guard lock(mutex_);
    Entry& e = At(t.address_);
    e.failures = 0;
    e.next = Clock::time_point();
}

}  // namespace frtgn::web
