// A client's connection to the bridge, speaking its TCP protocol: the record, the FMC
// data blob, the flight plan and autopilot records. Used by vesk-client and the tests.
//
// Threads: one thread at a time per connection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "autopilot/mcp_record.h"
#include "platform/socket_api.h"
#include "simdata/sim_data_record.h"
#include "wire/vesk_port.h"
#include "wire/vesk_protocol.h"

// 127.0.0.1: a bridge on this PC.
inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

struct StoredBlob {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4> tag{};
};

// What a fetch of the FMC data blob brought.
struct FetchedBlob {
    std::optional<StoredBlob> blob;  // nothing: no whole answer in time, or too long
    // The length the bridge announced when it was over kMaxBlobBytes (then nothing more
    // was read and the connection is closed); 0 otherwise.
    std::uint32_t refusedLength = 0;
};

// How a receive ended.
enum class ReceiveEnd {
    kComplete,  // every byte asked for came
    kTimedOut,  // the time passed first
    kClosed,    // the peer closed the connection
    kFailed,    // the receive (or the wait for it) failed, e.g. on a reset
};

// What a receive brought, whole or not.
struct Received {
    std::vector<std::uint8_t> bytes;
    ReceiveEnd end = ReceiveEnd::kFailed;
    int errorCode = 0;  // the socket error of kFailed
};

class VeskConnection {
  public:
    // `sockets` must be started and outlive the connection.
    explicit VeskConnection(SocketApi& sockets) : m_sockets(sockets) {}
    // Over `connected`, a socket connected to the bridge already; the connection closes it.
    VeskConnection(SocketApi& sockets, SocketHandle connected)
        : m_sockets(sockets), m_socket(connected) {}
    ~VeskConnection() { Close(); }
    VeskConnection(const VeskConnection&) = delete;
    VeskConnection& operator=(const VeskConnection&) = delete;

    // Connects to the bridge at `address` (host byte order) and `port`, trying again
    // for up to `timeoutMs` while nobody listens yet.
    bool Connect(std::uint32_t address, std::uint16_t port, int timeoutMs);
    // One try, for up to `timeoutMs`, and how it ended.
    ConnectOutcome ConnectOnce(std::uint32_t address, std::uint16_t port, int timeoutMs);
    void Close();
    bool IsConnected() const { return m_socket != kNoSocket; }

    // Raw traffic.
    bool Send(std::span<const std::uint8_t> bytes);
    bool SendText(std::string_view text);
    // Up to `size` bytes, as many as come within `timeoutMs`. Memory grows with the bytes
    // that arrive, not with `size`.
    Received ReceiveUpTo(std::size_t size, int timeoutMs);
    // Exactly `size` bytes, all within `timeoutMs`; nothing on time-out, close or failure.
    std::optional<std::vector<std::uint8_t>> ReceiveExactly(std::size_t size, int timeoutMs);
    // Whether any byte (or the close) arrives within `timeoutMs`.
    bool AnythingArrives(int timeoutMs);
    // Whether the bridge closes the connection within `timeoutMs` (bytes before the close
    // are skipped).
    bool ClosedByPeer(int timeoutMs);

    // The commands.
    std::optional<SimDataRecord> FetchRecord(int timeoutMs);
    FetchedBlob FetchFmcData(int timeoutMs);
    std::optional<std::array<std::uint8_t, 8>> PeekFmcData(int timeoutMs);
    // False, with nothing sent, for a blob over kMaxBlobBytes.
    bool StoreFmcData(std::span<const std::uint8_t> blob, std::array<std::uint8_t, 4> tag);
    bool StoreFlightPlan(std::span<const std::uint8_t> blob, std::array<std::uint8_t, 4> tag);
    bool SendMcpRecord(std::span<const std::uint8_t, kMcpRecordBytes> record,
                       std::uint32_t checkValue);

  private:
    bool StoreBlob(std::string_view command, std::span<const std::uint8_t> blob,
                   std::array<std::uint8_t, 4> tag);

    SocketApi& m_sockets;
    SocketHandle m_socket = kNoSocket;
};
