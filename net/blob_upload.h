// A blob that a client uploads ("sFMCDATA20", "sFPLDATA10"), and the one budget that all
// uploads in progress draw on, so that peers which announce large blobs and send them
// slowly cannot together take the simulator PC's memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/stored_blobs.h"

// The memory that uploads in progress may hold together. Any thread.
class UploadBudget {
  public:
    explicit UploadBudget(std::size_t bytes) : m_bytes(bytes) {}

    // Takes `bytes` from the budget: true; false, taking nothing, when fewer are left.
    bool Draw(std::size_t bytes);
    // Gives back what a Draw took.
    void Return(std::size_t bytes) { m_drawn.fetch_sub(bytes); }
    std::size_t Drawn() const { return m_drawn.load(); }
    std::size_t Limit() const { return m_bytes; }

  private:
    const std::size_t m_bytes;
    std::atomic<std::size_t> m_drawn{0};
};

// The bytes of one upload as they arrive. Memory is taken piece by piece, each piece drawn
// from the budget when the bytes for it begin to arrive: the announced length reserves
// nothing. Everything drawn goes back when the upload is destroyed. One thread.
class BlobUpload {
  public:
    BlobUpload(UploadBudget& budget, std::uint32_t length) : m_budget(budget), m_length(length) {}
    ~BlobUpload();
    BlobUpload(const BlobUpload&) = delete;
    BlobUpload& operator=(const BlobUpload&) = delete;

    // Whether room for every announced byte has been given.
    bool AllGiven() const { return m_given == m_length; }

    // Room for the next bytes, which the caller fills whole before it asks again: the
    // rest of the blob, at most one piece. Empty when the budget cannot give it (nothing
    // is then drawn). Throws std::bad_alloc when there is no memory for it.
    std::span<std::uint8_t> NextPiece();

    // The whole blob with `tag`, as it is stored. Call once, when AllGiven and every piece
    // is filled. Throws std::bad_alloc when there is no memory for it.
    std::shared_ptr<const FramedBlob> Finish(BlobTag tag);

  private:
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    UploadBudget& m_budget;
    const std::uint32_t m_length;
    std::size_t m_given = 0;  // bytes of room handed out, all drawn from the budget
    std::vector<std::unique_ptr<std::uint8_t[]>> m_pieces;
};
