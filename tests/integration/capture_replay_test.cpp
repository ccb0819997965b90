// A flight captured and served again: fsuipc-tool captures the flying substitute through
// the real transport, fsuipc-sim replays the file to a bridge, and a client of that bridge
// receives the captured flight in order, each record the bridge's conversion of one
// captured frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/socket_api.h"
#include "simdata/field_groups.h"
#include "simdata/raw_values.h"
#include "tests/support/programs.h"
#include "tools/common/capture_file.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kCaptureSeconds = 30;
constexpr double kReplaySpeed = 2.0;

// The record's clock: the bridge's own time of the poll, not the simulator's.
constexpr std::size_t kClockAt = offsetof(SimDataRecord, utcTimeSec);
constexpr std::size_t kClockBytes = sizeof(SimDataRecord::utcTimeSec);

std::vector<std::uint8_t> WithoutClock(const SimDataRecord& record) {
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    std::fill_n(bytes.begin() + kClockAt, kClockBytes, std::uint8_t{0});
    return bytes;
}

// The record the bridge makes of each frame of the capture at `path`, in order.
std::vector<std::vector<std::uint8_t>> RecordsOfFrames(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    capture::Reader reader;
    std::string error;
    std::vector<std::vector<std::uint8_t>> records;
    if (!reader.Open(file, &error)) {
        ADD_FAILURE() << error;
        return records;
    }
    const std::span<const PollRead> batch = PollReads();
    EXPECT_TRUE(std::equal(batch.begin(), batch.end(), reader.Reads().begin(), reader.Reads().end(),
                           [](const PollRead& a, const capture::Read& b) {
                               return a.offset == b.offset && a.size == b.size;
                           }))
        << "the capture names other reads than the bridge's";
    for (capture::Reader::Step step = reader.Next(); step != capture::Reader::Step::kEnd;
         step = reader.Next()) {
        if (step != capture::Reader::Step::kFrame) {
            ADD_FAILURE() << "the capture of a steady flight holds a gap or ends badly";
            break;
        }
        RawValues raw{};
        std::memcpy(&raw, reader.Frame().data(), sizeof raw);
        SimDataRecord record{};
        ResetFieldGroups(record);
        ConvertFieldGroups(raw, 0, record);
        records.push_back(WithoutClock(record));
    }
    return records;
}

TEST(CaptureReplayTest, ReplayedFlightReachesClientsInTheCapturedOrder) {
    IsolatedIpc ipc;
    const std::string path = ipc.Directory().File("flight.cap");
    {
        std::unique_ptr<ChildProcess> sim = StartSim({});
        ASSERT_TRUE(sim);
        const ChildResult captured =
            RunTool({"capture", path, "--seconds", std::to_string(kCaptureSeconds)});
        ASSERT_EQ(captured.exitCode, 0) << captured.output << captured.errorOutput;
        EXPECT_NE(captured.output.find("captured "), std::string::npos) << captured.output;
    }
    const std::vector<std::vector<std::uint8_t>> expected = RecordsOfFrames(path);
    // 50 ms apart, give or take a late poll.
    ASSERT_GT(expected.size(), kCaptureSeconds * 20 * 9 / 10);

    auto running = StartBridgeWithSim({"--replay", path, "--speed", std::to_string(kReplaySpeed)});
    ASSERT_TRUE(running.bridge);
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    int startError = 0;
    ASSERT_TRUE(sockets->Startup(&startError));
    VeskConnection client(*sockets);
    ASSERT_TRUE(client.Connect(kLoopbackAddress, kListenPort, kStartTimeoutMs));

    // Every record is one frame's, never an earlier frame's than the record before.
    std::size_t frame = 0;
    std::size_t received = 0;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(kCaptureSeconds / kReplaySpeed + 2.0);
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<SimDataRecord> record = client.FetchRecord(5000);
        ASSERT_TRUE(record);
        const std::vector<std::uint8_t> bytes = WithoutClock(*record);
        const auto match =
            std::find(expected.begin() + static_cast<std::ptrdiff_t>(frame), expected.end(), bytes);
        ASSERT_NE(match, expected.end())
            << "record " << received << " is no frame's from frame " << frame << " on";
        frame = static_cast<std::size_t>(match - expected.begin());
        ++received;
    }
    client.Close();
    sockets->Cleanup();
    // The replay ran to its last frame, and the bridge saw it along the way.
    EXPECT_EQ(frame, expected.size() - 1);
    EXPECT_GT(received, static_cast<std::size_t>(kCaptureSeconds / kReplaySpeed * 20 / 2));
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

// A loop over a capture that holds no frame yet (one just begun) serves while it waits for
// frames, and ends on its stop signal rather than spinning deaf to it.
TEST(CaptureReplayTest, ALoopWaitingForFramesServesAndEndsOnItsStopSignal) {
#ifdef _WIN32
    GTEST_SKIP() << "Terminate kills a Windows program: there is no stop signal to send it";
#endif
    IsolatedIpc ipc;
    const std::string path = ipc.Directory().File("empty.cap");
    const std::vector<std::uint8_t> header =
        capture::EncodeHeader(std::vector<capture::Read>{{0x0560, 4}});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));

    std::unique_ptr<ChildProcess> sim = StartSim({"--replay", path, "--loop"});
    ASSERT_TRUE(sim);
    const ChildResult read = RunTool({"read", "0x3304", "4"});
    EXPECT_EQ(read.exitCode, 0) << read.errorOutput;
    sim->Terminate();
    EXPECT_EQ(sim->WaitForExit(kRunTimeoutMs), 0);
    EXPECT_NE(sim->ErrorOutput().find("holds no frame yet"), std::string::npos)
        << sim->ErrorOutput();
}

}  // namespace
