/*
 * Checks ParseOffsetImage, which turns text lines of "0xOFFSET HEXBYTES" into offset and byte
 * lists within an offset space of the given size. It skips blank lines and lines starting with "#"
 * (leading spaces allowed), and accepts tabs, trailing spaces, CR and "0X". On any error it
 * returns a message naming the 1-based line and keeps no lines. FormatOffsetImageLine writes lines
 * that parse back to the same offset and bytes.
 */
#include "tools/fsuipc-sim/offset_image.h"

#include <gtest/gtest.h>

namespace {

TEST(OffsetImageTest, ReadsOffsetsSkippingBlankAndCommentLines) {
    const OffsetImage image = ParseOffsetImage(
        "# version words\n"
        "0x3304 05009819\n"
        "\n"
        "   # indented comment\n"
        "0X0bc0\tff00  \r\n"
        "0xFFFE abcd",
        0x10000);
    ASSERT_EQ(image.error, "");
    ASSERT_EQ(image.lines.size(), 3u);
    EXPECT_EQ(image.lines[0].offset, 0x3304u);
    EXPECT_EQ(image.lines[0].bytes, (std::vector<std::uint8_t>{0x05, 0x00, 0x98, 0x19}));
    EXPECT_EQ(image.lines[1].offset, 0x0BC0u);
    EXPECT_EQ(image.lines[1].bytes, (std::vector<std::uint8_t>{0xFF, 0x00}));
    // 0xFFFE plus 2 bytes ends exactly at the space size 0x10000, so it still fits.
    EXPECT_EQ(image.lines[2].offset, 0xFFFEu);
}

struct BadImage {
    const char* text;
    const char* error;
};

class OffsetImageErrorTest : public ::testing::TestWithParam<BadImage> {};

TEST_P(OffsetImageErrorTest, NamesTheLineAndKeepsNothing) {
    const OffsetImage image = ParseOffsetImage(GetParam().text, 0x10000);
    EXPECT_EQ(image.error, GetParam().error);
    EXPECT_TRUE(image.lines.empty());
}

// A nine-digit offset is a "bad offset" rather than a run past the space. A space inside the byte
// run counts as an odd digit run. 0xFFFF plus 2 bytes reaches 0x10001, which is past the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetImageErrorTest,
    ::testing::Values(BadImage{"0x3304", "line 1: expected an offset and hex bytes"},
                      BadImage{"0x10 00\n3304 00", "line 2: the offset must be written 0xHEX"},
                      BadImage{"0xZZ 00", "line 1: bad offset"},
                      BadImage{"0x100000000 00", "line 1: bad offset"},
                      BadImage{"\n\n0x10 0", "line 3: expected an even number of hex digits"},
                      BadImage{"0x10 0g", "line 1: expected an even number of hex digits"},
                      BadImage{"0x10 00 11", "line 1: expected an even number of hex digits"},
                      BadImage{"0xFFFF 0011", "line 1: the bytes run past the offset space"}));

TEST(OffsetImageTest, WriteLogLinesReadBackAsAnImage) {
    const std::vector<std::uint8_t> bytes{0xEC, 0x03};
    const std::string line = FormatOffsetImageLine(0x330A, bytes);
    EXPECT_EQ(line, "0x330A EC03");
    // Only the round trip is checked for 0x20; its padding is not pinned.
    const OffsetImage image =
        ParseOffsetImage(line + "\n" + FormatOffsetImageLine(0x20, bytes), 0x10000);
    ASSERT_EQ(image.lines.size(), 2u);
    EXPECT_EQ(image.lines[1].offset, 0x20u);
    EXPECT_EQ(image.lines[1].bytes, bytes);
}

}  // namespace
