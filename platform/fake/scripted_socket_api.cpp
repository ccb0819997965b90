#include "platform/fake/scripted_socket_api.h"

#include <algorithm>
#include <cstring>

ScriptedSocketApi::ScriptedSocketApi(std::span<const std::uint8_t> incoming,
                                     std::vector<std::size_t> pieceSizes)
    : m_incoming(incoming), m_pieceSizes(std::move(pieceSizes)) {
    if (m_pieceSizes.empty()) m_pieceSizes.push_back(1);
    for (std::size_t& piece : m_pieceSizes) piece = std::max<std::size_t>(piece, 1);
}

std::int64_t ScriptedSocketApi::ReceiveSome(SocketHandle, void* buffer, std::size_t size) {
    if (m_incoming.empty()) return 0;
    const std::size_t piece = m_pieceSizes[m_nextPiece++ % m_pieceSizes.size()];
    const std::size_t count = std::min({piece, size, m_incoming.size()});
    std::memcpy(buffer, m_incoming.data(), count);
    m_incoming = m_incoming.subspan(count);
    return static_cast<std::int64_t>(count);
}

std::int64_t ScriptedSocketApi::SendSome(SocketHandle, const void* bytes, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_sends.emplace_back(first, first + size);
    return static_cast<std::int64_t>(size);
}
