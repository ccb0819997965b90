// The Windows transport: the Win32 calls that reach FSUIPC, and nothing else.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/ipc_transport.h"

namespace {

// Each method is one Win32 call with casts between the seam's opaque handle types and the system's
// handles.
class Win32IpcTransport final : public IpcTransport {
  public:
    IpcWindow FindPartnerWindow(const char* className) override {
        // With no parent and no child-after, this searches the top-level windows and returns the
        // first whose class matches, or null.
        return reinterpret_cast<IpcWindow>(FindWindowExA(nullptr, nullptr, className, nullptr));
    }

    void ReleasePartnerWindow(IpcWindow) override {}  // a window handle holds nothing

    std::uint32_t RegisterMessageNumber(const char* name) override {
        return RegisterWindowMessageA(name);
    }

    std::uint32_t CurrentProcessNumber() override { return GetCurrentProcessId(); }

    std::uint16_t AddAreaAtom(const char* name) override { return GlobalAddAtomA(name); }

    void DeleteAreaAtom(std::uint16_t atom) override { GlobalDeleteAtom(atom); }

    MappingResult CreateAreaMapping(const char* name, std::uint32_t size) override {
        HANDLE mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
        // The error code is read only after a successful create, which then hands back the
        // existing named mapping rather than a new one.
        const bool existed = mapping != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
        return {reinterpret_cast<IpcMapping>(mapping), existed};
    }

    // A size of 0 maps the whole mapping from offset 0; a null result means the mapping failed.
    std::uint8_t* MapArea(IpcMapping mapping) override {
        return static_cast<std::uint8_t*>(
            MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_WRITE, 0, 0, 0));
    }

    void UnmapArea(std::uint8_t* view) override { UnmapViewOfFile(view); }

    void CloseAreaMapping(IpcMapping mapping) override {
        CloseHandle(reinterpret_cast<HANDLE>(mapping));
    }

    bool DeliverAreaMessage(IpcWindow window, std::uint32_t messageNumber, std::uint16_t atom,
                            std::uint32_t lParam, std::uint32_t timeoutMs,
                            std::int64_t* result) override {
        DWORD_PTR answer = 0;
        // SMTO_BLOCK holds this thread until the partner's window procedure returns or `timeoutMs`
        // passes; `answer` receives its return value.
        const LRESULT sent =
            SendMessageTimeoutA(reinterpret_cast<HWND>(window), messageNumber, atom,
                                static_cast<LPARAM>(lParam), SMTO_BLOCK, timeoutMs, &answer);
        // Zero means the time-out passed or the send failed; `result` is then left as it was.
        if (sent == 0) return false;
        *result = static_cast<std::int64_t>(answer);
        return true;
    }

    std::uint32_t LastSystemError() override { return GetLastError(); }

    void PauseMilliseconds(std::uint32_t ms) override { Sleep(ms); }
};

}  // namespace

std::unique_ptr<IpcTransport> MakeSystemIpcTransport() {
    return std::make_unique<Win32IpcTransport>();
}
