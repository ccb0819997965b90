/*
 * Checks the capture file format end to end: a header lists reads as offset and size, and events
 * follow as frames or gaps, each carrying the time since the previous event. A frame is stored as
 * its changes against the frame before it. Build encodes a list of Events with EncodeHeader,
 * AppendFrame and AppendGap. ReadAll plays the bytes back through a Reader, and Expected computes
 * what the steps should be, so ExpectSteps can compare the two. Cut, malformed and out-of-range
 * inputs check that Open refuses a bad header and that Next stops with kTruncated or kBroken while
 * keeping the last whole frame and time.
 */
#include "tools/common/capture_file.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "wire/little_endian.h"

namespace {

using capture::Read;
using capture::Reader;
using Bytes = std::vector<std::uint8_t>;
using Step = Reader::Step;

// The largest 64-bit count of microseconds. RandomEvents makes the times add up to exactly this,
// and the broken cases push one microsecond past it.
constexpr std::uint64_t kMaxTime = std::numeric_limits<std::uint64_t>::max();

// One event to encode: a frame, or a gap when `gap` is set. Its delta is added to the running time
// in either case.
struct Event {
    bool gap = false;
    std::uint64_t delta = 0;  // microseconds since the previous event
    Bytes frame;              // a frame's bytes; unused for a gap
};

// A frame's length is the sum of the read sizes; for kReads that is 8 + 300 + 2 + 1 = 311.
std::size_t FrameSize(const std::vector<Read>& reads) {
    std::size_t size = 0;
    for (const Read& read : reads) size += read.size;
    return size;
}

// A capture of `events`, and where each event ends in it.
struct Built {
    Bytes bytes;
    std::size_t headerSize = 0;
    std::vector<std::size_t> ends;
};

// Each frame is encoded against the frame before it, starting from an all-zero frame of the reads'
// size, so the first frame stores only its nonzero bytes. A gap leaves `previous` alone, so the
// frame after a gap is still encoded against the last frame.
Built Build(const std::vector<Read>& reads, const std::vector<Event>& events) {
    Built built;
    built.bytes = capture::EncodeHeader(reads);
    built.headerSize = built.bytes.size();
    Bytes previous(FrameSize(reads), 0);
    for (const Event& event : events) {
        if (event.gap) {
            capture::AppendGap(&built.bytes, event.delta);
        } else {
            capture::AppendFrame(&built.bytes, event.delta, previous, event.frame);
            previous = event.frame;
        }
        // Records the byte count after each event, so the cut test can tell which events a prefix
        // holds whole.
        built.ends.push_back(built.bytes.size());
    }
    return built;
}

// What a reader gives back for each step, up to and including the terminal one.
struct Seen {
    Step step;
    Bytes frame;
    std::uint64_t microseconds;
};

struct ReadBack {
    bool opened = false;
    std::string openError;
    std::vector<Seen> steps;  // the last one is kEnd, kTruncated or kBroken
    std::string error;
};

// Reads with a fresh Reader over an in-memory stream; if Open fails, `steps` stays empty. Frame
// and time are recorded after every step, the terminal one included, so tests can check what the
// reader holds when it stops.
ReadBack ReadAll(const Bytes& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Reader reader;
    ReadBack back;
    back.opened = reader.Open(in, &back.openError);
    if (!back.opened) return back;
    for (;;) {
        const Step step = reader.Next();
        const auto frame = reader.Frame();
        back.steps.push_back({step, Bytes(frame.begin(), frame.end()), reader.Microseconds()});
        // Stops at the first step that is neither kFrame nor kGap, that is, at the terminal step.
        if (step != Step::kFrame && step != Step::kGap) break;
    }
    back.error = reader.Error();
    // A terminal step stays.
    EXPECT_EQ(reader.Next(), back.steps.back().step);
    EXPECT_EQ(reader.Next(), back.steps.back().step);
    return back;
}

// What reading `events` whole must give: a step for each, then `last`.
std::vector<Seen> Expected(std::size_t frameSize, const std::vector<Event>& events,
                           std::size_t count, Step last) {
    // The running frame starts all zero, as Build's does, and a gap repeats whatever frame came
    // before it. `count` lets a cut capture expect only its first whole events, and the terminal
    // step repeats the last frame and time.
    std::vector<Seen> expected;
    Bytes frame(frameSize, 0);
    std::uint64_t microseconds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        microseconds += events[i].delta;
        if (!events[i].gap) frame = events[i].frame;
        expected.push_back({events[i].gap ? Step::kGap : Step::kFrame, frame, microseconds});
    }
    expected.push_back({last, frame, microseconds});
    return expected;
}

