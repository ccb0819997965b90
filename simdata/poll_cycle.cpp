#include "simdata/poll_cycle.h"

#include <chrono>

#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "simdata/field_groups.h"
#include "simdata/raw_values.h"
#include "simdata/sim_data.h"

namespace {

std::int64_t WallClockSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

}  // namespace

bool PollSimulator() {
    if (!EnsureFsuipcOpen()) return false;

    RawValues raw{};
    QueuePollReads(*g_fsuipc, raw);
    if (!ProcessOrCloseFsuipc()) return false;

    // Only this thread writes g_simData, so reading it here needs no lock; the working
    // copy keeps whatever this cycle does not write.
    SimDataRecord working = g_simData;
    ConvertFieldGroups(raw, WallClockSeconds(), working);
    PublishSimData(working);
    return true;
}
