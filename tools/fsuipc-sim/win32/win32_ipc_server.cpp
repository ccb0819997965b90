// The partner's side on Windows: a real top-level window of the given class that answers
// the registered message "FsasmLib:IPC" by opening the mapping its atom names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "tools/fsuipc-sim/ipc_server.h"
#include "wire/request_area.h"

namespace {

// One server owns one registered class and one window. The window procedure finds the object
// through the window's user data, which is set from the pointer that Create passes to
// CreateWindowExA.
class Win32IpcServer final : public IpcServer {
  public:
    Win32IpcServer(AreaHandler handler, UINT messageNumber, std::string className)
        : m_handler(std::move(handler)),
          m_messageNumber(messageNumber),
          m_className(std::move(className)) {}

    Win32IpcServer(const Win32IpcServer&) = delete;
    Win32IpcServer& operator=(const Win32IpcServer&) = delete;

    // The window is destroyed first because a class cannot be unregistered while a window of it
    // exists.
    ~Win32IpcServer() override {
        if (m_window != nullptr) DestroyWindow(m_window);
        UnregisterClassA(m_className.c_str(), GetModuleHandleA(nullptr));
    }

    // Registration fails when this module has already registered the class, so a second server of
    // the same class cannot start in this process.
    bool Create(std::string* error) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &Win32IpcServer::WindowProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = m_className.c_str();
        if (RegisterClassA(&windowClass) == 0) {
            *error = "cannot register window class " + m_className;
            return false;
        }
        // A top-level window (not message-only), so that a class lookup finds it; never shown.
        m_window = CreateWindowExA(0, m_className.c_str(), "fsuipc-sim", WS_OVERLAPPEDWINDOW,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                                   windowClass.hInstance, this);
        if (m_window == nullptr) {
            *error = "cannot create the window";
            return false;
        }
        return true;
    }

    // Waits up to waitMs for any input, then empties the queue, so requests are answered on this
    // thread from within this call.
    void ServeFor(std::uint32_t waitMs) override {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
        // WM_NCCREATE is among the first messages a window receives; any message that comes before
        // it finds no pointer and goes to the default procedure.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32IpcServer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // The message number is registered at run time, so it is compared here rather than used as
        // a case label.
        if (self != nullptr && message == self->m_messageNumber) {
            // The atom in wParam names the client's mapping; the handler's value becomes the
            // message's result.
            return static_cast<LRESULT>(self->CarryOut(static_cast<ATOM>(wParam)));
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    // Opens the mapping that the atom names and hands it to the handler; 0 when it
    // cannot be opened.
    std::int64_t CarryOut(ATOM atom) {
        char name[256];
        // Zero means the atom names nothing; the buffer holds a name of at most 255 characters
        // plus its terminator.
        if (GlobalGetAtomNameA(atom, name, sizeof name) == 0) return 0;
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (mapping == nullptr) return 0;
        std::int64_t result = 0;
        // A size of 0 maps the whole mapping, however large it is.
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
        if (view != nullptr) {
            MEMORY_BASIC_INFORMATION region{};
            // The region's size, rounded up to whole pages, must cover the full area before the
            // handler is given a span of that length; a smaller mapping yields 0.
            if (VirtualQuery(view, &region, sizeof region) != 0 &&
                region.RegionSize >= request_area::kAreaBytes) {
                result = m_handler({static_cast<std::uint8_t*>(view), request_area::kAreaBytes});
            }
            // The view is gone once the handler returns, so the handler must not keep the span.
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
        return result;
    }

    AreaHandler m_handler;
    UINT m_messageNumber;
    std::string m_className;
    HWND m_window = nullptr;
};

}  // namespace

std::unique_ptr<IpcServer> OpenIpcServer(const std::string& className,
                                         IpcServer::AreaHandler handler, std::string* error) {
    // Refused when any top-level window of the class exists, whichever process owns it.
    if (FindWindowExA(nullptr, nullptr, className.c_str(), nullptr) != nullptr) {
        *error = "another server already serves window class " + className;
        return nullptr;
    }
    // The same name gives the same number in every process, which lets both sides agree on the
    // message.
    const UINT messageNumber = RegisterWindowMessageA(request_area::kMessageName);
    if (messageNumber == 0) {
        *error = "cannot register the message";
        return nullptr;
    }
    auto server = std::make_unique<Win32IpcServer>(std::move(handler), messageNumber, className);
    if (!server->Create(error)) return nullptr;
    return server;
}