void ExpectSteps(const std::vector<Seen>& seen, const std::vector<Seen>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].step, expected[i].step) << "step " << i;
        EXPECT_EQ(seen[i].frame, expected[i].frame) << "step " << i;
        EXPECT_EQ(seen[i].microseconds, expected[i].microseconds) << "step " << i;
    }
}

// Four reads of mixed sizes. The 300-byte one makes skips past 127 possible, and a skip that large
// needs two varint bytes.
const std::vector<Read> kReads{{0x0560, 8}, {0x3000, 300}, {0x0BC0, 2}, {0x6000, 1}};

// Frames with a few random changes each (sometimes none, sometimes all), a gap in the
// middle, and times from 0 up to a total of exactly the largest one.
std::vector<Event> RandomEvents(std::size_t frameSize, int count, unsigned seed) {
    std::mt19937 random(seed);
    // The time is a varint of seven bits per byte, so 127/128 and 16383/16384 straddle the
    // one-to-two and two-to-three byte boundaries. The value 1 << 35 needs 36 bits, which is six
    // bytes.
    const std::uint64_t deltas[] = {0, 1, 127, 128, 50000, 16383, 16384, 1ull << 35};
    std::vector<Event> events;
    Bytes frame(frameSize, 0);
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        Event event;
        event.delta = deltas[random() % std::size(deltas)];
        // The middle event is the gap; with 60 events it is index 30.
        if (i == count / 2) {
            event.gap = true;
        } else {
            // Of eight kinds, one fills the frame with random bytes, one zeroes it, one leaves it
            // unchanged, and the other five change 0 to 11 random positions, so some of those
            // change nothing either.
            const auto kind = random() % 8;
            if (kind == 0) {
                for (auto& byte : frame) byte = static_cast<std::uint8_t>(random());
            } else if (kind == 1) {
                std::fill(frame.begin(), frame.end(), 0);
            } else if (kind != 2) {  // 2: unchanged
                for (auto n = random() % 12; n > 0; --n) {
                    frame[random() % frame.size()] = static_cast<std::uint8_t>(random());
                }
            }
            event.frame = frame;
        }
        total += event.delta;
        events.push_back(event);
    }
    Event last;
    // Brings the total to exactly kMaxTime. Sixty deltas of at most 1 << 35 stay far below 2^64,
    // so the subtraction cannot wrap.
    last.delta = kMaxTime - total;
    last.frame = frame;
    // Flipping the last byte makes the final frame differ from the one before it, so it always
    // stores a change.
    last.frame.back() ^= 0xFF;
    events.push_back(last);
    return events;
}

TEST(CaptureFileTest, RoundTripGivesBackFramesGapsAndTimes) {
    const std::vector<Event> events = RandomEvents(FrameSize(kReads), 60, 7);
    const Built built = Build(kReads, events);

    // A separate reader checks the header accessors; ReadAll opens its own reader over the same
    // bytes.
    std::istringstream in(std::string(built.bytes.begin(), built.bytes.end()));
    Reader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(in, &error)) << error;
    EXPECT_EQ(reader.Reads(), kReads);
    EXPECT_EQ(reader.FrameBytes(), FrameSize(kReads));

    const ReadBack back = ReadAll(built.bytes);
    ExpectSteps(back.steps, Expected(FrameSize(kReads), events, events.size(), Step::kEnd));
    EXPECT_EQ(back.error, "");
}

