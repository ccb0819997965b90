// A client session over scripted peers of the socket fake: what goes out in which sends,
// what is stored, and that a session ends cleanly whatever its client sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "autopilot/check_value.h"
#include "autopilot/mcp_state.h"
#include "net/client_session.h"
#include "net/service_settings.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/scripted_socket_api.h"
#include "simdata/sim_data.h"
#include "tests/support/bridge_state.h"
#include "tests/support/bytes.h"
#include "tests/support/captured_log.h"
#include "tests/support/case_name.h"
#include "tests/support/eventually.h"
#include "tools/vesk-client/autopilot_fields.h"

namespace {

using Tag = std::array<std::uint8_t, 4>;
using PeerEnd = ScriptedSocketApi::PeerEnd;

const Bytes kNoFmcDataStart(8, 0xFF);  // the answer to "vFMCDATA20" while no blob is stored

class ClientSessionTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    // Serves one client whose bytes `incoming` arrive in pieces whose sizes cycle through
    // `pieces`, after which the client closes. What the session sent, a send an entry.
    std::vector<Bytes> SendsOfASession(const Bytes& incoming,
                                       std::vector<std::size_t> pieces = {4096}) {
        lastPeer = sockets.AddPeer(incoming, std::move(pieces));
        SessionConnection connection(sockets, lastPeer);
        g_serverRunning = true;
        ServeClient(sockets, connection, shared);
        g_serverRunning = false;
        return sockets.Sends(lastPeer);
    }

    static void Publish(std::uint8_t marker) {
        SimDataRecord record = g_simData;
        record.latitudeDeg.Set(marker);
        PublishSimData(record);
    }

    static double LatitudeIn(const Bytes& sent) {
        SimDataRecord record{};
        EXPECT_EQ(sent.size(), sizeof record);
        std::memcpy(&record, sent.data(), std::min(sent.size(), sizeof record));
        return record.latitudeDeg.Get();
    }

    // Three pieces of receiving: room for the blobs of these tests, and little enough
    // that two uploads at once can pass it.
    static constexpr std::size_t kUploadBudget = 3 * 64 * 1024;

    // The sessions' pauses and waits last only as long as the test moves this clock on.
    FakeClock clock;
    ScriptedSocketApi sockets;
    SessionShared shared{clock, kUploadBudget};
    SocketHandle lastPeer = kNoSocket;
};

struct FmcAnswerCase {
    const char* name;
    std::size_t blobBytes;
};

class FmcAnswerTest : public ClientSessionTest,
                      public ::testing::WithParamInterface<FmcAnswerCase> {};

