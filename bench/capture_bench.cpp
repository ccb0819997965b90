// Capture and replay:
// - how large an hour's capture of the flying substitute is, taken through the bridge's
//   own session and read batch as fsuipc-tool takes it (no waiting: 72 000 frames of
//   50 ms simulated time), and which reads its bytes go to;
// - what `fsuipc-tool capture` costs beside the simulator: its processor time over a
//   30 s capture of fsuipc-sim flying, as real processes (FSV_CAPTURE_SECONDS);
// - how punctually a replay applies its frames: a 10-minute capture replayed through
//   CaptureReplay by a loop that waits as fsuipc-sim's does (FSV_REPLAY_SECONDS).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "fsuipc/cfsuipc.h"
#include "platform/fake/fake_ipc_transport.h"
#include "simdata/raw_values.h"
#include "testing/process_usage.h"
#include "testing/programs.h"
#include "testing/sim_partner.h"
#include "tools/common/capture_file.h"
#include "tools/fsuipc-sim/capture_replay.h"
#include "tools/fsuipc-sim/flight_model.h"
#include "tools/fsuipc-sim/sim_core.h"
#include "tools/fsuipc-tool/capture_command.h"
#include "wire/little_endian.h"
#include "wire/sim_offsets.h"
#include "wire/units.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFrameMicroseconds = 50000;
constexpr std::uint64_t kFramesPerHour = 3600ull * 1000000 / kFrameMicroseconds;

double SecondsFromEnvironment(const char* name, double fallback) {
    const char* configured = std::getenv(name);
    const double seconds = configured != nullptr ? std::atof(configured) : 0.0;
    return seconds > 0 ? seconds : fallback;
}

// `frames` frames of the flying substitute, 50 ms of its flight apart, taken as
// fsuipc-tool takes them: the bridge's session over the fake transport with the
// substitute's core as partner, the poll's read batch (PollFrames), each frame stored
// against the one before. `onFrame` sees every frame's bytes before it is stored.
// Returns the whole file; empty when the session fails.
//
// How the flight is flown between frames:
// - kSteady: one step of 50 ms a frame, the autopilot holding the starting cruise; little
//   but the position and the fuel changes.
// - kManoeuvring: the same steps, and a client selects a new heading (90 degrees further)
//   and a new altitude (4000 ft up, then down again) every 2 minutes of flight, so that
//   the aircraft spends much of its time turning, climbing or descending.
// In the first two minutes or so of either, the altitude still settles on the selected
// one (in the last bits of the doubles that depend on it), and more changes every frame.
enum class Flying { kSteady = 0, kManoeuvring = 1 };

void SelectNextManoeuvre(SimCore& core, std::uint64_t manoeuvre) {
    std::uint8_t heading[2];
    le::Store16(heading, static_cast<std::uint16_t>((90 * manoeuvre) % 360 * 65536 / 360));
    core.Poke(sim_offset::kApHeading, heading);
    const double altitudeFt = manoeuvre % 2 == 1 ? 14000.0 : 10000.0;
    std::uint8_t altitude[4];
    le::Store32(altitude, static_cast<std::uint32_t>(altitudeFt / units::kFeetPerMetre * 65536.0));
    core.Poke(sim_offset::kApAltitude, altitude);
}

std::vector<std::uint8_t> CaptureFlight(
    std::uint64_t frames, Flying flying,
    const std::function<void(std::span<const std::uint8_t> previous,
                             std::span<const std::uint8_t> current, std::size_t eventBytes)>&
        onFrame) {
    SimCore core;
    FlightModel flight;
    flight.Start(core);
    FakeIpcTransport fake;
    fake.AddWindow("UIPCMAIN");
    fake.SetPartner(SimCorePartner(core));
    CFSUIPC session(fake);
    if (!session.Open()) return {};

    std::vector<std::uint8_t> file = capture::EncodeHeader(PollFrames::Reads());
    PollFrames poll;
    std::vector<std::uint8_t> event;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        constexpr std::uint64_t kFramesPerManoeuvre = 120 * 1000000 / kFrameMicroseconds;
        if (flying == Flying::kManoeuvring && frame % kFramesPerManoeuvre == 0) {
            SelectNextManoeuvre(core, frame / kFramesPerManoeuvre + 1);
        }
        if (frame > 0) flight.Step(core, static_cast<double>(kFrameMicroseconds) / 1e6);
        event.clear();
        if (!poll.Take(session, frame == 0 ? 0 : kFrameMicroseconds, &event)) return {};
        if (onFrame) onFrame(poll.FrameBefore(), poll.Frame(), event.size());
        file.insert(file.end(), event.begin(), event.end());
    }
    return file;
}

