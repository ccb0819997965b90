// What the sessions of one listener share: the clock of their pauses and waits, the budget
// of uploads in progress, and the pace of the log's lines about dropped autopilot commands.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

#include "net/blob_upload.h"
#include "platform/steady_clock.h"

// Lets a kind of log line through at most once an interval of `clock`, counting those
// held back. Any thread.
class LinePace {
  public:
    LinePace(SteadyClock& clock, SteadyClock::Duration interval)
        : m_clock(clock), m_interval(interval) {}

    // True when a line may be written now; then *heldBack is how many were held back
    // since the last one let through.
    bool Take(int* heldBack);

  private:
    SteadyClock& m_clock;
    const SteadyClock::Duration m_interval;
    std::mutex m_lock;  // guards the two below
    SteadyClock::Instant m_next{};
    int m_heldBack = 0;
};

struct SessionShared {
    SessionShared(SteadyClock& sessionClock, std::size_t uploadBudgetBytes)
        : clock(sessionClock), uploads(uploadBudgetBytes) {}

    SteadyClock& clock;
    UploadBudget uploads;
    // At most a line a second, however many clients send commands that are dropped.
    LinePace droppedCommands{clock, std::chrono::seconds(1)};
};
