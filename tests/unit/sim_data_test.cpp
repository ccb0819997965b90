/*
 * Checks the shared simulator-data record from several sides. It checks the defaults
 * ResetFieldGroups writes and how ConvertHeaderFields names the simulator. It checks the
 * publication counter's wrap and the field table's lookup and byte layout. PollSimulator is driven
 * against a SimCore behind a fake IPC transport, through opening, publishing, failure and
 * reopening. Further tests check that PublishSimData and CopySimData never hand a reader a record
 * that does not match its counter. CopyNewerSimData's wait for a newer record is checked on a fake
 * clock, where only the test advances time.
 */
#include "simdata/sim_data.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "platform/fake/fake_clock.h"
#include "simdata/field_groups.h"
#include "simdata/poll_cycle.h"
#include "testing/sim_partner.h"
#include "tests/support/bridge_state.h"
#include "wire/little_endian.h"

namespace {

using Bytes = std::array<std::uint8_t, kSimDataRecordBytes>;

// Copies the record's first kSimDataRecordBytes bytes as they lie in memory, so tests can compare
// raw layouts.
Bytes BytesOf(const SimDataRecord& record) {
    Bytes bytes;
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// Every byte is compared with a table written out by hand, and ASSERT stops at the first
// difference, naming its offset. A layout change has to update both this table and the reset code.
TEST(SimDataResetTest, WritesExactlyTheDefaults) {
    SimDataRecord record{};
    ResetFieldGroups(record);

    // The defaults, written out independently of the reset code.
    Bytes expected{};
    const auto putDouble = [&](std::size_t at, double value) {
        le::Store64(&expected[at], std::bit_cast<std::uint64_t>(value));
    };
    const auto putInt = [&](std::size_t at, std::int32_t value) {
        le::Store32(&expected[at], static_cast<std::uint32_t>(value));
    };
    for (std::size_t at : {32u, 40u, 224u, 232u, 368u}) putDouble(at, 1013.0);
    for (std::size_t at = 216; at <= 217; ++at) expected[at] = 1;
    for (std::size_t at = 352; at <= 365; ++at) expected[at] = 1;
    for (std::size_t at : {608u, 609u, 639u, 640u, 641u, 642u}) expected[at] = 1;
    putInt(1984, 8);
    putInt(1988, 8);
    putInt(2040, 200);
    putInt(2088, -1);
    putInt(2092, -1);
    expected[2272] = 0x55;

    const Bytes actual = BytesOf(record);
    for (std::size_t at = 0; at < actual.size(); ++at) {
        ASSERT_EQ(actual[at], expected[at]) << "byte " << at;
    }
}

// Strings are written first so that the reset visibly clears them rather than finding them already
// empty.
TEST(SimDataResetTest, EmptiesTheHeaderTexts) {
    SimDataRecord record{};
    record.recordTag.Write("VESK30");
    record.simulatorName.Write("FSX");
    record.platformName.Write("WIN32");
    ResetFieldGroups(record);
    EXPECT_EQ(record.recordTag.View(), "");
    EXPECT_EQ(record.simulatorName.View(), "");
    EXPECT_EQ(record.platformName.View(), "");
}

// Each code is converted into a fresh record, and the tag and platform texts are checked to be set
// on every conversion.
TEST(SimDataHeaderTest, NamesTheSimulatorByItsCode) {
    const std::vector<std::pair<std::int16_t, const char*>> names{
        {1, "FS98"},   {2, "FS2000"}, {3, "CFS2"}, {4, "CFS1"}, {6, "FS2002"},
        {7, "FS2004"}, {8, "FSX"},    {9, "ESP"},  {10, "P3D"}};
    for (const auto& [code, name] : names) {
        SimDataRecord record{};
        RawValues raw{};
        le::Store16(raw.simulatorCode, static_cast<std::uint16_t>(code));
        ConvertHeaderFields(raw, record);
        EXPECT_EQ(record.simulatorName.View(), name) << code;
        EXPECT_EQ(record.recordTag.View(), "VESK30");
        EXPECT_EQ(record.platformName.View(), "WIN32");
    }
}

// Unlisted codes, including negatives and both int16 extremes, leave the name as it was. A shorter
// name overwrites only its own characters and terminator. "FSX" written over "FS2004" leaves F, S,
// X, NUL, then the old '0', '4' and NUL.
TEST(SimDataHeaderTest, UnlistedCodesKeepTheNameAndShorterNamesLeaveTheirResidue) {
    SimDataRecord record{};
    RawValues raw{};
    const auto cycle = [&](int code) {
        le::Store16(raw.simulatorCode, static_cast<std::uint16_t>(code));
        ConvertHeaderFields(raw, record);
    };
    cycle(8);
    EXPECT_EQ(record.simulatorName.View(), "FSX");
    for (int unlisted : {0, 5, 11, -1, 32767, -32768}) {
        cycle(unlisted);
        EXPECT_EQ(record.simulatorName.View(), "FSX") << unlisted;
    }
    cycle(7);
    EXPECT_EQ(record.simulatorName.View(), "FS2004");
    cycle(8);
    const std::array<char, 7> residue{'F', 'S', 'X', '\0', '0', '4', '\0'};
    EXPECT_EQ(std::memcmp(record.simulatorName.chars, residue.data(), residue.size()), 0);
}

// The counter runs 0 to 2147483646 and then goes back to 0, so it never reaches INT32_MAX.
// PublishSimData advances g_simDataSeq the same way.
TEST(SimDataCounterTest, WrapsFromTheLastValueToZero) {
    const BridgeStateGuard fresh;
    EXPECT_EQ(NextSimDataSeq(0), 1);
    EXPECT_EQ(NextSimDataSeq(2147483645), 2147483646);
    EXPECT_EQ(NextSimDataSeq(2147483646), 0);

    g_simDataSeq = 2147483646;
    PublishSimData(SimDataRecord{});
    EXPECT_EQ(g_simDataSeq.load(), 0);
    PublishSimData(SimDataRecord{});
    EXPECT_EQ(g_simDataSeq.load(), 1);
}

// Lookup by name gives offset, kind, element count and element size, and gives null for an unknown
// name. navIdent is two 6-byte texts.
TEST(SimDataRecordTest, FieldTableDecodesByName) {
    const SimDataField* latitude = FindSimDataField("latitudeDeg");
    ASSERT_NE(latitude, nullptr);
    EXPECT_EQ(latitude->offset, 96u);
    EXPECT_EQ(latitude->kind, FieldKind::kF64);
    EXPECT_EQ(latitude->count, 1u);
    const SimDataField* ident = FindSimDataField("navIdent");
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ(ident->offset, 1776u);
    EXPECT_EQ(ident->kind, FieldKind::kText);
    EXPECT_EQ(ident->count, 2u);
    EXPECT_EQ(ident->elementSize, 6u);
    const SimDataField* tail = FindSimDataField("tail2051");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->kind, FieldKind::kI16);
    EXPECT_EQ(FindSimDataField("noSuchField"), nullptr);

    // Fields are little-endian wherever they lie, odd offsets included.
    SimDataRecord record{};
    // tail2051 sits at an odd offset, so -2 must come out as FE FF at bytes 2051 and 2052 without
    // alignment.
    record.tail2051.Set(-2);
    record.latitudeDeg.Set(1.5);
    const Bytes bytes = BytesOf(record);
    EXPECT_EQ(bytes[2051], 0xFE);
    EXPECT_EQ(bytes[2052], 0xFF);
    EXPECT_EQ(bytes[96 + 7], 0x3F);  // 1.5 = 0x3FF8000000000000
    EXPECT_EQ(bytes[96 + 6], 0xF8);
}

// The constructor body runs after the members exist. It points g_fsuipc at the session, adds the
// "UIPCMAIN" window the open looks for, and lets the fake answer area messages from core.
class PollSimulatorTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    PollSimulatorTest() {
        g_fsuipc = &session;
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
    }