// An hour of flight captured; counters in MB (10^6 bytes) per hour and bytes per frame.
// The argument is how it is flown (Flying: 0 steady, 1 manoeuvring).
// With FSV_CAPTURE_BREAKDOWN=1 it also prints, for every read that changes, in how
// many frames it changed and how many of the frame bytes it takes.
void BM_CaptureSizePerHour(benchmark::State& state) {
    const std::span<const PollRead> reads = PollReads();
    std::vector<std::uint64_t> framesChanged(reads.size(), 0);
    std::vector<std::uint64_t> bytesChanged(reads.size(), 0);
    std::uint64_t fileBytes = 0;
    std::uint64_t eventBytes = 0;
    for (auto _ : state) {
        std::fill(framesChanged.begin(), framesChanged.end(), 0);
        std::fill(bytesChanged.begin(), bytesChanged.end(), 0);
        eventBytes = 0;
        std::uint64_t frame = 0;
        const std::vector<std::uint8_t> file =
            CaptureFlight(kFramesPerHour, static_cast<Flying>(state.range(0)),
                          [&](std::span<const std::uint8_t> previous,
                              std::span<const std::uint8_t> current, std::size_t bytes) {
                              if (frame++ > 0)
                                  eventBytes += bytes;  // the first frame stores everything
                              std::size_t at = 0;
                              for (std::size_t r = 0; r < reads.size(); ++r) {
                                  std::size_t changed = 0;
                                  for (std::size_t b = 0; b < reads[r].size; ++b)
                                      changed += previous[at + b] != current[at + b];
                                  framesChanged[r] += changed > 0;
                                  bytesChanged[r] += changed;
                                  at += reads[r].size;
                              }
                          });
        if (file.empty()) {
            state.SkipWithError("the session with the substitute's core failed");
            return;
        }
        fileBytes = file.size();
    }
    const double frames = static_cast<double>(kFramesPerHour);
    state.counters["MB_per_h"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["bytes_per_frame"] = static_cast<double>(eventBytes) / (frames - 1);
    state.counters["frame_bytes"] = static_cast<double>(kPollReadBatch.bytes);
    std::uint64_t changing = 0;
    for (std::uint64_t count : framesChanged) changing += count > 0;
    state.counters["reads_that_change"] = static_cast<double>(changing);

    const char* breakdown = std::getenv("FSV_CAPTURE_BREAKDOWN");
    if (breakdown == nullptr || std::string(breakdown) != "1") return;
    std::vector<std::size_t> order(reads.size());
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return bytesChanged[a] > bytesChanged[b]; });
    std::printf("read    size  frames changed  changed bytes a frame\n");
    for (std::size_t r : order) {
        if (framesChanged[r] == 0) break;
        std::printf("0x%04X  %4u  %13.1f %%  %21.2f\n", reads[r].offset, reads[r].size,
                    100.0 * static_cast<double>(framesChanged[r]) / frames,
                    static_cast<double>(bytesChanged[r]) / frames);
    }
}
BENCHMARK(BM_CaptureSizePerHour)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// fsuipc-tool capturing fsuipc-sim flying, both real processes: the tool's processor
// time (user and system) as a share of one core, over its whole run and over its
// steady part (from 2 s on, after start-up and the handshake).
void BM_CaptureToolCpu(benchmark::State& state) {
    const double seconds = SecondsFromEnvironment("FSV_CAPTURE_SECONDS", 30.0);
    IsolatedIpc rendezvous;
    auto sim = StartSubstituteOrSkip(state, {});
    if (!sim) return;
    const std::string path = rendezvous.Directory().File("flight.cap");
    for (auto _ : state) {
        std::string error;
        const auto launched = Clock::now();
        const auto simBefore = ReadProcessUsage(sim->Id());
        auto tool = LaunchProgram(
            "fsuipc-tool", {"capture", path, "--seconds", std::to_string(seconds)}, "", &error);
        if (!tool) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Read until the process has ended: an ended child that is not yet waited for
        // still shows its final times.
        std::optional<ProcessUsage> last;
        std::optional<ProcessUsage> steadyStart;
        Clock::time_point lastAt;
        Clock::time_point steadyAt;
        std::optional<int> exitCode;
        while (!exitCode) {
            if (const auto usage = ReadProcessUsage(tool->Id())) {
                last = usage;
                lastAt = Clock::now();
                if (!steadyStart && lastAt - launched >= std::chrono::seconds(2)) {
                    steadyStart = usage;
                    steadyAt = lastAt;
                }
            }
            exitCode = tool->WaitForExit(100);
        }
        const auto ended = Clock::now();
        const auto simAfter = ReadProcessUsage(sim->Id());
        tool->WaitForOutputEnd(5000);
        if (*exitCode != 0 || !last) {
            state.SkipWithError(("fsuipc-tool failed: " + tool->ErrorOutput()).c_str());
            return;
        }
        const double ran = std::chrono::duration<double>(ended - launched).count();
        state.counters["tool_cpu_pct"] = last->cpuSeconds / ran * 100.0;
        state.counters["tool_cpu_ms"] = last->cpuSeconds * 1000.0;
        if (steadyStart) {
            const double steady = std::chrono::duration<double>(lastAt - steadyAt).count();
            state.counters["tool_steady_cpu_pct"] =
                (last->cpuSeconds - steadyStart->cpuSeconds) / steady * 100.0;
        }
        if (simBefore && simAfter) {
            state.counters["sim_cpu_pct"] =
                (simAfter->cpuSeconds - simBefore->cpuSeconds) / ran * 100.0;
        }
        state.counters["tool_rss_MB"] = static_cast<double>(last->residentBytes) / 1e6;
        std::ifstream file(path, std::ios::binary);
        capture::Summary summary;
        if (file && capture::Summarize(file, &summary, &error)) {
            state.counters["frames"] = static_cast<double>(summary.frames);
            state.counters["gaps"] = static_cast<double>(summary.gaps);
            file.clear();
            file.seekg(0, std::ios::end);
            const double hours = static_cast<double>(summary.microseconds) / 3.6e9;
            if (hours > 0)
                state.counters["MB_per_h"] = static_cast<double>(file.tellg()) / 1e6 / hours;
        }
    }
    sim->Terminate();
    sim->WaitForExit(5000);
}
BENCHMARK(BM_CaptureToolCpu)->Iterations(1)->Unit(benchmark::kSecond);

