// The bridge's program-wide state put back as a bridge has it right after its start-up,
// before any poll or client: the service flags and the client count, the stored blobs,
// the published record and its counter, the pending autopilot record, the FMC session
// globals and the log switch. So that no test sees what an earlier one left behind.
#pragma once

#include <memory>

#include "net/stored_blobs.h"
#include "tests/support/bytes.h"

// Puts everything back. Call it while the client service is stopped (no listener or
// session runs).
void ResetBridgeState();

// Resets when made and again when it goes: a base (listed first) or member of a fixture.
class BridgeStateGuard {
  public:
    BridgeStateGuard() { ResetBridgeState(); }
    ~BridgeStateGuard() { ResetBridgeState(); }
    BridgeStateGuard(const BridgeStateGuard&) = delete;
    BridgeStateGuard& operator=(const BridgeStateGuard&) = delete;
};

// A stored blob holding `bytes` and `tag`, as a client's store leaves it.
std::shared_ptr<const FramedBlob> StoredBlobOf(const Bytes& bytes, BlobTag tag);

// The bytes of a stored blob, without its length and tag.
Bytes BytesOf(const FramedBlob& blob);
