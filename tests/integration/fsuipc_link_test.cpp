// The link to the simulator with real processes: fsuipc-sim, fsuipc-tool, and sessions
// over the platform's own transport (posix on Linux, Win32 under Wine).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "platform/ipc_transport.h"
#include "tests/support/programs.h"
#include "wire/little_endian.h"
#include "wire/request_area.h"

namespace {

// Each test holds its own IsolatedIpc for its whole run; its Directory supplies the files that the
// sim and the tool share.
class FsuipcLinkTest : public ::testing::Test {
  protected:
    IsolatedIpc ipc;
};

TEST_F(FsuipcLinkTest, ToolReadsTheVersionFromTheSim) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    // The tool prints the bytes it read in memory order as hex, then a newline.
    const ChildResult read = RunTool({"read", "0x3304", "4"});
    EXPECT_EQ(read.exitCode, 0) << read.errorOutput;
    // Read as a little-endian word, these same four bytes are the 0x19980005 the session tests
    // expect.
    EXPECT_EQ(read.output, "05009819\n");
}

TEST_F(FsuipcLinkTest, WriteReadsBackAndIsLogged) {
    const std::string log = ipc.Directory().File("writes.log");
    auto sim = StartSim({"--static", "--log-writes", log});
    ASSERT_TRUE(sim);
    EXPECT_EQ(RunTool({"write", "0x0BC0", "0A0B0C"}).exitCode, 0);
    // A second tool run, so a second session whose handshake adds the third log line; the read
    // itself adds no line.
    const ChildResult read = RunTool({"read", "0x0BC0", "3"});
    EXPECT_EQ(read.output, "0A0B0C\n");
    // Each session's handshake writes its library version; the tool's write follows.
    EXPECT_EQ(ReadTextFile(log), "0x330A EC03\n0x0BC0 0A0B0C\n0x330A EC03\n");
}

TEST_F(FsuipcLinkTest, ImageSetsOffsetsAndTheFs98ClassIsFoundToo) {
    const std::string image = ipc.Directory().File("start.img");
    WriteTextFile(image, "# a simulator code of 7\n0x3308 0700DEFA\n0x0560 0102030405060708\n");
    // The sim registers under FS98MAIN, and the tool must still find it there.
    auto sim = StartSim({"--static", "--image", image, "--class", "FS98MAIN"});
    ASSERT_TRUE(sim);
    EXPECT_EQ(RunTool({"read", "0x3308", "4"}).output, "0700DEFA\n");
    EXPECT_EQ(RunTool({"read", "0x0560", "8"}).output, "0102030405060708\n");
}

TEST_F(FsuipcLinkTest, PartnerFailingTheVersionCheckIsNamedByItsClass) {
    const std::string image = ipc.Directory().File("not-fsuipc.img");
    // The image replaces the word at 0x3308 with one that fails the version check.
    WriteTextFile(image, "0x3308 08000000\n");
    // Both classes get the same bad image, so only the class can make the error names differ.
    for (const char* windowClass : {"UIPCMAIN", "FS98MAIN"}) {
        auto sim = StartSim({"--static", "--image", image, "--class", windowClass});
        ASSERT_TRUE(sim);
        const ChildResult read = RunTool({"read", "0x3304", "4"});
        EXPECT_NE(read.exitCode, 0);
        EXPECT_EQ(read.errorOutput, std::string(windowClass) == "UIPCMAIN" ? "IpcBadVersion\n"
                                                                           : "IpcBadVersionFs98\n");
        // Killed before the next pass starts its own sim.
        sim->Kill();
    }
}

TEST_F(FsuipcLinkTest, ToolReportsAKilledSimAndWorksAgainAfterARestart) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    sim->Kill();  // leaves its socket behind on Linux
    const ChildResult failed = RunTool({"read", "0x3304", "4"});
    EXPECT_NE(failed.exitCode, 0);
    // The killed sim's leftover is not taken for a live partner: the tool reports no window and
    // prints nothing on standard output.
    EXPECT_EQ(failed.errorOutput, "IpcNoWindow\n");
    EXPECT_EQ(failed.output, "");

    sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_EQ(RunTool({"read", "0x3304", "4"}).output, "05009819\n");
}

