// vesk-client over the scripted socket fake: a blob's length that the peer announces is
// received in pieces, and never beyond the bridge's blob cap; a blob over the cap is
// never sent, and the commands that store one refuse it before they connect. And its
// live panel of the record.
#include <gtest/gtest.h>

#include <sstream>

#include "net/stored_blobs.h"
#include "platform/fake/scripted_socket_api.h"
#include "tests/support/bytes.h"
#include "tests/support/programs.h"
#include "tests/support/substitute_record.h"
#include "tools/fsuipc-sim/flight_model.h"
#include "tools/vesk-client/client_cli.h"
#include "tools/vesk-client/record_panel.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kTimeoutMs = 10000;
using Tag = std::array<std::uint8_t, 4>;

// A length no bridge announces ends the fetch at once, without waiting for (or making
// room for) the bytes said to follow, and closes the connection, whose next bytes could
// not be told apart from an answer.
TEST(VeskConnectionTest, AnAnnouncedLengthOverTheBlobCapEndsTheFetch) {
    for (const std::uint32_t announced : {0xFFFFFFFFu, kMaxBlobBytes + 1}) {
        SCOPED_TRACE(announced);
        ScriptedSocketApi sockets;
        const SocketHandle peer = sockets.AddPeer(Join({Le32(announced), Bytes(100, 0x55)}), {},
                                                  ScriptedSocketApi::PeerEnd::kStaysOpen);
        VeskConnection client(sockets, peer);
        const FetchedBlob fetched = client.FetchFmcData(kTimeoutMs);
        EXPECT_FALSE(fetched.blob.has_value());
        EXPECT_EQ(fetched.refusedLength, announced);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(sockets.Closed(peer));
        EXPECT_EQ(sockets.Sends(peer), std::vector<Bytes>{Text("rFMCDATA20")});
    }
}

TEST(VeskConnectionTest, ABlobOfExactlyTheCapArrivesWholeInPieces) {
    Bytes blob(kMaxBlobBytes);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ScriptedSocketApi sockets;
    // The length too comes in two pieces.
    const SocketHandle peer =
        sockets.AddPeer(Join({Le32(kMaxBlobBytes), blob, {1, 2, 3, 4}}), {3, 1 << 20});
    VeskConnection client(sockets, peer);
    const FetchedBlob fetched = client.FetchFmcData(kTimeoutMs);
    ASSERT_TRUE(fetched.blob.has_value());
    EXPECT_EQ(fetched.refusedLength, 0u);
    EXPECT_EQ(fetched.blob->bytes.size(), blob.size());
    EXPECT_TRUE(fetched.blob->bytes == blob);  // not printed whole when they differ
    EXPECT_EQ(fetched.blob->tag, (Tag{1, 2, 3, 4}));
}

// Its length would not reach the bridge as it is (from 4 GiB on it does not fit 32 bits).
TEST(VeskConnectionTest, ABlobOverTheCapIsNotSent) {
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({}, {}, ScriptedSocketApi::PeerEnd::kStaysOpen);
    VeskConnection client(sockets, peer);
    const Bytes tooLong(kMaxBlobBytes + 1, 0x55);
    EXPECT_FALSE(client.StoreFmcData(tooLong, Tag{1, 2, 3, 4}));
    EXPECT_FALSE(client.StoreFlightPlan(tooLong, Tag{1, 2, 3, 4}));
    EXPECT_TRUE(sockets.Sends(peer).empty());
    ASSERT_TRUE(client.StoreFmcData(Bytes(kMaxBlobBytes, 0x55), Tag{1, 2, 3, 4}));
    const std::vector<Bytes> sent = sockets.Sends(peer);
    ASSERT_FALSE(sent.empty());
    ASSERT_GE(sent[0].size(), 14u);
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 14),
              Join({Text("sFMCDATA20"), Le32(kMaxBlobBytes)}));
}

// A blob over the cap, from a file (even one whose size does not fit 32 bits) or in hex,
// is refused with a message that names the cap, before a socket is opened.
TEST(VeskClientStoreTest, ABlobOverTheCapIsRefusedBeforeConnecting) {
    PrivateDirectory directory;
    const std::string overCap = directory.File("over-cap");
    WriteSparseFile(overCap, kMaxBlobBytes + 1u);
    const std::string over4GiB = directory.File("over-4-gib");
    WriteSparseFile(over4GiB, (std::uintmax_t{1} << 32) + 1);
    const std::vector<std::vector<std::string>> commands = {
        {"fmc", "put-file", overCap},
        {"plan", "put-file", overCap, "7"},
        {"fmc", "put-file", over4GiB},
        {"plan", "put-file", over4GiB},
        {"fmc", "put", std::string(2 * (kMaxBlobBytes + 1u), '0')},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2].substr(0, 80));
        ScriptedSocketApi sockets;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunVeskClient(command, sockets, out, err, [] { return false; }), kClientFailure);
        EXPECT_NE(err.str().find("at most " + std::to_string(kMaxBlobBytes) + " bytes"),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(sockets.Calls(ScriptedSocketApi::Op::kOpen), 0);
        EXPECT_EQ(sockets.Calls(ScriptedSocketApi::Op::kConnect), 0);
    }
}

// The live panel of `record --watch`, from the substitute's first flight.
TEST(RecordPanelTest, ShowsTheMainValuesReadably) {
    SimCore core;
    FlightModel model;
    model.Start(core);
    const std::string panel = FormatRecordPanel(RecordOfSubstitute(core));
    EXPECT_NE(panel.find("Position   N52 18.00'  E004 00.00'   altitude 10000 ft"),
              std::string::npos)
        << panel;
    EXPECT_NE(panel.find("Autopilot  AP A/T FD   heading 091"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Modes      HDG ALT - SPD"), std::string::npos) << panel;
    EXPECT_NE(panel.find("NAV1 113.95 SPY"), std::string::npos) << panel;
}

}  // namespace
