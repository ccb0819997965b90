/*
 * Checks CaptureReplay, which opens a capture file and, on each Advance, writes every frame due by
 * the given time into a SimCore's read offsets, returning when the next event is due or nullopt at
 * the end. Times are relative to the first Advance call and divided by the playback speed. A gap
 * marks the simulator absent until the next frame. With looping on, the file is read again for
 * each pass, so a capture still being written or one that was replaced is picked up. The fixture
 * drives everything from a fixed clock point, so no real time passes.
 */
#include "tools/fsuipc-sim/capture_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "testing/programs.h"
#include "tools/common/capture_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = CaptureReplay::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Two reads of 4 and 2 bytes, so every frame is 6 bytes.
const std::vector<capture::Read> kReads{{0x0560, 4}, {0x3000, 2}};
constexpr std::uint32_t kUntouched = 0x0564;  // beside the first read, in no read

// Frames of the reads' 6 bytes.
const Bytes kA{1, 2, 3, 4, 5, 6};
const Bytes kB{1, 2, 3, 9, 5, 7};
// kB differs from kA in two bytes and kC in all six, so Served tells the three apart.
const Bytes kC{8, 8, 8, 8, 8, 8};

// A capture: frame A at 0, B at 50 ms, a gap at 100 ms, C at 200 ms.
Bytes FlightBytes() {
    // Deltas of 0, 50000, 50000 and 100000 microseconds give times of 0, 50, 100 and 200 ms.
    Bytes bytes = capture::EncodeHeader(kReads);
    capture::AppendFrame(&bytes, 0, Bytes(6, 0), kA);
    capture::AppendFrame(&bytes, 50000, kA, kB);
    capture::AppendGap(&bytes, 50000);
    capture::AppendFrame(&bytes, 100000, kB, kC);
    return bytes;
}

