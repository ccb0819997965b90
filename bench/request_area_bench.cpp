// Queueing a poll-sized batch (200 reads of 4 bytes, about 4 KB of area) and walking its
// replies, against the fake transport whose partner answers at once: the session's own
// cost per exchange, without any IPC.
#include <benchmark/benchmark.h>

#include <array>

#include "fsuipc/cfsuipc.h"
#include "platform/fake/fake_ipc_transport.h"

namespace {

void BM_QueueAndWalk200Reads(benchmark::State& state) {
    FakeIpcTransport fake;
    fake.AddWindow("UIPCMAIN");
    fake.SetPartner([](std::uint32_t, const std::string&,
                       std::span<std::uint8_t> area) -> std::optional<std::int64_t> {
        // Answer as FSUIPC would during the handshake; afterwards replies stay as queued.
        area[16] = 0x05;
        area[18] = 0x98;
        area[19] = 0x19;
        area[20 + 16] = 0x08;
        area[20 + 18] = 0xDE;
        area[20 + 19] = 0xFA;
        return 1;
    });
    CFSUIPC session(fake);
    if (!session.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    std::array<std::array<std::uint8_t, 4>, 200> values{};
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            session.Read(0x0200 + 4 * i, 4, values[i].data());
        }
        benchmark::DoNotOptimize(session.Process());
        benchmark::ClobberMemory();
    }
    state.counters["area_bytes"] = 200 * (16 + 4) + 4;
}
BENCHMARK(BM_QueueAndWalk200Reads);

}  // namespace

BENCHMARK_MAIN();
