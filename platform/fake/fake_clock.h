// A SteadyClock for tests whose time moves only when the test advances it. A sleep or a wait
// blocks until the test moves the clock to its deadline (a wait also until its condition
// variable is notified), so a test decides exactly when each pause ends. The test can
// wait until threads sleep or wait on the clock, and read every pause and time limit
// that was taken.
//
// Threads: any; one lock inside guards everything. Every thread that sleeps or waits on
// the clock must have returned before it goes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <vector>

#include "platform/steady_clock.h"

class FakeClock final : public SteadyClock {
  public:
    // --- SteadyClock. Time starts at Instant{}.
    Instant Now() override;
    void SleepFor(Duration pause) override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                   Instant deadline, ReadyTest ready) override;

    // Moves time on by `step`. Every sleep and wait whose deadline is then reached ends:
    // once this returns, none of them counts in Sleepers() any more, though its thread
    // may not have run on yet. Takes the mutex of each wait so ended, briefly: the test
    // holds none of them.
    void Advance(Duration step);

    // Blocks until at least `count` threads sleep or wait on the clock. False when that
    // has not happened within 10 s of real time (a test that would otherwise hang).
    bool WaitForSleepers(std::size_t count);

    // The threads that sleep or wait on the clock now. A wait woken by its condition
    // variable counts until its thread runs on: after a notification, wait for what the
    // waiter does next rather than for this count.
    std::size_t Sleepers() const;

    // Every SleepFor's pause, in the order of the calls.
    std::vector<Duration> Sleeps() const;

    // The time limit of every wait that blocked (what it waited for had not come at
    // once), from its start to its deadline, in the order they began.
    std::vector<Duration> Waits() const;

  private:
    // A thread that sleeps (no condition variable) or waits.
    struct Sleeper {
        Instant deadline;
        std::mutex* mutex = nullptr;
        std::condition_variable* woken = nullptr;
        bool due = false;        // the clock reached the deadline
        bool notifying = false;  // Advance is about to notify `woken`
    };

    std::size_t SleepingNow() const;

    mutable std::mutex m_lock;          // guards the members below
    std::condition_variable m_changed;  // time moved, a sleeper came, a notification ended
    Instant m_now{};
    std::list<Sleeper> m_sleepers;  // each removed by its own thread
    std::vector<Duration> m_sleeps;
    std::vector<Duration> m_waits;
};
