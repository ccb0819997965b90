// A client session: reads fixed 10-byte commands from one client and answers them.
//   "rSIMDATA30"  the 2280-byte simulator data record (waiting briefly for a newer one)
//   "rFMCDATA20"  the stored FMC data blob: length, bytes, tag
//   "vFMCDATA20"  the first 8 bytes of the stored FMC data blob
//   "sFMCDATA20"  stores an FMC data blob: length, bytes, tag
//   "sFPLDATA10"  stores a flight plan blob: length, bytes, tag
//   "sMCPDATA20"  an autopilot command record and its check value
// Anything else is ignored.
#pragma once

#include "net/session_connection.h"
#include "net/session_shared.h"
#include "platform/socket_api.h"

// The body of a session thread. Counts itself in g_clientCount while it runs, serves
// commands until the client leaves, the connection fails or the service stops, then
// shuts the connection down and closes it (with a reset after an error inside a
// command). Shares `shared` with the listener's other sessions. Does not set
// connection.ended.
void ServeClient(SocketApi& sockets, SessionConnection& connection, SessionShared& shared);
