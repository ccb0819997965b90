/*
 * Checks CFSUIPC, a session that finds the partner's window, registers a message and a named
 * shared area, maps it, and then trades batches of queued read and write records with the partner
 * through one delivered message per batch. The fake transport counts each operation, records its
 * pauses and held resources, and can fail chosen calls, while a SimCore partner carries out the
 * records in the area. The tests pin down the handshake's version checks and retries, the area's
 * byte layout and size limit, the release of everything taken when Open fails, the delivery
 * retries, and how the reply walk copies data back without overrunning.
 */
#include "fsuipc/cfsuipc.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <array>
#include <vector>

#include "fsuipc/session_globals.h"
#include "platform/fake/fake_ipc_transport.h"
#include "testing/sim_partner.h"
#include "tests/support/bridge_state.h"
#include "wire/little_endian.h"
#include "wire/request_area.h"

using Op = FakeIpcTransport::Op;

namespace {

// Packs a 32-bit value little-endian, the way the version words sit in the core.
std::array<std::uint8_t, 4> Word(std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes;
    le::Store32(bytes.data(), value);
    return bytes;
}

class CfsuipcTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    CfsuipcTest() {
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
        // Records each write the partner carries out, with its offset and bytes, so tests can see
        // what a handshake or batch wrote.
        core.SetWriteObserver([this](std::uint32_t offset, std::span<const std::uint8_t> data) {
            writes.emplace_back(offset, std::vector<std::uint8_t>(data.begin(), data.end()));
        });
    }

    void SetVersions(std::uint32_t fsuipcVersion, std::uint32_t simVersion) {
        // The handshake reads these two words: the partner's version at 0x3304 and the simulator's
        // version at 0x3308.
        core.Poke(0x3304, Word(fsuipcVersion));
        core.Poke(0x3308, Word(simVersion));
    }

    // Opens and forgets what the handshake did, so a test sees only its own batch.
    void OpenSession() {
        // Clearing `writes` after Open drops the handshake's write to 0x330A.
        ASSERT_TRUE(session.Open()) << IpcErrorName(session.LastError());
        writes.clear();
    }

    SimCore core;
    FakeIpcTransport fake;
    CFSUIPC session{fake};
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> writes;
};

TEST_F(CfsuipcTest, StartsClosedWithNothingTaken) {
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(session.LastError(), IpcOk);
    EXPECT_EQ(session.FsuipcVersion(), 0u);
    EXPECT_EQ(session.SimVersion(), 0u);
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

TEST_F(CfsuipcTest, OpenTakesOneExchangeAndOnePauseAndReportsItsVersion) {
    ASSERT_TRUE(session.Open());
    EXPECT_EQ(session.LastError(), IpcOk);
    // The fixture's core answers with version 0x19980005, the lowest accepted in the version
    // cases.
    EXPECT_EQ(session.FsuipcVersion(), 0x19980005u);
    EXPECT_EQ(session.SimVersion(), 8u);  // the high half 0xFADE cleared
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage), 1);
    EXPECT_EQ(fake.Pauses(), std::vector<std::uint32_t>{100});
    ASSERT_EQ(fake.AtomNames().size(), 1u);
    EXPECT_EQ(fake.AtomNames()[0], "FsasmLib:IPC:1A2B:1");
    // The library version 1004 = 0x03EC reaches 0x330A, low byte first.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 0x330Au);
    EXPECT_EQ(writes[0].second, (std::vector<std::uint8_t>{0xEC, 0x03}));
    EXPECT_EQ(session.QueuedBytes(), 0u);
}

