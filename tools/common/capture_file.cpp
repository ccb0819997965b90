/*
 * Writes and reads capture files. A file is a header (magic, version and a list of offset/size
 * reads), followed by events that each start with a kind byte and a varint time delta in
 * microseconds. A frame event carries runs that patch the previous frame's bytes, so the writer
 * calls EncodeHeader once and then AppendFrame or AppendGap per event. Reader::Open checks the
 * header and sizes a zeroed frame buffer, and each Next then applies one event to that buffer and
 * adds to the running time. Once Reader stops it keeps returning the same step, and Summarize
 * walks a whole file this way.
 */
#include "tools/common/capture_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "wire/little_endian.h"

namespace capture {

namespace {

// Unchanged bytes this short between two changes cost less inside one run than as the
// start of another.
constexpr std::size_t kJoinUnchanged = 2;

// Appends the value as four little-endian bytes.
void PutU32(std::vector<std::uint8_t>* out, std::uint32_t value) {
    std::uint8_t bytes[4];
    le::Store32(bytes, value);
    out->insert(out->end(), bytes, bytes + 4);
}

// Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>* out, std::uint64_t value) {
    while (value >= 0x80) {
        out->push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out->push_back(static_cast<std::uint8_t>(value));
}

// Reads exactly `size` bytes; false when the stream ends first.
bool ReadExactly(std::istream& in, std::uint8_t* bytes, std::size_t size) {
    // gcount says how many bytes arrived, so a stream that ends early is caught even though read
    // has set the fail bit.
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// A varint from `bytes` at *at; false when it runs past the end or is too long.
bool TakeVarint(std::span<const std::uint8_t> bytes, std::size_t* at, std::uint64_t* value) {
    *value = 0;
    // At most ten bytes (shifts 0 to 63). At shift 63 only one bit still fits, so a tenth byte
    // above 1 would overflow and is refused.
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= bytes.size()) return false;
        const std::uint8_t byte = bytes[(*at)++];
        const std::uint64_t part = byte & 0x7Fu;
        if (shift == 63 && part > 1) return false;
        *value |= part << shift;
        if ((byte & 0x80) == 0) return true;
    }
    // Ten bytes that all had the continuation bit set means the number is too long.
    return false;
}

}  // namespace

// Reader expects the version at byte 8 and the read count at byte 12, both as 32-bit little-endian
// values, followed by eight bytes for each read.
std::vector<std::uint8_t> EncodeHeader(std::span<const Read> reads) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(&out, kVersion);
    PutU32(&out, static_cast<std::uint32_t>(reads.size()));
    for (const Read& read : reads) {
        PutU32(&out, read.offset);
        PutU32(&out, read.size);
    }
    return out;
}

// previous must be at least as long as current, since it is indexed at every position of current.
void AppendFrame(std::vector<std::uint8_t>* out, std::uint64_t microseconds,
                 std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current) {
    std::vector<std::uint8_t> body;
    std::size_t runEnd = 0;  // where the previous run ended
    std::size_t at = 0;
    // Example with eight bytes: previous all 00 and current 00 11 00 00 22 00 00 00 gives one run
    // (skip 1, size 4), so the body is 01 04 11 00 00 22.
    while (at < current.size()) {
        if (current[at] == previous[at]) {
            ++at;
            continue;
        }
        // A run from `at` to the last change that no more than kJoinUnchanged unchanged
        // bytes separate from the next.
        std::size_t end = at + 1;
        std::size_t unchanged = 0;
        // A third unchanged byte stops the scan, and end stays just after the last change found.
        for (std::size_t i = end; i < current.size() && unchanged <= kJoinUnchanged; ++i) {
            if (current[i] != previous[i]) {
                end = i + 1;
                unchanged = 0;
            } else {
                ++unchanged;
            }
        }
        // The skip counts from the end of the previous run rather than from the frame start, which
        // keeps it small.
        PutVarint(&body, at - runEnd);
        PutVarint(&body, end - at);
        body.insert(body.end(), current.begin() + static_cast<std::ptrdiff_t>(at),
                    current.begin() + static_cast<std::ptrdiff_t>(end));
        runEnd = end;
        at = end;
    }
    // An unchanged frame still writes its time with a body length of 0.
    out->push_back(kFrameEvent);
    PutVarint(out, microseconds);
    PutVarint(out, body.size());
    out->insert(out->end(), body.begin(), body.end());
}