TEST(CaptureFileTest, AFrameStoresOnlyItsChanges) {
    const Bytes before(2000, 0x55);
    Bytes unchanged = before;
    Bytes event;
    capture::AppendFrame(&event, 0, before, unchanged);
    EXPECT_EQ(event, (Bytes{capture::kFrameEvent, 0, 0}));  // kind, time, empty body

    // One byte changed far into a large frame: its skip, its length, the byte.
    Bytes oneChanged = before;
    oneChanged[1500] = 0x56;
    event.clear();
    capture::AppendFrame(&event, 0, before, oneChanged);
    // Body length 4. Then 1500 as a varint: its low seven bits 0x5C with the continuation bit give
    // 0xDC, and 1500 >> 7 = 11 gives 0x0B. Then a run length of 1 and the new byte.
    EXPECT_EQ(event, (Bytes{capture::kFrameEvent, 0, 4, 0xDC, 0x0B, 1, 0x56}));
}

// The encoder's costliest frames (a lone changed byte at the start, then one every four
// bytes) must stay within what the reader accepts as a frame's length.
TEST(CaptureFileTest, DenseChangesStayReadable) {
    // Stride 1 changes every byte, making one long run. Stride 4 is the costliest pattern named
    // above. Each frame is encoded against an all-zero frame.
    for (std::uint32_t size : {1u, 2u, 5u, 64u, 1000u}) {
        for (std::size_t stride : {1u, 2u, 3u, 4u, 5u}) {
            const std::vector<Read> reads{{0x100, size}};
            Event event;
            event.frame.assign(size, 0);
            for (std::size_t i = 0; i < size; i += stride) event.frame[i] = 0xA5;
            const std::vector<Event> events{event};
            const ReadBack back = ReadAll(Build(reads, events).bytes);
            ASSERT_TRUE(back.opened);
            ExpectSteps(back.steps, Expected(size, events, 1, Step::kEnd));
        }
    }
}