TEST_F(CfsuipcTest, ReadsAndWritesTravelInOneExchange) {
    OpenSession();
    core.Poke(0x0560, std::array<std::uint8_t, 3>{1, 2, 3});
    std::array<std::uint8_t, 3> position{};
    std::array<std::uint8_t, 2> heading{0xAA, 0xBB};
    const std::array<std::uint8_t, 2> setting{0x34, 0x12};
    EXPECT_TRUE(session.Read(0x0560, 3, position.data()));
    EXPECT_TRUE(session.Write(0x07CC, 2, setting.data()));
    EXPECT_TRUE(session.Read(0x07CC, 2, heading.data()));
    // A read record is 16 bytes of header plus its data and a write record is 12 bytes plus its
    // data: 19 + 14 + 18 = 51 bytes.
    EXPECT_EQ(session.QueuedBytes(), (16u + 3) + (12u + 2) + (16u + 2));
    const int before = fake.Calls(Op::DeliverAreaMessage);

    ASSERT_TRUE(session.Process());
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage), before + 1);
    EXPECT_EQ(position, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(heading, setting);  // records are carried out in order
    EXPECT_EQ(session.QueuedBytes(), 0u);
    // The area as sent: records back to back, unaligned, ended by a zero kind.
    const auto area = fake.Area();
    // The first record is a read (kind 1) with its offset at 4 and its size at 8; the destination
    // field at 12 makes the header 16 bytes, and the data fills 16 to 18. The write starts at 19
    // with kind 2, the second read starts at 33, and the zero kind sits at 33 + 18 = 51.
    EXPECT_EQ(le::Load32(&area[0]), 1u);
    EXPECT_EQ(le::Load32(&area[4]), 0x0560u);
    EXPECT_EQ(le::Load32(&area[8]), 3u);
    EXPECT_EQ(le::Load32(&area[19]), 2u);
    EXPECT_EQ(le::Load32(&area[19 + 14 + 18]), 0u);
}

// An Open that gets as far as the area name takes the next number even if the atom then fails. The
// failed second attempt uses 2, so the third Open registers name number 3 and the counter reads 3,
// while only the two atoms that succeeded are recorded.
TEST_F(CfsuipcTest, AreaNamesCountUpAlsoForAttemptsThatFailAfterRegistering) {
    ASSERT_TRUE(session.Open());
    session.Close();
    fake.FailCall(Op::AddAreaAtom, 2);
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcAtomFailed);
    ASSERT_TRUE(session.Open());
    EXPECT_EQ(g_areaNameCounter, 3u);
    ASSERT_EQ(fake.AtomNames().size(), 2u);
    EXPECT_EQ(fake.AtomNames()[0], "FsasmLib:IPC:1A2B:1");
    EXPECT_EQ(fake.AtomNames()[1], "FsasmLib:IPC:1A2B:3");
}

// With neither window class found, no name number is taken. Both classes are looked up, UIPCMAIN
// first.
TEST_F(CfsuipcTest, CounterDoesNotMoveWhenNoWindowIsFound) {
    fake.RemoveWindow("UIPCMAIN");
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcNoWindow);
    EXPECT_EQ(g_areaNameCounter, 0u);
    EXPECT_EQ(fake.ClassesLookedUp(), (std::vector<std::string>{"UIPCMAIN", "FS98MAIN"}));
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

TEST_F(CfsuipcTest, SecondOpenFailsAndLeavesTheSessionUsable) {
    OpenSession();
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcAlreadyOpen);
    EXPECT_TRUE(session.IsOpen());
    std::array<std::uint8_t, 4> version{};
    session.Read(0x3304, 4, version.data());
    EXPECT_TRUE(session.Process());
    EXPECT_EQ(le::Load32(version.data()), 0x19980005u);
}

struct OpenFailureCase {
    const char* name;
    Op failing;
    bool nameInUse;
    std::int32_t expected;
};