    SimCore core;
    FakeIpcTransport fake;
    // Declared after fake, which it is given and which must already be built.
    CFSUIPC session{fake};
};

// With no session object, PollSimulator fails before even looking for the window.
TEST_F(PollSimulatorTest, WithoutASessionObjectNothingHappens) {
    g_fsuipc = nullptr;
    EXPECT_FALSE(PollSimulator());
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::FindPartnerWindow), 0);
}

// The first poll opens the session once and publishes counter 1. The UTC time is a whole number of
// seconds between the floors of the clock readings taken just before and just after. The second
// poll reuses the open session, so there is still a single window lookup.
TEST_F(PollSimulatorTest, SuccessfulCyclePublishesTheHeaderTimeAndNextCounter) {
    const Bytes before = BytesOf(g_simData);
    const auto earliest = std::chrono::system_clock::now();
    ASSERT_TRUE(PollSimulator());
    const auto latest = std::chrono::system_clock::now();
    EXPECT_TRUE(g_fsuipcOpen);
    EXPECT_EQ(g_simDataSeq.load(), 1);
    EXPECT_EQ(g_simData.recordTag.View(), "VESK30");
    EXPECT_EQ(g_simData.simulatorName.View(), "FSX");
    EXPECT_EQ(g_simData.platformName.View(), "WIN32");
    const double seconds = g_simData.utcTimeSec.Get();
    EXPECT_EQ(seconds, static_cast<double>(static_cast<std::int64_t>(seconds)));  // whole
    EXPECT_GE(seconds,
              static_cast<double>(
                  std::chrono::floor<std::chrono::seconds>(earliest).time_since_epoch().count()));
    EXPECT_LE(seconds,
              static_cast<double>(
                  std::chrono::floor<std::chrono::seconds>(latest).time_since_epoch().count()));
    EXPECT_NE(BytesOf(g_simData), before);

    ASSERT_TRUE(PollSimulator());
    EXPECT_EQ(g_simDataSeq.load(), 2);
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::FindPartnerWindow), 1);  // opened once
}

