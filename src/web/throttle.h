// Failed sign-ins slow the next attempts down without locking anybody out.
// The client address carries the throttle: its attempts are taken one at a
// time, and after a few free failures each waits 1, 2, 4 ... 60 seconds
// before its password is checked. The user name is slowed only softly (at
// most a couple of seconds after its free failures), so an attacker
// guessing a name from elsewhere never keeps its owner out; a successful
// sign-in clears the counts of its name and its address. The wait is spent
// holding only the address's turn: a password check holds the name's lock
// (one check at a time per name) for the check alone, and a few checks run
// in all (each takes 64 MiB). A wait longer than a request should take is
// answered at once with 429 and the seconds to wait. The counts are kept
// for a bounded number of names and addresses.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

namespace frtgn::web {

class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int freeNameFailures = 3;      // failures of a name before it is slowed down
        int freeAddressFailures = 10;  // ... of an address
        std::chrono::seconds longestDelay{60};     // an address's longest wait
        std::chrono::seconds longestNameDelay{2};  // a name's longest wait
        std::chrono::seconds longestWait{10};      // a longer wait is answered with 429
        std::chrono::minutes memory{15};           // failures older than this are forgotten
        size_t entries = 10000;                    // names and addresses kept at most
        int parallelChecks = 4;                    // password checks at once in all
        // The clock the delays are measured by and the wait for one (a test
        // drives them by hand).
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        std::function<void(Clock::time_point)> sleepUntil = [](Clock::time_point t) {
            std::this_thread::sleep_until(t);
        };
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
        std::shared_ptr<std::timed_mutex> turn = std::make_shared<std::timed_mutex>();
    };
    Entry& At(const std::string& key);  // under mutex_
    Clock::duration Delay(int failures, int free, Clock::duration longest) const;

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::counting_semaphore<64> checks_;
    friend class Turn;
};

class SignInThrottle::Turn {
public:
    using Lock = std::shared_ptr<std::timed_mutex>;
    Turn(SignInThrottle& t, std::string name, std::string address, Lock addressLock, Lock nameLock,
         std::unique_lock<std::timed_mutex> addressTurn, std::unique_lock<std::timed_mutex> nameTurn)
        : throttle_(t),
          name_(std::move(name)),
          address_(std::move(address)),
          locks_{std::move(addressLock), std::move(nameLock)},
          addressTurn_(std::move(addressTurn)),
          nameTurn_(std::move(nameTurn)) {}
    ~Turn() { throttle_.checks_.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    friend class SignInThrottle;
    SignInThrottle& throttle_;
    std::string name_, address_;
    Lock locks_[2];  // the mutexes outlive their locks
    std::unique_lock<std::timed_mutex> addressTurn_, nameTurn_;
};

}  // namespace frtgn::web