// Cut anywhere, a capture gives back exactly its whole events and then says it was cut
// short; never a piece of a frame.
TEST(CaptureFileTest, ACutFileKeepsItsWholeEvents) {
    const std::vector<Read> reads{{0x0560, 8}, {0x3000, 200}};
    std::vector<Event> events = RandomEvents(FrameSize(reads), 8, 11);
    // 2^20 needs 21 bits, which is three seven-bit groups.
    events.back().delta = 1u << 20;  // a three-byte time
    const Built built = Build(reads, events);

    // Every prefix is tried, from the empty one to one byte short of the whole file.
    for (std::size_t cut = 0; cut < built.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes bytes(built.bytes.begin(),
                          built.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const ReadBack back = ReadAll(bytes);
        // Any prefix shorter than the header fails to open and gives a reason.
        if (cut < built.headerSize) {
            EXPECT_FALSE(back.opened);
            EXPECT_NE(back.openError, "");
            continue;
        }
        ASSERT_TRUE(back.opened) << back.openError;
        std::size_t whole = 0;
        while (whole < built.ends.size() && built.ends[whole] <= cut) ++whole;
        // A cut right after the header or exactly at an event's end reads as a clean end; any
        // other cut leaves a partial event, which must read as kTruncated. For example, a cut at
        // ends[2] gives whole = 3 and kEnd, while ends[2] + 1 gives whole = 3 and kTruncated.
        const bool atBoundary =
            cut == built.headerSize || (whole > 0 && built.ends[whole - 1] == cut);
        ExpectSteps(back.steps, Expected(FrameSize(reads), events, whole,
                                         atBoundary ? Step::kEnd : Step::kTruncated));
    }
}

// Writes a header by hand so a test can state a version, a count and reads that EncodeHeader would
// not produce: the magic, then version, count, and offset and size for each read, all as 32-bit
// little-endian words. The count need not match the number of reads.
Bytes Header(std::uint32_t version, std::uint32_t count, const std::vector<Read>& reads) {
    Bytes bytes(capture::kMagic, capture::kMagic + sizeof capture::kMagic);
    auto put = [&bytes](std::uint32_t value) {
        std::uint8_t word[4];
        le::Store32(word, value);
        bytes.insert(bytes.end(), word, word + 4);
    };
    put(version);
    put(count);
    for (const Read& read : reads) {
        put(read.offset);
        put(read.size);
    }
    return bytes;
}

struct HeaderCase {
    std::string name;
    Bytes bytes;
    std::string error;  // empty: the header opens
};

class CaptureHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CaptureHeaderTest, OpensOnlyAHeaderInBounds) {
    const HeaderCase& c = GetParam();
    std::istringstream in(std::string(c.bytes.begin(), c.bytes.end()));
    Reader reader;
    std::string error;
    EXPECT_EQ(reader.Open(in, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) {
        // A header that does not open leaves nothing half read behind.
        EXPECT_TRUE(reader.Reads().empty());
        EXPECT_EQ(reader.Next(), Reader::Step::kEnd);
    }
}

TEST(CaptureFileTest, AReaderThatWasNeverOpenedHasNothingToGive) {
    Reader reader;
    EXPECT_EQ(reader.Next(), Reader::Step::kEnd);
    EXPECT_EQ(reader.FrameBytes(), 0u);
}

const std::string kNotACapture = "not a capture file";

// The count must be 1 to 4096. Each read needs a nonzero size and an offset + size of at most
// 0x10000 computed without wrapping, so EndsAtSpace (0xFFFF + 1) opens. The sizes together may
// reach 0x10000 but not pass it. FewerReadsThanNamed reaches "cut short" with a count of 4096, so
// a count within the limit is accepted before the reads themselves are read.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureHeaderTest,
    ::testing::Values(
        HeaderCase{"Empty", {}, kNotACapture},
        HeaderCase{"Text", Bytes{'F', 'S', 'V', 'I', 'M', 'G', '\n', 0, 1, 0, 0, 0, 1, 0, 0, 0},
                   kNotACapture},
        HeaderCase{"MagicOnly", Bytes(capture::kMagic, capture::kMagic + 8), kNotACapture},
        HeaderCase{"OtherVersion", Header(2, 1, {{0, 4}}),
                   "a capture of version 2; this program reads version 1"},
        HeaderCase{"NoReads", Header(1, 0, {}),
                   "the header names 0 reads (1 to 4096 are possible)"},
        HeaderCase{"TooManyReads", Header(1, capture::kMaxReads + 1, {{0, 4}}),
                   "the header names 4097 reads (1 to 4096 are possible)"},
        HeaderCase{"HugeCount", Header(1, 0xFFFFFFFF, {}),
                   "the header names 4294967295 reads (1 to 4096 are possible)"},
        HeaderCase{"FewerReadsThanNamed", Header(1, capture::kMaxReads, {{0, 4}, {8, 4}}),
                   "the header is cut short"},
        HeaderCase{"ReadCutInHalf",
                   [] {
                       // Dropping the last two bytes cuts the read's size word in half.
                       Bytes bytes = Header(1, 1, {{0, 4}});
                       bytes.resize(bytes.size() - 2);
                       return bytes;
                   }(),
                   "the header is cut short"},
        HeaderCase{"EmptyRead", Header(1, 2, {{0, 4}, {8, 0}}),
                   "read 2 of the header is out of bounds"},
        HeaderCase{"OffsetPastSpace", Header(1, 1, {{0x10000, 1}}),
                   "read 1 of the header is out of bounds"},
        HeaderCase{"RunsPastSpace", Header(1, 1, {{0xFFFF, 2}}),
                   "read 1 of the header is out of bounds"},
        HeaderCase{"EndsAtSpace", Header(1, 1, {{0xFFFF, 1}}), ""},
        // offset + size wraps around 32 bits to a small number.
        HeaderCase{"SizeWraps", Header(1, 1, {{0x10, 0xFFFFFFF8}}),
                   "read 1 of the header is out of bounds"},
        HeaderCase{"SizesAddUpPastAFrame", Header(1, 3, {{0, 0x8000}, {0x8000, 0x8000}, {0, 1}}),
                   "read 3 of the header is out of bounds"},
        HeaderCase{"SizesFillAFrame", Header(1, 2, {{0, 0x8000}, {0x8000, 0x8000}}), ""}),
    CaseName());

