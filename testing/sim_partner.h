// Test helpers around the substitute's core. Header-only, so that the benchmarks and
// fuzzers, which are built without the test library, can use it too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/fake/fake_ipc_transport.h"
#include "tools/fsuipc-sim/sim_core.h"

// A fake transport partner that carries areas out against `core`, as fsuipc-sim does:
// 0 for another message number, else the core's answer. `core` must outlive it.
inline FakeIpcTransport::Partner SimCorePartner(SimCore& core) {
    return [&core](std::uint32_t messageNumber, const std::string&,
                   std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
        if (messageNumber != FakeIpcTransport::kMessageNumber) return 0;
        return core.CarryOut(area);
    };
}
