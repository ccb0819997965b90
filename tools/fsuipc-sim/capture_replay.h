// A capture served again: its frames poked into the offset space at the times they were
// taken, scaled by a speed, optionally over and over. Offsets outside the capture keep
// what they hold, as with --static.
//
// Threads: one thread (the substitute's loop) uses it, with the core.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "tools/common/capture_file.h"
#include "tools/fsuipc-sim/sim_core.h"

class CaptureReplay {
  public:
    using Clock = std::chrono::steady_clock;

    // Opens `path` and reads it through once. False, with a one-line reason, when it
    // cannot be read or is not a capture of this version, or holds no frame and is not to
    // loop. A file cut short or broken after some events opens: Summary() says so, and
    // the replay ends where it does.
    bool Open(const std::string& path, bool loop, double speed, std::string* error);
    const capture::Summary& Summary() const { return m_summary; }

    // Carries out every event due at `now` (the first call starts the clock): frames are
    // poked into `core`. Returns when the next event is due or the next pass of a loop
    // begins (each reads the file anew; after a pass that gave no frame, a pause comes
    // first); nothing once the replay has ended (the last frame's values then stay).
    std::optional<Clock::time_point> Advance(SimCore& core, Clock::time_point now);

    // False from a gap (the simulator was lost) until the next frame.
    bool SimulatorPresent() const { return m_simulatorPresent; }

  private:
    bool Restart(std::string* error);
    Clock::time_point DueTime(std::uint64_t microseconds) const;
    Clock::time_point PassEnd() const;

    std::string m_path;
    bool m_loop = false;
    double m_speed = 1.0;
    capture::Summary m_summary;
    std::ifstream m_file;
    capture::Reader m_reader;
    std::optional<Clock::time_point> m_start;
    bool m_pending = false;  // an event has been read and waits for its time
    capture::Reader::Step m_pendingStep = capture::Reader::Step::kEnd;
    bool m_ended = false;
    bool m_passOver = false;  // the next pass starts at m_start
    bool m_simulatorPresent = true;
    bool m_framePlayed = false;  // in this pass
    // When the last two events carried out in this pass happened.
    std::uint64_t m_lastMicroseconds = 0;
    std::uint64_t m_previousMicroseconds = 0;
};

// How the substitute's loop waits for the next event, due at `next` (nothing: none is
// due), seen at `now`. While a whole millisecond or more remains it serves clients for
// the whole milliseconds left (at most 50), so that it wakes before the due time rather
// than up to a millisecond after it; the rest, under a millisecond, it sleeps until the
// due time itself (an exchange that comes meanwhile waits at most that fraction).
struct ReplayWait {
    std::uint32_t serveMs = 0;
    std::optional<std::chrono::steady_clock::time_point> sleepUntil;  // instead of serving
};
ReplayWait NextReplayWait(std::optional<std::chrono::steady_clock::time_point> next,
                          std::chrono::steady_clock::time_point now);
