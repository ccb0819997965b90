#include "net/client_session.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <new>

#include "autopilot/intake.h"
#include "log/log_message.h"
#include "net/blob_upload.h"
#include "net/ipv4_address.h"
#include "net/send_all.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "simdata/sim_data.h"
#include "wire/little_endian.h"
#include "wire/vesk_protocol.h"

namespace {

// How long a request waits for a record newer than the one this session served last,
// before it serves the current one again.
constexpr auto kNewRecordPatience = std::chrono::milliseconds(100);

struct Received {
    std::size_t count = 0;  // bytes that arrived
    bool failed = false;    // a receive failed (rather than the peer closing)
    bool Complete(std::size_t wanted) const { return count == wanted && !failed; }
    bool Nothing() const { return count == 0 || failed; }
};

// What a command's handling leads to.
enum class Next { kNextCommand, kErrorEnd };

// How a session ended.
enum class End {
    kInOrder,   // the client closed the connection
    kStopped,   // the service stopped
    kError,     // the connection broke inside a command, or a store could not be held
    kPeerGone,  // the client stopped answering: it vanished, or takes no answer
};

class ClientSession {
  public:
    ClientSession(SocketApi& sockets, SessionConnection& connection, SessionShared& shared)
        : m_sockets(sockets), m_socket(connection.Socket()), m_shared(shared) {}

    // Runs the command loop until the session is to end.
    End Run() {
        std::array<std::uint8_t, vesk_command::kBytes> command{};
        for (;;) {
            const Received got = ReceiveField(command.data(), command.size());
            if (m_peerGone) return End::kPeerGone;
            if (got.Nothing()) return End::kInOrder;
            if (!g_serverRunning.load()) return End::kStopped;
            if (got.count == vesk_command::kBytes && Handle(command) == Next::kErrorEnd) {
                LogErrorEnd();
                return End::kError;
            }
            // A peer alive but stuck would keep the next read waiting for ever.
            if (m_peerGone) return End::kPeerGone;
        }
    }

  private:
    // Receives until all `size` bytes arrived, the peer closed, or a receive failed.
    Received ReceiveField(std::uint8_t* field, std::size_t size) {
        Received got;
        while (got.count < size) {
            const std::int64_t count =
                m_sockets.ReceiveSome(m_socket, field + got.count, size - got.count);
            if (count <= 0) {
                got.failed = count < 0;
                if (got.failed) NoteFailure();
                break;
            }
            got.count += static_cast<std::size_t>(count);
        }
        return got;
    }

    void Send(std::span<const std::uint8_t> bytes) {
        if (!SendAll(m_sockets, m_shared.clock, m_socket, bytes.data(), bytes.size())) {
            NoteFailure();
        }
    }

    // Called right after a receive or send failed: notes a peer that stopped answering
    // (it vanished, or stopped taking answers), which ends the session.
    void NoteFailure() {
        if (m_peerGone || !m_sockets.IsPeerGone(m_sockets.LastSocketError())) return;
        m_peerGone = true;
        LogMessage("Vesk Socket: the client stopped answering: its connection was given up");
    }

    Next Handle(const std::array<std::uint8_t, vesk_command::kBytes>& command) {
        const std::string_view received(reinterpret_cast<const char*>(command.data()),
                                        command.size());
        if (received == vesk_command::kSimData) return SendSimData();
        if (received == vesk_command::kFmcData) return SendFmcData();
        if (received == vesk_command::kFmcDataStart) return SendFmcDataStart();
        if (received == vesk_command::kStoreFmcData) return StoreBlob(g_fmcData);
        if (received == vesk_command::kStoreFlightPlan) return StoreBlob(g_flightPlan);
        if (received == vesk_command::kMcpCommand) return ReceiveMcpCommand();
        return Next::kNextCommand;  // anything else is ignored
    }

    Next SendSimData() {
        // The number kept is the one of the record copied, so that a record published
        // between the wait and the copy is not served twice.
        m_lastServedSeq = CopyNewerSimData(m_shared.clock, m_lastServedSeq, kNewRecordPatience,
                                           g_serverRunning, &m_record);
        m_record.recordTag.Write(vesk_tag::kSimData);  // the default record carries the tag too
        Send({reinterpret_cast<const std::uint8_t*>(&m_record), sizeof m_record});
        return Next::kNextCommand;
    }

    static std::shared_ptr<const FramedBlob> CurrentFmcData() {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        return g_fmcData;
    }

    // Length, blob and tag go out in one send: sent apart, the small pieces would wait
    // for the client's delayed acknowledgement (Nagle), tens of milliseconds an answer.
    // The blob is shared, not copied: a client that does not take its answer holds it.
    Next SendFmcData() {
        const std::shared_ptr<const FramedBlob> blob = CurrentFmcData();
        Send(blob->Answer());
        return Next::kNextCommand;
    }

