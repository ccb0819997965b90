/*
 * Plays a dialog's life without a window: init, then ticks while the timer runs, then destroy,
 * noting each step to the journal.
 */
#include "platform/fake/headless_status_window.h"

void HeadlessStatusWindow::RunModal(StatusWindowEvents& events) {
    Note("OnInitDialog");
    m_initResult = events.OnInitDialog();
    // Ticks stop early once the timer is stopped, for example by an OnTimer handler that calls
    // StopTimer. No started timer means no ticks at all.
    for (int tick = 0; tick < m_ticks && m_timerId != 0; ++tick) {
        if (m_beforeTick) m_beforeTick(tick);
        events.OnTimer();
        ++m_ticksDelivered;
    }
    Note("OnDestroy");
    events.OnDestroy();
}

std::uintptr_t HeadlessStatusWindow::StartTimer(std::uint32_t periodMs) {
    Note("StartTimer " + std::to_string(periodMs));
    m_timerId = 7;
    return m_timerId;
}

void HeadlessStatusWindow::StopTimer(std::uintptr_t id) {
    Note("StopTimer");
    if (id == m_timerId) m_timerId = 0;
}

void HeadlessStatusWindow::SetStatusText(const std::string& text) {
    m_texts.push_back(text);
    m_current = text;
}
