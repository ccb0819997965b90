// The status window as Windows lays it out from the program's dialog template: the
// longest text of every kind the bridge shows fits its text control, which lies above the
// Exit button, and both lie inside the window. Windows only (the template is a Windows
// resource).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/status_text.h"
#include "platform/win32/status_dialog_ids.h"

namespace {

// The longest of each kind: the most digits in the count and the addresses, the longer
// link state, and for a port that cannot be opened one of the longest texts Windows gives
// for a socket's error (WSAENOBUFS).
std::vector<std::string> LongestTexts() {
    const std::string error =
        "An operation on a socket could not be performed because the system lacked "
        "sufficient buffer space or because a queue was full.";
    const std::vector<std::uint32_t> addresses{0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC};
    std::vector<std::string> texts{SocketLayerFailedText(error)};
    for (ListenerState state :
         {ListenerState::kListening, ListenerState::kStarting, ListenerState::kSocketFailed,
          ListenerState::kPortInUse, ListenerState::kBindFailed, ListenerState::kListenFailed,
          ListenerState::kNoListenerThread, ListenerState::kNoSessionThread,
          ListenerState::kClientLimit}) {
        const ListenerReport report{state, 10055, 256};
        texts.push_back(ComposeStatusText(256, false, ClientsLine(report, error, addresses)));
    }
    return texts;
}

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// `window`'s rectangle in the client coordinates of `dialog`.
RECT Within(HWND dialog, HWND window) {
    RECT area{};
    GetWindowRect(window, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

TEST(DialogLayoutTest, EveryTextFitsAboveTheExitButton) {
    HWND dialog =
        CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FSUIPCTOVESK_DIALOG),
                           nullptr, IgnoreMessages, 0);
    ASSERT_NE(dialog, nullptr);
    HWND text = GetDlgItem(dialog, IDC_STATUS_TEXT);
    HWND exit = GetDlgItem(dialog, IDOK);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(exit, nullptr);

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT textArea = Within(dialog, text);
    const RECT button = Within(dialog, exit);
    EXPECT_LE(textArea.bottom, button.top);
    EXPECT_LE(button.bottom, client.bottom);
    EXPECT_LE(std::max(textArea.right, button.right), client.right);

    // As the control draws its text: word-wrapped to its width, in its font.
    RECT inside{};
    GetClientRect(text, &inside);
    HDC context = GetDC(text);
    SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
    for (const std::string& shown : LongestTexts()) {
        RECT needed{0, 0, inside.right, 0};
        DrawTextA(context, shown.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        EXPECT_LE(needed.bottom, inside.bottom) << shown;
        EXPECT_LE(needed.right, inside.right) << shown;
    }
    ReleaseDC(text, context);
    DestroyWindow(dialog);
}

}  // namespace
