/*
 * Finds another process's dialog by its caption, then reads its controls' text or presses its Exit
 * button from outside. FindDialog walks the top-level windows of the dialog class with that
 * caption and keeps the first one the wanted process owns. ItemText reads a control's text with a
 * bounded message, so a window that does not answer cannot hold the test forever. The exported
 * functions combine the two or post a click.
 */
#include <windows.h>

#include "testing/status_window_probe.h"

namespace {

// The dialog class of every dialog box, message boxes included.
constexpr const char* kDialogClass = "#32770";
// The control that holds a message box's message.
constexpr int kMessageBoxText = 0xFFFF;

// The top-level dialog captioned `caption` of process `processId` (0: any).
HWND FindDialog(const std::string& caption, int processId) {
    HWND dialog = nullptr;
    // Passing the previous match as the starting point continues after it, so every dialog with
    // that caption is visited in turn.
    while ((dialog = FindWindowExA(nullptr, dialog, kDialogClass, caption.c_str())) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(dialog, &owner);
        if (processId == 0 || owner == static_cast<DWORD>(processId)) return dialog;
    }
    return nullptr;
}

std::optional<std::string> ItemText(HWND dialog, int item) {
    if (dialog == nullptr) return std::nullopt;
    HWND text = GetDlgItem(dialog, item);
    if (text == nullptr) return std::nullopt;
    char buffer[1024] = {};
    DWORD_PTR length = 0;
    // SMTO_BLOCK with 5000 ms: a window that does not answer in time gives nothing, and longer
    // text is cut to what the 1024-byte buffer holds.
    if (SendMessageTimeoutA(text, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                            SMTO_BLOCK, 5000, &length) == 0) {
        return std::nullopt;
    }
    return std::string(buffer, length);
}

}  // namespace

bool StatusWindowProbeSupported() {
    return true;
}

std::optional<std::string> ReadStatusWindowText(const std::string& caption, int processId) {
    return ItemText(FindDialog(caption, processId), 1000);
}

bool PressStatusWindowExit(const std::string& caption, int processId) {
    HWND dialog = FindDialog(caption, processId);
    if (dialog == nullptr) return false;
    // Posted rather than sent, so this returns without waiting for the dialog to act; the message
    // looks like a BN_CLICKED from the IDOK control.
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK))) != 0;
}

std::optional<std::string> ReadMessageBoxText(const std::string& caption, int processId) {
    return ItemText(FindDialog(caption, processId), kMessageBoxText);
}
