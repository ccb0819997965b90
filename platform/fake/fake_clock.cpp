#include "platform/fake/fake_clock.h"

#include <algorithm>
#include <chrono>

SteadyClock::Instant FakeClock::Now() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_now;
}

void FakeClock::SleepFor(Duration pause) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_sleeps.push_back(pause);
    if (pause <= Duration::zero()) return;
    const auto sleeper = m_sleepers.insert(m_sleepers.end(), Sleeper{m_now + pause});
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return sleeper->due; });
    m_sleepers.erase(sleeper);
}

// The waiter is registered while `lock` still holds its mutex, and Advance takes that
// mutex before it notifies: a deadline reached between the registration and the wait
// cannot go unnoticed, just as a notification under the caller's mutex cannot.
bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                          Instant deadline, ReadyTest ready) {
    bool counted = false;
    while (!ready()) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_now >= deadline) break;
        if (!counted) m_waits.push_back(deadline - m_now);
        counted = true;
        const auto waiter =
            m_sleepers.insert(m_sleepers.end(), Sleeper{deadline, lock.mutex(), &woken});
        m_changed.notify_all();
        hold.unlock();
        woken.wait(lock);
        hold.lock();
        if (waiter->notifying) {
            // Advance still uses `woken`, which may go once this returns: let it finish,
            // without the mutex it needs.
            lock.unlock();
            m_changed.wait(hold, [&] { return !waiter->notifying; });
            m_sleepers.erase(waiter);
            hold.unlock();
            lock.lock();
        } else {
            m_sleepers.erase(waiter);
        }
    }
    return ready();
}

void FakeClock::Advance(Duration step) {
    std::vector<Sleeper*> toNotify;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_now += step;
        for (Sleeper& sleeper : m_sleepers) {
            if (sleeper.due || sleeper.deadline > m_now) continue;
            sleeper.due = true;
            if (sleeper.woken != nullptr) {
                sleeper.notifying = true;
                toNotify.push_back(&sleeper);
            }
        }
        m_changed.notify_all();
    }
    // Outside the clock's lock: a waiter takes it while it holds its own mutex.
    for (Sleeper* waiter : toNotify) {
        { std::lock_guard<std::mutex> between(*waiter->mutex); }
        waiter->woken->notify_all();
    }
    if (toNotify.empty()) return;
    std::lock_guard<std::mutex> hold(m_lock);
    for (Sleeper* waiter : toNotify) waiter->notifying = false;
    m_changed.notify_all();
}

bool FakeClock::WaitForSleepers(std::size_t count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(10),
                              [&] { return SleepingNow() >= count; });
}

std::size_t FakeClock::Sleepers() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return SleepingNow();
}

std::vector<SteadyClock::Duration> FakeClock::Sleeps() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_sleeps;
}

std::vector<SteadyClock::Duration> FakeClock::Waits() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waits;
}

std::size_t FakeClock::SleepingNow() const {
    return static_cast<std::size_t>(std::count_if(
        m_sleepers.begin(), m_sleepers.end(), [](const Sleeper& sleeper) { return !sleeper.due; }));
}
