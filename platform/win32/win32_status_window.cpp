// The status window on Windows: the modal dialog of template 102 with icon 128.
#include <windows.h>

#include <string>

#include "platform/status_window.h"
#include "platform/win32/status_dialog_ids.h"

namespace {

class Win32StatusWindow final : public StatusWindow {
  public:
    Win32StatusWindow()
        : m_instance(GetModuleHandleA(nullptr)),
          m_icon(LoadIconA(m_instance, MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

    void RunModal(StatusWindowEvents& events) override {
        m_events = &events;
        m_shownText.clear();
        DialogBoxParamA(m_instance, MAKEINTRESOURCEA(IDD_FSUIPCTOVESK_DIALOG), nullptr,
                        &Win32StatusWindow::DialogProcedure, reinterpret_cast<LPARAM>(this));
        m_events = nullptr;
        m_dialog = nullptr;
    }

    void SetIcons() override {
        SendMessageA(m_dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        SendMessageA(m_dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }

    std::uintptr_t StartTimer(std::uint32_t periodMs) override {
        // No timer procedure: the timer posts WM_TIMER, which never piles up, so a long
        // tick delays the next one instead of causing a burst.
        return SetTimer(m_dialog, kTimerId, periodMs, nullptr);
    }

    void StopTimer(std::uintptr_t id) override { KillTimer(m_dialog, id); }

    void SetStatusText(const std::string& text) override {
        // The tick sets the text 20 times a second; setting a static control repaints it.
        if (text == m_shownText) return;
        m_shownText = text;
        SetDlgItemTextA(m_dialog, IDC_STATUS_TEXT, text.c_str());
    }

  private:
    static constexpr UINT_PTR kTimerId = 1;

    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            auto* self = reinterpret_cast<Win32StatusWindow*>(lParam);
            self->m_dialog = dialog;
            return self->m_events->OnInitDialog() ? TRUE : FALSE;
        }
        auto* self = reinterpret_cast<Win32StatusWindow*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (self == nullptr) return FALSE;
        switch (message) {
            case WM_TIMER:
                self->m_events->OnTimer();
                return TRUE;
            case WM_COMMAND:
                // Exit (the default button, so also Enter) and Escape end the dialog; the
                // close box arrives as IDCANCEL too.
                if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                    EndDialog(dialog, LOWORD(wParam));
                    return TRUE;
                }
                return FALSE;
            case WM_DESTROY:
                self->m_events->OnDestroy();
                return FALSE;
            case WM_PAINT:
                return self->PaintWhenMinimised() ? TRUE : FALSE;
            case WM_QUERYDRAGICON:
                return reinterpret_cast<INT_PTR>(self->m_icon);
            default:
                return FALSE;
        }
    }

    // While minimised, draws the icon centred in the client area; otherwise leaves
    // painting to the dialog.
    bool PaintWhenMinimised() {
        if (!IsIconic(m_dialog)) return false;
        PAINTSTRUCT paint;
        HDC context = BeginPaint(m_dialog, &paint);
        SendMessageA(m_dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
        RECT client;
        GetClientRect(m_dialog, &client);
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(context, x, y, m_icon);
        EndPaint(m_dialog, &paint);
        return true;
    }

    HINSTANCE m_instance;
    HICON m_icon;
    HWND m_dialog = nullptr;
    StatusWindowEvents* m_events = nullptr;
    std::string m_shownText;
};

}  // namespace

std::unique_ptr<StatusWindow> MakeSystemStatusWindow() {
    return std::make_unique<Win32StatusWindow>();
}

void ShowStartProblem(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    MessageBoxW(nullptr, wide.c_str(), L"FSUIPCtoVesk", MB_OK | MB_ICONERROR);
}
