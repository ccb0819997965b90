// Sending a whole buffer on a socket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/socket_api.h"
#include "platform/steady_clock.h"

// Sends all `length` bytes, at most 0x7FFFFFFF a call. A send the socket layer asks to
// try again (WSATRY_AGAIN) is repeated after a pause of 50 ms on `clock`. True when
// everything was sent; a length of 0 sends nothing and succeeds.
bool SendAll(SocketApi& sockets, SteadyClock& clock, SocketHandle socket, const void* bytes,
             std::size_t length);
