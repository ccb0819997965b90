// Test helpers around the substitute's core.
#pragma once

#include "platform/fake/fake_ipc_transport.h"
#include "tools/fsuipc-sim/sim_core.h"

// A fake transport partner that carries areas out against `core`, as fsuipc-sim does:
// 0 for another message number, else the core's answer. `core` must outlive it.
FakeIpcTransport::Partner SimCorePartner(SimCore& core);
