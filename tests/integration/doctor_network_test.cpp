// vesk-client doctor where the network decides: nothing listens, a link that drops
// everything, no way there, a name nobody knows. Each case has network namespaces of its
// own, joined by a veth pair (Linux, as root; skipped with a message otherwise), with
// private addresses only: nothing leaves them. The checklists, with their figures, are
// printed; only verdicts and findings are asserted.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "net/ipv4_address.h"
#include "testing/network_namespaces.h"
#include "tests/support/case_name.h"
#include "tests/support/doctor_checklist.h"
#include "tests/support/programs.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

// How the way from the doctor to the bridge's address fails.
enum class Way {
    kNothingListens,   // the link is up, nobody listens on the port
    kDropsEverything,  // a listener waits behind a link that has gone down
    kNoRoute,          // the doctor's own link is down: it has no route at all
    kUnknownName,      // a name that no name service knows
};

struct NetworkCase {
    const char* name;
    Way way;
    const char* failedCheck;
    const char* finding;
};

class DoctorNetworkTest : public ::testing::TestWithParam<NetworkCase> {
  protected:
    void SetUp() override {
        std::string why;
        network = NamespacePair::Make("doc", &why);
        if (!network) GTEST_SKIP() << "needs network namespaces of its own: " << why;
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error)) << error;
    }
    void TearDown() override {
        if (listener != kNoSocket) sockets->CloseSocket(listener);
        if (network) sockets->Cleanup();
    }

    // A listener on the peer's side, reached once from the bridge's side while the link
    // is up, so that the bridge's side knows the peer's link address when the link goes
    // down: what it sends then leaves and is lost, as on a network that drops it. (The
    // kernel would otherwise forget the address when the link goes down and say at once
    // that the host is unreachable.)
    ::testing::AssertionResult ListenBehindALinkThatGoesDown() {
        network->OnPeerSide([&] {
            listener = sockets->OpenTcpSocket();
            if (!sockets->BindSocket(listener, NamespacePair::kPeerAddress, kListenPort) ||
                !sockets->ListenOn(listener, 1)) {
                sockets->CloseSocket(listener);
                listener = kNoSocket;
            }
        });
        if (listener == kNoSocket)
            return ::testing::AssertionFailure() << "no listener on the peer's side";
        bool reached = false;
        network->OnBridgeSide([&] {
            std::ofstream("/proc/sys/net/ipv4/conf/all/arp_evict_nocarrier") << "0\n";
            VeskConnection probe(*sockets);
            reached = probe.Connect(NamespacePair::kPeerAddress, kListenPort, kRunTimeoutMs);
        });
        if (!reached)
            return ::testing::AssertionFailure()
                   << "the listener cannot be reached while the link is up";
        if (!network->SetLinkUp(false))
            return ::testing::AssertionFailure() << "the link does not go down";
        return ::testing::AssertionSuccess();
    }

    // The doctor's checklist, and the same as JSON, run in the peer's (or the bridge's)
    // namespace and printed; both must name `failedCheck`.
    std::string Doctor(bool onPeerSide, const std::string& host, const std::string& failedCheck) {
        std::string checklist;
        for (const bool json : {false, true}) {
            ChildOptions doctor{
                ProgramPath("vesk-client"), {"doctor", "--host", host, "--seconds", "1"}, {}};
            if (json) doctor.arguments.push_back("--json");
            const ChildResult result = RunChild(
                onPeerSide ? network->InPeerNamespace(doctor) : network->InBridgeNamespace(doctor),
                kRunTimeoutMs);
            std::cout << result.output;
            EXPECT_EQ(json ? FailedCheckInJson(result.output) : FailedCheck(result.output),
                      failedCheck)
                << result.output << result.errorOutput;
            EXPECT_EQ(result.exitCode, 1);
            if (!json) checklist = result.output;
        }
        return checklist;
    }

    std::unique_ptr<NamespacePair> network;
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    SocketHandle listener = kNoSocket;
};

TEST_P(DoctorNetworkTest, SaysWhereTheWayEnds) {
    const NetworkCase& c = GetParam();
    bool onPeerSide = true;
    std::string host = Ipv4Text(NamespacePair::kBridgeAddress);
    switch (c.way) {
        case Way::kNothingListens:
            break;
        case Way::kDropsEverything:
            ASSERT_TRUE(ListenBehindALinkThatGoesDown());
            onPeerSide = false;
            host = Ipv4Text(NamespacePair::kPeerAddress);
            break;
        case Way::kNoRoute:
            ASSERT_TRUE(network->SetLinkUp(false));
            break;
        case Way::kUnknownName:
            host = "no-such-host.invalid";
            break;
    }
    const std::string lines = CheckLines(Doctor(onPeerSide, host, c.failedCheck), c.failedCheck);
    EXPECT_NE(lines.find(c.finding), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DoctorNetworkTest,
    ::testing::Values(NetworkCase{"NothingListens", Way::kNothingListens, "connection",
                                  "refused after"},
                      NetworkCase{"ALinkThatDropsEverything", Way::kDropsEverything, "connection",
                                  "timed out after"},
                      NetworkCase{"NoRoute", Way::kNoRoute, "connection", "unreachable after"},
                      NetworkCase{"AnUnknownName", Way::kUnknownName, "address",
                                  "no IPv4 address found for no-such-host.invalid"}),
    CaseName());

}  // namespace
