#include "tools/fsuipc-sim/sim_core.h"

#include <cstring>

#include "fsuipc/request_area.h"
#include "platform/little_endian.h"

using namespace request_area;

namespace {

// The bytes that a client's write never changes: the high half of the word at 0x3308.
constexpr std::uint32_t kProtectedFirst = 0x330A;
constexpr std::uint32_t kProtectedLast = 0x330B;

// Walks records the same way for checking and for carrying out. `visit` is called for
// every read or write record with its start; the walk stops at a kind of 0 or an
// unknown kind (true), or at a record running past the end (false).
template <typename Visit>
bool WalkRecords(std::span<const std::uint8_t> area, Visit&& visit) {
    std::uint64_t at = 0;
    for (;;) {
        if (at + kListEndBytes > area.size()) return false;
        const std::uint32_t kind = le::Load32(area.data() + at);
        if (kind != kKindRead && kind != kKindWrite) return true;
        const std::uint32_t header = kind == kKindRead ? kReadHeaderBytes : kWriteHeaderBytes;
        if (at + header > area.size()) return false;
        const std::uint32_t size = le::Load32(area.data() + at + kSizeAt);
        const std::uint64_t end = at + header + size;
        if (end > area.size()) return false;
        visit(kind, static_cast<std::size_t>(at), header, size);
        at = end;
    }
}

}  // namespace

SimCore::SimCore() {
    std::uint8_t word[4];
    le::Store32(word, kDefaultFsuipcVersion);
    Poke(kFsuipcVersionOffset, word);
    le::Store32(word, kDefaultSimVersion);
    Poke(kSimVersionOffset, word);
}

bool SimCore::AreaIsWellFormed(std::span<const std::uint8_t> area) {
    return WalkRecords(area, [](std::uint32_t, std::size_t, std::uint32_t, std::uint32_t) {});
}

std::int64_t SimCore::CarryOut(std::span<std::uint8_t> area) {
    m_scratch.assign(area.begin(), area.end());
    const std::span<std::uint8_t> copy(m_scratch);
    if (!AreaIsWellFormed(copy)) return 0;
    WalkRecords(copy, [&](std::uint32_t kind, std::size_t at, std::uint32_t header,
                          std::uint32_t size) {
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
