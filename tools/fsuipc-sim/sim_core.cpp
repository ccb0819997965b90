#include "tools/fsuipc-sim/sim_core.h"

#include <cstring>
#include <optional>

#include "wire/little_endian.h"
#include "wire/request_area.h"
#include "wire/sim_offsets.h"

using namespace request_area;

namespace {

// The bytes that a client's write never changes: the high half of the simulator's version
// word, where each client writes its library's version when it opens.
constexpr std::uint32_t kProtectedFirst = sim_offset::kLibraryVersion;
constexpr std::uint32_t kProtectedLast = sim_offset::kLibraryVersion + 1;

std::optional<std::size_t> ListLength(std::span<const std::uint8_t> area) {
    return WalkRecords(area, [](std::uint32_t, std::size_t, std::uint32_t, std::uint32_t) {});
}

}  // namespace

SimCore::SimCore() {
    std::uint8_t word[4];
    le::Store32(word, kDefaultFsuipcVersion);
    Poke(sim_offset::kFsuipcVersion, word);
    le::Store32(word, kDefaultSimVersion);
    Poke(sim_offset::kSimVersion, word);
}

std::int64_t SimCore::CarryOut(std::span<std::uint8_t> area) {
    // Work on a private copy of the list, checked again once copied, so that a client
    // changing the area meanwhile cannot make the check and the work disagree.
    const std::optional<std::size_t> length = ListLength(area);
    if (!length) return 0;
    m_scratch.assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(*length));
    const std::span<std::uint8_t> copy(m_scratch);
    if (ListLength(copy) != length) return 0;
    WalkRecords(copy,
                [&](std::uint32_t kind, std::size_t at, std::uint32_t header, std::uint32_t size) {
                    const std::uint32_t offset = le::Load32(copy.data() + at + kOffsetAt);
                    const std::span<std::uint8_t> payload = copy.subspan(at + header, size);
                    if (kind == kKindRead) {
                        Peek(offset, payload);
                    } else {
                        WriteAsClient(offset, payload);
                    }
                });
    std::memcpy(area.data(), copy.data(), copy.size());
    return 1;
}

void SimCore::WriteAsClient(std::uint32_t offset, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
        if (at >= kSpaceBytes) break;
        if (at >= kProtectedFirst && at <= kProtectedLast) continue;
        m_space[at] = data[i];
    }
    if (m_writeObserver) m_writeObserver(offset, data);
}

void SimCore::Poke(std::uint32_t offset, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
        if (at >= kSpaceBytes) break;
        m_space[at] = data[i];
    }
}

void SimCore::Peek(std::uint32_t offset, std::span<std::uint8_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
        out[i] = at < kSpaceBytes ? m_space[at] : 0;
    }
}
