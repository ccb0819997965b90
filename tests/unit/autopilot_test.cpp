// The autopilot path: the check value, the intake's merge, the rounding rule and the
// write-back's requests, in order, against the substitute's core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "autopilot/check_value.h"
#include "autopilot/intake.h"
#include "autopilot/mcp_state.h"
#include "autopilot/rounding.h"
#include "autopilot/write_back.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "simdata/raw_values.h"
#include "testing/sim_partner.h"
#include "tests/support/bridge_state.h"
#include "tests/support/case_name.h"
#include "tests/support/write_back_harness.h"
#include "tools/vesk-client/autopilot_fields.h"

namespace {

// Whether two autopilot records hold the same bytes.
bool SameBytes(const McpRecord& a, const McpRecord& b) {
    // Compares the raw byte views rather than fields, so NaN values with the same bits count as
    // equal, and the tag and reserved bytes are compared too.
    return std::ranges::equal(McpBytes(a), McpBytes(b));
}

// BridgeStateGuard is the first base, so it is constructed before the test body touches g_mcpWrite
// and destroyed after it.
class McpStateTest : public BridgeStateGuard, public ::testing::Test {};

TEST_F(McpStateTest, IdleRecordIsWhatAClientStartsFrom) {
    InitMcpRecords();  // as at start-up, before anything else can touch it
    // g_mcpWrite is the record the intake merges into and the write-back reads, so it is read and
    // changed here only under g_mcpLock.
    std::lock_guard<std::mutex> hold(g_mcpLock);
    EXPECT_TRUE(SameBytes(g_mcpWrite, IdleMcpRecord()));
    // Four fields are moved away from idle: the reset must bring apMaster and cmdSpeed back to
    // their idle values while n1Pct and mach stay.
    g_mcpWrite.n1Pct.Set(80.0);
    g_mcpWrite.mach.Set(0.8);
    g_mcpWrite.apMaster = 1;
    g_mcpWrite.cmdSpeed.Set(250.0);
    ResetMcpWrite();  // keeps n1Pct and mach
    McpRecord expected = IdleMcpRecord();
    expected.n1Pct.Set(80.0);
    expected.mach.Set(0.8);
    EXPECT_TRUE(SameBytes(g_mcpWrite, expected));
}

// A field set by name also sets its own change bit. changeFlags given by name is ORed into what is
// already there: 0x100 keeps the headingDeg and apMaster bits. The unflagged cmdAltitudeFt and
// cmdSpeed add no bit.
TEST(McpFieldsTest, ClientsSetFieldsByNameWithTheirFlags) {
    McpRecord record = IdleMcpRecord();
    EXPECT_TRUE(SetMcpField("headingDeg=270.5", &record));
    EXPECT_TRUE(SetMcpField("apMaster=1", &record));
    EXPECT_TRUE(SetMcpField("cmdAltitudeFt=12000", &record));
    EXPECT_TRUE(SetMcpField("changeFlags=0x100", &record));
    // "nan" is accepted as a value and stored as a NaN, as the isnan check below shows.
    EXPECT_TRUE(SetMcpField("cmdSpeed=nan", &record));
    EXPECT_EQ(record.headingDeg.Get(), 270.5);
    EXPECT_EQ(record.apMaster, 1);
    EXPECT_EQ(record.cmdAltitudeFt.Get(), 12000.0);
    EXPECT_TRUE(std::isnan(record.cmdSpeed.Get()));
    EXPECT_EQ(record.changeFlags.Get(),
              (1u << mcp_flag::headingDeg) | (1u << mcp_flag::apMaster) | 0x100u);
    // Refused in turn: an unknown name, the tag and reserved139, 256 for a one-byte switch, a word
    // as a value, a missing '=' and trailing characters after a number.
    for (const char* bad : {"noSuchField=1", "tag=1", "reserved139=1", "apMaster=256",
                            "speedKt=fast", "speedKt", "headingDeg=1x"}) {
        EXPECT_FALSE(SetMcpField(bad, &record)) << bad;
    }
}

// The field list against the protocol's bits and the poll: each flagged field keeps its
// published bit, and the write-back writes it where the poll reads the value back, with
// the width the poll reads.
struct PollRead {
    // Slot name as it appears in FSV_POLL_READS, with the offset and the width in bytes that the
    // poll reads there.
    std::string_view slot;
    std::uint32_t offset;
    std::uint32_t bytes;
};
#define FSV_TEST_POLL_READ(slot, offset, size) PollRead{#slot, (offset), (size)},
// Engine reads expand to nothing, so kPollReads holds only the entries given through
// FSV_TEST_POLL_READ.
#define FSV_TEST_ENGINE_READS(slot, size, offsets)
constexpr PollRead kPollReads[] = {FSV_POLL_READS(FSV_TEST_POLL_READ, FSV_TEST_ENGINE_READS)};
#undef FSV_TEST_POLL_READ
#undef FSV_TEST_ENGINE_READS

// Linear search by slot name. It returns nullptr when the slot is not in kPollReads, and the
// caller turns that into a failed assertion naming the slot.
const PollRead* FindPollRead(std::string_view slot) {
    for (const PollRead& read : kPollReads) {
        if (read.slot == slot) return &read;
    }
    return nullptr;
}

// One expected row of the field list: the field's name, its change bit, and the poll slots its
// offsets must match.
struct FlaggedFieldCase {
    std::string_view name;
    int bit;
    std::vector<std::string_view> readBackAs;  // poll slots, in write order
};

// Bits 8, 12 and 13 have no row here. appHold is the one field with two offsets, written
// glideslope first and approach second.
const std::vector<FlaggedFieldCase> kFlaggedFieldCases = {
    {"apMaster", 0, {"apMaster"}},
    {"atArm", 1, {"autothrottleArm"}},
    {"fdOn", 2, {"flightDirector"}},
    {"speedHold", 3, {"airspeedHold"}},
    {"n1Hold", 4, {"rpmHold"}},
    {"machHold", 5, {"machHold"}},
    {"altHold", 6, {"altitudeHold"}},
    {"vsHold", 7, {"verticalSpeedHold"}},
    {"hdgHold", 9, {"headingHold"}},
    {"navHold", 10, {"nav1Hold"}},
    {"appHold", 11, {"glideslopeHold", "approachHold"}},
    {"speedKt", 14, {"apSpeed"}},
    {"n1Pct", 15, {"apN1"}},
    {"mach", 16, {"apMach"}},
    {"altitudeFt", 17, {"apAltitude"}},
    {"vertSpeedFpm", 18, {"apVerticalSpeed"}},
    {"headingDeg", 19, {"apHeading"}},
    {"courseDeg", 20, {"navCourse1"}},
};

// For each row, the field is looked up both by name and by bit, and the two lookups must agree.
// Each offset must equal the poll's offset for the matching slot, and the field's width must equal
// that read's width. A value written back is therefore read back whole at the next poll.
TEST(McpFieldListTest, FlaggedFieldsKeepTheirBitsAndWriteWhereThePollReads) {
    for (const FlaggedFieldCase& expected : kFlaggedFieldCases) {
        SCOPED_TRACE(std::string(expected.name));
        EXPECT_EQ(McpFlagBitOf(expected.name), expected.bit);
        // .at throws for a bit beyond the table, which fails the test instead of reading past the
        // table's end.
        const McpFlaggedField& field = kMcpFieldsByBit.at(static_cast<std::size_t>(expected.bit));
        ASSERT_EQ(field.name, expected.name);
        EXPECT_EQ(field.bit, expected.bit);
        const auto offsets = field.simOffsets.View();
        ASSERT_EQ(offsets.size(), expected.readBackAs.size());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const PollRead* read = FindPollRead(expected.readBackAs[i]);
            ASSERT_NE(read, nullptr) << expected.readBackAs[i];
            EXPECT_EQ(offsets[i], read->offset) << expected.readBackAs[i];
            EXPECT_EQ(field.bytes, read->bytes) << expected.readBackAs[i];
        }
    }
}