void AppendGap(std::vector<std::uint8_t>* out, std::uint64_t microseconds) {
    out->push_back(kGapEvent);
    PutVarint(out, microseconds);
}

// A failed Open leaves the reader stopped at kEnd, so a later Next returns kEnd instead of reading
// a half-checked stream.
bool Reader::Open(std::istream& in, std::string* error) {
    // Closed until the header has been read whole: Next then has nothing to give.
    m_in = nullptr;
    m_stopped = true;
    m_last = Step::kEnd;
    m_reads.clear();
    m_frame.clear();
    std::uint8_t head[16];
    if (!ReadExactly(in, head, sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        *error = "not a capture file";
        return false;
    }
    const std::uint32_t version = le::Load32(head + 8);
    if (version != kVersion) {
        *error = "a capture of version " + std::to_string(version) +
                 "; this program reads version " + std::to_string(kVersion);
        return false;
    }
    const std::uint32_t count = le::Load32(head + 12);
    // A header naming no reads is refused along with one naming too many.
    if (count == 0 || count > kMaxReads) {
        *error = "the header names " + std::to_string(count) + " reads (1 to " +
                 std::to_string(kMaxReads) + " are possible)";
        return false;
    }
    std::size_t frameBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t entry[8];
        if (!ReadExactly(in, entry, sizeof entry)) {
            *error = "the header is cut short";
            m_reads.clear();
            return false;
        }
        const Read read{le::Load32(entry), le::Load32(entry + 4)};
        // The checks subtract instead of adding, so they cannot overflow: offset inside the space,
        // size within what is left after it, and the running total within kMaxFrameBytes.
        if (read.size == 0 || read.offset >= kOffsetSpaceBytes ||
            read.size > kOffsetSpaceBytes - read.offset ||
            read.size > kMaxFrameBytes - frameBytes) {
            *error = "read " + std::to_string(i + 1) + " of the header is out of bounds";
            m_reads.clear();
            return false;
        }
        frameBytes += read.size;
        m_reads.push_back(read);
    }
    m_in = &in;
    // The first frame's runs patch over zeros.
    m_frame.assign(frameBytes, 0);
    // The largest body a frame may have, held once: growing with each larger body would
    // let the vector's doubling take up to twice that.
    m_body.clear();
    // Three times the frame size is the largest body that ReadFrameBody accepts.
    m_body.reserve(3 * frameBytes);
    m_microseconds = 0;
    m_stopped = false;
    m_error.clear();
    return true;
}

Reader::Varint Reader::ReadVarint(std::uint64_t* value) {
    std::uint8_t bytes[10];
    std::size_t count = 0;
    for (;;) {
        // Takes bytes one at a time until one lacks the high bit. Ten is the most TakeVarint
        // accepts, so a longer varint is broken.
        const int next = m_in->get();
        // The stream ending mid-number is reported as kEnd, which callers turn into kTruncated.
        if (next == std::char_traits<char>::eof()) return Varint::kEnd;
        bytes[count++] = static_cast<std::uint8_t>(next);
        if ((next & 0x80) == 0) break;
        if (count == sizeof bytes) return Varint::kBroken;
    }
    std::size_t at = 0;
    return TakeVarint(std::span<const std::uint8_t>(bytes, count), &at, value) ? Varint::kOk
                                                                               : Varint::kBroken;
}

// Keeps the step and error so that every later Next returns the same step.
Reader::Step Reader::Stop(Step step, const std::string& error) {
    m_stopped = true;
    m_last = step;
    m_error = error;
    return step;
}

