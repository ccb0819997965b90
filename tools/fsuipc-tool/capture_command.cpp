/*
 * Records the bridge's poll batch from a live simulator into a capture file, and summarizes such
 * files. RunCapture writes the header from PollFrames::Reads. Then, every 50 ms, it opens a
 * session if needed and has PollFrames read one frame. Each frame, or one gap per loss of the
 * simulator, goes through CaptureSink as soon as it is made. PollFrames keeps the last two frames
 * so that each event holds only the changes since the one before. RunCaptureInfo reads a finished
 * file back through capture::Summarize.
 */
#include "tools/fsuipc-tool/capture_command.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "tools/common/hex_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollPeriod = std::chrono::milliseconds(50);
constexpr auto kProgressPeriod = std::chrono::seconds(1);

// Truncates to whole microseconds; the durations passed here are never negative, since
// steady_clock never goes backwards.
std::uint64_t Microseconds(Clock::duration duration) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

std::string Fixed1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The file, written through event by event.
class CaptureSink {
  public:
    explicit CaptureSink(const std::string& path)
        : m_file(path, std::ios::binary | std::ios::trunc) {}
    // Flushes after every event, so a capture cut short keeps each event written so far; returns
    // false once the stream has failed.
    bool Write(const std::vector<std::uint8_t>& bytes) {
        m_file.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        m_file.flush();
        m_bytes += bytes.size();
        return static_cast<bool>(m_file);
    }
    bool IsOpen() const { return m_file.is_open(); }
    std::uint64_t Bytes() const { return m_bytes; }

  private:
    std::ofstream m_file;
    std::uint64_t m_bytes = 0;
};

}  // namespace

// Both buffers start as zeros of RawValues' size, which makes the first frame's changes relative
// to zeros.
PollFrames::PollFrames() : m_before(sizeof m_raw, 0), m_frame(sizeof m_raw, 0) {}

std::vector<capture::Read> PollFrames::Reads() {
    std::vector<capture::Read> reads;
    for (const PollRead& read : PollReads()) reads.push_back({read.offset, read.size});
    return reads;
}

bool PollFrames::Take(CFSUIPC& session, std::uint64_t microseconds,
                      std::vector<std::uint8_t>* event) {
    // The reads are queued against m_raw and Process performs the exchange; on failure, neither
    // frame buffer changes.
    QueuePollReads(session, m_raw);
    if (!session.Process()) return false;
    // Swapping moves the last frame into m_before without copying; m_frame is then fully
    // overwritten.
    m_before.swap(m_frame);
    std::memcpy(m_frame.data(), &m_raw, sizeof m_raw);
    capture::AppendFrame(event, microseconds, m_before, m_frame);
    return true;
}

bool ParseCaptureOptions(const std::vector<std::string>& arguments, CaptureOptions* options,
                         std::string* error) {
    *options = CaptureOptions{};
    // The first word not starting with -- becomes the file; a second such word, or any other
    // option, is refused.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--seconds") {
            if (i + 1 == arguments.size()) {
                *error = "--seconds needs a number";
                return false;
            }
            const std::optional<double> seconds = ParsePositiveNumber(arguments[++i], 1e7);
            if (!seconds) {
                *error = "--seconds needs a number of seconds above 0";
                return false;
            }
            options->seconds = *seconds;
        } else if (options->path.empty() && arguments[i].rfind("--", 0) != 0) {
            options->path = arguments[i];
        } else {
            *error = "unknown argument " + arguments[i];
            return false;
        }
    }
    if (options->path.empty()) {
        *error = "capture needs a FILE";
        return false;
    }
    return true;
}

