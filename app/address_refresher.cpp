/*
 * Runs the address reads on a thread of their own. Run reads with the lock released, stores each
 * successful read under the lock, then waits out kPeriod until Stop sets m_stopping and wakes it.
 */
#include "app/address_refresher.h"

#include "log/log_message.h"
#include "net/service_settings.h"

bool AddressRefresher::Start() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = false;
    }
    return StartSystemThread([this] { Run(); }, &m_thread);
}

void AddressRefresher::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::optional<std::vector<std::uint32_t>> AddressRefresher::Latest() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_latest;
}

void AddressRefresher::Run() {
    int loggedError = 0;  // the failure logged last; 0 after a read that succeeded
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stopping) {
        hold.unlock();
        int errorCode = 0;
        std::optional<std::vector<std::uint32_t>> read = m_addresses.ReadIpv4Addresses(&errorCode);
        // A failure is logged only when its code differs from the last one logged, so a lasting
        // fault writes a single line.
        if (!read && errorCode != loggedError) {
            LogMessage("Network addresses: cannot read them (error %d)", errorCode);
        }
        loggedError = read ? 0 : errorCode;
        hold.lock();
        if (read) m_latest = std::move(read);
        // m_stopping is set under the same lock, so a Stop that comes during the read is seen by
        // the predicate instead of being missed.
        m_clock.WaitFor(hold, m_wake, kPeriod, [this] { return m_stopping; });
    }
}
