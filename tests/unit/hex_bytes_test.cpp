/*
 * Checks the tools' hex helpers: bytes turn into upper-case hex in memory order and back, where
 * HexToBytes gives no value for an odd number of digits, a 0x prefix or spaces, and ParseNumber
 * reads hex with 0x or 0X or decimal within 32 bits, refusing a bare prefix, signs and stray
 * letters.
 */
#include "tools/common/hex_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(HexBytesTest, BytesInMemoryOrderUpperCase) {
    const std::vector<std::uint8_t> bytes{0x05, 0x00, 0x98, 0x19, 0xab};
    EXPECT_EQ(BytesToHex(bytes), "05009819AB");
    EXPECT_EQ(HexToBytes("05009819ab"), bytes);
    // Empty text is an empty byte list, not a failure.
    EXPECT_EQ(HexToBytes(""), std::vector<std::uint8_t>{});
    EXPECT_FALSE(HexToBytes("123"));
    EXPECT_FALSE(HexToBytes("0x12"));
    EXPECT_FALSE(HexToBytes("1 2 "));
}

TEST(HexBytesTest, NumbersInHexOrDecimalWithinThirtyTwoBits) {
    const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases{
        {"0x3304", 0x3304},           {"0X3304", 0x3304},         {"13060", 13060},
        {"0xFFFFFFFF", 0xFFFFFFFF},   {"4294967295", 0xFFFFFFFF}, {"0x100000000", std::nullopt},
        {"4294967296", std::nullopt}, {"0x", std::nullopt},       {"", std::nullopt},
        {"12a", std::nullopt},        {"-1", std::nullopt},       {"0x-1", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseNumber(text), expected) << text;
    }
    // FormatOffset pads to at least four hex digits but does not cut a longer offset.
    EXPECT_EQ(FormatOffset(0x20), "0x0020");
    EXPECT_EQ(FormatOffset(0x12345), "0x12345");
}

}  // namespace