class CaptureReplayTest : public ::testing::Test {
  protected:
    // A marker byte just outside the reads, to show that a replay writes only the read ranges.
    CaptureReplayTest() { core.Poke(kUntouched, Bytes{0xAB}); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = directory.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    void Open(const Bytes& bytes, bool loop = false, double speed = 1.0) {
        std::string error;
        ASSERT_TRUE(replay.Open(Write(kFile, bytes), loop, speed, &error)) << error;
    }

    // What the core's offsets hold for the reads, back to back.
    Bytes Served() const {
        Bytes bytes;
        for (const capture::Read& read : kReads) {
            Bytes piece(read.size);
            core.Peek(read.offset, piece);
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        return bytes;
    }

    std::uint8_t Untouched() const {
        Bytes byte(1);
        core.Peek(kUntouched, byte);
        return byte[0];
    }

    // Passes t0 plus an offset, so tests speak in times since the replay's first Advance.
    std::optional<Clock::time_point> At(Clock::duration sinceStart) {
        return replay.Advance(core, t0 + sinceStart);
    }

    static constexpr const char* kFile = "flight.fsvcap";
    PrivateDirectory directory;
    SimCore core;
    CaptureReplay replay;
    // An arbitrary fixed clock point; only offsets from it matter.
    const Clock::time_point t0 = Clock::time_point(std::chrono::hours(1000));
};

TEST_F(CaptureReplayTest, FramesLandWhenDueAndNotBefore) {
    Open(FlightBytes());
    EXPECT_EQ(replay.Summary().frames, 3u);
    EXPECT_EQ(replay.Summary().gaps, 1u);

    // The first call lands A, which is due at 0, and returns when B is due.
    EXPECT_EQ(At(Clock::duration(0)), t0 + milliseconds(50));
    EXPECT_EQ(Served(), kA);
    EXPECT_TRUE(replay.SimulatorPresent());

    // One nanosecond early, B does not land, and the due time is reported again.
    EXPECT_EQ(At(milliseconds(50) - nanoseconds(1)), t0 + milliseconds(50));
    EXPECT_EQ(Served(), kA);

    EXPECT_EQ(At(milliseconds(50)), t0 + milliseconds(100));
    EXPECT_EQ(Served(), kB);
    EXPECT_EQ(Untouched(), 0xAB);
}

TEST_F(CaptureReplayTest, AGapHidesTheSimulatorUntilTheNextFrame) {
    Open(FlightBytes());
    At(Clock::duration(0));
    At(milliseconds(50));
    EXPECT_TRUE(replay.SimulatorPresent());
    // The gap is due at 100 ms: the simulator goes absent while the offsets keep B.
    EXPECT_EQ(At(milliseconds(100)), t0 + milliseconds(200));
    EXPECT_FALSE(replay.SimulatorPresent());
    EXPECT_EQ(Served(), kB);
    EXPECT_EQ(At(milliseconds(199)), t0 + milliseconds(200));
    EXPECT_FALSE(replay.SimulatorPresent());
    At(milliseconds(200));
    EXPECT_TRUE(replay.SimulatorPresent());
    EXPECT_EQ(Served(), kC);
}

TEST_F(CaptureReplayTest, ALateCallCatchesUpWithEveryEventDue) {
    Open(FlightBytes());
    At(Clock::duration(0));
    EXPECT_EQ(At(milliseconds(150)), t0 + milliseconds(200));  // B, then the gap
    EXPECT_EQ(Served(), kB);
    EXPECT_FALSE(replay.SimulatorPresent());
}

TEST_F(CaptureReplayTest, TheEndKeepsTheLastFrame) {
    Open(FlightBytes());
    At(Clock::duration(0));
    // Nullopt means nothing is left to play; later calls change nothing and keep C.
    EXPECT_EQ(At(milliseconds(200)), std::nullopt);
    EXPECT_EQ(Served(), kC);
    EXPECT_TRUE(replay.SimulatorPresent());
    EXPECT_EQ(At(std::chrono::hours(5)), std::nullopt);
    EXPECT_EQ(Served(), kC);
}

struct SpeedCase {
    double speed;
    std::vector<Clock::duration> due;  // B, the gap, C
};

// Each due time is the capture time divided by the speed: at 2.0, B's 50 ms becomes 25 ms, and at
// 1000, it becomes 50 microseconds.
TEST_F(CaptureReplayTest, SpeedScalesEveryDueTime) {
    const SpeedCase cases[] = {
        {2.0, {milliseconds(25), milliseconds(50), milliseconds(100)}},
        {0.5, {milliseconds(100), milliseconds(200), milliseconds(400)}},
        {1000.0, {microseconds(50), microseconds(100), microseconds(200)}},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        // A fresh replay for each case, so no start time carries over.
        replay = CaptureReplay();
        Open(FlightBytes(), false, c.speed);
        EXPECT_EQ(At(Clock::duration(0)), t0 + c.due[0]);
        EXPECT_EQ(At(c.due[0] - nanoseconds(1)), t0 + c.due[0]);
        EXPECT_EQ(Served(), kA);
        EXPECT_EQ(At(c.due[0]), t0 + c.due[1]);
        EXPECT_EQ(Served(), kB);
        EXPECT_EQ(At(c.due[1]), t0 + c.due[2]);
        EXPECT_EQ(At(c.due[2]), std::nullopt);
        EXPECT_EQ(Served(), kC);
    }
}

// The last frame stays as long as the event before it did (the gap's 100 ms); then the
// capture plays again from its start, in the same rhythm.
TEST_F(CaptureReplayTest, LoopStartsAgainAfterTheLastFrameHadItsTime) {
    Open(FlightBytes(), true);
    At(Clock::duration(0));
    // C lands at 200 ms and holds for the gap's 100 ms, so the next pass is due at 300 ms.
    EXPECT_EQ(At(milliseconds(200)), t0 + milliseconds(300));
    EXPECT_EQ(Served(), kC);
    EXPECT_EQ(At(milliseconds(300)), t0 + milliseconds(350));
    EXPECT_EQ(Served(), kA);
    EXPECT_EQ(At(milliseconds(350)), t0 + milliseconds(400));
    EXPECT_EQ(Served(), kB);
    EXPECT_EQ(At(milliseconds(400)), t0 + milliseconds(500));
    EXPECT_FALSE(replay.SimulatorPresent());
    EXPECT_EQ(At(milliseconds(500)), t0 + milliseconds(600));
    EXPECT_EQ(Served(), kC);
    EXPECT_TRUE(replay.SimulatorPresent());
}

// A capture whose every frame is at 0 must not play again and again within one call.
TEST_F(CaptureReplayTest, LoopOfAnInstantCaptureStillTakesTime) {
    Bytes bytes = capture::EncodeHeader(kReads);
    capture::AppendFrame(&bytes, 0, Bytes(6, 0), kA);
    capture::AppendFrame(&bytes, 0, kA, kB);
    Open(bytes, true);
    // All frames lie at 0, yet the next pass must be due strictly after t0, so one call plays a
    // pass only once.
    const std::optional<Clock::time_point> next = At(Clock::duration(0));
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(*next, t0);
    EXPECT_EQ(Served(), kB);
    At(*next - t0);
    EXPECT_EQ(Served(), kB);  // A and B again, at once
}

// A loop whose file gives a pass no frame (a capture into it has just begun, or it broke
// or went away) keeps the last values and reads the file again later rather than at once
// and for ever, and plays its frames once it has some.
TEST_F(CaptureReplayTest, LoopWaitsForFramesWhenAPassGivesNone) {
    const Bytes headerOnly = capture::EncodeHeader(kReads);
    Bytes gapOnly = headerOnly;
    capture::AppendGap(&gapOnly, 0);
    Bytes brokenAtOnce = headerOnly;
    brokenAtOnce.push_back(7);  // no such event
    const struct {
        std::string name;
        std::optional<Bytes> file;  // nothing: removed
    } cases[] = {
        {"header only", headerOnly},
        {"a gap only", gapOnly},
        {"broken from the first event", brokenAtOnce},
        {"removed", std::nullopt},
    };
    // Each case rewrites or removes kFile after the first pass; the next pass reads the file again
    // and must find no frame in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replay = CaptureReplay();
        Open(FlightBytes(), true);
        At(Clock::duration(0));
        ASSERT_EQ(At(milliseconds(200)), t0 + milliseconds(300));  // the next pass
        if (c.file) {
            Write(kFile, *c.file);
        } else {
            std::filesystem::remove(directory.File(kFile));
        }

        // With nothing to play, the replay returns a retry time strictly later than now and leaves
        // C in place.
        const std::optional<Clock::time_point> retry = At(milliseconds(300));
        ASSERT_TRUE(retry.has_value());
        EXPECT_GT(*retry, t0 + milliseconds(300));
        EXPECT_EQ(Served(), kC);
        const std::optional<Clock::time_point> again = replay.Advance(core, *retry);
        ASSERT_TRUE(again.has_value());
        EXPECT_GT(*again, *retry);
        EXPECT_EQ(Served(), kC);

        Write(kFile, FlightBytes());
        // Once the file holds frames again, the retry plays the new pass from A and the simulator
        // is present.
        replay.Advance(core, *again);
        EXPECT_EQ(Served(), kA);
        EXPECT_TRUE(replay.SimulatorPresent());
    }
}

// So a loop may start on a capture that holds no frame yet.
TEST_F(CaptureReplayTest, LoopOpensACaptureWithoutFramesAndPlaysThemWhenTheyCome) {
    // With looping on, a header-only capture opens; without looping it is refused, as
    // OpenRefusesWhatItCannotReplay shows.
    Open(capture::EncodeHeader(kReads), true);
    EXPECT_EQ(replay.Summary().frames, 0u);
    const std::optional<Clock::time_point> retry = At(Clock::duration(0));
    ASSERT_TRUE(retry.has_value());
    EXPECT_GT(*retry, t0);
    // No frame has landed yet, so the offsets still hold the core's zeros.
    EXPECT_EQ(Served(), Bytes(6, 0));

    Write(kFile, FlightBytes());
    replay.Advance(core, *retry);
    EXPECT_EQ(Served(), kA);
}

// Times near the end of 64 bits are due never rather than overflowing the clock.
TEST_F(CaptureReplayTest, AFrameBeyondTheClocksRangeIsNeverDue) {
    Bytes bytes = capture::EncodeHeader(kReads);
    capture::AppendFrame(&bytes, 0, Bytes(6, 0), kA);
    capture::AppendFrame(&bytes, std::numeric_limits<std::uint64_t>::max(), kA, kB);
    // Speed 0.001 stretches times a thousandfold. At both speeds the far frame's due time is
    // time_point::max(), not a wrapped value, and A stays.
    for (double speed : {1.0, 0.001}) {
        replay = CaptureReplay();
        Open(bytes, false, speed);
        EXPECT_EQ(At(Clock::duration(0)), Clock::time_point::max());
        EXPECT_EQ(At(std::chrono::hours(24 * 365 * 100)), Clock::time_point::max());
        EXPECT_EQ(Served(), kA);
    }
}

TEST_F(CaptureReplayTest, ACutFileReplaysItsWholeFrames) {
    Bytes bytes = FlightBytes();
    // Removing the last byte cuts C short, leaving two whole frames.
    bytes.pop_back();  // into C
    Open(bytes);
    EXPECT_TRUE(replay.Summary().truncated);
    EXPECT_EQ(replay.Summary().frames, 2u);
    At(Clock::duration(0));
    At(milliseconds(50));
    // After the gap nothing whole remains, so the replay ends and keeps B.
    EXPECT_EQ(At(milliseconds(100)), std::nullopt);  // the gap, then the end
    EXPECT_EQ(Served(), kB);
}

// A missing file gives "cannot read" and its path; every other refusal gives the path and then the
// reason.
TEST_F(CaptureReplayTest, OpenRefusesWhatItCannotReplay) {
    Bytes headerOnly = capture::EncodeHeader(kReads);
    Bytes gapOnly = headerOnly;
    capture::AppendGap(&gapOnly, 5);
    const struct {
        std::string name;
        std::string path;
        std::string error;
    } cases[] = {
        {"missing", directory.File("absent.fsvcap"),
         "cannot read " + directory.File("absent.fsvcap")},
        {"text", Write("text", Bytes{'h', 'e', 'l', 'l', 'o'}),
         directory.File("text") + ": not a capture file"},
        {"header only", Write("header", headerOnly),
         directory.File("header") + ": the capture holds no frame"},
        {"a gap only", Write("gap", gapOnly),
         directory.File("gap") + ": the capture holds no frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureReplay refused;
        std::string error;
        EXPECT_FALSE(refused.Open(c.path, false, 1.0, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
