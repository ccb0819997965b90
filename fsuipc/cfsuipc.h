// CFSUIPC: the client side of FSUIPC's inter-process interface. It finds FSUIPC's window,
// creates the shared request area, verifies the partner, queues read and write requests,
// exchanges them in one message and copies each reply to where its requester asked.
//
// Threads: one thread at a time (the bridge's window thread); no locking inside.
#pragma once

#include <array>
#include <cstdint>

#include "fsuipc/ipc_error.h"
#include "platform/ipc_transport.h"
#include "wire/request_area.h"

class CFSUIPC {
  public:
    // The version this client reports to FSUIPC (its low 16 bits).
    static constexpr std::uint32_t kLibraryVersion = 1004;
    static constexpr std::uint32_t kDeliveryAttempts = 9;
    static constexpr std::uint32_t kDeliveryTimeoutMs = 2000;
    static constexpr std::uint32_t kRetryPauseMs = 100;
    static constexpr int kHandshakePasses = 5;

    // Opens nothing. `transport` must outlive the object.
    explicit CFSUIPC(IpcTransport& transport);
    virtual ~CFSUIPC();

    CFSUIPC(const CFSUIPC&) = delete;
    CFSUIPC& operator=(const CFSUIPC&) = delete;

    // Finds FSUIPC, creates the request area and checks the partner's version words.
    // True: open and verified. False: closed with everything released, error set.
    bool Open();

    // Releases the atom, the view and the mapping and forgets the window and message
    // number. Safe on a closed session. Leaves the error code as it is.
    void Close();

    // Queues a read of `size` bytes at `offset`; after the next successful Process they
    // are at `destination` (nullptr: the reply goes nowhere). `destination` must stay
    // valid until that Process. Error becomes IpcOk, IpcNotOpen or IpcAreaFull.
    bool Read(std::uint32_t offset, std::uint32_t size, void* destination);

    // Queues a write of a copy of the `size` bytes at `source`.
    // Error becomes IpcOk, IpcNotOpen or IpcAreaFull.
    bool Write(std::uint32_t offset, std::uint32_t size, const void* source);

    // Exchanges the queued requests in one message and copies the replies. Whatever the
    // outcome, nothing is queued afterwards. False: error set.
    bool Process();

    bool IsOpen() const { return m_areaBegin != nullptr; }
    std::int32_t LastError() const { return m_error; }
    std::uint32_t FsuipcVersion() const { return m_fsuipcVersion; }
    // After a successful Open: the simulator code alone (the high half cleared).
    std::uint32_t SimVersion() const { return m_simVersion; }

    // Bytes queued so far (the list end not counted).
    std::uint32_t QueuedBytes() const;

  private:
    // The area stores a 4-byte destination field; it holds the index + 1 of an entry of
    // this table (0 = nowhere), since a pointer does not fit on every platform.
    struct Destination {
        std::uint8_t* bytes;
        std::uint32_t size;
    };
    // Every read record takes at least its header's bytes of the usable area.
    static constexpr std::uint32_t kMaxReads =
        request_area::kUsableBytes / request_area::kReadHeaderBytes;

    bool Queue(std::uint32_t kind, std::uint32_t offset, std::uint32_t size,
               std::uint32_t destinationField, const void* source);
    void CopyReplies();

    // In this order, as the session's state is described.
    std::int32_t m_error = IpcOk;
    IpcWindow m_window = kNoIpcWindow;
    std::uint32_t m_messageId = 0;
    std::uint16_t m_areaAtom = 0;
    IpcMapping m_mapping = kNoIpcMapping;
    std::uint8_t* m_areaBegin = nullptr;
    std::uint8_t* m_areaNext = nullptr;
    std::uint32_t m_fsuipcVersion = 0;
    std::uint32_t m_simVersion = 0;
    std::uint32_t m_libraryVersion = kLibraryVersion;

    IpcTransport& m_transport;
    std::array<Destination, kMaxReads> m_destinations{};
    std::uint32_t m_destinationCount = 0;
};
