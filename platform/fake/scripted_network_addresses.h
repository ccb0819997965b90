// A NetworkAddresses for tests: reads give the scripted addresses, or fail with a
// scripted error code; a test can hold reads back, as a slow system would, and see how
// many reads returned and on which threads reads were made.
//
// Threads: any; one lock inside guards everything, and a held read waits without it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/network_addresses.h"

class ScriptedNetworkAddresses final : public NetworkAddresses {
  public:
    // A held read gives up waiting after this long and fails, so that a test whose code
    // waits on a read it should not make ends rather than hangs.
    static constexpr int kHoldLimitMs = 30000;
    static constexpr int kHoldLimitError = 1460;

    // Reads from now on give `addresses`.
    void SetAddresses(std::vector<std::uint32_t> addresses);
    // Reads from now on fail with `errorCode`, until SetAddresses.
    void FailReads(int errorCode);
    // Reads from now on wait until Release (at most kHoldLimitMs); one waiting goes on.
    void Hold();
    void Release();

    // How many reads have returned.
    int ReadsReturned() const;
    // Waits up to `timeoutMs` until at least `count` reads have returned.
    bool WaitForReadsReturned(int count, int timeoutMs) const;
    // Whether a read was made on the thread `thread`.
    bool ReadOnThread(std::thread::id thread) const;

    std::optional<std::vector<std::uint32_t>> ReadIpv4Addresses(int* errorCode) override;

  private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::uint32_t> m_addresses;
    int m_failure = 0;  // non-zero: reads fail with it
    bool m_held = false;
    int m_returned = 0;
    std::set<std::thread::id> m_readers;
};
