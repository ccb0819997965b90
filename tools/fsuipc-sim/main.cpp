// fsuipc-sim: plays FSUIPC's part of the interface over a 64 KiB offset space, so that
// the bridge and its tools run without a simulator. Prints "ready" once reachable.
#include <bit>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_signal.h"
#include "tools/fsuipc-sim/capture_replay.h"
#include "tools/fsuipc-sim/flight_model.h"
#include "tools/fsuipc-sim/ipc_server.h"
#include "tools/fsuipc-sim/offset_image.h"
#include "tools/fsuipc-sim/sim_core.h"
#include "tools/fsuipc-sim/sim_options.h"
#include "wire/little_endian.h"
#include "wire/sim_offsets.h"

namespace {

// The record copies this offset unchanged (as its pressure altitude).
constexpr std::uint32_t kStampOffset = sim_offset::kPressureAltitude;

bool LoadImage(const std::string& path, SimCore* core) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fsuipc-sim: cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const OffsetImage image = ParseOffsetImage(text.str(), SimCore::kSpaceBytes);
    if (!image.error.empty()) {
        std::fprintf(stderr, "fsuipc-sim: %s: %s\n", path.c_str(), image.error.c_str());
        return false;
    }
    for (const OffsetImageLine& line : image.lines) core->Poke(line.offset, line.bytes);
    return true;
}

// The monotonic clock, shared by every process of the machine, as seconds in a double.
void StampClock(SimCore& core) {
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::uint8_t bytes[8];
    le::Store64(bytes, std::bit_cast<std::uint64_t>(now.count()));
    core.Poke(kStampOffset, bytes);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int main(int argc, char** argv) {
    InstallStopSignalHandlers();
    const ParsedSimOptions parsed =
        ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "fsuipc-sim: %s\n%s", parsed.error.c_str(), kSimUsage);
        return 2;
    }
    const SimOptions& options = parsed.options;

    SimCore core;
    FlightModel flight;
    const bool replaying = !options.replayPath.empty();
    const bool flying = !options.staticMode && !replaying;
    if (flying) flight.Start(core);  // an image may still set offsets after it
    if (!options.imagePath.empty() && !LoadImage(options.imagePath, &core)) return 2;
    CaptureReplay replay;
    if (replaying) {
        std::string error;
        if (!replay.Open(options.replayPath, options.loop, options.speed, &error)) {
            std::fprintf(stderr, "fsuipc-sim: %s\n", error.c_str());
            return 2;
        }
        const capture::Summary& summary = replay.Summary();
        if (summary.truncated || !summary.broken.empty()) {
            std::fprintf(stderr, "fsuipc-sim: %s is %s; replaying its %llu whole frames\n",
                         options.replayPath.c_str(),
                         summary.truncated ? "cut short" : ("broken: " + summary.broken).c_str(),
                         static_cast<unsigned long long>(summary.frames));
        }
        if (summary.frames == 0) {  // only a loop opens it
            std::fprintf(stderr, "fsuipc-sim: %s holds no frame yet; waiting for its first\n",
                         options.replayPath.c_str());
        }
    }

    std::unique_ptr<std::FILE, FileCloser> writeLog;
    if (!options.writeLogPath.empty()) {
        writeLog.reset(std::fopen(options.writeLogPath.c_str(), "a"));
        if (!writeLog) {
            std::fprintf(stderr, "fsuipc-sim: cannot open %s\n", options.writeLogPath.c_str());
            return 2;
        }
        core.SetWriteObserver(
            [file = writeLog.get()](std::uint32_t offset, std::span<const std::uint8_t> data) {
                std::fprintf(file, "%s\n", FormatOffsetImageLine(offset, data).c_str());
                std::fflush(file);
            });
    }

    const auto openServer = [&core, &options](std::string* error) {
        return OpenIpcServer(
            options.className,
            [&core, &options](std::span<std::uint8_t> area) {
                if (options.stamp) StampClock(core);
                return core.CarryOut(area);
            },
            error);
    };
    std::string error;
    std::unique_ptr<IpcServer> server = openServer(&error);
    if (!server) {
        std::fprintf(stderr, "fsuipc-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    if (replaying) {
        // Frames at their times; through a captured gap the simulator is away, as it was.
        while (!StopWasRequested()) {
            const auto now = Clock::now();
            const std::optional<Clock::time_point> next = replay.Advance(core, now);
            if (replay.SimulatorPresent() != (server != nullptr)) {
                server.reset();
                if (replay.SimulatorPresent()) server = openServer(&error);
            }
            // Whole milliseconds are served and the last fraction slept, so that a frame
            // is applied at its time rather than up to a millisecond after it (poll's
            // time-out counts whole milliseconds).
            const ReplayWait wait = NextReplayWait(next, now);
            if (wait.sleepUntil) {
                std::this_thread::sleep_until(*wait.sleepUntil);
            } else if (server) {
                server->ServeFor(wait.serveMs);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(wait.serveMs));
            }
        }
        return 0;
    }

    // The flight model steps at 50 Hz between the exchanges.
    auto lastStep = Clock::now();
    while (!StopWasRequested()) {
        server->ServeFor(options.staticMode ? 50 : 5);
        if (options.staticMode) continue;
        const auto now = Clock::now();
        const std::chrono::duration<double> elapsed = now - lastStep;
        if (elapsed.count() >= 0.02) {
            flight.Step(core, elapsed.count());
            lastStep = now;
        }
    }
    return 0;
}
