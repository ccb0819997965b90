// The program's one FSUIPC session, its callers' flag and the request areas' name
// counter. All belong to the window's thread: the session is created and deleted by the
// status window, used by the poll and the autopilot write-back on the tick.
#pragma once

#include <cstdint>

class CFSUIPC;

// The session object; null before the status window's start-up and after shutdown.
extern CFSUIPC* g_fsuipc;

// Whether the session has been opened and not closed since. Callers open only while
// it is false, set it after a successful Open, and clear it (and Close) after a failed
// Process.
extern bool g_fsuipcOpen;

// Raised by every CFSUIPC::Open before it names a request area, so no two areas of one
// process share a name.
extern std::uint32_t g_areaNameCounter;

// Opens g_fsuipc when it is not open, and sets g_fsuipcOpen. False when there is no
// session object or it cannot be opened (then nothing else changes).
bool EnsureFsuipcOpen();

// Exchanges what is queued on the open g_fsuipc. On failure closes it and clears
// g_fsuipcOpen, so that the next caller opens it again, and returns false.
bool ProcessOrCloseFsuipc();
