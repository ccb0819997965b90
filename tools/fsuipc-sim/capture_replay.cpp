#include "tools/fsuipc-sim/capture_replay.h"

#include <algorithm>
#include <limits>

namespace {

// A pass in which every event happens at once would otherwise start again at once, for
// ever: it lasts at least one of the capture's poll periods.
constexpr auto kShortestPass = std::chrono::milliseconds(50);

// How long a loop waits before it reads again a file that gave no frame in a pass.
constexpr auto kEmptyPassPause = std::chrono::seconds(1);

using Clock = CaptureReplay::Clock;

// `time` + `wait`, or the clock's end when that lies beyond it.
Clock::time_point Later(Clock::time_point time, Clock::duration wait) {
    return Clock::time_point::max() - time < wait ? Clock::time_point::max() : time + wait;
}

}  // namespace

bool CaptureReplay::Open(const std::string& path, bool loop, double speed, std::string* error) {
    m_path = path;
    m_loop = loop;
    m_speed = speed;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    if (!capture::Summarize(file, &m_summary, error)) {
        *error = path + ": " + *error;
        return false;
    }
    // A loop reads the file again at each pass, so it waits for frames that are not there
    // yet (a capture just begun); a single pass would have nothing to show.
    if (m_summary.frames == 0 && !loop) {
        *error = path + ": the capture holds no frame";
        return false;
    }
    return Restart(error);
}

bool CaptureReplay::Restart(std::string* error) {
    m_file.close();
    m_file.clear();
    m_file.open(m_path, std::ios::binary);
    m_pending = false;
    m_ended = false;
    m_passOver = false;
    m_framePlayed = false;
    m_lastMicroseconds = 0;
    m_previousMicroseconds = 0;
    // A file that cannot be opened leaves the reader closed, with nothing to give.
    if (!m_reader.Open(m_file, error)) {
        *error = "cannot read " + m_path + " again";
        return false;
    }
    return true;
}

CaptureReplay::Clock::time_point CaptureReplay::DueTime(std::uint64_t microseconds) const {
    // A capture may hold any 64-bit time: what lies beyond the clock's range is due never
    // rather than an overflow.
    const std::chrono::duration<double, std::micro> scaled(static_cast<double>(microseconds) /
                                                           m_speed);
    const double ticks = std::chrono::duration<double, Clock::period>(scaled).count();
    const Clock::duration sinceEpoch = m_start->time_since_epoch();
    const Clock::rep left = sinceEpoch.count() >= 0 ? (Clock::duration::max() - sinceEpoch).count()
                                                    : Clock::duration::max().count();
    if (!(ticks < static_cast<double>(left))) return Clock::time_point::max();
    const auto whole = static_cast<Clock::rep>(ticks);
    if (whole > left) return Clock::time_point::max();
    return *m_start + Clock::duration(whole);
}

CaptureReplay::Clock::time_point CaptureReplay::PassEnd() const {
    // The last event's values stay as long as the event before them did.
    const std::uint64_t interval = m_lastMicroseconds - m_previousMicroseconds;
    const std::uint64_t length =
        interval > std::numeric_limits<std::uint64_t>::max() - m_lastMicroseconds
            ? std::numeric_limits<std::uint64_t>::max()
            : m_lastMicroseconds + interval;
    return std::max(DueTime(length), Later(*m_start, kShortestPass));
}

std::optional<CaptureReplay::Clock::time_point> CaptureReplay::Advance(SimCore& core,
                                                                       Clock::time_point now) {
    if (!m_start) m_start = now;
    for (;;) {
        if (m_ended) return std::nullopt;
        if (m_passOver) {
            // The next pass reads the file as it is when the pass begins.
            if (*m_start > now) return *m_start;
            std::string error;
            Restart(&error);  // a file that cannot be read gives the pass no frame
        }
        if (!m_pending) {
            m_pendingStep = m_reader.Next();
            m_pending = true;
        }
        if (m_pendingStep != capture::Reader::Step::kFrame &&
            m_pendingStep != capture::Reader::Step::kGap) {
            // The end of what the file holds whole.
            if (!m_loop) {
                m_ended = true;
                return std::nullopt;
            }
            // Another pass starts when this one's last values have had their time, or now
            // when that has passed. After a pass that gave no frame (the file holds none
            // yet, as while a capture into it has just begun, or it has become unreadable)
            // the last values stay and the file is read again after a pause: whoever asked
            // for it over and over sees its frames as soon as it has some, and the
            // substitute neither ends nor reads the file in a busy loop meanwhile.
            m_start = m_framePlayed ? std::max(PassEnd(), now) : Later(now, kEmptyPassPause);
            m_passOver = true;
            // Closed until then, so that it may be replaced or removed meanwhile (Windows
            // refuses either while a file is open).
            m_file.close();
            continue;
        }
        const Clock::time_point due = DueTime(m_reader.Microseconds());
        if (due > now) return due;
        m_pending = false;
        m_previousMicroseconds = m_lastMicroseconds;
        m_lastMicroseconds = m_reader.Microseconds();
        if (m_pendingStep == capture::Reader::Step::kGap) {
            m_simulatorPresent = false;
            continue;
        }
        std::size_t at = 0;
        const std::span<const std::uint8_t> frame = m_reader.Frame();
        for (const capture::Read& read : m_reader.Reads()) {
            core.Poke(read.offset, frame.subspan(at, read.size));
            at += read.size;
        }
        m_framePlayed = true;
        m_simulatorPresent = true;
    }
}

ReplayWait NextReplayWait(std::optional<std::chrono::steady_clock::time_point> next,
                          std::chrono::steady_clock::time_point now) {
    constexpr auto kLongestWait = std::chrono::milliseconds(50);
    if (!next) return ReplayWait{static_cast<std::uint32_t>(kLongestWait.count()), std::nullopt};
    const auto whole = std::chrono::floor<std::chrono::milliseconds>(*next - now);
    if (whole >= std::chrono::milliseconds(1)) {
        return ReplayWait{static_cast<std::uint32_t>(std::min(whole, kLongestWait).count()),
                          std::nullopt};
    }
    return ReplayWait{0, *next};
}