// Counts the named entries in kMcpFieldsByBit against the 18 rows above. It then checks that each
// remaining record field exists by name but has no bit (-1).
TEST(McpFieldListTest, NoOtherFieldHasAFlag) {
    std::size_t flagged = 0;
    for (const McpFlaggedField& field : kMcpFieldsByBit) {
        if (!field.name.empty()) ++flagged;
    }
    EXPECT_EQ(flagged, kFlaggedFieldCases.size());
    for (const char* name : {"tag", "cmdAltitudeFt", "cmdVertSpeedFpm", "cmdSpeed", "cmdHeadingDeg",
                             "reservedValue1", "changeFlags", "reservedSwitch1", "reservedSwitch2",
                             "reservedSwitch3", "reservedSwitch4", "reserved139"}) {
        EXPECT_NE(FindMcpField(name), nullptr) << name;
        EXPECT_EQ(McpFlagBitOf(name), -1) << name;
    }
    EXPECT_EQ(McpFlagBitOf("noSuchField"), -1);
}

// Fixed check values for a heading command, for the idle record and for 144 zero bytes. Any change
// to the record layout, the idle values or the check computation moves them.
TEST(McpCheckValueTest, PublishedExample) {
    McpRecord record = IdleMcpRecord();
    record.headingDeg.Set(90.0);
    record.hdgHold = 1;
    record.changeFlags.Set((1u << mcp_flag::headingDeg) | (1u << mcp_flag::hdgHold));
    EXPECT_EQ(McpCheckValue(McpBytes(record)), 0x019899D2u);
    const McpRecord idle = IdleMcpRecord();
    EXPECT_EQ(McpCheckValue(McpBytes(idle)), 0x8C660BF7u);
    EXPECT_EQ(McpCheckValue(std::array<std::uint8_t, 144>{}), 0x725C3305u);
}