class CfsuipcOpenFailureTest : public CfsuipcTest,
                               public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(CfsuipcOpenFailureTest, ReleasesWhateverWasTaken) {
    const OpenFailureCase& c = GetParam();
    if (c.nameInUse) {
        fake.SetMappingNameInUse(true);
    } else {
        // Fails the next call of that operation and every call after it, until StopFailing.
        fake.FailCallsFrom(c.failing, fake.Calls(c.failing) + 1);
    }
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), c.expected);
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(fake.ResourcesHeld(), 0);
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage), 0);

    fake.StopFailing(c.failing);
    fake.SetMappingNameInUse(false);
    // After a failed Open, the same session can open once the failure is gone.
    EXPECT_TRUE(session.Open());
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, CfsuipcOpenFailureTest,
    ::testing::Values(OpenFailureCase{"Message", Op::RegisterMessageNumber, false,
                                      IpcMessageFailed},
                      OpenFailureCase{"Atom", Op::AddAreaAtom, false, IpcAtomFailed},
                      OpenFailureCase{"Mapping", Op::CreateAreaMapping, false, IpcMappingFailed},
                      OpenFailureCase{"NameInUse", Op::CreateAreaMapping, true, IpcMappingFailed},
                      OpenFailureCase{"View", Op::MapArea, false, IpcViewFailed}),
    CaseName());

struct VersionCase {
    const char* name;
    const char* windowClass;
    std::uint32_t fsuipcVersion;
    std::uint32_t simVersion;
    std::int32_t expected;
};

class CfsuipcVersionTest : public CfsuipcTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(CfsuipcVersionTest, AcceptsOnlyFsuipc) {
    const VersionCase& c = GetParam();
    fake.RemoveWindow("UIPCMAIN");
    fake.AddWindow(c.windowClass);
    SetVersions(c.fsuipcVersion, c.simVersion);
    EXPECT_EQ(session.Open(), c.expected == IpcOk);
    EXPECT_EQ(session.LastError(), c.expected);
    if (c.expected == IpcOk) {
        // The reported simulator version is the low half of the word, with the marker half
        // dropped.
        EXPECT_EQ(session.SimVersion(), c.simVersion & 0xFFFFu);
    } else {
        EXPECT_EQ(fake.ResourcesHeld(), 0);
    }
}

// The partner's version must be at least 0x19980005, and the simulator word's high half must be
// 0xFADE. Any value above the floor passes. Through the FS98MAIN window, the same failures report
// IpcBadVersionFs98 instead.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, CfsuipcVersionTest,
    ::testing::Values(
        VersionCase{"Lowest", "UIPCMAIN", 0x19980005, 0xFADE0008, IpcOk},
        VersionCase{"TooOld", "UIPCMAIN", 0x19980004, 0xFADE0008, IpcBadVersion},
        VersionCase{"Newer", "UIPCMAIN", 0x49990000, 0xFADE000A, IpcOk},
        VersionCase{"NoMark", "UIPCMAIN", 0x19980005, 0x00000008, IpcBadVersion},
        VersionCase{"OtherMark", "UIPCMAIN", 0x19980005, 0xFADF0008, IpcBadVersion},
        VersionCase{"Fs98Accepted", "FS98MAIN", 0x19980005, 0xFADE0007, IpcOk},
        VersionCase{"Fs98TooOld", "FS98MAIN", 0x19980004, 0xFADE0008, IpcBadVersionFs98},
        VersionCase{"Fs98NoMark", "FS98MAIN", 0x19980005, 0x00000008, IpcBadVersionFs98}),
    CaseName());

