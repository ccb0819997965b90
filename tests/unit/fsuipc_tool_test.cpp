#include "tools/fsuipc-tool/tool_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fsuipc/cfsuipc.h"
#include "platform/fake/fake_ipc_transport.h"
#include "testing/sim_partner.h"

namespace {

class FsuipcToolTest : public ::testing::Test {
protected:
    FsuipcToolTest() {
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
    }

    int Run(const std::vector<std::string>& arguments) {
        out.str("");
        err.str("");
        return RunFsuipcTool(arguments, fake, out, err);
    }

    SimCore core;
    FakeIpcTransport fake;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(FsuipcToolTest, ReadPrintsTheBytesInMemoryOrder) {
    EXPECT_EQ(Run({"read", "0x3304", "4"}), 0);
    EXPECT_EQ(out.str(), "05009819\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(fake.ResourcesHeld(), 0);  // the session is closed again
}

TEST_F(FsuipcToolTest, WriteThenReadBack) {
    EXPECT_EQ(Run({"write", "3008", "0102"}), 0);  // 3008 = 0x0BC0
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Run({"read", "0x0BC0", "3"}), 0);
    EXPECT_EQ(out.str(), "010200\n");
}

TEST_F(FsuipcToolTest, FailuresPrintTheErrorName) {
    fake.RemoveWindow("UIPCMAIN");
    EXPECT_EQ(Run({"read", "0x3304", "4"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcNoWindow\n");
    EXPECT_EQ(out.str(), "");

    fake.AddWindow("FS98MAIN");
    core.Poke(0x3308, std::vector<std::uint8_t>{8, 0, 0, 0});
    EXPECT_EQ(Run({"write", "0x0BC0", "01"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcBadVersionFs98\n");

    core.Poke(0x3308, std::vector<std::uint8_t>{8, 0, 0xDE, 0xFA});
    EXPECT_EQ(Run({"read", "0x0", "40000"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcAreaFull\n");
}

TEST_F(FsuipcToolTest, MalformedCommandLinesPrintUsage) {
    const std::vector<std::vector<std::string>> lines{
        {}, {"read"}, {"read", "0x3304"}, {"read", "0x3304", "0"}, {"read", "x", "4"},
        {"write", "0x3304", ""}, {"write", "0x3304", "123"}, {"peek", "0", "1"},
        {"read", "0x3304", "4", "extra"}};
    for (const auto& line : lines) {
        EXPECT_EQ(Run(line), kToolUsageError);
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
    EXPECT_EQ(fake.CallCount(FakeIpcTransport::Op::FindPartnerWindow), 0);
}

}  // namespace
