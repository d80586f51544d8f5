// The sign-in throttle on a clock the test turns by hand: an address that
// keeps failing is slowed down hard, a name only softly, a success clears
// both, and an attacker's queued attempt never keeps the name's owner
// waiting.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "web/throttle.h"

namespace frtgn::test {
namespace {

using web::SignInThrottle;
using Clock = SignInThrottle::Clock;
using std::chrono::seconds;

// A clock whose time moves only when a sleeper asks to sleep until a time
// (it moves there) or, while `hold` is set, when the test releases it.
struct HandClock {
    std::mutex m;
    std::condition_variable cv;
    Clock::time_point t = Clock::time_point() + std::chrono::hours(1);
    bool hold = false;
    int sleeping = 0;

    SignInThrottle::Limits Limits() {
        SignInThrottle::Limits l;
        l.now = [this] {
            std::lock_guard lock(m);
            return t;
        };
        l.sleepUntil = [this](Clock::time_point until) {
            std::unique_lock lock(m);
            ++sleeping;
            cv.notify_all();
            cv.wait(lock, [&] { return !hold || t >= until; });
            t = std::max(t, until);
            --sleeping;
        };
        return l;
    }
    Clock::time_point Now() {
        std::lock_guard lock(m);
        return t;
    }
    void Release() {
        std::lock_guard lock(m);
        hold = false;
        cv.notify_all();
    }
    void WaitForASleeper() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return sleeping > 0; });
    }
};

// One attempt of `name` from `address`: the seconds of the hand clock it
// waited, or -1 when it was refused at once (429).
double Attempt(SignInThrottle& t, HandClock& clock, const std::string& name, const std::string& address, bool right) {
    int retry = 0;
    const auto start = clock.Now();
    auto turn = t.Take(name, address, retry);
    if (!turn) {
        EXPECT_GT(retry, 0);
        return -1;
    }
    if (right)
        t.Succeeded(*turn);
    else
        t.Failed(*turn);
    return std::chrono::duration<double>(clock.Now() - start).count();
}

TEST(WebThrottle, AnAttackerElsewhereNeverKeepsTheOwnerOutAndAnAddressIsSlowedHard) {
    HandClock clock;
    SignInThrottle t(clock.Limits());
    // an attacker's guesses at pedro from one address: ten free, then 1, 2, 4 ... 60 s
    double waited = 0;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        const double w = Attempt(t, clock, "pedro", "203.0.113.7", false);
        if (w < 0) {
            ++refused;
            std::lock_guard lock(clock.m);
            clock.t += seconds(60);  // the attacker obeys Retry-After
        } else {
            waited += w;
        }
    }
    EXPECT_GE(refused, 10) << "the attacker's address is slowed to a guess a minute";
    EXPECT_GE(waited, 15.0) << "1, 2, 4 and 8 s after the free ones";
    // the owner from its own address gets in after a couple of seconds at most, every time
    for (int i = 0; i < 3; ++i) {
        {
            std::lock_guard lock(clock.m);
            clock.t += seconds(61);
        }
        EXPECT_GE(Attempt(t, clock, "pedro", "203.0.113.7", false), 0);
        EXPECT_EQ(Attempt(t, clock, "pedro", "203.0.113.7", false), -1) << "the attacker stays slowed";
        const double w = Attempt(t, clock, "pedro", "198.51.100.20", true);
        EXPECT_GE(w, 0) << "refused: the owner is locked out";
        EXPECT_LE(w, 2.0);
    }
    // the success cleared the name's count: a guess from a third address waits nothing
    EXPECT_EQ(Attempt(t, clock, "pedro", "192.0.2.1", false), 0.0);
    // guesses at one name from many addresses are slowed by the name, softly
    double longest = 0;
    for (int i = 0; i < 30; ++i)
        longest = std::max(longest, Attempt(t, clock, "pedro", "192.0.2." + std::to_string(10 + i), false));
    EXPECT_GT(longest, 0.0);
    EXPECT_LE(longest, 2.0);
    EXPECT_LE(Attempt(t, clock, "pedro", "198.51.100.20", true), 2.0);
}

TEST(WebThrottle, AnAttackersQueuedAttemptDoesNotHoldTheNamesTurn) {
    HandClock clock;
    SignInThrottle t(clock.Limits());
    // the attacker's address is slowed by failures on other names
    for (int i = 0; i < 12; ++i) Attempt(t, clock, "x" + std::to_string(i), "203.0.113.7", false);
    clock.hold = true;
    auto attacker = std::async(std::launch::async, [&] { return Attempt(t, clock, "pedro", "203.0.113.7", false); });
    clock.WaitForASleeper();  // the attacker waits out its delay
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Attempt(t, clock, "pedro", "198.51.100.20", true), 0.0) << "the owner waited for the attacker";
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
    // a second attempt from the attacker's address waits behind its first
    auto second = std::async(std::launch::async, [&] { return Attempt(t, clock, "root", "203.0.113.7", false); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    clock.Release();
    EXPECT_GT(attacker.get(), 0.0);
    EXPECT_GT(second.get(), 0.0);
}

}  // namespace
}  // namespace frtgn::test
