// The FMC data blob and the flight plan blob that clients store and fetch, each with a
// 4-byte tag stored with it. Shared by every session for the whole run; never written to
// disk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "wire/vesk_protocol.h"  // kMaxBlobBytes: a larger length ends the session

using BlobTag = std::array<std::uint8_t, 4>;  // opaque: kept as the client sent it

// A stored blob in the form the "rFMCDATA20" answer carries it: the blob's length (4 bytes,
// little-endian), its bytes, its tag. Never changed once made: a store makes a new one,
// and every answer that sends a blob shares the one object, so a client slow to take its
// answer holds no copy of its own.
class FramedBlob {
  public:
    // `answer` is the whole answer, at least 8 bytes: length, bytes and tag.
    explicit FramedBlob(std::vector<std::uint8_t> answer) : m_answer(std::move(answer)) {}

    // An empty blob with `tag` (the answer: a length of 0, then the tag).
    static std::shared_ptr<const FramedBlob> Empty(BlobTag tag);

    std::span<const std::uint8_t> Answer() const { return m_answer; }
    std::span<const std::uint8_t> Bytes() const { return Answer().subspan(4, m_answer.size() - 8); }
    BlobTag Tag() const;

  private:
    const std::vector<std::uint8_t> m_answer;
};

// Guards the two stores below. Never held across network input or output.
extern std::mutex g_exchangeLock;

// Never null: empty with a tag of 0 at start.
extern std::shared_ptr<const FramedBlob> g_fmcData;
extern std::shared_ptr<const FramedBlob> g_flightPlan;  // stored, never served
