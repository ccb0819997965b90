/*
 * Holds the one session pointer, its open flag and the area-name counter; the helpers keep the
 * flag matching the session, and ProcessOrCloseFsuipc requires a non-null g_fsuipc.
 */
#include "fsuipc/session_globals.h"

#include "fsuipc/cfsuipc.h"

CFSUIPC* g_fsuipc = nullptr;
bool g_fsuipcOpen = false;
std::uint32_t g_areaNameCounter = 0;

bool EnsureFsuipcOpen() {
    if (g_fsuipc == nullptr) return false;
    if (!g_fsuipcOpen) {
        if (!g_fsuipc->Open()) return false;
        g_fsuipcOpen = true;
    }
    return true;
}

bool ProcessOrCloseFsuipc() {
    if (g_fsuipc->Process()) return true;
    g_fsuipcOpen = false;
    g_fsuipc->Close();
    return false;
}
