/*
 * Runs a client session of a shared-memory request exchange with a partner window. Open finds the
 * window, registers the message, creates and maps a freshly named area, then checks versions
 * through Read, Write and Process. Read and Write append records through Queue, advancing
 * m_areaNext; Read also stores its destination in m_destinations and puts that entry's index plus
 * one in the record. Process ends the list, sends one message naming the area's atom, and on an
 * answer of 1 lets CopyReplies copy each read's reply; whatever the outcome, the queue and the
 * table start empty again.
 */
#include "fsuipc/cfsuipc.h"

#include <cstdio>
#include <cstring>

#include "fsuipc/session_globals.h"
#include "wire/little_endian.h"
#include "wire/request_area.h"
#include "wire/sim_offsets.h"

using namespace request_area;

CFSUIPC::CFSUIPC(IpcTransport& transport) : m_transport(transport) {}

CFSUIPC::~CFSUIPC() {
    Close();
}

bool CFSUIPC::Open() {
    if (IsOpen()) {
        m_error = IpcAlreadyOpen;
        return false;
    }
    m_fsuipcVersion = 0;
    m_simVersion = 0;

    // A window found only under the fallback class turns a later version failure into
    // IpcBadVersionFs98 instead of IpcBadVersion.
    bool foundAsFs98 = false;
    m_window = m_transport.FindPartnerWindow(kWindowClass);
    if (m_window == kNoIpcWindow) {
        m_window = m_transport.FindPartnerWindow(kFallbackWindowClass);
        foundAsFs98 = true;
    }
    if (m_window == kNoIpcWindow) {
        m_error = IpcNoWindow;
        return false;
    }

    m_messageId = m_transport.RegisterMessageNumber(kMessageName);
    if (m_messageId == 0) {
        m_error = IpcMessageFailed;
        Close();
        return false;
    }

    // Raised before naming so every Open in this process gets a new name, e.g. process 0x1A4 on
    // the third Open gives kMessageName followed by ":1A4:3".
    ++g_areaNameCounter;
    char areaName[64];
    std::snprintf(areaName, sizeof areaName, "%s:%X:%X", request_area::kMessageName,
                  static_cast<unsigned>(m_transport.CurrentProcessNumber()),
                  static_cast<unsigned>(g_areaNameCounter));

    m_areaAtom = m_transport.AddAreaAtom(areaName);
    if (m_areaAtom == 0) {
        m_error = IpcAtomFailed;
        Close();
        return false;
    }

    const IpcTransport::MappingResult created = m_transport.CreateAreaMapping(areaName, kAreaBytes);
    m_mapping = created.mapping;
    // An area of this name that already existed is refused as well, so the session only uses an
    // area it created itself.
    if (m_mapping == kNoIpcMapping || created.alreadyExisted) {
        m_error = IpcMappingFailed;
        Close();
        return false;
    }

    m_areaBegin = m_transport.MapArea(m_mapping);
    if (m_areaBegin == nullptr) {
        m_error = IpcViewFailed;
        Close();
        return false;
    }
    m_areaNext = m_areaBegin;
    m_destinationCount = 0;

    std::uint8_t fsuipcVersion[4] = {};
    std::uint8_t simVersion[4] = {};
    // Pass 0 queues both version reads and the library-version write; later passes only read
    // again, and stop once an earlier pass has left both versions nonzero. The reads land in these
    // locals, which stay valid through each pass's Process.
    for (int pass = 0; pass < kHandshakePasses; ++pass) {
        if (pass > 0 && m_fsuipcVersion != 0 && m_simVersion != 0) break;
        Read(sim_offset::kFsuipcVersion, 4, fsuipcVersion);
        Read(sim_offset::kSimVersion, 4, simVersion);
        if (pass == 0) {
            std::uint8_t library[2];
            le::Store16(library, static_cast<std::uint16_t>(m_libraryVersion));
            Write(sim_offset::kLibraryVersion, 2, library);
        }
        if (!Process()) {
            Close();
            return false;
        }
        m_fsuipcVersion = le::Load32(fsuipcVersion);
        m_simVersion = le::Load32(simVersion);
        m_transport.PauseMilliseconds(kRetryPauseMs);
    }

    // Accepted only when FSUIPC's version reaches the lowest accepted one and the sim word's
    // masked bits carry the expected mark; those bits are then cleared so SimVersion holds the
    // code alone.
    if (m_fsuipcVersion >= fsuipc_handshake::kLowestVersion &&
        (m_simVersion & fsuipc_handshake::kSimVersionMarkMask) ==
            fsuipc_handshake::kSimVersionMark) {
        m_simVersion &= ~fsuipc_handshake::kSimVersionMarkMask;
        m_error = IpcOk;
        return true;
    }
    m_error = foundAsFs98 ? IpcBadVersionFs98 : IpcBadVersion;
    Close();
    return false;
}

void CFSUIPC::Close() {
    if (m_window != kNoIpcWindow) m_transport.ReleasePartnerWindow(m_window);
    m_window = kNoIpcWindow;
    m_messageId = 0;
    if (m_areaAtom != 0) {
        m_transport.DeleteAreaAtom(m_areaAtom);
        m_areaAtom = 0;
    }
    if (m_areaBegin != nullptr) {
        m_transport.UnmapArea(m_areaBegin);
        m_areaBegin = nullptr;
    }
    if (m_mapping != kNoIpcMapping) {
        m_transport.CloseAreaMapping(m_mapping);
        m_mapping = kNoIpcMapping;
    }
    m_destinationCount = 0;
}

