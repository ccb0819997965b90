/*
 * Makes the empty framed answers that the two shared stores start with, and reads a blob's tag
 * back from the end of its answer.
 */
#include "net/stored_blobs.h"

#include <algorithm>

std::shared_ptr<const FramedBlob> FramedBlob::Empty(BlobTag tag) {
    std::vector<std::uint8_t> answer(8, 0);
    // Bytes 0 to 3 stay zero as the length, and the tag fills bytes 4 to 7.
    std::copy(tag.begin(), tag.end(), answer.begin() + 4);
    return std::make_shared<const FramedBlob>(std::move(answer));
}

BlobTag FramedBlob::Tag() const {
    BlobTag tag;
    std::copy(m_answer.end() - 4, m_answer.end(), tag.begin());
    return tag;
}

std::mutex g_exchangeLock;
std::shared_ptr<const FramedBlob> g_fmcData = FramedBlob::Empty({});
std::shared_ptr<const FramedBlob> g_flightPlan = FramedBlob::Empty({});
