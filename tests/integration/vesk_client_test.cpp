// vesk-client against a running bridge and substitute: the record decoded by field name,
// and the blob commands; a blob's length over the bridge's cap refused.
#include <gtest/gtest.h>

#include <thread>

#include "net/stored_blobs.h"
#include "platform/socket_api.h"
#include "tests/support/bytes.h"
#include "tests/support/programs.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

class VeskClientTest : public ::testing::Test {
protected:
    IsolatedIpc ipc;
};

TEST_F(VeskClientTest, ShowsTheRecordAndStoresAndFetchesTheFmcData) {
    const std::string image = ipc.Directory().File("start.img");
    WriteTextFile(image, "0x3308 0A00DEFA\n");  // simulator code 10: P3D
    auto running = StartBridgeWithSim({"--static", "--image", image});
    ASSERT_TRUE(running.bridge);

    const ChildResult text = RunClient({"record", "--field", "recordTag", "--field", "simulatorName",
                                     "--field", "platformName", "--field", "standbyAltimeterSettingHpa"});
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    EXPECT_EQ(text.output, "recordTag = \"VESK30\"\nsimulatorName = \"P3D\"\nplatformName = "
                           "\"WIN32\"\nstandbyAltimeterSettingHpa = 1013\n");

    const ChildResult json = RunClient({"record", "--json", "--field", "simulatorName", "--field", "tail1984"});
    EXPECT_EQ(json.output, "{\"simulatorName\": \"P3D\", \"tail1984\": [8, 8]}\n");

    const ChildResult whole = RunClient({"record"});
    EXPECT_NE(whole.output.find("\nlatitudeDeg = 0\n"), std::string::npos);
    EXPECT_EQ(whole.output.find("reserved"), std::string::npos);

    EXPECT_EQ(RunClient({"fmc", "put", "0102030405", "258"}).exitCode, 0);
    EXPECT_EQ(RunClient({"fmc", "get"}).output, "length 5\nbytes 0102030405\ntag 258\n");
    EXPECT_EQ(RunClient({"fmc", "peek"}).output, "0102030405FFFFFF\n");
    EXPECT_EQ(RunClient({"raw", "rFMCDATA20", "--read", "13"}).output, "050000000102030405" "02010000\n");

    EXPECT_EQ(RunClient({"record", "--field", "noSuchField"}).exitCode, 1);
    EXPECT_EQ(RunClient({"fly"}).exitCode, 2);
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

// The bridge's PC by name, as users type it, or by address; a name that does not exist
// is said to be unknown.
TEST_F(VeskClientTest, HostIsANameOrAnAddress) {
    auto running = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(running.bridge);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        const ChildResult result = RunClient({"--host", host, "record", "--field", "recordTag"});
        EXPECT_EQ(result.exitCode, 0) << host << ": " << result.errorOutput;
        EXPECT_EQ(result.output, "recordTag = \"VESK30\"\n") << host;
    }
    const ChildResult unknown = RunClient({"--host", "no-such-host.invalid", "fmc", "peek"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.errorOutput.find("unknown host no-such-host.invalid"), std::string::npos)
        << unknown.errorOutput;
    EXPECT_EQ(RunClient({"--host", "", "fmc", "peek"}).exitCode, 2);
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

// A peer on the bridge's port that answers "rFMCDATA20" with a length no bridge sends:
// vesk-client says so and fails, rather than trying to make room for it.
TEST_F(VeskClientTest, FmcGetRefusesAnAnnouncedLengthOverTheCap) {
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    int error = 0;
    ASSERT_TRUE(sockets->Startup(&error));
    const SocketHandle listener = sockets->OpenTcpSocket();
    ASSERT_TRUE(sockets->BindSocket(listener, kLoopbackAddress, kListenPort));
    ASSERT_TRUE(sockets->ListenOn(listener, 1));
    std::thread peer([&] {
        const SocketHandle accepted = sockets->AcceptConnection(listener);
        if (accepted == kNoSocket) return;
        VeskConnection client(*sockets, accepted);
        if (client.ReceiveExactly(10, kRunTimeoutMs) != Text("rFMCDATA20")) return;
        client.Send(Le32(0xFFFFFFFF));
        client.ClosedByPeer(kRunTimeoutMs);
    });
    const ChildResult result = RunClient({"fmc", "get"});
    sockets->ShutdownConnection(listener);  // releases the accept if nobody came
    peer.join();
    sockets->CloseSocket(listener);
    sockets->Cleanup();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errorOutput.find("announced a blob of 4294967295 bytes"), std::string::npos)
        << result.errorOutput;
}

}  // namespace
