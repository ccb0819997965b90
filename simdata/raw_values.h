// The poll's read batch and the raw-value area it reads into. Every FSUIPC read of a
// cycle is one line of the list below: a slot of the area, the offset, and the size
// requested. The conversions take their inputs from these slots alone.
#pragma once

#include <cstddef>
#include <cstdint>

class CFSUIPC;

// R(slot, FSUIPC offset, bytes)
#define FSV_POLL_READS(R)                                   \
    /* header: the simulator code (the low half of 0x3308) */ \
    R(simulatorCode, 0x3308, 2)

struct RawValues {
#define FSV_RAW_SLOT(slot, offset, size) std::uint8_t slot[size];
    FSV_POLL_READS(FSV_RAW_SLOT)
#undef FSV_RAW_SLOT
};

struct PollReadBatch {
    std::size_t reads;
    std::size_t bytes;
};

// How many reads the batch has and how many bytes they request.
constexpr PollReadBatch kPollReadBatch = {
#define FSV_COUNT_READ(slot, offset, size) 1 +
    FSV_POLL_READS(FSV_COUNT_READ) 0,
#undef FSV_COUNT_READ
#define FSV_COUNT_BYTES(slot, offset, size) size +
    FSV_POLL_READS(FSV_COUNT_BYTES) 0
#undef FSV_COUNT_BYTES
};

// Queues every read of the batch on `session`, each into its slot of `raw`.
void QueuePollReads(CFSUIPC& session, RawValues& raw);
