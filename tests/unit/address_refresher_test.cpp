#include "app/address_refresher.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/fake/scripted_network_addresses.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"

namespace {

using Addresses = std::optional<std::vector<std::uint32_t>>;
using namespace std::chrono_literals;

constexpr int kTimeoutMs = 10000;
const std::vector<std::uint32_t> kFirst{0xC0A80114};
const std::vector<std::uint32_t> kSecond{0x0A000005, 0xC0A80114};

// A new address shows once the next read has it.
TEST(AddressRefresherTest, ReadsAtStartAndAgainEachPeriod) {
    ScriptedNetworkAddresses system;
    system.SetAddresses(kFirst);
    AddressRefresher refresher(system, 10ms);
    ASSERT_TRUE(refresher.Start());
    EXPECT_TRUE(Eventually([&] { return refresher.Latest() == Addresses(kFirst); }, kTimeoutMs));
    system.SetAddresses(kSecond);
    EXPECT_TRUE(Eventually([&] { return refresher.Latest() == Addresses(kSecond); }, kTimeoutMs));
    refresher.Stop();
}

// Nothing until a read succeeds; after that, a failed read keeps what the last good one
// gave, and a run of failures is logged once.
TEST(AddressRefresherTest, AFailedReadKeepsTheAddressesBeforeIt) {
    CapturedLog log;
    ScriptedNetworkAddresses system;
    system.FailReads(55);
    AddressRefresher refresher(system, 10ms);
    ASSERT_TRUE(refresher.Start());
    // Two returned: the first one's outcome is in, since the second began after it.
    ASSERT_TRUE(system.WaitForReadsReturned(2, kTimeoutMs));
    EXPECT_EQ(refresher.Latest(), std::nullopt);

    system.SetAddresses(kFirst);
    ASSERT_TRUE(Eventually([&] { return refresher.Latest() == Addresses(kFirst); }, kTimeoutMs));
    system.FailReads(55);
    ASSERT_TRUE(system.WaitForReadsReturned(system.ReadsReturned() + 3, kTimeoutMs));
    EXPECT_EQ(refresher.Latest(), Addresses(kFirst));
    refresher.Stop();
    EXPECT_EQ(log.Lines("Network addresses: cannot read them (error 55)"), 2);
}

// Stop does not wait out the pause between reads.
TEST(AddressRefresherTest, StopEndsThePauseBetweenReads) {
    ScriptedNetworkAddresses system;
    AddressRefresher refresher(system, std::chrono::hours(1));
    ASSERT_TRUE(refresher.Start());
    ASSERT_TRUE(system.WaitForReadsReturned(1, kTimeoutMs));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        refresher.Stop();
        stopped = true;
    });
    EXPECT_TRUE(Eventually([&] { return stopped.load(); }, kTimeoutMs));
    stopper.join();
    EXPECT_EQ(system.ReadsReturned(), 1);
}

}  // namespace