int RunCapture(const CaptureOptions& options, IpcTransport& transport, std::ostream& out,
               std::ostream& err, const std::function<bool()>& stopRequested) {
    CaptureSink sink(options.path);
    // The header, naming the batch's reads, is written before any event.
    if (!sink.IsOpen() || !sink.Write(capture::EncodeHeader(PollFrames::Reads()))) {
        err << "cannot write " << options.path << "\n";
        return 1;
    }

    CFSUIPC session(transport);
    PollFrames poll;
    std::vector<std::uint8_t> event;
    std::uint64_t frames = 0;
    std::uint64_t gaps = 0;
    bool simulatorLost = false;

    const Clock::time_point start = Clock::now();
    // This is computed even when seconds is 0, but the loop then never consults it.
    const auto until = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(options.seconds));
    Clock::time_point lastEvent = start;
    Clock::time_point nextPoll = start;
    Clock::time_point nextProgress = start;
    const auto showProgress = [&](Clock::time_point now) {
        const std::chrono::duration<double> elapsed = now - start;
        out << "\r" << Fixed1(elapsed.count()) << " s  " << frames << " frames  " << gaps
            << " gaps  " << Fixed1(static_cast<double>(sink.Bytes()) / 1024.0) << " KiB   "
            << std::flush;
    };

    while (!stopRequested() && (options.seconds == 0 || Clock::now() < until)) {
        // With 50 ms periods, a poll due at 100 ms and woken at 120 makes the next one due at 150.
        // Woken at 180, more than a period late, the next is due at 230 rather than 150.
        std::this_thread::sleep_until(nextPoll);
        const Clock::time_point now = Clock::now();
        // A late poll starts the period again rather than polling twice to catch up.
        nextPoll = now - nextPoll > kPollPeriod ? now + kPollPeriod : nextPoll + kPollPeriod;
        if (now >= nextProgress) {
            showProgress(now);
            nextProgress = now + kProgressPeriod;
        }
        // A simulator that cannot be reached is tried again each period, and nothing is written.
        if (!session.IsOpen() && !session.Open()) continue;
        event.clear();
        // Times are relative to the previous written event, so polls that wrote nothing add to the
        // next event's delay instead of being lost.
        if (poll.Take(session, Microseconds(now - lastEvent), &event)) {
            ++frames;
            simulatorLost = false;
        } else {
            session.Close();
            // Before the first frame, a failure is not a gap, and a loss is recorded only once
            // however long it lasts.
            if (frames == 0 || simulatorLost) continue;
            capture::AppendGap(&event, Microseconds(now - lastEvent));
            ++gaps;
            simulatorLost = true;
        }
        // This is reached only when an event was made, and the write below puts it in the file.
        lastEvent = now;
        if (!sink.Write(event)) {
            err << "\ncannot write " << options.path << "\n";
            return 1;
        }
    }
    showProgress(Clock::now());
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    out << "\ncaptured " << frames << " frames and " << gaps << " gaps in "
        << Fixed1(elapsed.count()) << " s: " << sink.Bytes() << " bytes in " << options.path
        << "\n";
    // A run in which no simulator ever answered fails, even though the header was written.
    if (frames == 0) {
        err << "no simulator answered\n";
        return 1;
    }
    return 0;
}

int RunCaptureInfo(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "cannot read " << path << "\n";
        return 1;
    }
    capture::Summary summary;
    std::string error;
    if (!capture::Summarize(file, &summary, &error)) {
        err << path << ": " << error << "\n";
        return 1;
    }
    // Summarize may leave the stream at its end with failbit set, which would make seekg fail;
    // clearing first lets tellg give the file's size.
    file.clear();
    file.seekg(0, std::ios::end);
    out << "version " << capture::kVersion << "\n"
        << "duration " << Fixed1(static_cast<double>(summary.microseconds) / 1e6) << " s\n"
        << "frames " << summary.frames << "\n"
        << "gaps " << summary.gaps << "\n"
        << "size " << static_cast<long long>(file.tellg()) << " bytes\n"
        << "reads " << summary.reads.size() << " (" << summary.frameBytes << " bytes a frame)\n";
    if (summary.truncated) out << "cut short: the last event is incomplete and left out\n";
    if (!summary.broken.empty())
        out << "broken after the last whole event: " << summary.broken << "\n";
    for (const capture::Read& read : summary.reads) {
        out << FormatOffset(read.offset) << " " << read.size << "\n";
    }
    return 0;
}