// A capture replayed in time: the frames of the flying substitute, 50 ms apart, written
// to a file, opened by CaptureReplay and advanced by a loop that waits as fsuipc-sim's
// replay loop waits for the next event. For every frame, how late it was applied
// against its due time (the replay's start plus its capture time).
//
// Arg 0: the wait fsuipc-sim had first: the time left rounded up to whole milliseconds,
// all of it served (poll's time-out), so a frame came up to 1 ms after its time.
// Arg 1: the wait it has now, NextReplayWait: whole milliseconds served, the fraction
// left slept until the due time. Serving is a sleep of the same length here.
void BM_ReplayLateness(benchmark::State& state) {
    const bool asNow = state.range(0) == 1;
    const double seconds = SecondsFromEnvironment("FSV_REPLAY_SECONDS", 600.0);
    const auto frames =
        static_cast<std::uint64_t>(seconds * 1e6 / static_cast<double>(kFrameMicroseconds));
    PrivateDirectory directory;
    const std::string path = directory.File("replay.cap");
    std::vector<std::uint64_t> dueMicroseconds;
    {
        std::uint64_t at = 0;
        const std::vector<std::uint8_t> file = CaptureFlight(
            frames, Flying::kSteady,
            [&](std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::size_t) {
                dueMicroseconds.push_back(at);
                at += kFrameMicroseconds;
            });
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        if (file.empty() || !out) {
            state.SkipWithError("the capture could not be made");
            return;
        }
    }

    std::vector<double> latenessMs;
    for (auto _ : state) {
        CaptureReplay replay;
        std::string error;
        if (!replay.Open(path, false, 1.0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        SimCore core;
        latenessMs.clear();
        latenessMs.reserve(dueMicroseconds.size());
        std::optional<Clock::time_point> start;
        std::size_t applied = 0;
        for (;;) {
            const auto now = Clock::now();
            const std::optional<Clock::time_point> next = replay.Advance(core, now);
            if (!start) start = now;
            // Every frame due by `now` has been applied, as Advance applies them.
            while (applied < dueMicroseconds.size() &&
                   *start + std::chrono::microseconds(dueMicroseconds[applied]) <= now) {
                latenessMs.push_back(
                    std::chrono::duration<double, std::milli>(
                        now - (*start + std::chrono::microseconds(dueMicroseconds[applied])))
                        .count());
                ++applied;
            }
            if (!next) break;
            if (asNow) {
                const ReplayWait wait = NextReplayWait(next, now);
                if (wait.sleepUntil) {
                    std::this_thread::sleep_until(*wait.sleepUntil);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(wait.serveMs));
                }
                continue;
            }
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::clamp<long long>(wait, 0, 50)));
        }
    }
    state.counters["frames"] = static_cast<double>(latenessMs.size());
    std::uint64_t overOneMs = 0;
    for (double ms : latenessMs) overOneMs += ms > 1.0;
    state.counters["over_1ms"] = static_cast<double>(overOneMs);
    Percentiles(state, latenessMs, "ms");
}
BENCHMARK(BM_ReplayLateness)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
