// The seam between the FSUIPC session logic and the operating system's means of
// reaching FSUIPC: a window found by class name, a registered message, an atom that
// names the request area, a named shared mapping holding it, and the message itself.
//
// Implementations: win32 (the Windows calls themselves), posix (the rendezvous
// directory, Unix-domain sockets and POSIX shared memory), fake (scripted, for tests).
//
// Threads: an IpcTransport is not thread-safe. The session that owns it calls every
// operation from one thread at a time (the bridge's window thread).
#pragma once

#include <cstdint>
#include <memory>

// Opaque handles. Zero means "none" for both.
using IpcWindow = std::uintptr_t;
using IpcMapping = std::uintptr_t;
inline constexpr IpcWindow kNoIpcWindow = 0;
inline constexpr IpcMapping kNoIpcMapping = 0;

class IpcTransport {
  public:
    virtual ~IpcTransport() = default;

    // Looks for a top-level window of class `className`. Never blocks for longer than a
    // message's time-out of 2000 ms, even when the partner is hung.
    // Success: the window's handle. None there (or unreachable): kNoIpcWindow.
    // A handle that was returned must be given back with ReleasePartnerWindow.
    virtual IpcWindow FindPartnerWindow(const char* className) = 0;

    // Forgets a window returned by FindPartnerWindow; the handle is invalid afterwards.
    // Never fails. (win32: nothing to release; posix: closes the connection.)
    virtual void ReleasePartnerWindow(IpcWindow window) = 0;

    // The number of the registered message `name`, the same in every process.
    // Failure: 0.
    virtual std::uint32_t RegisterMessageNumber(const char* name) = 0;

    // This process's id. Never fails.
    virtual std::uint32_t CurrentProcessNumber() = 0;

    // Adds an atom carrying `name` (at most 255 characters).
    // Success: the atom, non-zero. Failure: 0.
    virtual std::uint16_t AddAreaAtom(const char* name) = 0;

    // Deletes an atom returned by AddAreaAtom. Never fails.
    virtual void DeleteAreaAtom(std::uint16_t atom) = 0;

    struct MappingResult {
        IpcMapping mapping = kNoIpcMapping;  // kNoIpcMapping on failure
        bool alreadyExisted = false;         // a mapping of that name existed already
    };
    // Creates a named read-write shared mapping of `size` bytes, zero-filled.
    // Success: a mapping, alreadyExisted false. Failure: kNoIpcMapping.
    // A name that is in use: alreadyExisted true, and the mapping may or may not be
    // returned (win32 returns a handle to the existing one); a returned mapping must be
    // closed with CloseAreaMapping either way.
    virtual MappingResult CreateAreaMapping(const char* name, std::uint32_t size) = 0;

    // Maps the whole of `mapping` for reading and writing.
    // Success: the first byte of the view. Failure: nullptr.
    virtual std::uint8_t* MapArea(IpcMapping mapping) = 0;

    // Unmaps a view returned by MapArea. Never fails.
    virtual void UnmapArea(std::uint8_t* view) = 0;

    // Closes a mapping returned by CreateAreaMapping; the creator's close also removes
    // the name. Never fails.
    virtual void CloseAreaMapping(IpcMapping mapping) = 0;

    // Sends message `messageNumber` with wParam `atom` and `lParam` to `window` and
    // waits for the partner to handle it, at most `timeoutMs` milliseconds.
    // Success: true, the partner's result in *result. Failure (no such window, the
    // connection broken, the time-out passed): false, *result untouched, and
    // LastSystemError() tells whether the system reported an error code.
    virtual bool DeliverAreaMessage(IpcWindow window, std::uint32_t messageNumber,
                                    std::uint16_t atom, std::uint32_t lParam,
                                    std::uint32_t timeoutMs, std::int64_t* result) = 0;

    // The system's error code left by the last failed operation; 0 when the failure
    // came with no error code (posix: a partner that did not answer in time).
    virtual std::uint32_t LastSystemError() = 0;

    // Blocks the calling thread for `ms` milliseconds.
    virtual void PauseMilliseconds(std::uint32_t ms) = 0;
};

// The transport of the platform the program was built for (win32 or posix).
std::unique_ptr<IpcTransport> MakeSystemIpcTransport();