// A partner whose version words read 0 for its first `silentExchanges` answers.
TEST_F(CfsuipcTest, HandshakeRepeatsWhileVersionsReadZeroUpToFivePasses) {
    for (int silentExchanges = 0; silentExchanges <= 5; ++silentExchanges) {
        SCOPED_TRACE(silentExchanges);
        FakeIpcTransport transport;
        transport.AddWindow("UIPCMAIN");
        SimCore partnerCore;
        int answered = 0;
        std::vector<std::uint32_t> writesTo330A;
        partnerCore.SetWriteObserver([&](std::uint32_t offset, std::span<const std::uint8_t>) {
            writesTo330A.push_back(offset);
        });
        transport.SetPartner([&](std::uint32_t, const std::string&,
                                 std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
            // The first `silentExchanges` answers report zero versions; the answers after them
            // report valid ones.
            const bool silent = answered++ < silentExchanges;
            partnerCore.Poke(0x3304, Word(silent ? 0 : 0x19980005));
            partnerCore.Poke(0x3308, Word(silent ? 0 : 0xFADE0008));
            return partnerCore.CarryOut(area);
        });
        CFSUIPC handshaking(transport);
        const bool opened = handshaking.Open();
        // Each pass with zero versions is followed by another pass, up to five in all. For
        // example, 2 silent passes give 3 exchanges and 3 pauses, while 5 silent passes give up
        // after 5 exchanges with IpcBadVersion.
        const int expectedExchanges = silentExchanges < 5 ? silentExchanges + 1 : 5;
        EXPECT_EQ(opened, silentExchanges < 5);
        EXPECT_EQ(handshaking.LastError(), silentExchanges < 5 ? IpcOk : IpcBadVersion);
        EXPECT_EQ(transport.Calls(Op::DeliverAreaMessage), expectedExchanges);
        EXPECT_EQ(transport.Pauses(),
                  std::vector<std::uint32_t>(static_cast<std::size_t>(expectedExchanges), 100));
        EXPECT_EQ(writesTo330A, std::vector<std::uint32_t>{0x330A});  // first pass only
    }
}

TEST_F(CfsuipcTest, FailedHandshakeExchangeKeepsTheExchangeCodeAndReleases) {
    fake.SetPartner([](std::uint32_t, const std::string&, std::span<std::uint8_t>) {
        // The partner answers every exchange with 0, which Open reports as IpcRejected.
        return std::optional<std::int64_t>(0);
    });
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcRejected);
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

struct FitCase {
    const char* name;
    std::uint32_t used;  // bytes queued before the request
    bool isRead;
    std::uint32_t size;
    bool fits;
};

class CfsuipcFitTest : public CfsuipcTest, public ::testing::WithParamInterface<FitCase> {};

