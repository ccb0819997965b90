// Arbitrary autopilot records through the intake and the write-back against the
// substitute's core: any doubles (NaN, infinities, huge), any flags and switches.
#include <array>
#include <cstring>

#include "autopilot/check_value.h"
#include "autopilot/intake.h"
#include "autopilot/mcp_state.h"
#include "autopilot/write_back.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "platform/fake/fake_ipc_transport.h"
#include "testing/sim_partner.h"
#include "tools/fsuipc-sim/sim_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SimCore core;
    static FakeIpcTransport fake;
    static CFSUIPC session(fake);
    static const bool prepared = [] {
        InitMcpRecords();
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
        g_fsuipc = &session;
        return true;
    }();
    (void)prepared;
    // Records of 144 bytes, one after another; the first byte of each says whether its
    // check value is right.
    for (std::size_t at = 0; at + 145 <= size; at += 145) {
        std::array<std::uint8_t, 144> record;
        std::memcpy(record.data(), data + at + 1, record.size());
        const std::uint32_t check = McpCheckValue(record) ^ (data[at] & 1u);
        AcceptMcpCommand(record, check);
        WriteBackAutopilot();
    }
    return 0;
}
