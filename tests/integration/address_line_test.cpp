// Where clients connect, as the bridge reads this PC's addresses through the system and
// shows them: the real NetworkAddresses in a network namespace of the test's own whose
// addresses are known (Linux, as root; skipped otherwise), and the bridge as a program.
#include <gtest/gtest.h>

#include <memory>

#include "app/status_text.h"
#include "platform/network_addresses.h"
#include "testing/bridge_status.h"
#include "tests/support/programs.h"

#ifndef _WIN32
#include "testing/network_namespaces.h"
#endif

namespace {

constexpr int kStatusTimeoutMs = 30000;

// The bridge, without a simulator, names the addresses that the system seam reads here.
TEST(AddressLineTest, TheBridgeNamesTheAddressesThisPcHas) {
    IsolatedIpc ipc;
    int error = 0;
    const auto read = MakeSystemNetworkAddresses()->ReadIpv4Addresses(&error);
    ASSERT_TRUE(read) << "error " << error;
    const std::string expected = ClientsLine({ListenerState::kListening}, "", read);
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    std::string seen;
    EXPECT_TRUE(WaitForStatus(
        *bridge, [&](const BridgeStatus& status) { return status.clientsLine == expected; },
        kStatusTimeoutMs, &seen))
        << "expected \"" << expected << "\"; it showed:\n"
        << seen;
    EXPECT_EQ(StopBridge(*bridge), 0);
}

#ifndef _WIN32
class NamespaceAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        network = NamespacePair::Make("adr", &why);
        if (!network) GTEST_SKIP() << "needs network namespaces of its own: " << why;
    }

    std::unique_ptr<NamespacePair> network;
};

// Beside 10.231.0.1 the bridge's side has lo, a link-local address on the same interface,
// and an interface that is down with an address of its own: only 10.231.0.1 is read.
TEST_F(NamespaceAddressTest, TheSystemSeamReadsOnlyWhatOtherPcsReach) {
    ASSERT_TRUE(
        network->IpOnBridgeSide({"addr", "add", "169.254.7.7/16", "dev", network->BridgeLink()}));
    ASSERT_TRUE(
        network->IpOnBridgeSide({"link", "add", "down0", "type", "veth", "peer", "name", "down1"}));
    ASSERT_TRUE(network->IpOnBridgeSide({"addr", "add", "10.232.0.1/24", "dev", "down0"}));
    std::optional<std::vector<std::uint32_t>> read;
    int error = 0;
    ASSERT_TRUE(network->OnBridgeSide(
        [&] { read = MakeSystemNetworkAddresses()->ReadIpv4Addresses(&error); }));
    ASSERT_TRUE(read) << "error " << error;
    EXPECT_EQ(*read, std::vector<std::uint32_t>{NamespacePair::kBridgeAddress});
}

TEST_F(NamespaceAddressTest, TheBridgeShowsTheAddressOfItsNetwork) {
    IsolatedIpc ipc;
    std::string why;
    auto bridge = ChildProcess::Start(
        network->InBridgeNamespace({ProgramPath("FSUIPCtoVesk"), {}, {}}), &why);
    ASSERT_TRUE(bridge) << why;
    std::string seen;
    EXPECT_TRUE(WaitForStatus(
        *bridge,
        [](const BridgeStatus& status) {
            return status.clientsLine == "Clients connect to 10.231.0.1, port 5193.";
        },
        kStatusTimeoutMs, &seen))
        << seen;
    EXPECT_EQ(StopBridge(*bridge), 0);
}
#endif

}  // namespace
