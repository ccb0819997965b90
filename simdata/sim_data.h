// The published record and its counter, guarded together by one lock.
//
// The poll (window's thread) builds a new record outside the lock and publishes it
// with PublishSimData; client sessions take consistent copies with CopySimData, or wait
// for the next publication with CopyNewerSimData. The counter alone may be watched
// without the lock, with an atomic load.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/steady_clock.h"
#include "simdata/sim_data_record.h"

// The one record. Written only on the window's thread (reset, publication).
extern SimDataRecord g_simData;

// Advanced by every publication: 0 until the first, then 1, 2, ..., 2147483646, 0, ...
extern std::atomic<std::int32_t> g_simDataSeq;

// Guards g_simData and g_simDataSeq together; held only to copy the record in or out.
extern std::mutex g_simDataLock;

inline constexpr std::int32_t kLastSimDataSeq = 2147483646;

// The counter value that follows `seq`.
constexpr std::int32_t NextSimDataSeq(std::int32_t seq) {
    return seq >= kLastSimDataSeq || seq < 0 ? 0 : seq + 1;
}

// Copies `record` into g_simData and advances the counter, both under the lock; then
// wakes every CopyNewerSimData that waits, without waiting for any of them.
// Window's thread only.
void PublishSimData(const SimDataRecord& record);

// Copies g_simData into *out and returns the counter that belongs to it, both taken
// under the lock. Any thread.
std::int32_t CopySimData(SimDataRecord* out);

// Like CopySimData, but first waits while the counter still equals `lastServed`: until
// a newer record is published, `patience` has passed on `clock`, or `keepWaiting` is
// false (see WakeSimDataWaiters). Does not wait while the counter is 0 (nothing
// published yet). Returns the counter of the record copied. Any thread but the window's.
std::int32_t CopyNewerSimData(SteadyClock& clock, std::int32_t lastServed,
                              std::chrono::milliseconds patience,
                              const std::atomic<bool>& keepWaiting, SimDataRecord* out);

// Makes every CopyNewerSimData that waits look at its `keepWaiting` again. Call it after
// clearing that flag. Any thread; never waits for the waiters.
void WakeSimDataWaiters();

// Writes every field's default into g_simData and empties the three header texts;
// leaves the counter alone. Window's thread, before any client session exists.
void ResetSimData();
