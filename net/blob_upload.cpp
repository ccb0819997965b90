/*
 * Keeps one upload's bytes in budget-charged pieces and joins them behind a length prefix.
 */
#include "net/blob_upload.h"

#include <algorithm>
#include <cstring>

#include "wire/little_endian.h"

bool UploadBudget::Draw(std::size_t bytes) {
    std::size_t drawn = m_drawn.load();
    do {
        // Compared as a remainder rather than a sum, so drawn + bytes cannot overflow; a lost race
        // reloads drawn and checks again.
        if (bytes > m_bytes - drawn) return false;
    } while (!m_drawn.compare_exchange_weak(drawn, drawn + bytes));
    return true;
}

BlobUpload::~BlobUpload() {
    m_budget.Return(m_given);
}

std::span<std::uint8_t> BlobUpload::NextPiece() {
    const std::size_t size = std::min<std::size_t>(kPieceBytes, m_length - m_given);
    if (!m_budget.Draw(size)) return {};
    try {
        m_pieces.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
    } catch (...) {
        // The piece never reached m_pieces or m_given, so its share is handed back here.
        m_budget.Return(size);
        throw;
    }
    m_given += size;
    return {m_pieces.back().get(), size};
}

std::shared_ptr<const FramedBlob> BlobUpload::Finish(BlobTag tag) {
    std::vector<std::uint8_t> answer(4 + std::size_t{m_length} + tag.size());
    le::Store32(answer.data(), m_length);
    std::size_t at = 4;
    for (const auto& piece : m_pieces) {
        // at counts from the 4-byte prefix, so m_length + 4 - at is what is left; only the last
        // piece is cut short.
        const std::size_t size = std::min(kPieceBytes, std::size_t{m_length} + 4 - at);
        std::memcpy(answer.data() + at, piece.get(), size);
        at += size;
    }
    std::copy(tag.begin(), tag.end(), answer.end() - 4);
    m_pieces.clear();
    return std::make_shared<const FramedBlob>(std::move(answer));
}
