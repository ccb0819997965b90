/*
 * Carries the clock seam to the standard library's steady clock, one object built on the first
 * call to SystemClock.
 */
#include "platform/steady_clock.h"

#include <thread>

namespace {

class StandardClock final : public SteadyClock {
  public:
    Instant Now() override { return std::chrono::steady_clock::now(); }

    void SleepFor(Duration pause) override { std::this_thread::sleep_for(pause); }

    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                   Instant deadline, ReadyTest ready) override {
        // The predicate overload checks `ready` again at the deadline and returns its result, so a
        // condition that came just as time ran out still reads true.
        return woken.wait_until(lock, deadline, ready);
    }
};

}  // namespace

SteadyClock& SystemClock() {
    static StandardClock clock;
    return clock;
}
