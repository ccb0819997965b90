// What the bridge would make of the substitute's offsets: one poll's reads taken from the
// substitute's core and converted as the bridge converts them.
#pragma once

#include <cstdint>
#include <span>

#include "simdata/field_groups.h"
#include "simdata/raw_values.h"
#include "tools/fsuipc-sim/sim_core.h"

inline SimDataRecord RecordOfSubstitute(const SimCore& core) {
    RawValues raw{};
    auto* slot = reinterpret_cast<std::uint8_t*>(&raw);
    for (const PollRead& read : PollReads()) {
        core.Peek(read.offset, std::span<std::uint8_t>(slot, read.size));
        slot += read.size;
    }
    SimDataRecord record{};
    ResetFieldGroups(record);
    ConvertFieldGroups(raw, 0, record);
    return record;
}