// Changes one byte of an all-zero record. A byte n and its negation 256 - n give the same value
// (0x01 with 0xFF, 0x7F with 0x81), so the check cannot tell them apart.
TEST(McpCheckValueTest, CannotTellAByteFromItsNegation) {
    std::array<std::uint8_t, 144> bytes{};
    const auto at = [&](std::size_t index, std::uint8_t value) {
        auto copy = bytes;
        copy[index] = value;
        return McpCheckValue(copy);
    };
    EXPECT_EQ(at(50, 0x01), at(50, 0xFF));
    EXPECT_EQ(at(50, 0x7F), at(50, 0x81));
    EXPECT_NE(at(50, 0x80), at(50, 0x00));  // 0x80 counts as 128
    EXPECT_NE(at(50, 0x80), at(50, 0x7F));
    EXPECT_NE(at(50, 0x01), at(51, 0x01));  // the place matters
}

class McpIntakeTest : public BridgeStateGuard, public ::testing::Test {};

// XOR 1 flips only the lowest bit of the right check value. The record is refused, and g_mcpWrite
// stays byte for byte as before.
TEST_F(McpIntakeTest, WrongCheckValueDropsTheRecordSilently) {
    McpRecord record = IdleMcpRecord();
    record.apMaster = 1;
    record.changeFlags.Set(1);
    const McpRecord before = g_mcpWrite;
    EXPECT_FALSE(AcceptMcpCommand(McpBytes(record), McpCheckValue(McpBytes(record)) ^ 1u));
    EXPECT_TRUE(SameBytes(g_mcpWrite, before));
}

TEST_F(McpIntakeTest, FlagsAccumulateValuesAreReplacedAndTagAndTailAreNotCopied) {
    McpRecord first = IdleMcpRecord();
    // Bits 0 and 2 (apMaster, fdOn). The second record adds bit 18 (vertSpeedFpm), and the merge
    // ORs the two sets to 0x00040005.
    first.changeFlags.Set(0x00000005);
    first.headingDeg.Set(90.0);
    first.cmdAltitudeFt.Set(10000.0);
    std::memset(first.tag.chars, 0, 8);  // any tag is applied
    ASSERT_TRUE(AcceptMcpRecord(first));
    McpRecord second = IdleMcpRecord();
    second.changeFlags.Set(0x00040000);
    second.headingDeg.Set(0.0);
    second.cmdAltitudeFt.Set(-1.0);
    second.apMaster = 1;
    // The second record's tag and reserved tail carry visible junk. After the merge the tag is the
    // bridge's own and the tail is zero, so neither is taken from a client.
    std::memcpy(second.tag.chars, "XXXXXXXX", 8);
    SetAll(second.reserved139, 0xEE);
    ASSERT_TRUE(AcceptMcpRecord(second));

    EXPECT_EQ(g_mcpFlags.Get(), 0x00040005u);
    // Values are replaced even by 0.0 and -1.0; an earlier value is not kept because the new one
    // looks empty.
    EXPECT_EQ(g_mcpWrite.headingDeg.Get(), 0.0);
    EXPECT_EQ(g_mcpWrite.cmdAltitudeFt.Get(), -1.0);  // no altitude command pending any more
    EXPECT_EQ(g_mcpWrite.apMaster, 1);
    EXPECT_EQ(std::memcmp(g_mcpWrite.tag.chars, "VESK20\0\0", 8), 0);
    for (const std::uint8_t byte : g_mcpWrite.reserved139) EXPECT_EQ(byte, 0);
}

