#include "net/client_session.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "autopilot/intake.h"
#include "log/log_message.h"
#include "net/send_all.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "wire/little_endian.h"
#include "simdata/sim_data.h"

namespace {

constexpr std::size_t kCommandBytes = 10;
// How long a request waits for a record newer than the one this session served last,
// before it serves the current one again.
constexpr auto kNewRecordPatience = std::chrono::milliseconds(100);
// Blobs arrive in pieces of this size, so memory grows with what was received, not with
// what a length field announces.
constexpr std::size_t kBlobPieceBytes = 64 * 1024;

struct Received {
    std::size_t count = 0;  // bytes that arrived
    bool failed = false;    // a receive failed (rather than the peer closing)
    bool Complete(std::size_t wanted) const { return count == wanted && !failed; }
    bool Nothing() const { return count == 0 || failed; }
};

// What a command's handling leads to.
enum class Next { kNextCommand, kErrorEnd };

class ClientSession {
public:
    ClientSession(SocketApi& sockets, SessionConnection& connection)
        : m_sockets(sockets), m_socket(connection.Socket()) {}

    // Runs the command loop until the session is to end.
    void Run() {
        std::array<std::uint8_t, kCommandBytes> command{};
        Received got = ReceiveField(command.data(), command.size());
        while (!got.Nothing()) {
            if (!g_serverRunning.load()) return;
            if (got.count == kCommandBytes && Handle(command) == Next::kErrorEnd) {
                LogErrorEnd();
                return;
            }
            got = ReceiveField(command.data(), command.size());
        }
    }

private:
    // Receives until all `size` bytes arrived, the peer closed, or a receive failed.
    Received ReceiveField(std::uint8_t* field, std::size_t size) {
        Received got;
        while (got.count < size) {
            const std::int64_t count = m_sockets.ReceiveSome(m_socket, field + got.count, size - got.count);
            if (count <= 0) {
                got.failed = count < 0;
                break;
            }
            got.count += static_cast<std::size_t>(count);
        }
        return got;
    }

    Next Handle(const std::array<std::uint8_t, kCommandBytes>& command) {
        const auto is = [&](const char* name) {
            return std::memcmp(command.data(), name, kCommandBytes) == 0;
        };
        if (is("rSIMDATA30")) return SendSimData();
        if (is("rFMCDATA20")) return SendFmcData();
        if (is("vFMCDATA20")) return SendFmcDataStart();
        if (is("sFMCDATA20")) return StoreBlob(g_fmcData, g_fmcDataTag);
        if (is("sFPLDATA10")) return StoreBlob(g_flightPlan, g_flightPlanTag);
        if (is("sMCPDATA20")) return ReceiveMcpCommand();
        return Next::kNextCommand;  // anything else is ignored
    }

    Next SendSimData() {
        // The number kept is the one of the record copied, so that a record published
        // between the wait and the copy is not served twice.
        m_lastServedSeq =
            CopyNewerSimData(m_lastServedSeq, kNewRecordPatience, g_serverRunning, &m_record);
        m_record.recordTag.Write("VESK30");  // the default record carries the tag too
        SendAll(m_sockets, m_socket, &m_record, sizeof m_record);
        return Next::kNextCommand;
    }

    // Length, blob and tag go out in one send: sent apart, the small pieces would wait
    // for the client's delayed acknowledgement (Nagle), tens of milliseconds an answer.
    Next SendFmcData() {
        std::vector<std::uint8_t> answer;
        {
            std::lock_guard<std::mutex> hold(g_exchangeLock);
            answer.resize(4 + g_fmcData.size() + g_fmcDataTag.size());
            le::Store32(answer.data(), static_cast<std::uint32_t>(g_fmcData.size()));
            std::copy(g_fmcData.begin(), g_fmcData.end(), answer.begin() + 4);
            std::copy(g_fmcDataTag.begin(), g_fmcDataTag.end(), answer.end() - 4);
        }
        SendAll(m_sockets, m_socket, answer.data(), answer.size());
        return Next::kNextCommand;
    }

    // The first 8 bytes of the FMC data blob; 0xFF where the blob has no byte.
    Next SendFmcDataStart() {
        std::array<std::uint8_t, 8> start;
        start.fill(0xFF);
        {
            std::lock_guard<std::mutex> hold(g_exchangeLock);
            if (!g_fmcData.empty()) {
                std::memcpy(start.data(), g_fmcData.data(), std::min(start.size(), g_fmcData.size()));
            }
        }
        SendAll(m_sockets, m_socket, start.data(), start.size());
        return Next::kNextCommand;
    }

    // Empties the blob, then stores the new blob and its tag together once all of it
    // has arrived. Any break leaves the blob empty and the tag as it was.
    Next StoreBlob(std::vector<std::uint8_t>& stored, BlobTag& storedTag) {
        {
            std::lock_guard<std::mutex> hold(g_exchangeLock);
            stored.clear();
            stored.shrink_to_fit();
        }
        std::uint8_t lengthField[4];
        if (!ReceiveField(lengthField, sizeof lengthField).Complete(sizeof lengthField)) {
            return Next::kErrorEnd;
        }
        const std::uint32_t length = le::Load32(lengthField);
        if (length == 0 || length > kMaxBlobBytes) return Next::kErrorEnd;

        std::vector<std::uint8_t> blob;
        while (blob.size() < length) {
            const std::size_t piece = std::min<std::size_t>(length - blob.size(), kBlobPieceBytes);
            const std::size_t at = blob.size();
            blob.resize(at + piece);
            if (!ReceiveField(blob.data() + at, piece).Complete(piece)) return Next::kErrorEnd;
        }
        BlobTag tag;
        if (!ReceiveField(tag.data(), tag.size()).Complete(tag.size())) return Next::kErrorEnd;

        std::lock_guard<std::mutex> hold(g_exchangeLock);
        stored = std::move(blob);
        storedTag = tag;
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
        AcceptMcpCommand(record, le::Load32(checkValue));  // a dropped record is not answered
        return Next::kNextCommand;
    }

    void LogErrorEnd() {
        if (!g_logEnabled.load()) return;  // nothing is fetched while the log is off
        const int code = m_sockets.LastSocketError();
        LogMessage("Vesk Socket: WSA Error code %d: %s", code, m_sockets.ErrorText(code).c_str());
    }

    SocketApi& m_sockets;
    const SocketHandle m_socket;
    std::int32_t m_lastServedSeq = 0;
    SimDataRecord m_record{};
};

}  // namespace

void ServeClient(SocketApi& sockets, SessionConnection& connection) {
    ++g_clientCount;
    try {
        ClientSession(sockets, connection).Run();
    } catch (const std::bad_alloc&) {
        // A blob that cannot be held, received or copied ends this session only; a store
        // it broke off leaves the blob empty and the tag as it was.
        LogMessage("Vesk Socket: not enough memory for the client's request");
    }
    connection.ShutdownAndClose();
    LogMessage("Vesk Socket: ended client serving thread");
    --g_clientCount;
}