std::uint32_t CFSUIPC::QueuedBytes() const {
    if (!IsOpen()) return 0;
    return static_cast<std::uint32_t>(m_areaNext - m_areaBegin);
}

bool CFSUIPC::Read(std::uint32_t offset, std::uint32_t size, void* destination) {
    if (!IsOpen()) {
        m_error = IpcNotOpen;
        return false;
    }
    // The table cannot overflow: the area limit admits fewer reads than it has entries.
    std::uint32_t destinationField = 0;
    if (destination != nullptr) {
        // The index plus one of the entry about to be appended; the entry is stored only after
        // Queue succeeds, so a full area leaves the table unchanged. E.g. the first read with a
        // destination gets field 1 and entry 0.
        destinationField = m_destinationCount + 1;
    }
    if (!Queue(kKindRead, offset, size, destinationField, nullptr)) return false;
    if (destination != nullptr) {
        m_destinations[m_destinationCount++] = {static_cast<std::uint8_t*>(destination), size};
    }
    return true;
}

bool CFSUIPC::Write(std::uint32_t offset, std::uint32_t size, const void* source) {
    if (!IsOpen()) {
        m_error = IpcNotOpen;
        return false;
    }
    return Queue(kKindWrite, offset, size, 0, source);
}

bool CFSUIPC::Queue(std::uint32_t kind, std::uint32_t offset, std::uint32_t size,
                    std::uint32_t destinationField, const void* source) {
    const std::uint32_t header = kind == kKindRead ? kReadHeaderBytes : kWriteHeaderBytes;
    const std::uint64_t used = QueuedBytes();
    // Summed in 64 bits so a huge size cannot wrap past the limit; room for the list end is always
    // kept so Process can write it.
    if (used + header + size + kListEndBytes > kUsableBytes) {
        m_error = IpcAreaFull;
        return false;
    }
    std::uint8_t* record = m_areaNext;
    le::Store32(record + kKindAt, kind);
    le::Store32(record + kOffsetAt, offset);
    le::Store32(record + kSizeAt, size);
    if (kind == kKindRead) {
        le::Store32(record + kDestinationAt, destinationField);
        std::memset(record + header, 0, size);
    } else if (size != 0) {
        std::memcpy(record + header, source, size);
    }
    m_areaNext += header + size;
    m_error = IpcOk;
    return true;
}

bool CFSUIPC::Process() {
    if (!IsOpen()) {
        m_error = IpcNotOpen;
        return false;
    }
    if (m_areaNext == m_areaBegin) {
        m_error = IpcNothingQueued;
        return false;
    }
    // Queue's reserve guarantees room for this end word.
    le::Store32(m_areaNext, kKindEnd);
    // Rewinding here empties the queue whatever the delivery outcome.
    m_areaNext = m_areaBegin;

    bool delivered = false;
    std::int64_t result = 0;
    for (std::uint32_t attempt = 0; attempt < kDeliveryAttempts && !delivered; ++attempt) {
        delivered = m_transport.DeliverAreaMessage(m_window, m_messageId, m_areaAtom, 0,
                                                   kDeliveryTimeoutMs, &result);
        if (!delivered) m_transport.PauseMilliseconds(kRetryPauseMs);
    }
    if (!delivered) {
        // A nonzero system error means the send itself failed; otherwise the partner gave no
        // answer in time.
        m_error = m_transport.LastSystemError() != 0 ? IpcSendFailed : IpcNoAnswer;
        m_destinationCount = 0;
        return false;
    }
    // Any answer other than 1 counts as a refusal, and no replies are copied.
    if (result != 1) {
        m_error = IpcRejected;
        m_destinationCount = 0;
        return false;
    }
    CopyReplies();
    m_destinationCount = 0;
    m_error = IpcOk;
    return true;
}

// Walks the records up to the list end and copies each read's reply. The partner is to
// leave every header as written; should it not, the walk still never leaves the usable
// part of the area and never copies more than a requester asked for: a record that
// would run past the limit, or whose destination and size no longer match what was
// queued, ends the walk or is skipped.
void CFSUIPC::CopyReplies() {
    const std::span<std::uint8_t> usable(m_areaBegin, kUsableBytes);
    const std::optional<std::size_t> length = WalkRecords(
        usable, [&](std::uint32_t kind, std::size_t at, std::uint32_t header, std::uint32_t size) {
            if (kind != kKindRead || size == 0) return;
            const std::uint32_t field = le::Load32(usable.data() + at + kDestinationAt);
            // Field 0 means the reply goes nowhere; a field beyond this round's entries is
            // ignored.
            if (field == 0 || field > m_destinationCount) return;
            const Destination& destination = m_destinations[field - 1];
            if (destination.size == size)
                std::memcpy(destination.bytes, usable.data() + at + header, size);
        });
    // An unknown kind becomes the list's end.
    if (!length) return;
    // The walk's length counts the list end, so its last kListEndBytes bytes hold the end word,
    // which is rewritten if the partner changed it.
    std::uint8_t* const last = usable.data() + *length - kListEndBytes;
    if (le::Load32(last) != kKindEnd) le::Store32(last, kKindEnd);
}
