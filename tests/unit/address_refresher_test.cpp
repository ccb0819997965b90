#include "app/address_refresher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fake/fake_clock.h"
#include "platform/fake/scripted_network_addresses.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"

namespace {

using Addresses = std::optional<std::vector<std::uint32_t>>;
using namespace std::chrono_literals;

constexpr int kTimeoutMs = 10000;
const std::vector<std::uint32_t> kFirst{0xC0A80114};
const std::vector<std::uint32_t> kSecond{0x0A000005, 0xC0A80114};

// Moves the clock through the refresher's pause; true once it has read again and pauses.
bool NextRead(FakeClock& clock) {
    clock.Advance(AddressRefresher::kPeriod);
    return clock.WaitForSleepers(1);
}

// A new address shows once the next read has it, a pause of 5 s after the one before.
TEST(AddressRefresherTest, ReadsAtStartAndAgainEachPeriod) {
    FakeClock clock;
    ScriptedNetworkAddresses system;
    system.SetAddresses(kFirst);
    AddressRefresher refresher(system, clock);
    ASSERT_TRUE(refresher.Start());
    ASSERT_TRUE(clock.WaitForSleepers(1));  // it has read, and pauses
    EXPECT_EQ(refresher.Latest(), Addresses(kFirst));
    system.SetAddresses(kSecond);
    clock.Advance(AddressRefresher::kPeriod - 1ms);
    EXPECT_EQ(system.ReadsReturned(), 1);
    clock.Advance(1ms);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(system.ReadsReturned(), 2);
    EXPECT_EQ(refresher.Latest(), Addresses(kSecond));
    refresher.Stop();
    EXPECT_EQ(clock.Waits(), std::vector<SteadyClock::Duration>(2, AddressRefresher::kPeriod));
}

// Nothing until a read succeeds; after that, a failed read keeps what the last good one
// gave, and a run of failures is logged once.
TEST(AddressRefresherTest, AFailedReadKeepsTheAddressesBeforeIt) {
    CapturedLog log;
    FakeClock clock;
    ScriptedNetworkAddresses system;
    system.FailReads(55);
    AddressRefresher refresher(system, clock);
    ASSERT_TRUE(refresher.Start());
    ASSERT_TRUE(clock.WaitForSleepers(1));
    ASSERT_TRUE(NextRead(clock));
    EXPECT_EQ(refresher.Latest(), std::nullopt);

    system.SetAddresses(kFirst);
    ASSERT_TRUE(NextRead(clock));
    EXPECT_EQ(refresher.Latest(), Addresses(kFirst));
    system.FailReads(55);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(NextRead(clock)) << i;
    EXPECT_EQ(refresher.Latest(), Addresses(kFirst));
    refresher.Stop();
    EXPECT_EQ(system.ReadsReturned(), 6);
    EXPECT_EQ(log.Lines("Network addresses: cannot read them (error 55)"), 2);
}

// Stop does not wait out the pause between reads: it returns while the clock stands still.
TEST(AddressRefresherTest, StopEndsThePauseBetweenReads) {
    FakeClock clock;
    ScriptedNetworkAddresses system;
    AddressRefresher refresher(system, clock);
    ASSERT_TRUE(refresher.Start());
    ASSERT_TRUE(clock.WaitForSleepers(1));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        refresher.Stop();
        stopped = true;
    });
    EXPECT_TRUE(Eventually([&] { return stopped.load(); }, kTimeoutMs));
    if (!stopped.load()) clock.Advance(AddressRefresher::kPeriod);  // lets the stop end
    stopper.join();
    EXPECT_EQ(system.ReadsReturned(), 1);
}

}  // namespace
