// Resource identifiers of the status window.
#pragma once

#define IDD_FSUIPCTOVESK_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS_TEXT 1000