    // The first 8 bytes of the FMC data blob; 0xFF where the blob has no byte.
    Next SendFmcDataStart() {
        std::array<std::uint8_t, 8> start;
        start.fill(0xFF);
        const std::span<const std::uint8_t> bytes = CurrentFmcData()->Bytes();
        std::copy_n(bytes.begin(), std::min(start.size(), bytes.size()), start.begin());
        Send(start);
        return Next::kNextCommand;
    }

    // Puts `blob` in the store, and lets the one it replaces go outside the lock.
    static void Replace(std::shared_ptr<const FramedBlob>& stored,
                        std::shared_ptr<const FramedBlob> blob) {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        stored.swap(blob);
    }

    // Empties the blob, then stores the new blob and its tag together once all of it
    // has arrived. Any break leaves the blob empty and the tag as it was.
    Next StoreBlob(std::shared_ptr<const FramedBlob>& stored) {
        std::shared_ptr<const FramedBlob> emptied;
        {
            std::lock_guard<std::mutex> hold(g_exchangeLock);
            emptied = FramedBlob::Empty(stored->Tag());
            stored.swap(emptied);
        }
        emptied.reset();  // the blob it held is freed outside the lock
        std::uint8_t lengthField[4];
        if (!ReceiveField(lengthField, sizeof lengthField).Complete(sizeof lengthField)) {
            return Next::kErrorEnd;
        }
        const std::uint32_t length = le::Load32(lengthField);
        if (length == 0 || length > kMaxBlobBytes) return Next::kErrorEnd;

        BlobUpload upload(m_shared.uploads, length);
        while (!upload.AllGiven()) {
            const std::span<std::uint8_t> piece = upload.NextPiece();
            if (piece.empty()) {
                LogMessage(
                    "Vesk Socket: uploads in progress would hold more than %lld bytes: "
                    "ended the session of the client that sent more",
                    static_cast<long long>(m_shared.uploads.Limit()));
                m_errorLogged = true;
                return Next::kErrorEnd;
            }
            if (!ReceiveField(piece.data(), piece.size()).Complete(piece.size())) {
                return Next::kErrorEnd;
            }
        }
        BlobTag tag;
        if (!ReceiveField(tag.data(), tag.size()).Complete(tag.size())) return Next::kErrorEnd;
        Replace(stored, upload.Finish(tag));
        return Next::kNextCommand;
    }

    Next ReceiveMcpCommand() {
        std::array<std::uint8_t, kMcpRecordBytes> record{};
        const Received gotRecord = ReceiveField(record.data(), record.size());
        if (gotRecord.Nothing()) return Next::kNextCommand;  // the next read sees the close
        std::uint8_t checkValue[4];
        if (!gotRecord.Complete(record.size()) ||
            !ReceiveField(checkValue, sizeof checkValue).Complete(sizeof checkValue)) {
            return Next::kErrorEnd;
        }
        const std::uint32_t sentCheckValue = le::Load32(checkValue);
        if (!AcceptMcpCommand(record, sentCheckValue)) LogDroppedCommand(sentCheckValue);
        return Next::kNextCommand;  // a dropped record is not answered
    }

    // The intake drops a record only when its check value does not match. At most a line
    // a second, so that a client sending nothing but such records cannot flood the log.
    void LogDroppedCommand(std::uint32_t sentCheckValue) {
        int heldBack = 0;
        if (!g_logEnabled.load() || !m_shared.droppedCommands.Take(&heldBack)) return;
        LogMessage(
            "Vesk Socket: autopilot command dropped: its check value 0x%08X does not match "
            "its record (%d more dropped since the last such line)",
            static_cast<unsigned>(sentCheckValue), heldBack);
    }

    // The error end's line, unless the session logged why it ended already.
    void LogErrorEnd() {
        if (!g_logEnabled.load() || m_errorLogged)
            return;  // nothing is fetched while the log is off
        const int code = m_sockets.LastSocketError();
        LogMessage("Vesk Socket: WSA Error code %d: %s", code, m_sockets.ErrorText(code).c_str());
    }

    SocketApi& m_sockets;
    const SocketHandle m_socket;
    SessionShared& m_shared;
    std::int32_t m_lastServedSeq = 0;
    SimDataRecord m_record{};
    bool m_peerGone = false;
    bool m_errorLogged = false;  // the reason for an error end is in the log already
};

}  // namespace

void ServeClient(SocketApi& sockets, SessionConnection& connection, SessionShared& shared) {
    ++g_clientCount;
    End end = End::kError;
    try {
        end = ClientSession(sockets, connection, shared).Run();
    } catch (const std::bad_alloc&) {
        // A blob that cannot be held, received or copied ends this session only; a store
        // it broke off leaves the blob empty and the tag as it was.
        LogMessage("Vesk Socket: not enough memory for the client's request");
    }
    // An end the client did not ask for resets the connection: the client sees at once
    // that its request failed, and the bridge keeps no connection waiting out TIME_WAIT.
    connection.ShutdownAndClose(end != End::kInOrder);
    LogMessage("Vesk Socket: ended client serving thread");
    if (g_logEnabled.load()) {
        LogMessage("Vesk Socket: client %s disconnected", EndpointText(connection.Peer()).c_str());
    }
    --g_clientCount;
}
