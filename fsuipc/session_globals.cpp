#include "fsuipc/session_globals.h"

CFSUIPC* g_fsuipc = nullptr;
bool g_fsuipcOpen = false;
