// The sign-in throttle's counts and waits.
#include "web/throttle.h"

#include <algorithm>
#include <tuple>

namespace frtgn::web {

// Delays password checks after failed sign-ins, counted per name and per address. A caller gets a
// Turn from Take, checks the password, and reports Failed or Succeeded while it still holds the
// Turn, whose end frees the check slot and both locks. The counts are guarded by mutex_, which is
// never held during a wait. The number of slots is clamped because the semaphore holds at most 64
// and with none no check could start; limits_ is declared before checks_, so it is ready to be
// read here.
SignInThrottle::SignInThrottle(Limits limits) : limits_(std::move(limits)), checks_(std::clamp(limits_.parallelChecks, 1, 64)) {}

// Failed counts the new failure before it asks. With 10 free, the tenth failure costs 1 second,
// the eleventh 2, and the sixteenth 64, cut to 60. The cap of 16 doublings keeps the shift in
// range however long the failures go on.
SignInThrottle::Clock::duration SignInThrottle::Delay(int failures, int free, Clock::duration longest) const {
    if (failures < free) return Clock::duration::zero();
    const int doublings = std::min(failures - free, 16);
    return std::min<Clock::duration>(std::chrono::seconds(int64_t{1} << doublings), longest);
}

SignInThrottle::Entry& SignInThrottle::At(const std::string& key) {
    const auto now = limits_.now();
    if (auto it = entries_.find(key); it != entries_.end()) {
        if (it->second.failures > 0 && now - it->second.last > limits_.memory) {
            // Only the count is reset: the entry and its mutex stay, since another attempt may be
            // holding them.
            it->second.failures = 0;
            it->second.next = Clock::time_point();
        }
        return it->second;
    }
    if (entries_.size() >= limits_.entries) {
        // forgotten failures go first, then the oldest; an entry whose turn
        // somebody holds stays (its lock must outlive the holder)
        auto unused = [](const Entry& e) { return e.turn.use_count() == 1; };  // under mutex_, no Take holds it
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->second.last > limits_.memory && unused(it->second) ? entries_.erase(it) : std::next(it);
        while (entries_.size() >= limits_.entries) {
            // An entry that never failed still has the clock's zero time as its last failure, so
            // it counts as older than those with failures.
            auto oldest = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (unused(it->second) && (oldest == entries_.end() || it->second.last < oldest->second.last)) oldest = it;
            if (oldest == entries_.end()) break;
            entries_.erase(oldest);
        }
    }
    return entries_[key];
}

std::unique_ptr<SignInThrottle::Turn> SignInThrottle::Take(const std::string& name, const std::string& address,
                                                           int& retryAfter) {
    // The prefixes keep a name and an address with the same text apart in the one map. Names alike
    // in their first 64 bytes share a count.
    const std::string nameKey = "name:" + name.substr(0, 64), addressKey = "address:" + address;
    auto refuse = [&](Clock::duration wait) {
        // Rounded up, so that a client does not come back early: 1.2 seconds become 2, and the
        // answer is at least 1.
        retryAfter = std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(wait).count()));
        return nullptr;
    };
    std::shared_ptr<std::timed_mutex> addressLock, nameLock;
    {
        std::lock_guard lock(mutex_);
        // Copying the pointer raises its use count, which keeps the entry from being evicted, even
        // by the next call to At.
        addressLock = At(addressKey).turn;
        nameLock = At(nameKey).turn;
    }
    // one attempt at a time per address: its queued attempts wait here,
    // holding nothing of the name's
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock addressTurn(*addressLock, std::defer_lock);
    if (!addressTurn.try_lock_for(limits_.longestWait)) return refuse(limits_.longestWait);
    const auto left = [&] { return limits_.longestWait - (std::chrono::steady_clock::now() - start); };
    Clock::time_point next;
    {
        std::lock_guard lock(mutex_);
        // Read only once the address's turn is held, because the attempt before it may have failed
        // meanwhile and moved the time on.
        next = std::max(At(nameKey).next, At(addressKey).next);
    }
    const auto now = limits_.now();
    // One budget covers queue and delay: after 4 of 10 seconds in the queue, a delay of 8 is
    // refused, with 8 as the seconds to wait.
    if (next - now > left()) return refuse(next - now);
    if (next > now) limits_.sleepUntil(next);
    // the check itself: one at a time per name, a few in all
    std::unique_lock nameTurn(*nameLock, std::defer_lock);
    if (!nameTurn.try_lock_for(std::max<Clock::duration>(left(), Clock::duration::zero())))
        return refuse(limits_.longestWait);
    // The slot is taken last, so an attempt queued for its name does not keep one from others.
    if (!checks_.try_acquire_for(std::max<Clock::duration>(left(), Clock::duration::zero())))
        return refuse(limits_.longestWait);
    return std::make_unique<Turn>(*this, nameKey, addressKey, addressLock, nameLock, std::move(addressTurn), std::move(nameTurn));
}

void SignInThrottle::Failed(Turn& t) {
    const auto now = limits_.now();
    std::lock_guard lock(mutex_);
    for (const auto& [key, free, longest] :
         {std::tuple{t.name_, limits_.freeNameFailures, Clock::duration(limits_.longestNameDelay)},
          {t.address_, limits_.freeAddressFailures, Clock::duration(limits_.longestDelay)}}) {
        Entry& e = At(key);
        ++e.failures;
        e.last = now;
        e.next = now + Delay(e.failures, free, longest);
    }
}

// The name's count and the address's: the user is who it says.
void SignInThrottle::Succeeded(Turn& t) {
    std::lock_guard lock(mutex_);
    for (const auto& key : {t.name_, t.address_}) {
        Entry& e = At(key);
        e.failures = 0;
        // Take looks at this time, not at the count, so clearing the count alone would leave a
        // delay pending.
        e.next = Clock::time_point();
    }
}

}  // namespace frtgn::web
