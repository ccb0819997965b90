// The autopilot write-back against the substitute's core, behind the fake transport: a
// record is accepted as a client's, written back, and the simulator writes it caused are
// collected in order. Use it in a fixture that also resets the bridge's state
// (BridgeStateGuard): it opens g_fsuipc on its own session.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "autopilot/check_value.h"
#include "autopilot/intake.h"
#include "autopilot/mcp_record.h"
#include "autopilot/write_back.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "platform/fake/fake_ipc_transport.h"
#include "testing/sim_partner.h"
#include "wire/little_endian.h"

// Accepts `record` as the intake does a client's, with its right check value.
inline bool AcceptMcpRecord(const McpRecord& record) {
    return AcceptMcpCommand(McpBytes(record), McpCheckValue(McpBytes(record)));
}

class WriteBackHarness {
  public:
    struct Written {
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Written&) const = default;
        friend void PrintTo(const Written& written, std::ostream* out) {
            *out << std::hex << "0x" << written.offset << ":";
            for (const std::uint8_t byte : written.bytes) *out << " " << int{byte};
        }
    };

    WriteBackHarness() {
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
        g_fsuipc = &session;
        EXPECT_TRUE(session.Open());
        g_fsuipcOpen = true;
        core.SetWriteObserver([this](std::uint32_t offset, std::span<const std::uint8_t> data) {
            writes.push_back({offset, {data.begin(), data.end()}});
        });
    }

    // Accepts one record built by `set` from the idle record and runs the write-back: the
    // writes it caused.
    std::vector<Written> AcceptAndWriteBack(const std::function<void(McpRecord&)>& set) {
        McpRecord record = IdleMcpRecord();
        set(record);
        EXPECT_TRUE(AcceptMcpRecord(record));
        writes.clear();
        EXPECT_TRUE(WriteBackAutopilot());
        return writes;
    }

    SimCore core;
    FakeIpcTransport fake;
    CFSUIPC session{fake};
    std::vector<Written> writes;
};
