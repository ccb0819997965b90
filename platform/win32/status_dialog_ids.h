// Resource identifiers of the status window: its dialog template, icon and text.
#pragma once

#define IDD_FSUIPCTOVESK_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS_TEXT 1000