// The usable area ends at 32512 (0x7F00). A record fits when used + header + size + the 4-byte
// list end is at most 32512: a 4-byte read needs 16 + 4 + 4 = 24, and a 2-byte write needs 12 + 2
// + 4 = 18. One byte more is refused.
TEST_P(CfsuipcFitTest, UsableAreaEndsAt0x7F00WithRoomForTheListEnd) {
    const FitCase& c = GetParam();
    OpenSession();
    // One write of the right size fills the area up to `used`.
    const std::vector<std::uint8_t> filler(c.used - 12, 0x5A);
    // A write's header is 12 bytes, so a filler of `used` - 12 bytes queues exactly `used` bytes.
    ASSERT_TRUE(session.Write(0x4000, static_cast<std::uint32_t>(filler.size()), filler.data()));
    ASSERT_EQ(session.QueuedBytes(), c.used);

    std::array<std::uint8_t, 4> bytes{9, 9, 9, 9};
    const bool queued = c.isRead ? session.Read(0x3304, c.size, bytes.data())
                                 : session.Write(0x5000, c.size, bytes.data());
    EXPECT_EQ(queued, c.fits);
    EXPECT_EQ(session.LastError(), c.fits ? IpcOk : IpcAreaFull);
    const std::uint32_t header = c.isRead ? 16 : 12;
    // A refused request leaves the queued total unchanged.
    EXPECT_EQ(session.QueuedBytes(), c.fits ? c.used + header + c.size : c.used);

    // What was queued before a refused request still goes out.
    ASSERT_TRUE(session.Process());
    std::array<std::uint8_t, 1> written{};
    core.Peek(0x4000 + static_cast<std::uint32_t>(filler.size()) - 1, written);
    EXPECT_EQ(written[0], 0x5A);
    // The last 256 bytes of the area are never written.
    for (std::size_t i = request_area::kUsableBytes; i < request_area::kAreaBytes; ++i) {
        ASSERT_EQ(fake.Area()[i], 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Boundary, CfsuipcFitTest,
                         ::testing::Values(FitCase{"ReadFits", 32512 - 24, true, 4, true},
                                           FitCase{"ReadTooBig", 32512 - 24 + 1, true, 4, false},
                                           FitCase{"WriteFits", 32512 - 18, false, 2, true},
                                           FitCase{"WriteTooBig", 32512 - 18 + 1, false, 2, false}),
                         CaseName());

TEST_F(CfsuipcTest, HugeSizesAreRefusedWithoutWrapping) {
    OpenSession();
    std::uint8_t byte = 0;
    // 16 + 0xFFFFFFFF would wrap a 32-bit total to 15, so only a check that does not wrap refuses
    // it; nothing gets queued.
    EXPECT_FALSE(session.Read(0, 0xFFFFFFFFu, &byte));
    EXPECT_EQ(session.LastError(), IpcAreaFull);
    EXPECT_FALSE(session.Write(0, 0xFFFFFFF0u, &byte));
    EXPECT_EQ(session.LastError(), IpcAreaFull);
    EXPECT_EQ(session.QueuedBytes(), 0u);
}

TEST_F(CfsuipcTest, ReadsWithoutDestinationOrSizeAreSentButCopyNothing) {
    OpenSession();
    core.Poke(0x0238, std::array<std::uint8_t, 2>{7, 8});
    std::array<std::uint8_t, 2> canary{0xCC, 0xCC};
    EXPECT_TRUE(session.Read(0x0238, 2, nullptr));
    // A null destination and a zero size are both still queued and sent; only the copy back is
    // skipped.
    EXPECT_TRUE(session.Read(0x0238, 0, canary.data()));
    ASSERT_TRUE(session.Process());
    EXPECT_EQ(canary, (std::array<std::uint8_t, 2>{0xCC, 0xCC}));
    const auto area = fake.Area();
    EXPECT_EQ(le::Load32(&area[0]), 1u);   // the first read went out,
    EXPECT_EQ(le::Load32(&area[12]), 0u);  // with destination "nowhere",
    EXPECT_EQ(area[16], 7);                // and FSUIPC answered it
    EXPECT_EQ(le::Load32(&area[18]), 1u);  // the size-0 read went out too
    EXPECT_EQ(le::Load32(&area[18 + 8]), 0u);
}

TEST_F(CfsuipcTest, UnknownKindEndsTheWalkAfterTheRecordsBeforeIt) {
    OpenSession();
    core.Poke(0x1000, std::array<std::uint8_t, 2>{1, 2});
    std::array<std::uint8_t, 2> first{};
    std::array<std::uint8_t, 2> second{};
    session.Read(0x1000, 2, first.data());
    session.Read(0x1000, 2, second.data());
    fake.SetPartner([this](std::uint32_t, const std::string&, std::span<std::uint8_t> area) {
        const std::int64_t result = core.CarryOut(area);
        // Turns the second record's kind, at 16 + 2 = 18, into 7 after the partner has answered.
        le::Store32(&area[18], 7);  // the second record's kind
        return std::optional<std::int64_t>(result);
    });
    // The walk copies the first reply, stops at the unknown kind and still counts the batch as a
    // success; the second buffer stays zero.
    EXPECT_TRUE(session.Process());
    EXPECT_EQ(session.LastError(), IpcOk);
    EXPECT_EQ(first, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(second, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(le::Load32(&fake.Area()[18]), 0u);  // overwritten with the list end
}

TEST_F(CfsuipcTest, PartnerThatMangledHeadersCannotMakeTheWalkOverrun) {
    OpenSession();
    std::array<std::uint8_t, 2> small{};
    std::array<std::uint8_t, 2> other{0xCC, 0xCC};
    session.Read(0x1000, 2, small.data());
    session.Read(0x1002, 2, other.data());
    fake.SetPartner([this](std::uint32_t, const std::string&, std::span<std::uint8_t> area) {
        const std::int64_t result = core.CarryOut(area);
        // Rewrites the header fields at 8 and at 18 + 12 after the partner has answered.
        le::Store32(&area[8], 3);          // first read: a size it was not queued with
        le::Store32(&area[18 + 12], 999);  // second read: a destination nobody gave
        return std::optional<std::int64_t>(result);
    });
    EXPECT_TRUE(session.Process());
    // The reply must not reach a buffer that no record was queued with, so `other` keeps its
    // canary bytes.
    EXPECT_EQ(other, (std::array<std::uint8_t, 2>{0xCC, 0xCC}));

    session.Read(0x1000, 2, small.data());
    fake.SetPartner([this](std::uint32_t, const std::string&, std::span<std::uint8_t> area) {
        const std::int64_t result = core.CarryOut(area);
        le::Store32(&area[8], 0xFFFFFFF0u);  // a size running past the area
        return std::optional<std::int64_t>(result);
    });
    // A size running past the area must not make the walk read or copy past it.
    EXPECT_TRUE(session.Process());
}

TEST_F(CfsuipcTest, ProcessWithNothingQueuedSendsNothing) {
    OpenSession();
    const int before = fake.Calls(Op::DeliverAreaMessage);
    // With nothing queued, Process fails with IpcNothingQueued, sends nothing and leaves the
    // session open.
    EXPECT_FALSE(session.Process());
    EXPECT_EQ(session.LastError(), IpcNothingQueued);
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage), before);
    EXPECT_TRUE(session.IsOpen());
}

struct DeliveryCase {
    const char* name;
    std::uint32_t systemError;
    std::int32_t expected;
};

class CfsuipcDeliveryTest : public CfsuipcTest,
                            public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(CfsuipcDeliveryTest, NineAttemptsEachFollowedByAPause) {
    OpenSession();
    // Every delivery from the next one on fails, with the chosen system error code.
    fake.FailCallsFrom(Op::DeliverAreaMessage, fake.Calls(Op::DeliverAreaMessage) + 1);
    fake.SetDeliveryError(GetParam().systemError);
    const int deliveriesBefore = fake.Calls(Op::DeliverAreaMessage);
    const std::size_t pausesBefore = fake.Pauses().size();
    std::array<std::uint8_t, 4> canary{0xCC, 0xCC, 0xCC, 0xCC};
    session.Read(0x3304, 4, canary.data());

    EXPECT_FALSE(session.Process());
    EXPECT_EQ(session.LastError(), GetParam().expected);
    // Nine attempts, each followed by a 100 pause. Error code 0 reports IpcNoAnswer and a nonzero
    // code reports IpcSendFailed.
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage) - deliveriesBefore, 9);
    EXPECT_EQ(
        std::vector<std::uint32_t>(
            fake.Pauses().begin() + static_cast<std::ptrdiff_t>(pausesBefore), fake.Pauses().end()),
        std::vector<std::uint32_t>(9, 100));
    EXPECT_EQ(canary, (std::array<std::uint8_t, 4>{0xCC, 0xCC, 0xCC, 0xCC}));
    // Nothing stays queued: the batch has to be queued again.
    EXPECT_EQ(session.QueuedBytes(), 0u);
    EXPECT_TRUE(session.IsOpen());  // closing is the caller's decision
    fake.StopFailing(Op::DeliverAreaMessage);
    // The failed batch was dropped, so once deliveries work again there is nothing left to send.
    EXPECT_FALSE(session.Process());
    EXPECT_EQ(session.LastError(), IpcNothingQueued);
}