// After a whole frame, an event that breaks the layout: the reader stops with a reason
// and the frame and time stay as the last whole event left them.
struct BrokenCase {
    std::string name;
    Bytes events;  // after a first frame of the header's 8 bytes
};

class CaptureBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

const std::vector<Read> kTwoReads{{0x0100, 4}, {0x0200, 4}};

TEST_P(CaptureBrokenTest, StopsWithTheLastWholeEventStanding) {
    Bytes bytes = capture::EncodeHeader(kTwoReads);
    const Bytes first{1, 2, 3, 4, 5, 6, 7, 8};
    // A first frame that lands fully at time 10, encoded against zeros.
    capture::AppendFrame(&bytes, 10, Bytes(8, 0), first);
    bytes.insert(bytes.end(), GetParam().events.begin(), GetParam().events.end());

    const ReadBack back = ReadAll(bytes);
    ASSERT_TRUE(back.opened);
    ASSERT_GE(back.steps.size(), 2u);
    EXPECT_EQ(back.steps.back().step, Step::kBroken);
    EXPECT_NE(back.error, "");
    // The step just before the terminal kBroken, whose time the broken step must keep.
    const Seen& lastWhole = back.steps[back.steps.size() - 2];
    EXPECT_EQ(back.steps.back().frame, first);
    EXPECT_EQ(back.steps.back().microseconds, lastWhole.microseconds);
}

