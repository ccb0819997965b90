/*
 * Table-driven checks of ReachableIpv4Addresses. Each case gives the system's listed entries, each
 * an address with two flags, and the addresses expected back in the order they were listed.
 */
#include "platform/reachable_addresses.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

struct ReachableCase {
    const char* name;
    std::vector<ListedIpv4Address> listed;
    std::vector<std::uint32_t> reachable;
};

class ReachableAddressesTest : public ::testing::TestWithParam<ReachableCase> {};

// What both real NetworkAddresses keep of what the system lists.
TEST_P(ReachableAddressesTest, KeepsWhatOtherPcsCanReachInTheSystemsOrder) {
    EXPECT_EQ(ReachableIpv4Addresses(GetParam().listed), GetParam().reachable);
}

// Going by the cases, an entry is dropped when its first flag is false, when its second flag is
// true, or when it is 0. 0x7F000002 is dropped even with neither flag set. 0xA9FE0001 and
// 0xA9FEFFFF are dropped, while their outer neighbours 0xA9FDFFFF and 0xA9FF0000 stay. A repeated
// address keeps only its first place.
INSTANTIATE_TEST_SUITE_P(
    Listed, ReachableAddressesTest,
    ::testing::Values(
        ReachableCase{"Nothing", {}, {}},
        ReachableCase{"LoopbackOnly", {{0x7F000001, true, true}}, {}},
        ReachableCase{
            "UpInTheOrderListed",
            {{0xC0A80114, true, false}, {0x0A000005, true, false}, {0x01020304, true, false}},
            {0xC0A80114, 0x0A000005, 0x01020304}},
        ReachableCase{
            "InterfaceDown", {{0xC0A80114, false, false}, {0x0A000005, true, false}}, {0x0A000005}},
        ReachableCase{"OnALoopbackInterface", {{0x0A000005, true, true}}, {}},
        ReachableCase{"LinkLocalToItsEdges",
                      {{0xA9FE0001, true, false},
                       {0xA9FEFFFF, true, false},
                       {0xA9FDFFFF, true, false},
                       {0xA9FF0000, true, false}},
                      {0xA9FDFFFF, 0xA9FF0000}},
        ReachableCase{
            "LoopbackOrNoAddressOnAnotherInterface",
            {{0x7F000002, true, false}, {0x00000000, true, false}, {0x80000000, true, false}},
            {0x80000000}},
        ReachableCase{
            "OnTwoInterfacesOnce",
            {{0x0A000005, true, false}, {0xC0A80114, true, false}, {0x0A000005, true, false}},
            {0x0A000005, 0xC0A80114}}),
    CaseName());

}  // namespace
