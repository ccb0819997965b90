// The capture reader on arbitrary bytes: the frame keeps the header's size, a gap or a
// broken or cut event leaves it as it was, a terminal step stays, and the reader never
// holds more than its frame, the largest body a frame may have (three times the frame)
// and its read list, whatever the header claims.
#include <cstring>
#include <sstream>
#include <string>

#include "tools/common/capture_file.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define FSV_COUNTS_HEAP 1
#endif
#endif

namespace {

using capture::Reader;

// Error messages and the like.
constexpr std::size_t kSlackBytes = 1024;

std::size_t LiveHeapBytes() {
#ifdef FSV_COUNTS_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The harness's copy of the frame, off the heap so that it is not counted.
std::uint8_t g_frame[capture::kMaxFrameBytes];

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A read list of `count` entries, grown one by one, holds at most twice their bytes.
std::size_t ReadListBound(std::size_t count) {
    return 2 * count * sizeof(capture::Read);
}

void ReadThrough(const std::string& bytes) {
    std::istringstream in(bytes);
    Reader reader;
    std::string error;
    const std::size_t baseline = LiveHeapBytes();
    const auto held = [baseline] {
        const std::size_t now = LiveHeapBytes();
        return now > baseline ? now - baseline : 0;
    };

    if (!reader.Open(in, &error)) {
        Check(!error.empty());
        Check(held() <= ReadListBound(bytes.size() / 8) + kSlackBytes);
        return;
    }
    const std::size_t frameBytes = reader.FrameBytes();
    std::size_t sum = 0;
    for (const capture::Read& read : reader.Reads()) {
        Check(read.size > 0 && read.offset < capture::kOffsetSpaceBytes &&
              read.size <= capture::kOffsetSpaceBytes - read.offset);
        sum += read.size;
    }
    Check(sum == frameBytes && frameBytes <= capture::kMaxFrameBytes);
    Check(reader.Reads().size() <= capture::kMaxReads);
    const std::size_t bound = 4 * frameBytes + ReadListBound(reader.Reads().size()) + kSlackBytes;
    Check(held() <= bound);

    std::memcpy(g_frame, reader.Frame().data(), frameBytes);
    std::uint64_t microseconds = reader.Microseconds();
    for (;;) {
        const Reader::Step step = reader.Next();
        Check(reader.Frame().size() == frameBytes);
        Check(held() <= bound);
        Check(reader.Microseconds() >= microseconds);
        if (step == Reader::Step::kFrame) {
            std::memcpy(g_frame, reader.Frame().data(), frameBytes);
            microseconds = reader.Microseconds();
            continue;
        }
        Check(std::memcmp(g_frame, reader.Frame().data(), frameBytes) == 0);
        if (step == Reader::Step::kGap) {
            microseconds = reader.Microseconds();
            continue;
        }
        Check(reader.Microseconds() == microseconds);
        Check((step == Reader::Step::kBroken) == !reader.Error().empty());
        for (int again = 0; again < 2; ++again) {
            Check(reader.Next() == step);
            Check(reader.Frame().size() == frameBytes);
            Check(reader.Microseconds() == microseconds);
        }
        return;
    }
}

void Summarize(const std::string& bytes) {
    std::istringstream in(bytes);
    capture::Summary summary;
    std::string error;
    if (!capture::Summarize(in, &summary, &error)) {
        Check(!error.empty());
        return;
    }
    Check(!summary.reads.empty() && summary.frameBytes > 0);
    Check(!(summary.truncated && !summary.broken.empty()));
    // Every event takes at least two bytes after the header.
    Check(2 * (summary.frames + summary.gaps) <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadThrough(bytes);
    Summarize(bytes);
    return 0;
}
