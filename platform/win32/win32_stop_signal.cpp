/*
 * Records a console control event in a flag that any thread can poll.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

#include "platform/stop_signal.h"

namespace {

std::atomic<bool> stopRequested{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
    stopRequested.store(true);
    // TRUE marks the event handled, so the default handler does not end the process.
    return TRUE;
}

}  // namespace

void InstallStopSignalHandlers() {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool StopWasRequested() {
    return stopRequested.load();
}