// Each of the three polls fails to open, and nothing is published.
TEST_F(PollSimulatorTest, OpenFailureLeavesRecordAndCounter) {
    fake.RemoveWindow("UIPCMAIN");
    const Bytes before = BytesOf(g_simData);
    for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(PollSimulator());
    EXPECT_FALSE(g_fsuipcOpen);
    EXPECT_EQ(g_simDataSeq.load(), 0);
    EXPECT_EQ(BytesOf(g_simData), before);
}

// Removing the partner makes the exchange fail. The session is closed with no resources left and
// the last record and counter stay. The next poll searches for the window again and publishes
// counter 2.
TEST_F(PollSimulatorTest, FailedExchangeClosesAndTheNextCycleReopens) {
    ASSERT_TRUE(PollSimulator());
    const Bytes published = BytesOf(g_simData);
    fake.SetPartner(nullptr);
    EXPECT_FALSE(PollSimulator());
    EXPECT_FALSE(g_fsuipcOpen);
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(fake.ResourcesHeld(), 0);
    EXPECT_EQ(g_simDataSeq.load(), 1);
    EXPECT_EQ(BytesOf(g_simData), published);

    fake.SetPartner(SimCorePartner(core));
    EXPECT_TRUE(PollSimulator());
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::FindPartnerWindow), 2);
    EXPECT_EQ(g_simDataSeq.load(), 2);
}

// The first poll opens so that the counted poll is a pure exchange. The wrapped partner counts the
// leading run of read records, each 16 header bytes plus its size, then answers as before.
TEST_F(PollSimulatorTest, TheBatchIsOneExchangeOfEveryListedRead) {
    ASSERT_TRUE(PollSimulator());  // opens
    std::size_t reads = 0;
    std::size_t bytes = 0;
    fake.SetPartner(
        [&](std::uint32_t message, const std::string& name, std::span<std::uint8_t> area) {
            for (std::size_t at = 0; le::Load32(&area[at]) == 1;) {
                const std::uint32_t size = le::Load32(&area[at + 8]);
                ++reads;
                bytes += size;
                at += 16 + size;
            }
            return SimCorePartner(core)(message, name, area);
        });
    const int deliveries = fake.Calls(FakeIpcTransport::Op::DeliverAreaMessage);
    ASSERT_TRUE(PollSimulator());
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::DeliverAreaMessage), deliveries + 1);
    EXPECT_EQ(reads, kPollReadBatch.reads);
    EXPECT_EQ(bytes, kPollReadBatch.bytes);
}

// A reader copying while the poll publishes gets the old record with the old counter
// or the new with the new, never a mixture. Run under the thread sanitizer too.
TEST(SimDataPublicationTest, ReadersNeverSeeATornRecordOrAForeignCounter) {
    const BridgeStateGuard fresh;
    // Counter 0 pairs with all-zero bytes, matching the filler rule below for the record present
    // before the first publication.
    g_simData = SimDataRecord{};  // every byte 0, as its counter 0 says
    constexpr int kPublications = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> copies{0};
    std::thread reader([&] {
        SimDataRecord copy;
        while (!done.load()) {
            const std::int32_t seq = CopySimData(&copy);
            const Bytes bytes = BytesOf(copy);
            // Each publication fills every byte with its number mod 251, so a copy whose counter
            // is seq must be all seq % 251.
            const auto expected = static_cast<std::uint8_t>(seq % 251);
            for (const std::uint8_t byte : bytes) {
                if (byte != expected) {
                    ++mismatches;
                    break;
                }
            }
            ++copies;
        }
    });
    // Publish until both sides have done plenty, so that they overlap.
    int published = 0;
    // Runs until at least 3000 publications and 3000 copies have happened, so the two threads
    // overlap however they are scheduled. The final counter equals the count, far below the wrap.
    while (published < kPublications || copies.load() < kPublications) {
        ++published;
        SimDataRecord next;
        std::memset(&next, published % 251, sizeof next);
        PublishSimData(next);
    }
    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(g_simDataSeq.load(), published);
}

