// The seam to time: a monotonic clock, pauses, and waits with a deadline on a condition
// variable. The bridge's logic takes every pause and every wait with a time limit through
// it, so that tests can run them on a clock that moves only when the test moves it
// (fake/fake_clock.h).
//
// Implementations: SystemClock() (the standard library's steady clock, the same on every
// platform), fake (moved by the test).
//
// Threads: every operation from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>

// What a wait waits for: a callable returning whether it has come, looked at with the
// waiter's mutex held. Refers to the callable without copying it, so it is only ever a
// parameter (of a call whose argument the callable is).
class ReadyTest {
  public:
    template <class Test>
    requires(!std::is_same_v<std::remove_cvref_t<Test>, ReadyTest> &&
             std::is_invocable_r_v<bool, const std::remove_reference_t<Test>&>)
        ReadyTest(Test&& test)  // implicit: the lambda at the call converts
        : m_test(std::addressof(test)), m_call([](const void* callable) {
              using Callable = const std::remove_reference_t<Test>;
              return static_cast<bool>((*static_cast<Callable*>(callable))());
          }) {}

    bool operator()() const { return m_call(m_test); }

  private:
    const void* m_test;
    bool (*m_call)(const void*);
};

// Time that never goes back, and the pauses and waits that run on it.
class SteadyClock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    // A moment on this clock; only differences between moments of one clock mean anything.
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~SteadyClock() = default;

    // The time now. Never goes back; never fails.
    virtual Instant Now() = 0;

    // Returns once the clock has moved on by `pause` (at once for a pause of 0 or less).
    // Never fails. The caller holds no lock.
    virtual void SleepFor(Duration pause) = 0;

    // std::condition_variable::wait_until with a predicate, on this clock's time: `lock`
    // holds its mutex on entry and on return and is released while the call blocks;
    // `ready` is looked at under it, at once and after every wake-up. A notification of
    // `woken` wakes the wait, and so does the clock reaching `deadline`. True as soon as
    // `ready` holds; false when the deadline came first (and `ready` still does not hold).
    // Never fails. Every thread that waits on `woken` at the same time uses the same mutex.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                           Instant deadline, ReadyTest ready) = 0;

    // WaitUntil with the deadline `patience` from now.
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                 Duration patience, ReadyTest ready) {
        return WaitUntil(lock, woken, Now() + patience, ready);
    }
};

// The system's clock: std::chrono::steady_clock, std::this_thread::sleep_for and the
// condition variable's own wait_until. One object, as long as the program runs; any
// thread.
SteadyClock& SystemClock();
