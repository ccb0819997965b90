// The substitute's core: FSUIPC's 64 KiB offset space and the carrying out of a request
// area against it. Platform-free; the front-ends hand it the mapped area.
//
// Threads: not thread-safe; one thread (the front-end's loop) uses it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "wire/sim_offsets.h"

class SimCore {
  public:
    static constexpr std::uint32_t kSpaceBytes = 0x10000;
    static constexpr std::uint32_t kDefaultFsuipcVersion = fsuipc_handshake::kLowestVersion;
    static constexpr std::uint32_t kDefaultSimVersion =
        fsuipc_handshake::kSimVersionMark | 8;  // FSX

    // Called once for every write record carried out, in order.
    using WriteObserver = std::function<void(std::uint32_t offset, std::span<const std::uint8_t>)>;

    // A zeroed offset space holding the default version words.
    SimCore();

    // Carries out the records of `area` in order up to a kind of 0 and returns 1; an
    // unknown kind ends the walk. Returns 0 and touches nothing (not the area, not the
    // offset space) when a record would run past the area's end.
    std::int64_t CarryOut(std::span<std::uint8_t> area);

    // What a client's write does: bytes beyond the offset space are dropped, and the
    // high half of the simulator's version word keeps its value, as FSUIPC's own does.
    void WriteAsClient(std::uint32_t offset, std::span<const std::uint8_t> data);

    // Sets bytes directly, the protected half word included (for offset images and the
    // flight model). Bytes beyond the offset space are dropped.
    void Poke(std::uint32_t offset, std::span<const std::uint8_t> data);

    // Copies bytes out; bytes beyond the offset space read as 0.
    void Peek(std::uint32_t offset, std::span<std::uint8_t> out) const;

    void SetWriteObserver(WriteObserver observer) { m_writeObserver = std::move(observer); }

  private:
    std::array<std::uint8_t, kSpaceBytes> m_space{};
    std::vector<std::uint8_t> m_scratch;
    WriteObserver m_writeObserver;
};
