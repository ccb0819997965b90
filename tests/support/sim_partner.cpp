/*
 * Wraps a SimCore as a FakeIpcTransport partner. The lambda captures the core by reference, so the
 * core must outlive the partner.
 */
#include "tests/support/sim_partner.h"

FakeIpcTransport::Partner SimCorePartner(SimCore& core) {
    return [&core](std::uint32_t messageNumber, const std::string&,
                   std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
        // Any other message number gets 0 without reaching the core.
        if (messageNumber != FakeIpcTransport::kMessageNumber) return 0;
        return core.CarryOut(area);
    };
}
