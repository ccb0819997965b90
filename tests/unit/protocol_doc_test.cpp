// The client protocol's guide states facts a client developer copies; those that can be
// computed are checked here against the bridge's own code, read from the guide itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "autopilot/check_value.h"
#include "autopilot/mcp_record.h"
#include "tools/common/hex_bytes.h"
#include "tools/vesk-client/autopilot_fields.h"

namespace {

// The bytes of the first code block after `marker`, given as hex lines.
std::vector<std::uint8_t> HexBlockAfter(const std::string& guide, const std::string& marker) {
    const std::size_t at = guide.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t blockStart = guide.find("```\n", at);
    const std::size_t blockEnd = guide.find("```", blockStart + 4);
    if (blockStart == std::string::npos || blockEnd == std::string::npos) return {};
    std::string hex;
    for (char c : guide.substr(blockStart + 4, blockEnd - blockStart - 4)) {
        if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
    }
    return HexToBytes(hex).value_or(std::vector<std::uint8_t>{});
}

std::string ProtocolGuide() {
    std::ifstream file(std::string(FSV_SOURCE_DIR) + "/docs/protocol.md", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The worked example: a record as hex lines in a code block after "Worked example", then
// "has the check value 0x........, sent as the bytes .. .. .. ..".
TEST(ProtocolGuideTest, WorkedCheckValueAndItsBytesAreWhatTheBridgeComputes) {
    const std::string guide = ProtocolGuide();
    const std::vector<std::uint8_t> bytes = HexBlockAfter(guide, "Worked example");
    ASSERT_EQ(bytes.size(), kMcpRecordBytes);
    std::array<std::uint8_t, kMcpRecordBytes> record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    const std::size_t blockEnd =
        guide.find("```", guide.find("```\n", guide.find("Worked example")) + 4);

    std::smatch stated;
    const std::string after = guide.substr(blockEnd);
    ASSERT_TRUE(std::regex_search(
        after, stated,
        std::regex(
            R"(has the check value 0x([0-9A-F]{8}), sent as the bytes ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}))")));
    const std::uint32_t computed = McpCheckValue(record);
    EXPECT_EQ(std::stoul(stated[1].str(), nullptr, 16), computed);
    for (std::size_t i = 0; i < 4; ++i) {  // little-endian: the low byte first
        EXPECT_EQ(std::stoul(stated[2 + i].str(), nullptr, 16), (computed >> (8 * i)) & 0xFFu)
            << "byte " << i;
    }
    // The example is the idle record with heading hold on at 90 degrees.
    McpRecord expected = IdleMcpRecord();
    expected.hdgHold = 1;
    expected.headingDeg.Set(90.0);
    expected.changeFlags.Set((1u << mcp_flag::hdgHold) | (1u << mcp_flag::headingDeg));
    const auto expectedBytes = McpBytes(expected);
    EXPECT_TRUE(std::equal(expectedBytes.begin(), expectedBytes.end(), record.begin()));
}

TEST(ProtocolGuideTest, IdleRecordIsTheOneClientsStartFrom) {
    const std::vector<std::uint8_t> stated =
        HexBlockAfter(ProtocolGuide(), "Start every record from the idle record");
    const McpRecord idle = IdleMcpRecord();
    const auto idleBytes = McpBytes(idle);
    EXPECT_EQ(stated, std::vector<std::uint8_t>(idleBytes.begin(), idleBytes.end()));
}

TEST(ProtocolGuideTest, ZeroRecordCheckValueIsWhatTheBridgeComputes) {
    const std::string guide = ProtocolGuide();
    std::smatch stated;
    ASSERT_TRUE(
        std::regex_search(guide, stated, std::regex(R"(144 zero bytes\s+has 0x([0-9A-F]{8}))")));
    const std::array<std::uint8_t, kMcpRecordBytes> zeros{};
    EXPECT_EQ(std::stoul(stated[1].str(), nullptr, 16), McpCheckValue(zeros));
}

}  // namespace