// One rounding expectation; name becomes the test's case name through CaseName.
struct RoundingCase {
    const char* name;
    double value;
    std::int32_t expected;
};

class RoundingTest : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundingTest, SinglePrecisionHalvesUpNegativesTowardZero) {
    EXPECT_EQ(RoundForFsuipc(GetParam().value), GetParam().expected);
}

// Out-of-range, NaN and infinite inputs do not saturate. NaN, +infinity and everything above the
// int32 range give -2147483647, while -infinity and values below the range give INT32_MIN. Both
// large cases lie above 2^24, where neighbouring integers can share one single-precision value.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundingTest,
    ::testing::Values(RoundingCase{"HalfUp", 2.5, 3}, RoundingCase{"Speed", 250.5, 251},
                      RoundingCase{"BelowHalf", 250.4, 250}, RoundingCase{"Zero", 0.0, 0},
                      RoundingCase{"NegativeTruncated", -12.7, -12},
                      RoundingCase{"NegativeHalf", -12.5, -12},
                      RoundingCase{"IndistinguishableNeighbour", 199753728.0, 199753729},
                      RoundingCase{"LargestInt", 2147483520.0, 2147483521},
                      RoundingCase{"Nan", std::numeric_limits<double>::quiet_NaN(), -2147483647},
                      RoundingCase{"Infinity", std::numeric_limits<double>::infinity(),
                                   -2147483647},
                      RoundingCase{"MinusInfinity", -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<std::int32_t>::min()},
                      RoundingCase{"BeyondInt", 3e9, -2147483647},
                      RoundingCase{"BeyondFloat", 1e300, -2147483647},
                      RoundingCase{"BelowInt", -3e9, std::numeric_limits<std::int32_t>::min()}),
    CaseName());