TEST_F(FsuipcLinkTest, SecondSimForTheSameClassIsRefused) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    // Run to completion rather than started, since this second sim is expected to exit on its own.
    const ChildResult second =
        RunChild({ProgramPath("fsuipc-sim"), {"--static"}, {}}, kRunTimeoutMs);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.errorOutput.find("already serves"), std::string::npos) << second.errorOutput;
}

// Sessions in this process, over the real transport.
class SessionLinkTest : public FsuipcLinkTest {
  protected:
    // Declared before session, which is built from it, so it is constructed first and destroyed
    // last.
    std::unique_ptr<IpcTransport> transport = MakeSystemIpcTransport();
    CFSUIPC session{*transport};

    // Queues a four-byte read, runs it with Process and assembles the bytes little-endian; if
    // Process fails, the zeroed buffer makes the result 0.
    std::uint32_t ReadWord(CFSUIPC& s, std::uint32_t offset) {
        std::array<std::uint8_t, 4> bytes{};
        s.Read(offset, 4, bytes.data());
        EXPECT_TRUE(s.Process()) << IpcErrorName(s.LastError());
        return le::Load32(bytes.data());
    }
};

TEST_F(SessionLinkTest, VanishedPartnerFailsAfterNineAttemptsAndIsReopenedLater) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    ASSERT_TRUE(session.Open()) << IpcErrorName(session.LastError());
    EXPECT_EQ(ReadWord(session, 0x3304), 0x19980005u);

    sim->Kill();
    std::uint8_t byte = 0;
    // A read is queued so that Process has a request to send to the dead partner.
    session.Read(0x3304, 1, &byte);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.Process());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(session.LastError() == IpcSendFailed || session.LastError() == IpcNoAnswer)
        << IpcErrorName(session.LastError());
    EXPECT_GE(took, std::chrono::milliseconds(900));  // nine attempts, each with its pause
    session.Close();

    // With no sim running, the closed session's Open fails with IpcNoWindow; the same object opens
    // again once a sim is back.
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcNoWindow);
    sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    ASSERT_TRUE(session.Open()) << IpcErrorName(session.LastError());
    EXPECT_EQ(ReadWord(session, 0x3304), 0x19980005u);
}

TEST_F(SessionLinkTest, HungPartnerTimesOutWithoutAnErrorCode) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    ASSERT_TRUE(session.Open());
    // Suspended only after Open, so the handshake has completed; platforms that cannot suspend a
    // process skip the test.
    if (!sim->Suspend()) GTEST_SKIP() << "this platform cannot stop a process";
    std::uint8_t byte = 0;
    session.Read(0x3304, 1, &byte);
    // Nine attempts of 2100 ms add up to about 18.9 s before Process gives up.
    EXPECT_FALSE(session.Process());  // 9 x (2000 + 100) ms
    // Only IpcNoAnswer is accepted here, where the vanished-partner test also allows
    // IpcSendFailed.
    EXPECT_EQ(session.LastError(), IpcNoAnswer);
    session.Close();
    sim->Resume();
    // The answers it owes the old connection are lost with it; a new session works.
    ASSERT_TRUE(session.Open()) << IpcErrorName(session.LastError());
    EXPECT_EQ(ReadWord(session, 0x3304), 0x19980005u);
}

TEST_F(SessionLinkTest, SimServesSeveralSessionsAtOnce) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    std::unique_ptr<IpcTransport> otherTransport = MakeSystemIpcTransport();
    CFSUIPC other(*otherTransport);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(other.Open());
    // Writer and reader swap on each pass, so each session in turn reads back a byte the other
    // wrote to 0x2000.
    for (std::uint8_t i = 0; i < 20; ++i) {
        CFSUIPC& writer = i % 2 == 0 ? session : other;
        CFSUIPC& reader = i % 2 == 0 ? other : session;
        writer.Write(0x2000, 1, &i);
        ASSERT_TRUE(writer.Process());
        // 0xFF equals no i below 20, so a read that leaves the byte untouched fails the check.
        std::uint8_t seen = 0xFF;
        reader.Read(0x2000, 1, &seen);
        ASSERT_TRUE(reader.Process());
        EXPECT_EQ(seen, i);
    }
}

