// Failed sign-ins slow the next attempts down without locking anybody out:
// each user name and each client address has a delay that grows with its
// recent failures (none for the first few, then 1, 2, 4 ... 60 seconds),
// a sign-in waits out its delay before its password is checked, at most
// one password check runs at a time per name (and a few in all: each takes
// 64 MiB), and an address's count is cleared by a successful sign-in from
// it. A wait longer than a request should take is answered at once with
// 429 and the seconds to wait. The counts are kept for a bounded number of
// names and addresses.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>

namespace frtgn::web {

class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int freeNameFailures = 3;      // failures of a name before it is slowed down
        int freeAddressFailures = 20;  // ... of an address
        std::chrono::seconds longestDelay{60};
        std::chrono::seconds longestWait{10};  // a longer wait is answered with 429
        std::chrono::minutes memory{15};       // failures older than this are forgotten
        size_t entries = 10000;                // names and addresses kept at most
        int parallelChecks = 4;                // password checks at once in all
    };
    explicit SignInThrottle(Limits limits);
    explicit SignInThrottle() : SignInThrottle(Limits{}) {}

    // The right to check a password of `name` from `address`, held until
    // the check is over; nothing when the wait would be too long (then
    // `retryAfter` says how many seconds to wait).
    class Turn;
    std::unique_ptr<Turn> Take(const std::string& name, const std::string& address, int& retryAfter);
    void Failed(Turn& turn);
    void Succeeded(Turn& turn);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last, next;  // the last failure; no check before `next`
        std::shared_ptr<std::timed_mutex> checking = std::make_shared<std::timed_mutex>();
    };
    Entry& At(const std::string& key);  // under mutex_
    Clock::duration Delay(int failures, int free) const;

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::counting_semaphore<64> checks_;
    friend class Turn;
};

class SignInThrottle::Turn {
public:
    Turn(SignInThrottle& t, std::string name, std::string address, std::unique_lock<std::timed_mutex> lock)
        : throttle_(t), name_(std::move(name)), address_(std::move(address)), lock_(std::move(lock)) {
        throttle_.checks_.acquire();
    }
    ~Turn() { throttle_.checks_.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    friend class SignInThrottle;
    SignInThrottle& throttle_;
    std::string name_, address_;
    std::unique_lock<std::timed_mutex> lock_;
};

}  // namespace frtgn::web