// ToSingle converts as IEEE does: overflow becomes plus or minus infinity, 3.4028235e38 lands on
// FLT_MAX, and NaN stays NaN. TruncateToInt32 cuts toward zero (-1.9f gives -1) and gives
// INT32_MIN for both -2^31 and 2^31.
TEST(RoundingTest, SingleConversionRoundsLikeIeeeBeyondTheFloatRange) {
    EXPECT_EQ(ToSingle(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToSingle(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToSingle(3.4028235e38), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(ToSingle(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(ToSingle(0.1), 0.1f);
    EXPECT_EQ(TruncateToInt32(-2147483648.0f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt32(2147483648.0f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt32(-1.9f), -1);
}

// The write-back against the substitute's core, whose write log shows every request.
class WriteBackTest : public BridgeStateGuard, public WriteBackHarness, public ::testing::Test {
  protected:
    // Expected write of a four-byte field: the value is stored little-endian through its unsigned
    // bit pattern, so -800 becomes 0xFFFFFCE0.
    static Written W32(std::uint32_t offset, std::int32_t value) {
        std::vector<std::uint8_t> bytes(4);
        le::Store32(bytes.data(), static_cast<std::uint32_t>(value));
        return {offset, bytes};
    }
    // The two-byte form keeps only the low 16 bits: -800 gives 0xFCE0, and -2147483647
    // (0x80000001) gives 1.
    static Written W16(std::uint32_t offset, std::int32_t value) {
        std::vector<std::uint8_t> bytes(2);
        le::Store16(bytes.data(), static_cast<std::uint16_t>(value & 0xFFFF));
        return {offset, bytes};
    }
};

// ORs one bit into the record's changeFlags and keeps the bits already set.
void Flag(McpRecord& record, int bit) {
    record.changeFlags.Set(record.changeFlags.Get() | (1u << bit));
}

// Bits 8, 12 and 31 belong to no field, so the write-back delivers no area message. The merged
// flags still end at zero. deliveries is counted first because the harness already opened the
// session through the same fake.
TEST_F(WriteBackTest, NothingPendingSendsNothingAndClearsIdleBits) {
    const int deliveries = fake.Calls(FakeIpcTransport::Op::DeliverAreaMessage);
    EXPECT_TRUE(AcceptMcpRecord([] {
        McpRecord r = IdleMcpRecord();
        r.changeFlags.Set((1u << 8) | (1u << 12) | (1u << 31));  // bits that select nothing
        return r;
    }()));
    EXPECT_TRUE(WriteBackAutopilot());
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::DeliverAreaMessage), deliveries);
    EXPECT_EQ(g_mcpFlags.Get(), 0u);
}

// Expected order is the flagged fields by bit, each written as given (speedHold 0 is written as
// 0). The one-shot commands follow: altitude, vertical speed, speed, heading. 0x07D4, 0x07E4 and
// 0x07C8 appear twice because a flag and a command both write them.
TEST_F(WriteBackTest, EveryFlaggedItemInBitOrderThenTheOneShotCommands) {
    const auto sent = AcceptAndWriteBack([](McpRecord& r) {
        for (int bit : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20})
            Flag(r, bit);
        r.apMaster = 1;
        r.atArm = 1;
        r.fdOn = 1;
        r.speedHold = 0;
        r.n1Hold = 1;
        r.machHold = 0;
        r.altHold = 1;
        r.vsHold = 1;
        r.hdgHold = 1;
        r.navHold = 0;
        r.appHold = 1;
        r.speedKt.Set(250.5);
        r.n1Pct.Set(95.5);
        r.mach.Set(0.78);
        r.altitudeFt.Set(10049.0);
        r.vertSpeedFpm.Set(1250.0);
        r.headingDeg.Set(90.0);
        r.courseDeg.Set(123.5);
        r.cmdAltitudeFt.Set(10050.0);
        r.cmdVertSpeedFpm.Set(-800.0);
        // cmdSpeed 0.5 takes the mach pair (0x07E4 = 1, then 0x07E8 = 32768), as in the
        // SpeedAsMach case below.
        r.cmdSpeed.Set(0.5);
        r.cmdHeadingDeg.Set(0.0);
    });
    EXPECT_EQ(sent,
              (std::vector<Written>{
                  W32(0x07BC, 1), W32(0x0810, 1), W16(0x2EE0, 1), W32(0x07DC, 0), W32(0x07F4, 1),
                  W32(0x07E4, 0), W32(0x07D0, 1), W32(0x07EC, 1), W32(0x07C8, 1), W32(0x07C4, 0),
                  W32(0x07FC, 1), W32(0x0800, 1), W16(0x07E2, 251), W16(0x07FA, 15647),
                  W32(0x07E8, 51118), W32(0x07D4, 199753729), W16(0x07F2, 1300), W16(0x07CC, 16384),
                  W16(0x0C4E, 124),
                  // altitude: hold already written as 1; 10100 ft differs from 10000
                  W32(0x07D4, 201751265), W16(0x07F2, -800), W32(0x07E4, 1), W32(0x07E8, 32768),
                  W32(0x07C8, 1), W16(0x07CC, 0)}));
    // After a run the flags are cleared and the altitude command is back at -1.
    EXPECT_EQ(g_mcpFlags.Get(), 0u);
    EXPECT_EQ(g_mcpWrite.cmdAltitudeFt.Get(), -1.0);
    EXPECT_EQ(g_mcpWrite.n1Pct.Get(), 95.5);  // kept by the reset
    EXPECT_EQ(g_mcpWrite.mach.Get(), 0.78);
}

// One command case: set adjusts the idle record, and writes lists the expected offsets and values
// in order.
struct OneShotCase {
    const char* name;
    std::function<void(McpRecord&)> set;
    std::vector<std::pair<std::uint32_t, std::int32_t>>
        writes;  // offset and value; 0x07xx2/E2/CC/F2 are 2 bytes
};

class WriteBackOneShotTest : public WriteBackTest,
                             public ::testing::WithParamInterface<OneShotCase> {};

// The width of each expected write is chosen by its offset. The list covers every two-byte offset
// these cases write.
TEST_P(WriteBackOneShotTest, WritesWhatTheCommandAsksAndNothingMore) {
    std::vector<Written> expected;
    for (const auto& [offset, value] : GetParam().writes) {
        const bool twoBytes = offset == 0x07E2 || offset == 0x07CC || offset == 0x07F2 ||
                              offset == 0x07FA || offset == 0x0C4E || offset == 0x2EE0;
        expected.push_back(twoBytes ? W16(offset, value) : W32(offset, value));
    }
    // AcceptAndWriteBack clears the log after the intake, so only the write-back's own writes are
    // compared.
    EXPECT_EQ(AcceptAndWriteBack(GetParam().set), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WriteBackOneShotTest,
    ::testing::Values(
        OneShotCase{"SpeedAsMach",
                    [](McpRecord& r) { r.cmdSpeed.Set(0.5); },
                    {{0x07E4, 1}, {0x07E8, 32768}}},
        OneShotCase{"SpeedTwoIsKnots",
                    [](McpRecord& r) { r.cmdSpeed.Set(2.0); },
                    {{0x07DC, 1}, {0x07E2, 2}}},
        OneShotCase{"SpeedZeroIsKnots",
                    [](McpRecord& r) { r.cmdSpeed.Set(0.0); },
                    {{0x07DC, 1}, {0x07E2, 0}}},
        OneShotCase{"SpeedNanIsNone", [](McpRecord& r) { r.cmdSpeed.Set(std::nan("")); }, {}},
        OneShotCase{"HeadingZero",
                    [](McpRecord& r) { r.cmdHeadingDeg.Set(0.0); },
                    {{0x07C8, 1}, {0x07CC, 0}}},
        OneShotCase{"HeadingFull",
                    [](McpRecord& r) { r.cmdHeadingDeg.Set(360.0); },
                    {{0x07C8, 1}, {0x07CC, 0}}},
        OneShotCase{"HeadingNone", [](McpRecord& r) { r.cmdHeadingDeg.Set(-1.0); }, {}},
        OneShotCase{"AltitudeRoundingToNothing",
                    [](McpRecord& r) { r.cmdAltitudeFt.Set(30.0); },
                    {{0x07D0, 1}}},
        OneShotCase{"AltitudeMinusFiftyRoundsToNothing",
                    [](McpRecord& r) { r.cmdAltitudeFt.Set(-50.0); },
                    {{0x07D0, 1}}},
        // Zeros are not "nothing": altitude hold, airspeed hold at 0 kt, heading hold on 000.
        OneShotCase{"ZeroFilledRecord",
                    [](McpRecord& r) { r = McpRecord{}; },
                    {{0x07D0, 1}, {0x07DC, 1}, {0x07E2, 0}, {0x07C8, 1}, {0x07CC, 0}}},
        OneShotCase{"AltitudeAgreeingWithTheFlaggedOne",
                    [](McpRecord& r) {
                        // A flagged altitude of 10000 with hold on, and a command for the same
                        // 10000. The expected writes are the flagged hold and value only; the
                        // command adds none.
                        Flag(r, mcp_flag::altitudeFt);
                        Flag(r, mcp_flag::altHold);
                        r.altHold = 1;
                        r.altitudeFt.Set(10000.0);
                        r.cmdAltitudeFt.Set(10000.0);
                    },
                    {{0x07D0, 1}, {0x07D4, 199753729}}},
        OneShotCase{"AltitudeAfterHoldSwitchedOff",
                    [](McpRecord& r) {
                        // altHold is flagged while the idle record's altHold is 0. The flag first
                        // writes hold 0, then the command writes hold 1 and the 5000 ft value.
                        Flag(r, mcp_flag::altHold);
                        r.cmdAltitudeFt.Set(5000.0);
                    },
                    {{0x07D0, 0}, {0x07D0, 1}, {0x07D4, 99876865}}},
        OneShotCase{"AltitudeNanIsPresent",
                    [](McpRecord& r) { r.cmdAltitudeFt.Set(std::nan("")); },
                    {{0x07D0, 1}, {0x07D4, 1997537}}},  // R(NaN) x 100 wraps to 100 feet
        OneShotCase{"VerticalSpeedRoundingToNothing",
                    [](McpRecord& r) { r.cmdVertSpeedFpm.Set(49.0); },
                    {}},
        OneShotCase{
            "VerticalSpeedNegativeSmall", [](McpRecord& r) { r.cmdVertSpeedFpm.Set(-99.0); }, {}},
        OneShotCase{"VerticalSpeedAgreeingWithTheFlaggedOne",
                    [](McpRecord& r) {
                        // A flagged 1500 and a command of 1500 together give a single write of
                        // 1500 at 0x07F2.
                        Flag(r, mcp_flag::vertSpeedFpm);
                        r.vertSpeedFpm.Set(1500.0);
                        r.cmdVertSpeedFpm.Set(1500.0);
                    },
                    {{0x07F2, 1500}}},
        OneShotCase{"VerticalSpeedNegativeFlagged",
                    [](McpRecord& r) {
                        // -1270 is written as -1200, just as 1250 is written as 1300 elsewhere.
                        // This is the same pattern as RoundingTest taking -12.7 to -12.
                        Flag(r, mcp_flag::vertSpeedFpm);
                        r.vertSpeedFpm.Set(-1270.0);
                    },
                    {{0x07F2, -1200}}},
        OneShotCase{"HugeValuesWrapInsteadOfMisbehaving",
                    [](McpRecord& r) {
                        // Speed 1e308 rounds, like BeyondFloat, to -2147483647 (0x80000001), whose
                        // low 16 bits written at 0x07E2 are 1. Altitude at minus infinity comes
                        // out as 0.
                        Flag(r, mcp_flag::speedKt);
                        Flag(r, mcp_flag::altitudeFt);
                        r.speedKt.Set(1e308);
                        r.altitudeFt.Set(-std::numeric_limits<double>::infinity());
                    },
                    {{0x07E2, 1}, {0x07D4, 0}}}),
    CaseName());

// Every field holds a value of its own, so a flag that writes another field's value, or to
// another field's offset, shows.
void DistinctValues(McpRecord& r) {
    // Gives the fifteen switch bytes the values 1 to 15 in this order, reserved ones included. So
    // apMaster is 1, hdgHold 10, navHold 12 and appHold 13, the values the flag cases below
    // expect.
    std::uint8_t next = 1;
    for (std::uint8_t* switchByte :
         {&r.apMaster, &r.atArm, &r.fdOn, &r.speedHold, &r.n1Hold, &r.machHold, &r.altHold,
          &r.vsHold, &r.reservedSwitch1, &r.hdgHold, &r.reservedSwitch2, &r.navHold, &r.appHold,
          &r.reservedSwitch3, &r.reservedSwitch4}) {
        *switchByte = next++;
    }
    // The reserved values get their own numbers too, so a flag that wrote one of them instead of
    // its own field would not match.
    r.reservedValue2.Set(7.0);
    r.reservedValue3.Set(8.0);
    r.speedKt.Set(250.5);
    r.n1Pct.Set(95.5);
    r.mach.Set(0.78);
    r.altitudeFt.Set(10049.0);
    r.vertSpeedFpm.Set(1250.0);
    r.headingDeg.Set(90.0);
    r.courseDeg.Set(123.5);
}

// One flag case: the bit to set on the DistinctValues record, the expected offsets and values, and
// one width shared by all of them.
struct FlagCase {
    const char* name;
    int bit;
    std::vector<std::pair<std::uint32_t, std::int32_t>> writes;  // offset and value
    int bytes;                                                   // of each write
    // Prints only the name, so a failing parameter is shown by name instead of as raw bytes.
    friend void PrintTo(const FlagCase& flagCase, std::ostream* out) { *out << flagCase.name; }
};

class WriteBackFlagTest : public WriteBackTest, public ::testing::WithParamInterface<FlagCase> {};

// Only the one bit is set, so an extra write, another field's value or a write to another field's
// offset fails the comparison.
TEST_P(WriteBackFlagTest, EachFlagWritesItsOwnFieldAlone) {
    std::vector<Written> expected;
    for (const auto& [offset, value] : GetParam().writes) {
        expected.push_back(GetParam().bytes == 2 ? W16(offset, value) : W32(offset, value));
    }
    EXPECT_EQ(AcceptAndWriteBack([](McpRecord& r) {
                  DistinctValues(r);
                  Flag(r, GetParam().bit);
              }),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, WriteBackFlagTest,
    ::testing::Values(
        FlagCase{"apMaster", 0, {{0x07BC, 1}}, 4}, FlagCase{"atArm", 1, {{0x0810, 2}}, 4},
        FlagCase{"fdOn", 2, {{0x2EE0, 3}}, 2}, FlagCase{"speedHold", 3, {{0x07DC, 4}}, 4},
        FlagCase{"n1Hold", 4, {{0x07F4, 5}}, 4}, FlagCase{"machHold", 5, {{0x07E4, 6}}, 4},
        FlagCase{"altHold", 6, {{0x07D0, 7}}, 4}, FlagCase{"vsHold", 7, {{0x07EC, 8}}, 4},
        FlagCase{"hdgHold", 9, {{0x07C8, 10}}, 4}, FlagCase{"navHold", 10, {{0x07C4, 12}}, 4},
        FlagCase{"appHold", 11, {{0x07FC, 13}, {0x0800, 13}}, 4},
        FlagCase{"speedKt", 14, {{0x07E2, 251}}, 2}, FlagCase{"n1Pct", 15, {{0x07FA, 15647}}, 2},
        FlagCase{"mach", 16, {{0x07E8, 51118}}, 4},
        FlagCase{"altitudeFt", 17, {{0x07D4, 199753729}}, 4},
        FlagCase{"vertSpeedFpm", 18, {{0x07F2, 1300}}, 2},
        FlagCase{"headingDeg", 19, {{0x07CC, 16384}}, 2},
        FlagCase{"courseDeg", 20, {{0x0C4E, 124}}, 2}),
    CaseName());

// apMaster is flagged and a heading command is pending, then the exchange fails.
TEST_F(WriteBackTest, FailedExchangeKeepsEverythingForTheNextRun) {
    McpRecord first = IdleMcpRecord();
    Flag(first, mcp_flag::apMaster);
    first.apMaster = 1;
    first.cmdHeadingDeg.Set(90.0);
    ASSERT_TRUE(AcceptMcpRecord(first));
    const McpRecord pending = g_mcpWrite;

    fake.SetPartner(nullptr);  // FSUIPC stops answering
    // The failed write-back closes the session and clears g_fsuipcOpen, but leaves g_mcpWrite,
    // flags included, exactly as it was.
    EXPECT_FALSE(WriteBackAutopilot());
    EXPECT_FALSE(g_fsuipcOpen);
    EXPECT_FALSE(session.IsOpen());
    EXPECT_TRUE(SameBytes(g_mcpWrite, pending));

    // A record arriving meanwhile adds its flag; the next run writes both.
    McpRecord second = first;
    // second is a copy of first, so it still carries apMaster 1 and the 90 degree heading command;
    // only its flag set differs.
    second.changeFlags.Set(1u << mcp_flag::fdOn);
    second.fdOn = 1;
    ASSERT_TRUE(AcceptMcpRecord(second));
    fake.SetPartner(SimCorePartner(core));
    // Clears the log so only the retried run is compared. The reopening's write at 0x330A comes
    // first, then apMaster and fdOn in bit order, then the heading command.
    writes.clear();
    EXPECT_TRUE(WriteBackAutopilot());  // opens the session again itself: the handshake first
    EXPECT_EQ(writes, (std::vector<Written>{W16(0x330A, 1004), W32(0x07BC, 1), W16(0x2EE0, 1),
                                            W32(0x07C8, 1), W16(0x07CC, 16384)}));
}

// Two failures: no session object at all, then a closed session whose window is gone. Neither may
// change the pending record.
TEST_F(WriteBackTest, WithoutASessionOrWhenOpeningFailsNothingChanges) {
    McpRecord record = IdleMcpRecord();
    Flag(record, mcp_flag::apMaster);
    ASSERT_TRUE(AcceptMcpRecord(record));
    const McpRecord pending = g_mcpWrite;
    g_fsuipc = nullptr;
    EXPECT_FALSE(WriteBackAutopilot());
    // The session is put back but closed, and its window removed, so the write-back's own attempt
    // to open it fails.
    g_fsuipc = &session;
    session.Close();
    g_fsuipcOpen = false;
    fake.RemoveWindow("UIPCMAIN");
    EXPECT_FALSE(WriteBackAutopilot());
    EXPECT_TRUE(SameBytes(g_mcpWrite, pending));
}

// Sessions merge while the window's thread writes back: every merge is written whole,
// once. Run under the thread sanitizer too.
TEST_F(WriteBackTest, MergesAndWriteBacksTakeTurns) {
    // Three client threads each merge 300 course records while this thread runs 200 write-backs.
    constexpr int kRecords = 300;
    std::vector<std::thread> sessions;
    for (int s = 0; s < 3; ++s) {
        sessions.emplace_back([s] {
            for (int i = 0; i < kRecords; ++i) {
                McpRecord record = IdleMcpRecord();
                record.changeFlags.Set(1u << mcp_flag::courseDeg);
                // Each record carries its own course value, s * 1000 + i.
                record.courseDeg.Set(s * 1000 + i);
                AcceptMcpRecord(record);
            }
        });
    }
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(WriteBackAutopilot());
    for (std::thread& client : sessions) client.join();
    // One more run after the joins writes what the last merges left, after which no flag may
    // remain.
    EXPECT_TRUE(WriteBackAutopilot());
    EXPECT_EQ(g_mcpFlags.Get(), 0u);
    // Every write in the log must be at the course offset, the only field these records flag.
    for (const Written& written : writes) EXPECT_EQ(written.offset, 0x0C4Eu);
}

}  // namespace
