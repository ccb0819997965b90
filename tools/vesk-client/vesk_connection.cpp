/*
 * Implements VeskConnection over an injected SocketApi. It owns at most one socket in m_socket,
 * and kNoSocket means not connected; sends and receives check this first. Connect retries single
 * attempts until one deadline. Receiving waits for readability and reads in bounded pieces until
 * it has the asked size, or the deadline passes, the peer closes or an error occurs. The commands
 * send a command text, then read fixed-size replies or a 4-byte little-endian length, that many
 * bytes and a 4-byte tag. The Store methods frame command, length, bytes and tag into one send.
 */
#include "tools/vesk-client/vesk_connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/send_all.h"
#include "platform/steady_clock.h"
#include "wire/little_endian.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the whole milliseconds left until `deadline`, clamped to 0 once it has passed, so
// callers can pass it as a wait timeout and compare it with 0.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool VeskConnection::Connect(std::uint32_t address, std::uint16_t port, int timeoutMs) {
    // One deadline covers all tries. Each try gets only the time still left, and a failed try is
    // followed by a 20 ms pause, so a bridge that is not yet listening is polled about every 20
    // ms. With a timeoutMs of 0 or less, one try is still made, with 0 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ConnectOnce(address, port, MillisecondsLeft(deadline)).result ==
            ConnectResult::kConnected)
            return true;
        if (MillisecondsLeft(deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ConnectOutcome VeskConnection::ConnectOnce(std::uint32_t address, std::uint16_t port,
                                           int timeoutMs) {
    // Any earlier socket is closed first, so replacing m_socket never leaves it open.
    Close();
    const SocketHandle socket = m_sockets.OpenTcpSocket();
    if (socket == kNoSocket) return {ConnectResult::kFailed, m_sockets.LastSocketError()};
    const ConnectOutcome outcome = m_sockets.ConnectWithin(socket, address, port, timeoutMs);
    // Only a connected socket is kept; any other outcome closes it at once, so m_socket stays
    // kNoSocket after a failed try.
    if (outcome.result == ConnectResult::kConnected) {
        m_socket = socket;
    } else {
        m_sockets.CloseSocket(socket);
    }
    return outcome;
}

void VeskConnection::Close() {
    if (m_socket == kNoSocket) return;
    m_sockets.CloseSocket(m_socket);
    m_socket = kNoSocket;
}

bool VeskConnection::Send(std::span<const std::uint8_t> bytes) {
    return IsConnected() && SendAll(m_sockets, SystemClock(), m_socket, bytes.data(), bytes.size());
}

bool VeskConnection::SendText(std::string_view text) {
    return Send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Received VeskConnection::ReceiveUpTo(std::size_t size, int timeoutMs) {
    if (!IsConnected()) return {};
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Received a piece at a time, so that a length the peer announces costs memory only
    // as its bytes come.
    Received received;
    // Starts as kComplete and changes only when the loop stops early, so a request for 0 bytes
    // returns kComplete with nothing read.
    received.end = ReceiveEnd::kComplete;
    std::vector<std::uint8_t>& bytes = received.bytes;
    // Each read asks for at most the bytes still missing, so no more than `size` bytes are taken
    // from the socket and later answers stay unread.
    std::array<std::uint8_t, 64 * 1024> piece;
    while (bytes.size() < size) {
        // The wait uses the time left on the shared deadline, so timeoutMs bounds the whole call
        // rather than each read.
        const SocketWait wait = m_sockets.WaitReadable(m_socket, MillisecondsLeft(deadline));
        if (wait != SocketWait::kReady) {
            received.end =
                wait == SocketWait::kTimedOut ? ReceiveEnd::kTimedOut : ReceiveEnd::kFailed;
            break;
        }
        const std::int64_t count = m_sockets.ReceiveSome(
            m_socket, piece.data(), std::min(piece.size(), size - bytes.size()));
        // A count of 0 means the peer closed the connection in order; a negative count is an
        // error.
        if (count <= 0) {
            received.end = count == 0 ? ReceiveEnd::kClosed : ReceiveEnd::kFailed;
            break;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + count);
    }
    // errorCode is set only for kFailed, from the last socket error.
    if (received.end == ReceiveEnd::kFailed) received.errorCode = m_sockets.LastSocketError();
    return received;
}

std::optional<std::vector<std::uint8_t>> VeskConnection::ReceiveExactly(std::size_t size,
                                                                        int timeoutMs) {
    Received received = ReceiveUpTo(size, timeoutMs);
    // A partial read counts as nothing: the bytes that did arrive are dropped.
    if (received.end != ReceiveEnd::kComplete) return std::nullopt;
    return std::move(received.bytes);
}

bool VeskConnection::AnythingArrives(int timeoutMs) {
    return IsConnected() && m_sockets.WaitReadable(m_socket, timeoutMs) == SocketWait::kReady;
}

bool VeskConnection::ClosedByPeer(int timeoutMs) {
    if (!IsConnected()) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t skipped[4096];
    // Incoming bytes are read and discarded 4 KiB at a time. A read of 0 or less counts as closed,
    // and so does a receive error. A deadline reached first gives false.
    for (;;) {
        if (m_sockets.WaitReadable(m_socket, MillisecondsLeft(deadline)) != SocketWait::kReady)
            return false;
        if (m_sockets.ReceiveSome(m_socket, skipped, sizeof skipped) <= 0) return true;
    }
}

std::optional<SimDataRecord> VeskConnection::FetchRecord(int timeoutMs) {
    if (!SendText(vesk_command::kSimData)) return std::nullopt;
    const auto bytes = ReceiveExactly(kSimDataRecordBytes, timeoutMs);
    if (!bytes) return std::nullopt;
    SimDataRecord record;
    // The reply is exactly kSimDataRecordBytes and is copied byte for byte into the struct, so the
    // struct's layout has to match the wire's.
    std::memcpy(&record, bytes->data(), sizeof record);
    return record;
}

FetchedBlob VeskConnection::FetchFmcData(int timeoutMs) {
    if (!SendText(vesk_command::kFmcData)) return {};
    const auto length = ReceiveExactly(4, timeoutMs);
    if (!length) return {};
    // The first 4 bytes of the answer are the blob's length, little-endian.
    const std::uint32_t size = le::Load32(length->data());
    // No bridge stores a longer blob, and what follows such a length could not be told
    // apart from later answers.
    if (size > kMaxBlobBytes) {
        // After Close, every later command on this object fails until a new Connect.
        Close();
        return {.blob = std::nullopt, .refusedLength = size};
    }
    auto bytes = ReceiveExactly(size, timeoutMs);
    // A missing body or tag gives an empty FetchedBlob with refusedLength 0; the connection stays
    // open.
    if (!bytes) return {};
    const auto tag = ReceiveExactly(4, timeoutMs);
    if (!tag) return {};
    StoredBlob blob{std::move(*bytes), {}};
    std::memcpy(blob.tag.data(), tag->data(), 4);
    return {.blob = std::move(blob)};
}

std::optional<std::array<std::uint8_t, 8>> VeskConnection::PeekFmcData(int timeoutMs) {
    // The answer is exactly 8 bytes, returned as they came.
    if (!SendText(vesk_command::kFmcDataStart)) return std::nullopt;
    const auto bytes = ReceiveExactly(8, timeoutMs);
    if (!bytes) return std::nullopt;
    std::array<std::uint8_t, 8> start;
    std::memcpy(start.data(), bytes->data(), 8);
    return start;
}

bool VeskConnection::StoreBlob(std::string_view command, std::span<const std::uint8_t> blob,
                               std::array<std::uint8_t, 4> tag) {
    // The bridge would end the connection, and from 4 GiB on the length would not even
    // fit its field: the rest would be read as commands.
    if (blob.size() > kMaxBlobBytes) return false;
    // Layout: command text, 4-byte little-endian length, blob, 4-byte tag. With a 4-byte command
    // and a 3-byte blob that makes 4 + 4 + 3 + 4 = 15 bytes, sent in one Send so the parts go out
    // in order.
    std::vector<std::uint8_t> message(command.begin(), command.end());
    std::uint8_t length[4];
    le::Store32(length, static_cast<std::uint32_t>(blob.size()));
    message.insert(message.end(), length, length + 4);
    message.insert(message.end(), blob.begin(), blob.end());
    message.insert(message.end(), tag.begin(), tag.end());
    return Send(message);
}

bool VeskConnection::StoreFmcData(std::span<const std::uint8_t> blob,
                                  std::array<std::uint8_t, 4> tag) {
    return StoreBlob(vesk_command::kStoreFmcData, blob, tag);
}

bool VeskConnection::StoreFlightPlan(std::span<const std::uint8_t> blob,
                                     std::array<std::uint8_t, 4> tag) {
    return StoreBlob(vesk_command::kStoreFlightPlan, blob, tag);
}

bool VeskConnection::SendMcpRecord(std::span<const std::uint8_t, kMcpRecordBytes> record,
                                   std::uint32_t checkValue) {
    // MCP message: the command bytes, the kMcpRecordBytes record, then the check value as 4
    // little-endian bytes.
    std::vector<std::uint8_t> message(vesk_command::kMcpCommand.begin(),
                                      vesk_command::kMcpCommand.end());
    message.insert(message.end(), record.begin(), record.end());
    std::uint8_t check[4];
    le::Store32(check, checkValue);
    message.insert(message.end(), check, check + 4);
    return Send(message);
}
