// Converting one cycle's raw values into the record, all six groups, as the poll does
// after its exchange. Also counts heap allocations during the conversions (there should
// be none). For an instruction count that a noisy machine does not disturb, run a fixed
// number of cycles under callgrind (docs/performance.md has the command).
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "simdata/field_groups.h"

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

// Counting replacements of the global allocation functions. (GCC takes the pairing of
// these for a mismatch once it inlines them.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

// Plausible values everywhere: random words, with the DME text and the track made sane.
RawValues SampleRawValues() {
    RawValues raw;
    std::mt19937 random(5193);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&raw);
    for (std::size_t i = 0; i < sizeof raw; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    const char dme[5] = {'1', '2', '.', '3', '\0'};
    std::memcpy(raw.dmeDistance1, dme, 5);
    std::memcpy(raw.dmeDistance2, dme, 5);
    le::Store64(raw.trackComponentA, std::bit_cast<std::uint64_t>(3.0));
    le::Store64(raw.trackComponentB, std::bit_cast<std::uint64_t>(4.0));
    return raw;
}

void BM_ConvertOneCycle(benchmark::State& state) {
    const RawValues raw = SampleRawValues();
    SimDataRecord record{};
    ResetFieldGroups(record);
    const long long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        ConvertFieldGroups(raw, 1797365000, record);
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - allocationsBefore);
}
BENCHMARK(BM_ConvertOneCycle);

}  // namespace

// FSV_CONVERSION_CYCLES=N runs exactly N conversions and nothing else, for callgrind.
int main(int argc, char** argv) {
    if (const char* cycles = std::getenv("FSV_CONVERSION_CYCLES")) {
        const RawValues raw = SampleRawValues();
        SimDataRecord record{};
        ResetFieldGroups(record);
        for (long i = std::atol(cycles); i > 0; --i) ConvertFieldGroups(raw, 1797365000, record);
        return record.recordTag.chars[0] == 'V' ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
