// The address refresher: reads this PC's addresses on a thread of its own, at its start
// and every few seconds after, so that the window's tick only copies the latest read and
// never waits for the system (a read may take milliseconds on Windows).
//
// Threads: Start and Stop on the window's thread; Latest on any.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/network_addresses.h"
#include "platform/steady_clock.h"

class AddressRefresher {
  public:
    // Often enough that a cable plugged in or a new address shows within moments.
    static constexpr std::chrono::milliseconds kPeriod{5000};

    // `addresses` and `clock`, on which the pause between reads runs, must outlive the
    // refresher.
    AddressRefresher(NetworkAddresses& addresses, SteadyClock& clock)
        : m_addresses(addresses), m_clock(clock) {}
    ~AddressRefresher() { Stop(); }
    AddressRefresher(const AddressRefresher&) = delete;
    AddressRefresher& operator=(const AddressRefresher&) = delete;

    // Starts the thread, whose first read begins at once; call while it does not run.
    // False when the thread cannot start: Latest then stays empty.
    bool Start();

    // Ends the thread and returns once it has, after a read under way has returned. Does
    // nothing while the thread does not run.
    void Stop();

    // The addresses of the latest read that succeeded (a failed read keeps those before
    // it); nothing until one has.
    std::optional<std::vector<std::uint32_t>> Latest() const;

  private:
    void Run();

    NetworkAddresses& m_addresses;
    SteadyClock& m_clock;
    std::thread m_thread;       // the window's thread only
    mutable std::mutex m_lock;  // guards the three below; never held during a read
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::optional<std::vector<std::uint32_t>> m_latest;
};
