/*
 * Runs the command-line tool and its capture commands against a simulator core served through a
 * fake IPC transport, with output and errors caught in string streams. The read and write tests go
 * through a whole session and check that the fake holds no resources afterwards. The capture tests
 * serve the core through a partner that writes a running exchange number into the polled bytes, so
 * each captured frame can be matched to the batch the core held when it was served. The last tests
 * build capture files by hand and check the summary printed for whole, cut and broken files.
 */
#include "tools/fsuipc-tool/tool_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fsuipc/cfsuipc.h"
#include "platform/fake/fake_ipc_transport.h"
#include "simdata/raw_values.h"
#include "testing/programs.h"
#include "testing/sim_partner.h"
#include "tools/common/capture_file.h"
#include "tools/fsuipc-tool/capture_command.h"
#include "wire/little_endian.h"

namespace {

class FsuipcToolTest : public ::testing::Test {
  protected:
    // The window name and the partner let the fake find a simulator and answer each message from
    // the core.
    FsuipcToolTest() {
        fake.AddWindow("UIPCMAIN");
        fake.SetPartner(SimCorePartner(core));
    }

    int Run(const std::vector<std::string>& arguments) {
        // Both streams are cleared first, so each check sees only the output of this one run.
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
    // The four bytes at 0x3304 of a fresh core are printed as hex in the order they lie in memory,
    // not as a number.
    EXPECT_EQ(out.str(), "05009819\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(fake.ResourcesHeld(), 0);  // the session is closed again
}

TEST_F(FsuipcToolTest, WriteThenReadBack) {
    EXPECT_EQ(Run({"write", "3008", "0102"}), 0);  // 3008 = 0x0BC0
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Run({"read", "0x0BC0", "3"}), 0);
    // The third byte was not written and reads as the core's 0.
    EXPECT_EQ(out.str(), "010200\n");
}

TEST_F(FsuipcToolTest, FailuresPrintTheErrorName) {
    // With no simulator window the tool fails before any exchange and prints only the error name.
    fake.RemoveWindow("UIPCMAIN");
    EXPECT_EQ(Run({"read", "0x3304", "4"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcNoWindow\n");
    EXPECT_EQ(out.str(), "");

    // The other window name is found, but the word at 0x3308 set this way fails the version check.
    fake.AddWindow("FS98MAIN");
    core.Poke(0x3308, std::vector<std::uint8_t>{8, 0, 0, 0});
    EXPECT_EQ(Run({"write", "0x0BC0", "01"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcBadVersionFs98\n");

    // With the upper two bytes of that word changed the version check passes, and a 40000-byte
    // read then fails with IpcAreaFull instead.
    core.Poke(0x3308, std::vector<std::uint8_t>{8, 0, 0xDE, 0xFA});
    EXPECT_EQ(Run({"read", "0x0", "40000"}), kToolIpcError);
    EXPECT_EQ(err.str(), "IpcAreaFull\n");
}

TEST_F(FsuipcToolTest, MalformedCommandLinesPrintUsage) {
    // The lines cover no verb, missing arguments, a zero length, an offset that is no number,
    // empty and odd-length hex, an unknown verb and an extra argument.
    const std::vector<std::vector<std::string>> lines{{},
                                                      {"read"},
                                                      {"read", "0x3304"},
                                                      {"read", "0x3304", "0"},
                                                      {"read", "x", "4"},
                                                      {"write", "0x3304", ""},
                                                      {"write", "0x3304", "123"},
                                                      {"peek", "0", "1"},
                                                      {"read", "0x3304", "4", "extra"}};
    for (const auto& line : lines) {
        EXPECT_EQ(Run(line), kToolUsageError);
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
    // No window lookup shows that every malformed line is refused before a session is opened.
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::FindPartnerWindow), 0);
}

struct CaptureOptionsCase {
    std::vector<std::string> arguments;
    // An empty error means the case must parse, and only then are path and seconds compared.
    std::string error;  // empty: understood
    std::string path;
    double seconds;
};

TEST(CaptureOptionsTest, FileAndSeconds) {
    const std::string kBadSeconds = "--seconds needs a number of seconds above 0";
    // Options may come in any order, 1e7 is still accepted while 1.5e7 is not, and text with a
    // unit, an empty number, inf and nan are refused like values at or below 0.
    const CaptureOptionsCase cases[] = {
        {{"f.fsvcap"}, "", "f.fsvcap", 0},
        {{"f.fsvcap", "--seconds", "0.5"}, "", "f.fsvcap", 0.5},
        {{"--seconds", "90", "f.fsvcap"}, "", "f.fsvcap", 90},
        {{"f", "--seconds", "1e7"}, "", "f", 1e7},
        {{}, "capture needs a FILE", "", 0},
        {{"--seconds", "5"}, "capture needs a FILE", "", 5},
        {{"f", "--seconds"}, "--seconds needs a number", "f", 0},
        {{"f", "--seconds", "0"}, kBadSeconds, "f", 0},
        {{"f", "--seconds", "-3"}, kBadSeconds, "f", 0},
        {{"f", "--seconds", "1.5e7"}, kBadSeconds, "f", 0},
        {{"f", "--seconds", "10s"}, kBadSeconds, "f", 0},
        {{"f", "--seconds", ""}, kBadSeconds, "f", 0},
        {{"f", "--seconds", "inf"}, kBadSeconds, "f", 0},
        {{"f", "--seconds", "nan"}, kBadSeconds, "f", 0},
        {{"a", "b"}, "unknown argument b", "a", 0},
        {{"--verbose", "f"}, "unknown argument --verbose", "", 0},
    };
    for (const CaptureOptionsCase& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += " " + argument;
        SCOPED_TRACE(line);
        // Starting from stale values shows that a parse that succeeds sets both fields, seconds
        // falling back to 0 when --seconds is absent.
        CaptureOptions options{"stale", 7};
        std::string error;
        EXPECT_EQ(ParseCaptureOptions(c.arguments, &options, &error), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(options.path, c.path);
            EXPECT_EQ(options.seconds, c.seconds);
        }
    }
}

// A read of the batch that is none of the version words the handshake checks: every
// exchange writes its number there, so that each frame tells which exchange it shows.
PollRead CounterRead() {
    for (const PollRead& read : PollReads()) {
        // The read must lie wholly below 0x3304 or wholly from 0x3310 on, so the counter never
        // overwrites the version words at 0x3304 to 0x330F.
        if (read.size >= 4 && (read.offset + read.size <= 0x3304 || read.offset >= 0x3310))
            return read;
    }
    // After recording the failure the first read is returned, so the fixture can still be built
    // and the test goes on to fail.
    ADD_FAILURE() << "no read of four bytes";
    return PollReads()[0];
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct CapturedEvent {
    capture::Reader::Step step;
    std::vector<std::uint8_t> frame;
};

std::vector<CapturedEvent> ReadCapture(const std::string& path, std::vector<capture::Read>* reads) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    capture::Reader reader;
    std::string error;
    std::vector<CapturedEvent> events;
    if (!reader.Open(in, &error)) {
        ADD_FAILURE() << error;
        return events;
    }
    *reads = reader.Reads();
    // Every step is recorded, the last one too, so the final event is whatever ended the reading,
    // kEnd for a whole file.
    for (;;) {
        const capture::Reader::Step step = reader.Next();
        const auto frame = reader.Frame();
        events.push_back({step, std::vector<std::uint8_t>(frame.begin(), frame.end())});
        if (step != capture::Reader::Step::kFrame && step != capture::Reader::Step::kGap)
            return events;
    }
}

class CaptureCommandTest : public ::testing::Test {
  protected:
    CaptureCommandTest() {
        fake.AddWindow("UIPCMAIN");
        // Every byte of the space tells where it is, so that a read from the wrong offset
        // shows; the version words stay for the handshake.
        for (std::uint32_t offset = 0; offset < SimCore::kSpaceBytes; ++offset) {
            if (offset >= 0x3304 && offset < 0x3310) continue;
            // Each byte is the low byte of offset * 7 + (offset >> 8): offset 0x0001 holds 7, and
            // 0x0100 gives 1793, whose low byte is 0x01.
            core.Poke(offset, std::vector<std::uint8_t>{
                                  static_cast<std::uint8_t>(offset * 7 + (offset >> 8))});
        }
        fake.SetPartner([this](std::uint32_t messageNumber, const std::string& name,
                               std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
            // A missing answer is how the fake sees a simulator that does not reply, and such a
            // delivery is not counted.
            if (simulatorAway) return std::nullopt;
            ++deliveries;
            std::uint8_t number[4];
            le::Store32(number, deliveries);
            // The number goes into the core before the core serves the batch, so the bytes read
            // back in this exchange carry it.
            core.Poke(counter.offset, number);
            const std::optional<std::int64_t> result =
                SimCorePartner(core)(messageNumber, name, area);
            // The batch is taken after serving and kept under the delivery number, as the frame of
            // that exchange should hold it.
            served[deliveries] = Batch();
            return result;
        });
    }

    // The core's bytes at the batch's reads, back to back.
    std::vector<std::uint8_t> Batch() const {
        std::vector<std::uint8_t> bytes;
        for (const PollRead& read : PollReads()) {
            std::vector<std::uint8_t> piece(read.size);
            core.Peek(read.offset, piece);
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        return bytes;
    }

    // Which exchange a frame shows.
    std::uint32_t ExchangeOf(const std::vector<std::uint8_t>& frame) const {
        std::size_t at = 0;
        for (const PollRead& read : PollReads()) {
            // The counter read's bytes are found by adding up the sizes of the reads before it in
            // the frame.
            if (read.offset == counter.offset && read.size == counter.size)
                return le::Load32(frame.data() + at);
            at += read.size;
        }
        // Deliveries count from 1, so 0 never names a served exchange and fails the first check in
        // ExpectFramesAsServed.
        return 0;
    }

    // Checks that every frame is what the core held at one exchange, later ones later.
    void ExpectFramesAsServed(const std::vector<CapturedEvent>& events) {
        std::uint32_t last = 0;
        for (const CapturedEvent& event : events) {
            if (event.step != capture::Reader::Step::kFrame) continue;
            const std::uint32_t exchange = ExchangeOf(event.frame);
            // A rising exchange number shows frames in order and none written twice.
            EXPECT_GT(exchange, last);
            // The assertion stops before served is indexed, since indexing a missing number would
            // insert an empty batch.
            ASSERT_EQ(served.count(exchange), 1u) << exchange;
            EXPECT_EQ(event.frame, served[exchange]) << "exchange " << exchange;
            last = exchange;
        }
    }

    int Capture(double seconds, const std::function<bool()>& stopRequested) {
        return RunCapture({path, seconds}, fake, out, err, stopRequested);
    }

    // The directory comes before the path, which is made from it, and counter is set before the
    // constructor body pokes it.
    PrivateDirectory directory;
    const std::string path = directory.File("flight.fsvcap");
    SimCore core;
    FakeIpcTransport fake;
    const PollRead counter = CounterRead();
    std::uint32_t deliveries = 0;
    bool simulatorAway = false;  // every delivery fails
    std::map<std::uint32_t, std::vector<std::uint8_t>> served;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CaptureCommandTest, FramesHoldTheBatchAsTheSimulatorServedIt) {
    // Half a second with no stop request lets the capture end on its own duration.
    EXPECT_EQ(Capture(0.5, [] { return false; }), 0);
    EXPECT_EQ(err.str(), "");

    std::vector<capture::Read> reads;
    const std::vector<CapturedEvent> events = ReadCapture(path, &reads);
    // The file header lists the same reads, in the same order, as the poll batch.
    ASSERT_EQ(reads.size(), PollReads().size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].offset, PollReads()[i].offset);
        EXPECT_EQ(reads[i].size, PollReads()[i].size);
    }
    // At least one frame and the end; every event before the end must be a frame, so no gap was
    // written.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().step, capture::Reader::Step::kEnd);
    std::size_t frames = 0;
    for (const CapturedEvent& event : events) frames += event.step == capture::Reader::Step::kFrame;
    EXPECT_EQ(frames, events.size() - 1);
    ExpectFramesAsServed(events);
    EXPECT_NE(out.str().find("captured " + std::to_string(frames) + " frames and 0 gaps"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

// The simulator lost for several polls is one gap; the capture takes frames again once
// it answers, and a stop request ends it with a whole file.
TEST_F(CaptureCommandTest, ALostSimulatorIsOneGapAndTheCaptureGoesOn) {
    // With seconds 0 the capture ends only when asked to stop.
    int poll = 0;  // the capture asks before each poll whether to stop
    EXPECT_EQ(Capture(0,
                      [&] {
                          ++poll;
                          // Polls 3, 4 and 5 find the simulator away; the eleventh question asks
                          // to stop.
                          simulatorAway = poll >= 3 && poll < 6;
                          return poll > 10;
                      }),
              0);

    std::vector<capture::Read> reads;
    const std::vector<CapturedEvent> events = ReadCapture(path, &reads);
    std::string kinds;
    for (const CapturedEvent& event : events) {
        // Any other step, such as an error, shows as a question mark and fails the comparison.
        kinds += event.step == capture::Reader::Step::kFrame ? 'F'
                 : event.step == capture::Reader::Step::kGap ? 'G'
                 : event.step == capture::Reader::Step::kEnd ? 'E'
                                                             : '?';
    }
    // Polls 1-2 frames, 3 the gap, 4-5 nothing, 6-10 frames.
    EXPECT_EQ(kinds, "FFGFFFFFE");
    ExpectFramesAsServed(events);
    // Seven frames: polls 1 and 2, then 6 to 10.
    EXPECT_NE(out.str().find("captured 7 frames and 1 gaps"), std::string::npos) << out.str();
    EXPECT_EQ(fake.ResourcesHeld(), 0);
}

TEST_F(CaptureCommandTest, NoSimulatorLeavesAnEmptyCaptureAndFails) {
    // With no window every poll fails, and the capture stops after the fourth question.
    fake.RemoveWindow("UIPCMAIN");
    int polls = 0;
    EXPECT_EQ(Capture(0, [&polls] { return ++polls > 3; }), 1);
    EXPECT_EQ(err.str(), "no simulator answered\n");
    capture::Summary summary;
    std::string error;
    std::ifstream file(path, std::ios::binary);
    // The file is still a capture a reader can summarise, holding no frame.
    ASSERT_TRUE(capture::Summarize(file, &summary, &error)) << error;
    EXPECT_EQ(summary.frames, 0u);
}

TEST_F(CaptureCommandTest, AnUnwritableFileFailsBeforeAnyExchange) {
    // The file's directory does not exist, so the file cannot be created.
    const std::string unwritable = directory.File("absent/flight.fsvcap");
    EXPECT_EQ(RunCapture({unwritable, 0.5}, fake, out, err, [] { return false; }), 1);
    EXPECT_EQ(err.str(), "cannot write " + unwritable + "\n");
    // No window lookup shows the file is opened before the simulator is sought.
    EXPECT_EQ(fake.Calls(FakeIpcTransport::Op::FindPartnerWindow), 0);
}

class CaptureInfoTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string file = directory.File(name);
        // The bytes are written to a file in the private directory and its path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    int Info(const std::string& file) {
        out.str("");
        err.str("");
        return RunCaptureInfo(file, out, err);
    }

    PrivateDirectory directory;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CaptureInfoTest, SummaryAndReads) {
    // Two reads of 8 and 4 bytes give frames of 12 bytes.
    const std::vector<capture::Read> reads{{0x0560, 8}, {0x3304, 4}};
    std::vector<std::uint8_t> bytes = capture::EncodeHeader(reads);
    std::vector<std::uint8_t> frame(12, 0);
    for (int i = 0; i < 40; ++i) {
        const std::vector<std::uint8_t> previous = frame;
        // Each step changes one byte, going round all 12 positions with the values 1 to 40.
        frame[static_cast<std::size_t>(i % 12)] = static_cast<std::uint8_t>(i + 1);
        // Forty steps of 50000 and one gap of 100000 sum to 2100000, shown below as 2.1 s.
        if (i == 20) capture::AppendGap(&bytes, 100000);
        capture::AppendFrame(&bytes, 50000, previous, frame);
    }
    const std::string whole = Write("whole", bytes);
    EXPECT_EQ(Info(whole), 0);
    EXPECT_EQ(out.str(),
              "version 1\n"
              "duration 2.1 s\n"
              "frames 40\n"
              "gaps 1\n"
              "size " +
                  std::to_string(bytes.size()) +
                  " bytes\n"
                  "reads 2 (12 bytes a frame)\n"
                  "0x0560 8\n"
                  "0x3304 4\n");
    EXPECT_EQ(err.str(), "");

    // Dropping the last byte leaves the last frame incomplete: it is left out, 39 frames are
    // counted, and the run still succeeds.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(Info(Write("cut", cut)), 0);
    EXPECT_NE(out.str().find("frames 39\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\ncut short: the last event is incomplete and left out\n"),
              std::string::npos)
        << out.str();

    // The byte follows the whole file, so the file is reported broken after its last event, not
    // cut short.
    bytes.push_back(7);  // no kind of event
    EXPECT_EQ(Info(Write("broken", bytes)), 0);
    EXPECT_NE(out.str().find("\nbroken after the last whole event: unknown event 7\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("cut short"), std::string::npos) << out.str();
}

TEST_F(CaptureInfoTest, RefusesWhatIsNoCapture) {
    const std::string missing = directory.File("absent");
    // A missing file and a file that is no capture both fail with 1 and print nothing on out.
    EXPECT_EQ(Info(missing), 1);
    EXPECT_EQ(err.str(), "cannot read " + missing + "\n");
    EXPECT_EQ(out.str(), "");

    const std::string text = Write("text", {'h', 'i', '\n'});
    EXPECT_EQ(Info(text), 1);
    EXPECT_EQ(err.str(), text + ": not a capture file\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