// Writes the time and the body length as one byte each, which is a valid varint only for values
// below 128.
Bytes Frame(std::uint8_t time, Bytes body) {
    Bytes event{capture::kFrameEvent, time, static_cast<std::uint8_t>(body.size())};
    event.insert(event.end(), body.begin(), body.end());
    return event;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first frame is 8 bytes, so a skip of 9, or a skip of 4 followed by a run of 5, runs past its
// end. Varints longer than ten bytes, or whose tenth byte carries bits beyond 64, are refused. A
// body longer than any 8-byte frame can need is refused before it is applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBrokenTest,
    ::testing::Values(
        BrokenCase{"UnknownKind", {3, 0}},
        BrokenCase{"KindZero", {0}},
        BrokenCase{"SkipPastTheEnd", Frame(1, {9, 1, 0xEE})},
        BrokenCase{"RunPastTheEnd", Frame(1, {4, 5, 1, 1, 1, 1, 1})},
        BrokenCase{"ZeroLengthRun", Frame(1, {0, 0})},
        BrokenCase{"RunLongerThanTheBody", Frame(1, {0, 4, 0xEE})},
        BrokenCase{"BodyEndsInsideAVarint", Frame(1, {0x80})},
        // A good run first: nothing of it may land.
        BrokenCase{"GoodRunThenBadRun", Frame(1, {0, 2, 0xEE, 0xEE, 7, 2, 0xEE, 0xEE})},
        BrokenCase{"BodyLongerThanAFrameCanNeed", Frame(1, Bytes(25, 0))},
        BrokenCase{"HugeBodyLength",
                   {capture::kFrameEvent, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        BrokenCase{"TimeOfElevenBytes",
                   {capture::kGapEvent, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
        BrokenCase{"TimeOver64Bits",
                   {capture::kGapEvent, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}},
        BrokenCase{"LengthOver64Bits",
                   {capture::kFrameEvent, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}},
        // 10 + (2^64 - 11) is the last microsecond there is; one more is past it.
        BrokenCase{"TimesAddUpPast64Bits", [] {
                       Bytes bytes;
                       // Together with the first frame's 10 this makes the time exactly kMaxTime,
                       // so the frame after it, 1 microsecond later, overflows.
                       capture::AppendGap(&bytes, kMaxTime - 10);
                       return Concat(bytes, Frame(1, {}));
                   }()},
        BrokenCase{"GapTimePast64Bits", [] {
                       Bytes bytes;
                       capture::AppendGap(&bytes, kMaxTime - 10);
                       // The same overflow, reached by a gap instead of a frame.
                       capture::AppendGap(&bytes, 1);
                       return bytes;
                   }()}),
    CaseName());

TEST(CaptureFileTest, TheLastMicrosecondIsStillATime) {
    Bytes bytes = capture::EncodeHeader(kTwoReads);
    // The gap brings the time to kMaxTime - 1, and the frame's delta of 1 reaches kMaxTime
    // exactly, which must still read.
    capture::AppendGap(&bytes, kMaxTime - 1);
    capture::AppendFrame(&bytes, 1, Bytes(8, 0), Bytes(8, 9));
    const ReadBack back = ReadAll(bytes);
    ASSERT_EQ(back.steps.size(), 3u);
    EXPECT_EQ(back.steps[1].step, Step::kFrame);
    EXPECT_EQ(back.steps[1].microseconds, kMaxTime);
    EXPECT_EQ(back.steps[2].step, Step::kEnd);
}

std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Five events of 50000 microseconds each make 250000; event 2 is the gap, leaving four frames.
TEST(CaptureFileTest, SummaryCountsEventsAndSaysHowTheFileEnds) {
    std::vector<Event> events(5);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].delta = 50000;
        events[i].frame = Bytes(8, static_cast<std::uint8_t>(i));
    }
    events[2].gap = true;
    const Built built = Build(kTwoReads, events);

    capture::Summary summary;
    std::string error;
    std::istringstream whole(AsString(built.bytes));
    ASSERT_TRUE(capture::Summarize(whole, &summary, &error)) << error;
    EXPECT_EQ(summary.reads, kTwoReads);
    EXPECT_EQ(summary.frameBytes, 8u);
    EXPECT_EQ(summary.frames, 4u);
    EXPECT_EQ(summary.gaps, 1u);
    EXPECT_EQ(summary.microseconds, 250000u);
    EXPECT_FALSE(summary.truncated);
    EXPECT_EQ(summary.broken, "");

    // Dropping the last byte cuts the final frame, leaving three frames and 200000 microseconds.
    // Summarize still succeeds and marks the file as truncated. The frame count falling from 4 to
    // 3 shows that each call fills the summary afresh.
    std::istringstream cut(AsString(Bytes(built.bytes.begin(), built.bytes.end() - 1)));
    ASSERT_TRUE(capture::Summarize(cut, &summary, &error));
    EXPECT_EQ(summary.frames, 3u);
    EXPECT_EQ(summary.gaps, 1u);
    EXPECT_EQ(summary.microseconds, 200000u);
    EXPECT_TRUE(summary.truncated);
    EXPECT_EQ(summary.broken, "");

    // A trailing 7 is no known event kind. Every whole event before it is still counted, and
    // `broken` names the kind.
    std::istringstream broken(AsString(Concat(built.bytes, {7})));
    ASSERT_TRUE(capture::Summarize(broken, &summary, &error));
    EXPECT_EQ(summary.frames, 4u);
    EXPECT_EQ(summary.microseconds, 250000u);
    EXPECT_FALSE(summary.truncated);
    EXPECT_EQ(summary.broken, "unknown event 7");

    // Summarize fails only when the header does not open, and then reports the same reason Open
    // gives.
    std::istringstream notACapture("FSVCAPT");
    EXPECT_FALSE(capture::Summarize(notACapture, &summary, &error));
    EXPECT_EQ(error, kNotACapture);
}

}  // namespace
