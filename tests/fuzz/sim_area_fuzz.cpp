// The substitute carrying out an arbitrary request area: it refuses what runs past the
// area's end and never reads or writes out of bounds.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/fsuipc-sim/sim_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SimCore core;
    std::vector<std::uint8_t> area(std::min<std::size_t>(size, 0x8000));
    if (!area.empty()) std::memcpy(area.data(), data, area.size());
    core.CarryOut(area);
    return 0;
}
