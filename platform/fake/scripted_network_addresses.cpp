/*
 * Fake source of this PC's IPv4 addresses whose reads return the scripted list or a scripted
 * error, and which records each read's thread and counts finished reads. One mutex guards all
 * state. One condition variable serves two purposes: it wakes held reads when Release is called,
 * and it wakes WaitForReadsReturned when a read finishes.
 */
#include "platform/fake/scripted_network_addresses.h"

#include <chrono>

void ScriptedNetworkAddresses::SetAddresses(std::vector<std::uint32_t> addresses) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_addresses = std::move(addresses);
    // Setting addresses also clears any failure set by FailReads.
    m_failure = 0;
}

void ScriptedNetworkAddresses::FailReads(int errorCode) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failure = errorCode;
}

void ScriptedNetworkAddresses::Hold() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_held = true;
}

void ScriptedNetworkAddresses::Release() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = false;
    }
    // Notifying after the lock is dropped lets woken reads take the mutex at once. A read already
    // past its wait is unaffected.
    m_changed.notify_all();
}

int ScriptedNetworkAddresses::ReadsReturned() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_returned;
}

bool ScriptedNetworkAddresses::WaitForReadsReturned(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_returned >= count; });
}

bool ScriptedNetworkAddresses::ReadOnThread(std::thread::id thread) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_readers.contains(thread);
}

std::optional<std::vector<std::uint32_t>> ScriptedNetworkAddresses::ReadIpv4Addresses(
    int* errorCode) {
    std::unique_lock<std::mutex> hold(m_lock);
    // The thread is recorded before the wait, so ReadOnThread is already true for a read that is
    // still held.
    m_readers.insert(std::this_thread::get_id());
    const bool released = m_changed.wait_for(hold, std::chrono::milliseconds(kHoldLimitMs),
                                             [this] { return !m_held; });
    // A hold that outlasts kHoldLimitMs makes the read fail with kHoldLimitError instead of the
    // scripted result.
    const int failure = released ? m_failure : kHoldLimitError;
    ++m_returned;
    // Counting and notifying happen for failed reads too, so WaitForReadsReturned counts every
    // read that returned.
    m_changed.notify_all();
    if (failure != 0) {
        *errorCode = failure;
        return std::nullopt;
    }
    return m_addresses;
}
