#include "simdata/raw_values.h"

#include "fsuipc/cfsuipc.h"

void QueuePollReads(CFSUIPC& session, RawValues& raw) {
#define FSV_QUEUE_READ(slot, offset, size) session.Read((offset), (size), raw.slot);
#define FSV_QUEUE_ENGINE_READS(slot, size, offsets) \
    for (std::size_t engine = 0; engine < 4; ++engine) session.Read((offsets)[engine], (size), raw.slot[engine]);
    FSV_POLL_READS(FSV_QUEUE_READ, FSV_QUEUE_ENGINE_READS)
#undef FSV_QUEUE_READ
#undef FSV_QUEUE_ENGINE_READS
}