// A session's wait for the next record, on a thread of its own, as a session runs it.
class RecordWaiter {
  public:
    // The thread is started from the constructor's member list, and because it is declared last
    // every member it touches already exists.
    RecordWaiter(SteadyClock& clock, std::int32_t lastServed, std::chrono::milliseconds patience)
        : m_thread([this, &clock, lastServed, patience] {
              m_seq = CopyNewerSimData(clock, lastServed, patience, m_keepWaiting, &m_record);
              m_ended.set_value();
          }) {}

    // Ends the wait however the test left it, so that a failing test does not hang.
    ~RecordWaiter() {
        m_keepWaiting = false;
        WakeSimDataWaiters();
        if (!EndsWithin(std::chrono::seconds(10))) PublishSimData(SimDataRecord{});
        m_thread.join();
    }

    bool EndsWithin(std::chrono::milliseconds time) {
        return m_future.wait_for(time) == std::future_status::ready;
    }
    bool Ended() { return EndsWithin(std::chrono::milliseconds(0)); }
    void StopWaiting() {
        m_keepWaiting = false;
        WakeSimDataWaiters();
    }
    std::int32_t Seq() const { return m_seq; }
    // Tests publish a distinct latitude as a marker, so this tells which record was copied.
    double Marker() const { return m_record.latitudeDeg.Get(); }

  private:
    std::atomic<bool> m_keepWaiting{true};
    std::promise<void> m_ended;
    std::future<void> m_future = m_ended.get_future();
    // -1 until the wait returns, which then stores the counter of the record copied.
    std::int32_t m_seq = -1;
    SimDataRecord m_record{};
    std::thread m_thread;  // last: it uses the members above
};

// The waits run on a fake clock: only the test moves its time, so a wait ends by its
// patience exactly when the test says, and otherwise only by what wakes it.
class SimDataWaitTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    static void Publish(double marker) {
        SimDataRecord next{};
        next.latitudeDeg.Set(marker);
        PublishSimData(next);
    }
    // The patience given to each wait; kLongEnough only bounds how long a test waits for the
    // waiter thread.
    static constexpr auto kPatience = std::chrono::milliseconds(100);
    static constexpr auto kLongEnough = std::chrono::seconds(10);

    FakeClock clock;
};

// A last-served counter of 0 with nothing published returns at once, without a single clock wait.
TEST_F(SimDataWaitTest, BeforeTheFirstPublicationItDoesNotWait) {
    RecordWaiter waiter(clock, 0, kPatience);
    ASSERT_TRUE(waiter.EndsWithin(kLongEnough));
    EXPECT_EQ(waiter.Seq(), 0);
    EXPECT_TRUE(clock.Waits().empty());
}

// Counter 2 is newer than the served 1, so the record is copied without waiting.
TEST_F(SimDataWaitTest, ANewerRecordIsCopiedAtOnce) {
    Publish(1);
    Publish(2);
    RecordWaiter waiter(clock, 1, kPatience);
    ASSERT_TRUE(waiter.EndsWithin(kLongEnough));
    EXPECT_EQ(waiter.Seq(), 2);
    EXPECT_EQ(waiter.Marker(), 2.0);
    EXPECT_TRUE(clock.Waits().empty());
}

TEST_F(SimDataWaitTest, ThePublicationWakesTheWaitAndItsRecordIsCopied) {
    Publish(1);
    RecordWaiter waiter(clock, 1, kPatience);
    // Waiting until the waiter sleeps on the clock ensures the publication really wakes a blocked
    // wait.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_FALSE(waiter.Ended());
    Publish(2);
    ASSERT_TRUE(waiter.EndsWithin(kLongEnough));
    EXPECT_EQ(waiter.Seq(), 2);
    EXPECT_EQ(waiter.Marker(), 2.0);
}

// 99 ms on the fake clock is not enough, and the final millisecond ends the wait. It hands back
// the current record (counter 1) after exactly one 100 ms wait.
TEST_F(SimDataWaitTest, WithNothingNewerTheCurrentRecordComesAgainAfterThePatience) {
    Publish(1);
    RecordWaiter waiter(clock, 1, kPatience);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(kPatience - std::chrono::milliseconds(1));
    EXPECT_FALSE(waiter.Ended());
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiter.EndsWithin(kLongEnough));
    EXPECT_EQ(waiter.Seq(), 1);
    EXPECT_EQ(waiter.Marker(), 1.0);
    EXPECT_EQ(clock.Waits(), std::vector<SteadyClock::Duration>{kPatience});
}

TEST_F(SimDataWaitTest, ClearingTheFlagAndWakingEndsTheWait) {
    Publish(1);
    RecordWaiter waiter(clock, 1, kPatience);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_FALSE(waiter.Ended());
    // Clearing the flag and waking ends the wait with the last-served counter.
    waiter.StopWaiting();
    ASSERT_TRUE(waiter.EndsWithin(kLongEnough));
    EXPECT_EQ(waiter.Seq(), 1);
}

}  // namespace
