/*
 * Each line let through moves the next allowed instant one interval past now and passes on the
 * count refused meanwhile.
 */
#include "net/session_shared.h"

bool LinePace::Take(int* heldBack) {
    const SteadyClock::Instant now = m_clock.Now();
    std::lock_guard<std::mutex> hold(m_lock);
    if (now < m_next) {
        ++m_heldBack;
        return false;
    }
    m_next = now + m_interval;
    *heldBack = m_heldBack;
    m_heldBack = 0;
    return true;
}
