/*
 * Finds the status dialog by its standard dialog class and caption, then reads its text control or
 * posts a press of its Exit button.
 */
#include <windows.h>

#include "platform/status_window_probe.h"

namespace {

// The dialog class of every dialog box.
constexpr const char* kDialogClass = "#32770";

}  // namespace

bool StatusWindowProbeSupported() { return true; }

std::optional<std::string> ReadStatusWindowText(const std::string& caption) {
    HWND dialog = FindWindowExA(nullptr, nullptr, kDialogClass, caption.c_str());
    if (dialog == nullptr) return std::nullopt;
    HWND text = GetDlgItem(dialog, 1000);
    if (text == nullptr) return std::nullopt;
    // Text longer than 511 bytes comes back cut short; WM_GETTEXT reports the count it copied,
    // without the NUL.
    char buffer[512] = {};
    DWORD_PTR length = 0;
    // The 5-second limit keeps a hung target from blocking the caller.
    if (SendMessageTimeoutA(text, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                            SMTO_BLOCK, 5000, &length) == 0) {
        return std::nullopt;
    }
    return std::string(buffer, length);
}

bool PressStatusWindowExit(const std::string& caption) {
    HWND dialog = FindWindowExA(nullptr, nullptr, kDialogClass, caption.c_str());
    if (dialog == nullptr) return false;
    // Posted, so this returns before the dialog has handled the press.
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK))) != 0;
}
