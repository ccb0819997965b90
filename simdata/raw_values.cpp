#include "simdata/raw_values.h"

#include "fsuipc/cfsuipc.h"

void QueuePollReads(CFSUIPC& session, RawValues& raw) {
#define FSV_QUEUE_READ(slot, offset, size) session.Read((offset), (size), raw.slot);
    FSV_POLL_READS(FSV_QUEUE_READ)
#undef FSV_QUEUE_READ
}
