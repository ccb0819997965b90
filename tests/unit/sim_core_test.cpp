/*
 * Drives SimCore with request areas built record by record and inspects its offset space through
 * Peek and Poke. CarryOut walks the records in order and answers 1, and a zero kind word ends the
 * list. When any record runs past the area's end it answers 0 and leaves the area and the space
 * exactly as they were, even a valid write placed before the bad record.
 */
#include "tools/fsuipc-sim/sim_core.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <array>
#include <vector>

#include "wire/little_endian.h"

namespace {

// Builds request areas record by record.
class AreaBuilder {
  public:
    // A read record is kind 1, offset, size and a zero word, then `size` bytes for the answer: 16
    // + size bytes, so Read(x, 2) takes 18.
    AreaBuilder& Read(std::uint32_t offset, std::uint32_t size) {
        Put32(1);
        Put32(offset);
        Put32(size);
        Put32(0);
        m_bytes.insert(m_bytes.end(), size, 0);
        return *this;
    }
    // A write record is kind 2, offset and size, then the data: 12 + size bytes, so a one-byte
    // write takes 13, the length the malformed cases build on.
    AreaBuilder& Write(std::uint32_t offset, std::vector<std::uint8_t> data) {
        Put32(2);
        Put32(offset);
        Put32(static_cast<std::uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    AreaBuilder& Raw(std::vector<std::uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    AreaBuilder& Put32(std::uint32_t value) {
        std::uint8_t word[4];
        le::Store32(word, value);
        m_bytes.insert(m_bytes.end(), word, word + 4);
        return *this;
    }
    // The area: the records cut or padded with zeros to `size` bytes (zeros end the list).
    std::vector<std::uint8_t> Area(std::size_t size = 0x8000) const {
        std::vector<std::uint8_t> area(m_bytes);
        // A size smaller than the records cuts them short, which is how the malformed cases make a
        // record run past the end.
        area.resize(size, 0);
        return area;
    }

  private:
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> PeekBytes(const SimCore& core, std::uint32_t offset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    core.Peek(offset, bytes);
    return bytes;
}

TEST(SimCoreTest, StartsWithTheVersionWordsOfFsuipcUnderFsx) {
    SimCore core;
    EXPECT_EQ(PeekBytes(core, 0x3304, 8),
              (std::vector<std::uint8_t>{0x05, 0x00, 0x98, 0x19, 0x08, 0x00, 0xDE, 0xFA}));
}

TEST(SimCoreTest, CarriesOutReadsAndWritesInOrder) {
    SimCore core;
    // The first read's data is at 16..17 and the write fills 18..31. The second read's data is at
    // 18 + 14 + 16 = 48.
    auto area = AreaBuilder().Read(0x0BC0, 2).Write(0x0BC0, {0x11, 0x22}).Read(0x0BC0, 2).Area();
    ASSERT_EQ(core.CarryOut(area), 1);
    EXPECT_EQ(area[16], 0);  // read before the write
    EXPECT_EQ(area[17], 0);
    EXPECT_EQ(area[18 + 14 + 16], 0x11);  // read after it
    EXPECT_EQ(area[18 + 14 + 17], 0x22);
    EXPECT_EQ(PeekBytes(core, 0x0BC0, 2), (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST(SimCoreTest, BytesBeyondTheOffsetSpaceReadAsZeroAndAreNotWritten) {
    SimCore core;
    core.Poke(0xFFFE, std::array<std::uint8_t, 2>{0xAB, 0xCD});
    // The three-byte write takes 15 bytes, so the reads' data start at 15 + 16 and 15 + 20 + 16.
    // Only byte 0xFFFF of the write lands. The read at 0xFFFFFFFE, whose end passes 2^32, still
    // yields zeros.
    auto area =
        AreaBuilder().Write(0xFFFF, {0x01, 0x02, 0x03}).Read(0xFFFE, 4).Read(0xFFFFFFFE, 4).Area();
    ASSERT_EQ(core.CarryOut(area), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(area.begin() + 15 + 16, area.begin() + 15 + 20),
              (std::vector<std::uint8_t>{0xAB, 0x01, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(area.begin() + 15 + 20 + 16, area.begin() + 15 + 20 + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(SimCoreTest, ClientWritesNeverChangeTheHighHalfOfTheSimulatorWord) {
    SimCore core;
    std::vector<std::uint32_t> logged;
    core.SetWriteObserver(
        [&](std::uint32_t offset, std::span<const std::uint8_t>) { logged.push_back(offset); });
    // 0x330A..0x330B is wholly in the high half, so that write is dropped. The four-byte write at
    // 0x3308 changes only its low two bytes.
    auto area = AreaBuilder().Write(0x330A, {0xEC, 0x03}).Write(0x3308, {0x07, 0x00, 0, 0}).Area();
    ASSERT_EQ(core.CarryOut(area), 1);
    EXPECT_EQ(PeekBytes(core, 0x3308, 4), (std::vector<std::uint8_t>{0x07, 0x00, 0xDE, 0xFA}));
    EXPECT_EQ(logged, (std::vector<std::uint32_t>{0x330A, 0x3308}));  // logged all the same
    // An image (Poke) may set it, to stand for a partner that fails the check.
    core.Poke(0x330A, std::array<std::uint8_t, 2>{0, 0});
    EXPECT_EQ(PeekBytes(core, 0x3308, 4), (std::vector<std::uint8_t>{0x07, 0x00, 0, 0}));
}

TEST(SimCoreTest, UnknownKindEndsTheWalkAndTheAnswerIsStillOne) {
    SimCore core;
    // Kind 9 stops the walk after the first write, so the write to 0x1001 is never applied.
    auto area = AreaBuilder().Write(0x1000, {0x42}).Put32(9).Write(0x1001, {0x43}).Area();
    ASSERT_EQ(core.CarryOut(area), 1);
    EXPECT_EQ(PeekBytes(core, 0x1000, 2), (std::vector<std::uint8_t>{0x42, 0}));
}

struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> area;
};

class SimCoreMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SimCoreMalformedTest, RefusesAndTouchesNothing) {
    SimCore core;
    std::vector<std::uint8_t> area = GetParam().area;
    const std::vector<std::uint8_t> before = area;
    const std::vector<std::uint8_t> spaceBefore = PeekBytes(core, 0, SimCore::kSpaceBytes);
    EXPECT_EQ(core.CarryOut(area), 0);
    EXPECT_EQ(area, before);
    EXPECT_EQ(PeekBytes(core, 0, SimCore::kSpaceBytes), spaceBefore);
}

// Each case opens with a 13-byte write. The cases keep 19 of a 20-byte read, 14 of a 15-byte
// write, only kind and offset of a header, no zero kind after the write, or half a kind word.
// HugeSize claims 0xFFFFFFFF bytes.
INSTANTIATE_TEST_SUITE_P(
    RecordsRunningPastTheEnd, SimCoreMalformedTest,
    ::testing::Values(
        // A valid write first: it must not be carried out either.
        MalformedCase{"ReadDataPastEnd",
                      AreaBuilder().Write(0x1000, {1}).Read(0x3304, 4).Area(13 + 19)},
        MalformedCase{"WriteDataPastEnd",
                      AreaBuilder().Write(0x1000, {1}).Write(0x2000, {1, 2, 3}).Area(13 + 14)},
        MalformedCase{
            "HugeSize",
            AreaBuilder().Write(0x1000, {1}).Put32(1).Put32(0).Put32(0xFFFFFFFF).Put32(0).Area()},
        MalformedCase{"HeaderPastEnd",
                      AreaBuilder().Write(0x1000, {1}).Put32(1).Put32(0).Area(13 + 8)},
        MalformedCase{"NoListEnd", AreaBuilder().Write(0x1000, {1}).Area(13)},
        MalformedCase{"KindCutShort", AreaBuilder().Write(0x1000, {1}).Raw({0, 0}).Area(15)},
        MalformedCase{"Empty", std::vector<std::uint8_t>{}}),
    CaseName());

}  // namespace