// Length, blob and tag leave in one send: apart, the small pieces would wait for the
// client's delayed acknowledgement.
TEST_P(FmcAnswerTest, LengthBlobAndTagGoOutInOneSend) {
    Bytes blob(GetParam().blobBytes);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const Bytes tag{0xA1, 0xB2, 0xC3, 0xD4};
    Bytes incoming;
    if (!blob.empty())
        incoming =
            Join({Text("sFMCDATA20"), Le32(static_cast<std::uint32_t>(blob.size())), blob, tag});
    incoming = Join({incoming, Text("rFMCDATA20")});

    const std::vector<Bytes> sends = SendsOfASession(incoming);
    ASSERT_EQ(sends.size(), 1u);
    const Bytes expectedTag = blob.empty() ? Bytes{0, 0, 0, 0} : tag;
    EXPECT_EQ(sends[0], Join({Le32(static_cast<std::uint32_t>(blob.size())), blob, expectedTag}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FmcAnswerTest,
                         ::testing::Values(FmcAnswerCase{"Empty", 0},
                                           FmcAnswerCase{"ThreeBytes", 3},
                                           FmcAnswerCase{"LargerThanAPieceOfReceiving", 70000}),
                         CaseName());

// A session waits for its client's next command as long as the client stays; it runs on a
// thread of its own, and the client closes when the object goes.
class RunningSession {
  public:
    RunningSession(ScriptedSocketApi& sockets, SocketHandle peer, SessionShared& shared)
        : m_sockets(sockets), m_peer(peer), m_thread([this, &shared] {
              SessionConnection connection(m_sockets, m_peer);
              ServeClient(m_sockets, connection, shared);
          }) {}
    ~RunningSession() {
        m_sockets.ClosePeer(m_peer);
        m_thread.join();
    }

  private:
    ScriptedSocketApi& m_sockets;
    const SocketHandle m_peer;
    std::thread m_thread;
};

TEST_F(ClientSessionTest, SecondRequestWaitsForANewerRecord) {
    Publish(1);
    g_serverRunning = true;
    const SocketHandle peer = sockets.AddPeer(Text("rSIMDATA30"), {}, PeerEnd::kStaysOpen);
    RunningSession session(sockets, peer, shared);
    ASSERT_TRUE(Eventually([&] { return sockets.Sends(peer).size() == 1; }));
    EXPECT_EQ(LatitudeIn(sockets.Sends(peer)[0]), 1.0);

    // Asked again before anything newer exists: the answer waits for the next record.
    sockets.Deliver(peer, Text("rSIMDATA30"));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(sockets.Sends(peer).size(), 1u);
    Publish(2);
    ASSERT_TRUE(Eventually([&] { return sockets.Sends(peer).size() == 2; }));
    EXPECT_EQ(LatitudeIn(sockets.Sends(peer)[1]), 2.0);

    // Nothing newer comes: after its patience of 100 ms the session serves the same record
    // again, and not before.
    sockets.Deliver(peer, Text("rSIMDATA30"));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(std::chrono::milliseconds(99));
    EXPECT_EQ(sockets.Sends(peer).size(), 2u);
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(Eventually([&] { return sockets.Sends(peer).size() == 3; }));
    EXPECT_EQ(LatitudeIn(sockets.Sends(peer)[2]), 2.0);
    EXPECT_EQ(clock.Waits(), std::vector<SteadyClock::Duration>(2, std::chrono::milliseconds(100)));
}

TEST_F(ClientSessionTest, FlightPlanIsStoredWithItsTag) {
    const Bytes plan = Text("KJFK DCT EGLL");
    const std::vector<Bytes> sends =
        SendsOfASession(Join({Text("sFPLDATA10"),
                              Le32(static_cast<std::uint32_t>(plan.size())),
                              plan,
                              {5, 0, 0, 0},
                              Text("vFMCDATA20")}));
    EXPECT_EQ(sends, std::vector<Bytes>{kNoFmcDataStart});  // the store is not answered
    std::lock_guard<std::mutex> hold(g_exchangeLock);
    EXPECT_EQ(BytesOf(*g_flightPlan), plan);
    EXPECT_EQ(g_flightPlan->Tag(), (Tag{5, 0, 0, 0}));
}

TEST_F(ClientSessionTest, ZeroLengthEmptiesTheBlobKeepsTheTagAndEndsTheSession) {
    const std::vector<Bytes> writes = SendsOfASession(Join({Text("sFMCDATA20"),
                                                            Le32(3),
                                                            Text("ABC"),
                                                            {1, 2, 3, 4},
                                                            Text("sFMCDATA20"),
                                                            Le32(0),
                                                            Text("vFMCDATA20")}));
    EXPECT_TRUE(writes.empty());  // ended before the last command
    EXPECT_TRUE(sockets.Closed(lastPeer));
    const std::vector<Bytes> reads = SendsOfASession(Text("rFMCDATA20"));
    EXPECT_EQ(reads, std::vector<Bytes>{Join({Le32(0), {1, 2, 3, 4}})});
}

struct BreakCase {
    const char* name;
    Bytes sent;     // then the client closes
    bool errorEnd;  // inside a field of a command: the bridge resets the connection
};

class ClientSessionBreakTest : public ClientSessionTest,
                               public ::testing::WithParamInterface<BreakCase> {};

// A connection that breaks inside any field ends its session with nothing half-stored:
// the blobs stay empty, the tags as they were, and the count goes back down.
TEST_P(ClientSessionBreakTest, EndsWithoutAPartialStore) {
    {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        g_fmcData = StoredBlobOf(Text("OLD"), {7, 7, 7, 7});
        g_flightPlan = StoredBlobOf(Text("OLD"), {7, 7, 7, 7});
    }
    SendsOfASession(GetParam().sent, {3});
    EXPECT_EQ(g_clientCount.load(), 0);
    EXPECT_TRUE(sockets.Closed(lastPeer));
    EXPECT_EQ(sockets.ClosedAbortively(lastPeer), GetParam().errorEnd);
    EXPECT_EQ(shared.uploads.Drawn(), 0u);

    std::lock_guard<std::mutex> hold(g_exchangeLock);
    const auto starts = [](const Bytes& sent, std::string_view command) {
        return sent.size() >= command.size() &&
               std::equal(command.begin(), command.end(), sent.begin());
    };
    const bool storesFmc = starts(GetParam().sent, "sFMCDATA20");
    const bool storesPlan = starts(GetParam().sent, "sFPLDATA10");
    EXPECT_EQ(BytesOf(*g_fmcData), storesFmc ? Bytes{} : Text("OLD"));
    EXPECT_EQ(BytesOf(*g_flightPlan), storesPlan ? Bytes{} : Text("OLD"));
    EXPECT_EQ(g_fmcData->Tag(), (Tag{7, 7, 7, 7}));
    EXPECT_EQ(g_flightPlan->Tag(), (Tag{7, 7, 7, 7}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ClientSessionBreakTest,
    ::testing::Values(
        BreakCase{"InsideACommand", Text("rSIMD"), false},
        BreakCase{"FmcInsideLength", Join({Text("sFMCDATA20"), {3, 0}}), true},
        BreakCase{"FmcInsideBlob", Join({Text("sFMCDATA20"), Le32(10), Text("ABCDE")}), true},
        BreakCase{"FmcInsideTag", Join({Text("sFMCDATA20"), Le32(3), Text("ABC"), {1, 2}}), true},
        BreakCase{"FmcHugeLength", Join({Text("sFMCDATA20"), Le32(0xFFFFFFFF), Text("ABC")}), true},
        BreakCase{"FmcJustTooLong", Join({Text("sFMCDATA20"), Le32(kMaxBlobBytes + 1)}), true},
        BreakCase{"PlanInsideBlob", Join({Text("sFPLDATA10"), Le32(10), Text("ABCDE")}), true},
        BreakCase{"PlanInsideTag", Join({Text("sFPLDATA10"), Le32(3), Text("ABC"), {1}}), true},
        BreakCase{"McpBeforeTheRecord", Text("sMCPDATA20"), false},
        BreakCase{"McpInsideTheRecord", Join({Text("sMCPDATA20"), Bytes(50, 1)}), true},
        BreakCase{"McpInsideTheCheckValue", Join({Text("sMCPDATA20"), Bytes(144, 1), {1, 2}}),
                  true}),
    CaseName());

// Uploads in progress draw on one budget as their bytes arrive; the upload that would
// pass it ends its session as a broken store does (the blob empty, the tag as it was),
// gives back what it drew, and the others complete.
TEST_F(ClientSessionTest, AnUploadThatWouldPassTheBudgetEndsItsSession) {
    constexpr std::size_t kPiece = 64 * 1024;
    const CapturedLog log;
    g_fmcData = StoredBlobOf(Text("OLD"), {7, 7, 7, 7});
    g_serverRunning = true;
    // Announces 2.5 pieces and sends 1.5: it holds two pieces, not what it announced.
    const Bytes slowBlob(5 * kPiece / 2, 0x51);
    const SocketHandle slow =
        sockets.AddPeer(Join({Text("sFMCDATA20"), Le32(static_cast<std::uint32_t>(slowBlob.size())),
                              Bytes(slowBlob.begin(), slowBlob.begin() + 3 * kPiece / 2)}),
                        {}, PeerEnd::kStaysOpen);
    RunningSession slowSession(sockets, slow, shared);
    ASSERT_TRUE(Eventually([&] { return shared.uploads.Drawn() == 2 * kPiece; }));

    // Two more pieces would pass the budget of three.
    const Bytes passing(2 * kPiece, 0x52);
    SendsOfASession(Join({Text("sFMCDATA20"),
                          Le32(static_cast<std::uint32_t>(passing.size())),
                          passing,
                          {1, 1, 1, 1},
                          Text("vFMCDATA20")}));
    EXPECT_TRUE(sockets.ClosedAbortively(lastPeer));
    EXPECT_TRUE(sockets.Sends(lastPeer).empty());
    EXPECT_EQ(log.Lines("uploads in progress would hold more than 196608 bytes"), 1);
    EXPECT_EQ(log.Lines("WSA Error code"), 0);  // the line above says why
    {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        EXPECT_TRUE(g_fmcData->Bytes().empty());
        EXPECT_EQ(g_fmcData->Tag(), (Tag{7, 7, 7, 7}));
    }
    EXPECT_EQ(shared.uploads.Drawn(), 2 * kPiece);

    g_serverRunning = true;  // the session above ended the service's run
    sockets.Deliver(slow, Join({Bytes(slowBlob.begin() + 3 * kPiece / 2, slowBlob.end()),
                                {2, 2, 2, 2},
                                Text("vFMCDATA20")}));
    ASSERT_TRUE(Eventually([&] { return sockets.Sends(slow).size() == 1; }));
    EXPECT_EQ(shared.uploads.Drawn(), 0u);
    std::lock_guard<std::mutex> hold(g_exchangeLock);
    EXPECT_EQ(BytesOf(*g_fmcData), slowBlob);
    EXPECT_EQ(g_fmcData->Tag(), (Tag{2, 2, 2, 2}));
}

struct PeerGoneCase {
    const char* name;
    ScriptedSocketApi::Op failing;  // from the second receive, or from the first send
    int errorCode;
    bool peerGone;  // the system gave the connection up
    int sendCalls;
};

class ClientSessionPeerGoneTest : public ClientSessionTest,
                                  public ::testing::WithParamInterface<PeerGoneCase> {};

// A peer that stopped answering (the system gave its connection up), whether a receive or
// an answer's send found it, ends its session at once, with a reset and a line in the
// log: no further read waits on a peer that is alive but stuck. Other failures end the
// session through its next read, in order.
TEST_P(ClientSessionPeerGoneTest, EndsTheSessionAtOnce) {
    const CapturedLog log;
    const int first = GetParam().failing == ScriptedSocketApi::Op::kReceive ? 2 : 1;
    sockets.FailCallsFrom(GetParam().failing, first, GetParam().errorCode);
    SendsOfASession(Text("vFMCDATA20vFMCDATA20"));
    EXPECT_EQ(log.Lines("the client stopped answering"), GetParam().peerGone ? 1 : 0);
    EXPECT_EQ(sockets.Calls(ScriptedSocketApi::Op::kSend), GetParam().sendCalls);
    EXPECT_EQ(g_clientCount.load(), 0);
    EXPECT_TRUE(sockets.Closed(lastPeer));
    EXPECT_EQ(sockets.ClosedAbortively(lastPeer), GetParam().peerGone);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClientSessionPeerGoneTest,
    ::testing::Values(PeerGoneCase{"ReceiveTimedOut", ScriptedSocketApi::Op::kReceive,
                                   ScriptedSocketApi::kTimedOut, true, 1},
                      PeerGoneCase{"SendTimedOut", ScriptedSocketApi::Op::kSend,
                                   ScriptedSocketApi::kTimedOut, true, 1},
                      PeerGoneCase{"ReceiveReset", ScriptedSocketApi::Op::kReceive, 104, false, 1},
                      PeerGoneCase{"SendBrokenPipe", ScriptedSocketApi::Op::kSend,
                                   ScriptedSocketApi::kBrokenPipe, false, 2}),
    CaseName());

struct PiecesCase {
    const char* name;
    std::vector<std::size_t> pieces;
};

class ClientSessionPiecesTest : public ClientSessionTest,
                                public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(ClientSessionPiecesTest, CommandsAreReadWholeHoweverTheyArrive) {
    // An autopilot record with its check value is taken as a whole; the next command follows.
    const Bytes incoming =
        Join({Text("vFMCDATA20vFMCDATA20sMCPDATA20"), Bytes(144, 0), Le32(0), Text("vFMCDATA20")});
    EXPECT_EQ(SendsOfASession(incoming, GetParam().pieces), std::vector<Bytes>(3, kNoFmcDataStart));
}

INSTANTIATE_TEST_SUITE_P(Pieces, ClientSessionPiecesTest,
                         ::testing::Values(PiecesCase{"AllAtOnce", {}},
                                           PiecesCase{"OneByteAtATime", {1}},
                                           PiecesCase{"SplitInsideFields", {6, 14, 1, 7}}),
                         CaseName());

TEST_F(ClientSessionTest, AutopilotRecordsAreCheckedThenMerged) {
    McpRecord record = IdleMcpRecord();
    ASSERT_TRUE(SetMcpField("apMaster=1", &record));
    const std::uint32_t check = McpCheckValue(McpBytes(record));
    const auto sendRecord = [&](std::uint32_t checkValue) {
        const auto bytes = McpBytes(record);
        return SendsOfASession(Join({Text("sMCPDATA20"), Bytes(bytes.begin(), bytes.end()),
                                     Le32(checkValue), Text("vFMCDATA20")}));
    };
    // Dropped silently; the session goes on.
    EXPECT_EQ(sendRecord(check ^ 0x80000000u), std::vector<Bytes>{kNoFmcDataStart});
    {
        std::lock_guard<std::mutex> hold(g_mcpLock);
        EXPECT_EQ(g_mcpFlags.Get(), 0u);
        EXPECT_EQ(g_mcpWrite.apMaster, 0);
    }
    EXPECT_EQ(sendRecord(check), std::vector<Bytes>{kNoFmcDataStart});
    std::lock_guard<std::mutex> hold(g_mcpLock);
    EXPECT_EQ(g_mcpFlags.Get(), 1u);
    EXPECT_EQ(g_mcpWrite.apMaster, 1);
}

// With the log on, a dropped command leaves a line, at most one a second: a client that
// sends nothing but such records does not flood the log. The next line, a second later,
// counts those held back.
TEST_F(ClientSessionTest, DroppedAutopilotCommandsAreLoggedAtMostOnceASecond) {
    const CapturedLog log;
    const McpRecord idle = IdleMcpRecord();
    const auto bytes = McpBytes(idle);
    const Bytes wrong =
        Join({Text("sMCPDATA20"), Bytes(bytes.begin(), bytes.end()), Le32(0x12345678)});
    SendsOfASession(Join({wrong, wrong, wrong}));
    EXPECT_EQ(
        log.Lines("Vesk Socket: autopilot command dropped: its check value 0x12345678 does not "
                  "match its record (0 more dropped since the last such line)"),
        1);
    EXPECT_EQ(log.Lines("autopilot command dropped"), 1);

    clock.Advance(std::chrono::milliseconds(999));
    SendsOfASession(wrong);
    EXPECT_EQ(log.Lines("autopilot command dropped"), 1);
    clock.Advance(std::chrono::milliseconds(1));
    SendsOfASession(wrong);
    EXPECT_EQ(log.Lines("(3 more dropped since the last such line)"), 1);
    EXPECT_EQ(log.Lines("autopilot command dropped"), 2);
}

TEST_F(ClientSessionTest, UnknownAndMiscasedCommandsAreIgnored) {
    Bytes incoming;
    for (const char* command :
         {"RSIMDATA30", "rSIMDATA31", "rsimdata30", "rFMCDATA21", "0123456789"}) {
        incoming = Join({incoming, Text(command)});
    }
    // Nothing answers them, and the session is still there for the next command.
    EXPECT_EQ(SendsOfASession(Join({incoming, Text("vFMCDATA20")})),
              std::vector<Bytes>{kNoFmcDataStart});
}

}  // namespace
