// A StatusWindow for tests: runs OnInitDialog, then a chosen number of ticks while a
// timer runs, then OnDestroy; records every call and every status text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/call_journal.h"
#include "platform/status_window.h"

class HeadlessStatusWindow final : public StatusWindow {
  public:
    // Calls are also appended to `journal` when one is given.
    explicit HeadlessStatusWindow(CallJournal* journal = nullptr) : m_journal(journal) {}

    // --- scripting ---
    // How many ticks RunModal delivers before the user "closes" the window.
    void SetTicks(int ticks) { m_ticks = ticks; }
    // Runs before tick n (0-based), e.g. to change what the next tick will see.
    void SetBeforeTick(std::function<void(int)> beforeTick) {
        m_beforeTick = std::move(beforeTick);
    }

    // --- records ---
    bool InitResult() const { return m_initResult; }
    int TicksDelivered() const { return m_ticksDelivered; }
    const std::vector<std::string>& Texts() const { return m_texts; }
    // The text the control shows (empty until first set).
    const std::string& CurrentText() const { return m_current; }
    bool TimerRunning() const { return m_timerId != 0; }

    // --- StatusWindow ---
    void RunModal(StatusWindowEvents& events) override;
    void SetIcons() override { Note("SetIcons"); }
    std::uintptr_t StartTimer(std::uint32_t periodMs) override;
    void StopTimer(std::uintptr_t id) override;
    void SetStatusText(const std::string& text) override;

  private:
    void Note(const std::string& call) {
        if (m_journal != nullptr) m_journal->push_back(call);
    }

    CallJournal* m_journal;
    int m_ticks = 0;
    std::function<void(int)> m_beforeTick;
    bool m_initResult = false;
    int m_ticksDelivered = 0;
    std::uintptr_t m_timerId = 0;
    std::vector<std::string> m_texts;
    std::string m_current;
};
