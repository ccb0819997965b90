#include "simdata/sim_data.h"

#include <condition_variable>

#include "simdata/field_groups.h"

SimDataRecord g_simData{};
std::atomic<std::int32_t> g_simDataSeq{0};
std::mutex g_simDataLock;

namespace {

// Signalled after every publication, with g_simDataLock as its mutex: a session waits
// on the publication itself instead of looking at the counter again and again.
std::condition_variable g_simDataPublished;

}  // namespace

void PublishSimData(const SimDataRecord& record) {
    {
        std::lock_guard<std::mutex> hold(g_simDataLock);
        g_simData = record;
        g_simDataSeq.store(NextSimDataSeq(g_simDataSeq.load(std::memory_order_relaxed)));
    }
    g_simDataPublished.notify_all();  // outside the lock: the woken take it at once
}

std::int32_t CopySimData(SimDataRecord* out) {
    std::lock_guard<std::mutex> hold(g_simDataLock);
    *out = g_simData;
    return g_simDataSeq.load(std::memory_order_relaxed);
}

std::int32_t CopyNewerSimData(SteadyClock& clock, std::int32_t lastServed,
                              std::chrono::milliseconds patience,
                              const std::atomic<bool>& keepWaiting, SimDataRecord* out) {
    std::unique_lock<std::mutex> hold(g_simDataLock);
    if (g_simDataSeq.load(std::memory_order_relaxed) != 0) {
        clock.WaitFor(hold, g_simDataPublished, patience, [&] {
            return g_simDataSeq.load(std::memory_order_relaxed) != lastServed ||
                   !keepWaiting.load();
        });
    }
    *out = g_simData;
    return g_simDataSeq.load(std::memory_order_relaxed);
}

void WakeSimDataWaiters() {
    // Taking the lock orders the caller's change of the flag before a waiter's next look
    // at it, so that no waiter misses the wake-up between its look and its wait.
    { std::lock_guard<std::mutex> hold(g_simDataLock); }
    g_simDataPublished.notify_all();
}

void ResetSimData() {
    ResetFieldGroups(g_simData);
}
