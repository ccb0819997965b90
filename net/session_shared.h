// What the sessions of one listener share: the budget of uploads in progress, and the pace
// of the log's lines about dropped autopilot commands.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

#include "net/blob_upload.h"

// Lets a kind of log line through at most once an interval, counting those held back.
// Any thread.
class LinePace {
public:
    explicit LinePace(std::chrono::steady_clock::duration interval) : m_interval(interval) {}

    // True when a line may be written now; then *heldBack is how many were held back
    // since the last one let through.
    bool Take(int* heldBack);

private:
    const std::chrono::steady_clock::duration m_interval;
    std::mutex m_lock;  // guards the two below
    std::chrono::steady_clock::time_point m_next{};
    int m_heldBack = 0;
};

struct SessionShared {
    explicit SessionShared(std::size_t uploadBudgetBytes) : uploads(uploadBudgetBytes) {}

    UploadBudget uploads;
    // At most a line a second, however many clients send commands that are dropped.
    LinePace droppedCommands{std::chrono::seconds(1)};
};