INSTANTIATE_TEST_SUITE_P(ByErrorCode, CfsuipcDeliveryTest,
                         ::testing::Values(DeliveryCase{"NoErrorCode", 0, IpcNoAnswer},
                                           DeliveryCase{"ErrorCode", 1400, IpcSendFailed}),
                         CaseName());

TEST_F(CfsuipcTest, LateSuccessAfterFailedAttemptsCounts) {
    OpenSession();
    const int deliveries = fake.Calls(Op::DeliverAreaMessage);
    // The next two deliveries fail and the third succeeds.
    fake.FailCall(Op::DeliverAreaMessage, deliveries + 1);
    fake.FailCall(Op::DeliverAreaMessage, deliveries + 2);
    std::array<std::uint8_t, 4> version{};
    session.Read(0x3304, 4, version.data());
    EXPECT_TRUE(session.Process());
    // Three attempts in all, and the batch counts as done, with its reply copied back.
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage) - deliveries, 3);
    EXPECT_EQ(le::Load32(version.data()), 0x19980005u);
}

TEST_F(CfsuipcTest, RejectedExchangeCopiesNoReply) {
    OpenSession();
    fake.SetPartner([this](std::uint32_t, const std::string&, std::span<std::uint8_t> area) {
        core.CarryOut(area);  // the replies are in the area, but the answer is not 1
        // Any answer other than 1 makes the batch fail, with nothing copied back and nothing left
        // queued.
        return std::optional<std::int64_t>(2);
    });
    std::array<std::uint8_t, 4> canary{0xCC, 0xCC, 0xCC, 0xCC};
    session.Read(0x3304, 4, canary.data());
    EXPECT_FALSE(session.Process());
    EXPECT_EQ(session.LastError(), IpcRejected);
    EXPECT_EQ(canary, (std::array<std::uint8_t, 4>{0xCC, 0xCC, 0xCC, 0xCC}));
    EXPECT_EQ(session.QueuedBytes(), 0u);
}