Reader::Step Reader::Next() {
    if (m_stopped) return m_last;
    const int kind = m_in->get();
    // The stream ending at an event boundary is a clean end; ending inside an event is a
    // truncation.
    if (kind == std::char_traits<char>::eof()) return Stop(Step::kEnd);
    if (kind != kFrameEvent && kind != kGapEvent) {
        return Stop(Step::kBroken, "unknown event " + std::to_string(kind));
    }
    std::uint64_t delta = 0;
    switch (ReadVarint(&delta)) {
        case Varint::kEnd:
            return Stop(Step::kTruncated);
        case Varint::kBroken:
            return Stop(Step::kBroken, "an event's time is not a number");
        case Varint::kOk:
            break;
    }
    // Compared before adding, so the running time cannot wrap.
    if (delta > std::numeric_limits<std::uint64_t>::max() - m_microseconds) {
        return Stop(Step::kBroken, "an event's time runs past the end of time");
    }
    if (kind == kGapEvent) {
        m_microseconds += delta;
        return Step::kGap;
    }
    const Step step = ReadFrameBody();
    // Time advances only for a frame read whole, so after a truncated or broken frame Microseconds
    // still holds the last good event's time.
    if (step == Step::kFrame) m_microseconds += delta;
    return step;
}

Reader::Step Reader::ReadFrameBody() {
    std::uint64_t length = 0;
    switch (ReadVarint(&length)) {
        case Varint::kEnd:
            return Stop(Step::kTruncated);
        case Varint::kBroken:
            return Stop(Step::kBroken, "a frame's length is not a number");
        case Varint::kOk:
            break;
    }
    // Every run costs at least two bytes besides its data, which the frame bounds.
    if (length > 3 * m_frame.size()) return Stop(Step::kBroken, "a frame is longer than its reads");
    m_body.resize(static_cast<std::size_t>(length));
    if (!ReadExactly(*m_in, m_body.data(), m_body.size())) return Stop(Step::kTruncated);

    // The runs are checked whole before any is applied, so that a broken frame changes
    // nothing.
    const std::span<const std::uint8_t> body(m_body);
    // Pass 0 only validates and pass 1 copies, using the same arithmetic both times.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t at = 0;
        std::uint64_t position = 0;
        while (at < body.size()) {
            std::uint64_t skip = 0;
            std::uint64_t size = 0;
            // Skip is checked before size, so frame size minus position minus skip cannot
            // underflow. A zero size is refused.
            if (!TakeVarint(body, &at, &skip) || !TakeVarint(body, &at, &size) || size == 0 ||
                skip > m_frame.size() - position || size > m_frame.size() - position - skip ||
                size > body.size() - at) {
                return Stop(Step::kBroken, "a frame's changes lie outside its reads");
            }
            position += skip;
            if (pass == 1) {
                std::memcpy(m_frame.data() + position, body.data() + at,
                            static_cast<std::size_t>(size));
            }
            position += size;
            at += static_cast<std::size_t>(size);
        }
    }
    return Step::kFrame;
}

// Returns false only when the header fails. A truncated or broken stream still returns true, with
// the flag or error set and the time of the last good event.
bool Summarize(std::istream& in, Summary* summary, std::string* error) {
    Reader reader;
    if (!reader.Open(in, error)) return false;
    *summary = Summary{};
    summary->reads = reader.Reads();
    summary->frameBytes = reader.FrameBytes();
    for (;;) {
        switch (reader.Next()) {
            case Reader::Step::kFrame:
                ++summary->frames;
                break;
            case Reader::Step::kGap:
                ++summary->gaps;
                break;
            case Reader::Step::kEnd:
                summary->microseconds = reader.Microseconds();
                return true;
            case Reader::Step::kTruncated:
                summary->truncated = true;
                summary->microseconds = reader.Microseconds();
                return true;
            case Reader::Step::kBroken:
                summary->broken = reader.Error();
                summary->microseconds = reader.Microseconds();
                return true;
        }
    }
}

}  // namespace capture
