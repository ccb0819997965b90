// The session's walk over FSUIPC's reply: a partner that returns arbitrary bytes in the
// request area must never make the session read or write out of bounds.
#include <algorithm>
#include <array>
#include <cstring>

#include "fsuipc/cfsuipc.h"
#include "platform/fake/fake_ipc_transport.h"
#include "wire/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FakeIpcTransport fake;
    fake.AddWindow("UIPCMAIN");
    bool handshake = true;
    fake.SetPartner([&](std::uint32_t, const std::string&,
                        std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
        if (handshake) {  // answer the handshake as FSUIPC
            le::Store32(area.data() + 16, 0x19980005);
            le::Store32(area.data() + 20 + 16, 0xFADE0008);
            handshake = false;
            return 1;
        }
        std::memcpy(area.data(), data, std::min(size, area.size()));
        return 1;
    });
    CFSUIPC session(fake);
    if (!session.Open()) __builtin_trap();
    std::array<std::array<std::uint8_t, 8>, 16> replies{};
    for (std::uint32_t i = 0; i < replies.size(); ++i) {
        session.Read(i * 8, static_cast<std::uint32_t>(1 + i % 8), replies[i].data());
    }
    session.Process();
    return 0;
}
