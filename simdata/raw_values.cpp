#include "simdata/raw_values.h"

#include "fsuipc/cfsuipc.h"

void QueuePollReads(CFSUIPC& session, RawValues& raw) {
#define FSV_QUEUE_READ(slot, offset, size) session.Read((offset), (size), raw.slot);
#define FSV_QUEUE_ENGINE_READS(slot, size, e1, e2, e3, e4) \
    session.Read((e1), (size), raw.slot[0]);               \
    session.Read((e2), (size), raw.slot[1]);               \
    session.Read((e3), (size), raw.slot[2]);               \
    session.Read((e4), (size), raw.slot[3]);
    FSV_POLL_READS(FSV_QUEUE_READ, FSV_QUEUE_ENGINE_READS)
#undef FSV_QUEUE_READ
#undef FSV_QUEUE_ENGINE_READS
}
