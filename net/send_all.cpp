/*
 * Sends a buffer by repeated partial sends, moving past each reported count until the whole length
 * is out.
 */
#include "net/send_all.h"

#include <chrono>

bool SendAll(SocketApi& sockets, SteadyClock& clock, SocketHandle socket, const void* bytes,
             std::size_t length) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t sent = 0;
    while (sent < length) {
        const std::size_t left = length - sent;
        const std::int64_t count =
            sockets.SendSome(socket, next + sent, left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
        // A count of zero counts as a failed send: the loop goes on only when the last error asks
        // to try again.
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (sockets.IsTryAgain(sockets.LastSocketError())) {
            clock.SleepFor(std::chrono::milliseconds(50));
        } else {
            return false;
        }
    }
    return true;
}
