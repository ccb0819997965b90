// A capture: what the simulator's side gave a poll's read batch, frame after frame, so
// that a flight taken on the simulator PC can be served again anywhere.
//
// Layout (numbers little-endian; "varint" is an unsigned LEB128 number of at most 10 bytes):
//   header   "FSVCAPT" 0x1A, u32 version (1), u32 read count N,
//            N x (u32 offset, u32 size): the reads in the order they are queued
//   events   until the end of the file, each one of
//            0x01 frame: varint microseconds since the previous event, varint body length,
//                 body = changed runs, each varint skip, varint length, the bytes: a run
//                 starts `skip` bytes after the previous run's end (the first: after the
//                 frame's start) in the reads' bytes laid back to back
//            0x02 gap:   varint microseconds since the previous event; the simulator was
//                 lost from then until the next frame
// The first frame is stored as changes against all-zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace capture {

inline constexpr char kMagic[8] = {'F', 'S', 'V', 'C', 'A', 'P', 'T', '\x1A'};
inline constexpr std::uint32_t kVersion = 1;
// Bounds that keep a hostile header from asking for much memory: a read within the
// 64 KiB offset space, and a frame no larger than that space.
inline constexpr std::uint32_t kMaxReads = 4096;
inline constexpr std::uint32_t kOffsetSpaceBytes = 0x10000;
inline constexpr std::size_t kMaxFrameBytes = 0x10000;

enum EventKind : std::uint8_t { kFrameEvent = 1, kGapEvent = 2 };

struct Read {
    std::uint32_t offset;
    std::uint32_t size;
    bool operator==(const Read&) const = default;
};

// The header's bytes for `reads`.
std::vector<std::uint8_t> EncodeHeader(std::span<const Read> reads);

// Appends a frame event to `out`: `current` (every read's bytes, back to back) stored as
// its changes against `previous` (of the same size), `microseconds` after the previous event.
void AppendFrame(std::vector<std::uint8_t>* out, std::uint64_t microseconds,
                 std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current);

// Appends a gap event to `out`.
void AppendGap(std::vector<std::uint8_t>* out, std::uint64_t microseconds);

// Reads a capture from a stream, event by event, holding one frame's bytes.
class Reader {
  public:
    enum class Step {
        kFrame,      // a frame: Frame() holds every read's bytes as they are now
        kGap,        // the simulator was lost
        kEnd,        // the file ended after a whole event
        kTruncated,  // the file ended inside an event: everything before it stands
        kBroken,     // an event does not follow the layout: Error() says how
    };

    // Reads and checks the header. False, with a one-line reason in *error, for a file
    // that is not a capture, of another version, or whose header is out of bounds.
    bool Open(std::istream& in, std::string* error);

    // The next event. After kEnd, kTruncated or kBroken every further call returns the same;
    // a reader that is not open gives kEnd.
    Step Next();

    const std::vector<Read>& Reads() const { return m_reads; }
    std::size_t FrameBytes() const { return m_frame.size(); }
    std::span<const std::uint8_t> Frame() const { return m_frame; }
    // When the last event happened, in microseconds since the capture began.
    std::uint64_t Microseconds() const { return m_microseconds; }
    const std::string& Error() const { return m_error; }

  private:
    enum class Varint { kOk, kEnd, kBroken };
    Varint ReadVarint(std::uint64_t* value);
    Step Stop(Step step, const std::string& error = "");
    Step ReadFrameBody();

    std::istream* m_in = nullptr;
    std::vector<Read> m_reads;
    std::vector<std::uint8_t> m_frame;
    std::vector<std::uint8_t> m_body;
    std::uint64_t m_microseconds = 0;
    std::string m_error;
    bool m_stopped = true;
    Step m_last = Step::kEnd;
};

// What capture-info shows of a file: read through to its end.
struct Summary {
    std::vector<Read> reads;
    std::size_t frameBytes = 0;
    std::uint64_t frames = 0;
    std::uint64_t gaps = 0;
    std::uint64_t microseconds = 0;  // of the last whole event
    bool truncated = false;
    std::string broken;  // empty unless an event breaks the layout
};

// Reads all of `in`. False with *error when the header cannot be read (see Reader::Open).
bool Summarize(std::istream& in, Summary* summary, std::string* error);

}  // namespace capture
