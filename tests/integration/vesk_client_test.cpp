// vesk-client against a running bridge and substitute: the record decoded by field name,
// and the blob commands; blobs over the bridge's cap refused on either side.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "net/stored_blobs.h"
#include "platform/socket_api.h"
#include "tests/support/bytes.h"
#include "tests/support/programs.h"
#include "tools/common/hex_bytes.h"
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

    const ChildResult text =
        RunClient({"record", "--field", "recordTag", "--field", "simulatorName", "--field",
                   "platformName", "--field", "standbyAltimeterSettingHpa"});
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    EXPECT_EQ(text.output,
              "recordTag = \"VESK30\"\nsimulatorName = \"P3D\"\nplatformName = "
              "\"WIN32\"\nstandbyAltimeterSettingHpa = 1013\n");

    const ChildResult json =
        RunClient({"record", "--json", "--field", "simulatorName", "--field", "tail1984"});
    EXPECT_EQ(json.output, "{\"simulatorName\": \"P3D\", \"tail1984\": [8, 8]}\n");

    const ChildResult whole = RunClient({"record"});
    EXPECT_NE(whole.output.find("\nlatitudeDeg = 0\n"), std::string::npos);
    EXPECT_EQ(whole.output.find("reserved"), std::string::npos);

    EXPECT_EQ(RunClient({"fmc", "put", "0102030405", "258"}).exitCode, 0);
    EXPECT_EQ(RunClient({"fmc", "get"}).output, "length 5\nbytes 0102030405\ntag 258\n");
    EXPECT_EQ(RunClient({"fmc", "peek"}).output, "0102030405FFFFFF\n");
    EXPECT_EQ(RunClient({"raw", "rFMCDATA20", "--read", "13"}).output,
              "050000000102030405"
              "02010000\n");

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

// Files are stored whole, up to the bridge's cap itself.
TEST_F(VeskClientTest, PutFileStoresTheFileWholeUpToTheCap) {
    auto running = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(running.bridge);
    Bytes bytes(3 * 65536 + 5);  // over several reads of the file
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 65536);
    const std::string path = ipc.Directory().File("fmc.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const ChildResult put = RunClient({"fmc", "put-file", path, "9"});
    EXPECT_EQ(put.exitCode, 0) << put.errorOutput;
    EXPECT_EQ(RunClient({"fmc", "get"}).output, "length " + std::to_string(bytes.size()) +
                                                    "\nbytes " + BytesToHex(bytes) + "\ntag 9\n");

    const std::string atCap = ipc.Directory().File("at-cap.bin");
    WriteSparseFile(atCap, kMaxBlobBytes);
    const ChildResult plan = RunClient({"plan", "put-file", atCap});
    EXPECT_EQ(plan.exitCode, 0) << plan.errorOutput;
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

// A file over the cap (here one whose size does not fit the 32-bit length) is refused
// before vesk-client connects: with no bridge, the refusal comes, not a connection error.
TEST_F(VeskClientTest, PutFileOverTheCapIsRefusedWithoutConnecting) {
    const std::string path = ipc.Directory().File("huge.bin");
    WriteSparseFile(path, (std::uintmax_t{1} << 32) + 1);
    const ChildResult result = RunClient({"fmc", "put-file", path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errorOutput.find("at most " + std::to_string(kMaxBlobBytes) + " bytes"),
              std::string::npos)
        << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find("connect"), std::string::npos) << result.errorOutput;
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
        const SocketHandle accepted = sockets->AcceptConnection(listener, nullptr);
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