TEST_F(SessionLinkTest, AreaNameInUseFailsOneOpenAndTheNextWorks) {
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    // Another holder of the name the next Open will choose, as a process left behind
    // by a killed one would be.
    std::unique_ptr<IpcTransport> squatter = MakeSystemIpcTransport();
    // The name is built from the process number and the next value of g_areaNameCounter, both in
    // upper-case hex.
    char name[64];
    std::snprintf(name, sizeof name, "FsasmLib:IPC:%X:%X", squatter->CurrentProcessNumber(),
                  g_areaNameCounter + 1);
    const IpcTransport::MappingResult held = squatter->CreateAreaMapping(name, 0x8000);
    ASSERT_NE(held.mapping, kNoIpcMapping);

    // The first Open collides with the held name; the retry must succeed while the squatter's
    // mapping is still open.
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.LastError(), IpcMappingFailed);
    ASSERT_TRUE(session.Open()) << IpcErrorName(session.LastError());
    EXPECT_EQ(ReadWord(session, 0x3304), 0x19980005u);
    squatter->CloseAreaMapping(held.mapping);
}

// Talks to the sim with hand-made areas and messages, below CFSUIPC.
class RawLinkTest : public FsuipcLinkTest {
  protected:
    // Each step needs the one before: the sim's window, the message number, an atom naming the
    // area, then the mapping and its view.
    void SetUp() override {
        sim = StartSim({"--static"});
        ASSERT_TRUE(sim);
        window = transport->FindPartnerWindow(request_area::kWindowClass);
        ASSERT_NE(window, kNoIpcWindow);
        message = transport->RegisterMessageNumber(request_area::kMessageName);
        char name[64];
        std::snprintf(name, sizeof name, "FsasmLib:IPC:%X:raw", transport->CurrentProcessNumber());
        atom = transport->AddAreaAtom(name);
        mapping = transport->CreateAreaMapping(name, request_area::kAreaBytes).mapping;
        ASSERT_NE(mapping, kNoIpcMapping);
        area = transport->MapArea(mapping);
        ASSERT_NE(area, nullptr);
    }

    // Each handle is checked against its empty value, so a SetUp stopped by an ASSERT releases
    // only what it obtained, in reverse order.
    void TearDown() override {
        if (area != nullptr) transport->UnmapArea(area);
        if (mapping != kNoIpcMapping) transport->CloseAreaMapping(mapping);
        if (atom != 0) transport->DeleteAreaAtom(atom);
        if (window != kNoIpcWindow) transport->ReleasePartnerWindow(window);
    }

    std::int64_t Send(std::uint32_t messageNumber, std::uint16_t areaAtom) {
        // Starts at -1, so a failed delivery returns -1 besides the failed expectation.
        std::int64_t result = -1;
        EXPECT_TRUE(
            transport->DeliverAreaMessage(window, messageNumber, areaAtom, 0, 2000, &result));
        return result;
    }

    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<IpcTransport> transport = MakeSystemIpcTransport();
    IpcWindow window = kNoIpcWindow;
    std::uint32_t message = 0;
    std::uint16_t atom = 0;
    IpcMapping mapping = kNoIpcMapping;
    std::uint8_t* area = nullptr;
};

TEST_F(RawLinkTest, MalformedAreasAreRefusedAndServiceGoesOn) {
    // A write record whose size runs past the area's end.
    le::Store32(area + 0, 2);
    le::Store32(area + 4, 0x2000);
    le::Store32(area + 8, 0x8000);
    EXPECT_EQ(Send(message, atom), 0);
    // Another message number, and an atom naming no area.
    le::Store32(area + 0, 0);
    // Flipping the lowest bit gives a message number other than the registered one.
    EXPECT_EQ(Send(message ^ 1, atom), 0);
    const std::uint16_t stray = transport->AddAreaAtom("FsasmLib:IPC:0:0");
    EXPECT_EQ(Send(message, stray), 0);
    transport->DeleteAreaAtom(stray);
    // An unknown kind ends the walk: the answer is still 1.
    le::Store32(area + 0, 1);
    le::Store32(area + 4, 0x3304);
    le::Store32(area + 8, 4);
    le::Store32(area + 12, 0);
    le::Store32(area + 20, 77);
    EXPECT_EQ(Send(message, atom), 1);
    EXPECT_EQ(le::Load32(area + 16), 0x19980005u);

    EXPECT_EQ(RunTool({"read", "0x3304", "4"}).output, "05009819\n");
}

}  // namespace
