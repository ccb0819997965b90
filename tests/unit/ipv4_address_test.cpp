/*
 * Checks that dotted-decimal text parses into a 32-bit number with the first part in the high
 * byte, taking only four parts of 0 to 255 with no spaces and refusing the padded part 0001, and
 * that bind address text gives 0 only for the upper-case word ANY, a parsed address as it is, and
 * all ones for any other text.
 */
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

namespace {

TEST(Ipv4AddressTest, DottedDecimalOnly) {
    const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases{
        {"127.0.0.1", 0x7F000001},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"192.168.1.20", 0xC0A80114},
        {"256.0.0.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2.3", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"0001.2.3.4", std::nullopt},
        {"", std::nullopt},
        {"ANY", std::nullopt}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseIpv4Address(text), expected) << text;
}

TEST(Ipv4AddressTest, BindAddressAnyOrAnAddressOrAllOnes) {
    EXPECT_EQ(BindAddressFromText("ANY"), 0u);
    // The word is matched case by case, so lower-case any is no wildcard.
    EXPECT_EQ(BindAddressFromText("any"), 0xFFFFFFFFu);
    EXPECT_EQ(BindAddressFromText("10.0.0.2"), 0x0A000002u);
    // Host names are not looked up; like any other text that is no address they give all ones.
    EXPECT_EQ(BindAddressFromText("localhost"), 0xFFFFFFFFu);
}

}  // namespace
