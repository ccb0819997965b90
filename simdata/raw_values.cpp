#include "simdata/raw_values.h"

#include <iterator>

#include "fsuipc/cfsuipc.h"

void QueuePollReads(CFSUIPC& session, RawValues& raw) {
#define FSV_QUEUE_READ(slot, offset, size) session.Read((offset), (size), raw.slot);
#define FSV_QUEUE_ENGINE_READS(slot, size, offsets) \
    for (std::size_t engine = 0; engine < 4; ++engine) session.Read((offsets)[engine], (size), raw.slot[engine]);
    FSV_POLL_READS(FSV_QUEUE_READ, FSV_QUEUE_ENGINE_READS)
#undef FSV_QUEUE_READ
#undef FSV_QUEUE_ENGINE_READS
}

std::span<const PollRead> PollReads() {
    static constexpr PollRead kReads[] = {
#define FSV_LIST_READ(slot, offset, size) {(offset), (size)},
#define FSV_LIST_ENGINE_READS(slot, size, offsets) \
    {(offsets)[0], (size)}, {(offsets)[1], (size)}, {(offsets)[2], (size)}, {(offsets)[3], (size)},
        FSV_POLL_READS(FSV_LIST_READ, FSV_LIST_ENGINE_READS)
#undef FSV_LIST_READ
#undef FSV_LIST_ENGINE_READS
    };
    static_assert(std::size(kReads) == kPollReadBatch.reads);
    return kReads;
}
