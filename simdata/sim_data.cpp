#include "simdata/sim_data.h"

#include "simdata/field_groups.h"

SimDataRecord g_simData{};
std::atomic<std::int32_t> g_simDataSeq{0};
std::mutex g_simDataLock;

void PublishSimData(const SimDataRecord& record) {
    std::lock_guard<std::mutex> hold(g_simDataLock);
    g_simData = record;
    g_simDataSeq.store(NextSimDataSeq(g_simDataSeq.load(std::memory_order_relaxed)));
}

std::int32_t CopySimData(SimDataRecord* out) {
    std::lock_guard<std::mutex> hold(g_simDataLock);
    *out = g_simData;
    return g_simDataSeq.load(std::memory_order_relaxed);
}

void ResetSimData() { ResetFieldGroups(g_simData); }
