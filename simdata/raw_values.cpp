/*
 * Turns the poll-read list into a table of offset and size pairs, then queues each read on an
 * FSUIPC session into the next bytes of a RawValues. Because of this, the order of the slots must
 * match the order of the reads.
 */
#include "simdata/raw_values.h"

#include <iterator>

#include "fsuipc/cfsuipc.h"

std::span<const PollRead> PollReads() {
    static constexpr PollRead kReads[] = {
#define FSV_LIST_READ(slot, offset, size) {(offset), (size)},
#define FSV_LIST_ENGINE_READS(slot, size, offsets) \
    {(offsets)[0], (size)}, {(offsets)[1], (size)}, {(offsets)[2], (size)}, {(offsets)[3], (size)},
        FSV_POLL_READS(FSV_LIST_READ, FSV_LIST_ENGINE_READS)
#undef FSV_LIST_READ
#undef FSV_LIST_ENGINE_READS
    };
    // Fails the build if this table and the counted batch differ in length.
    static_assert(std::size(kReads) == kPollReadBatch.reads);
    return kReads;
}

void QueuePollReads(CFSUIPC& session, RawValues& raw) {
    // The slots lie back to back in the order of the reads.
    auto* slot = reinterpret_cast<std::uint8_t*>(&raw);
    for (const PollRead& read : PollReads()) {
        session.Read(read.offset, read.size, slot);
        slot += read.size;
    }
}
