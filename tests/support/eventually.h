// Waiting in tests for something that other threads bring about.
#pragma once

#include <chrono>
#include <thread>

// Waits until `condition` holds; false after `timeoutMs`.
template <typename Condition>
bool Eventually(Condition condition, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