TEST_F(CfsuipcTest, ClosedSessionRefusesEveryRequest) {
    std::uint8_t byte = 0;
    // Before Open, Read, Write and Process all fail with IpcNotOpen and send nothing.
    EXPECT_FALSE(session.Read(0x3304, 1, &byte));
    EXPECT_EQ(session.LastError(), IpcNotOpen);
    EXPECT_FALSE(session.Write(0x3304, 1, &byte));
    EXPECT_EQ(session.LastError(), IpcNotOpen);
    EXPECT_FALSE(session.Process());
    EXPECT_EQ(session.LastError(), IpcNotOpen);
    EXPECT_EQ(fake.Calls(Op::DeliverAreaMessage), 0);
}

TEST_F(CfsuipcTest, CloseReleasesEverythingKeepsTheErrorAndMayRepeat) {
    OpenSession();
    EXPECT_FALSE(session.Process());  // IpcNothingQueued
    session.Close();
    EXPECT_FALSE(session.IsOpen());
    // Close keeps the last error, and closing a second time releases nothing more.
    EXPECT_EQ(session.LastError(), IpcNothingQueued);
    EXPECT_EQ(fake.ResourcesHeld(), 0);
    session.Close();
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

TEST_F(CfsuipcTest, DestructorCloses) {
    {
        // Leaving this scope runs the destructor, which must release what Open took.
        CFSUIPC scoped(fake);
        ASSERT_TRUE(scoped.Open());
        EXPECT_GT(fake.ResourcesHeld(), 0);
    }
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

TEST_F(CfsuipcTest, ReopensOnceThePartnerIsBack) {
    OpenSession();
    // A null partner makes every exchange go unanswered.
    fake.SetPartner(nullptr);  // the partner stops answering
    std::uint8_t byte = 0;
    session.Read(0x3304, 1, &byte);
    EXPECT_FALSE(session.Process());
    session.Close();  // as the callers do after a failed exchange
    fake.RemoveWindow("UIPCMAIN");
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcNoWindow);

    fake.AddWindow("UIPCMAIN");
    fake.SetPartner(SimCorePartner(core));
    EXPECT_TRUE(session.Open());
    session.Read(0x3304, 1, &byte);
    EXPECT_TRUE(session.Process());
    // The low byte of 0x19980005, read little-endian, shows that the new session trades data
    // again.
    EXPECT_EQ(byte, 0x05);
}

}  // namespace
