// A client session fed an arbitrary byte stream, in arbitrary pieces, through the socket
// seam: whatever a client sends, the session ends cleanly and stores nothing half-made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/client_session.h"
#include "net/service_settings.h"
#include "net/service_state.h"
#include "platform/fake/scripted_socket_api.h"
#include "platform/steady_clock.h"
#include "tests/support/bridge_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = [] {
        ResetBridgeState();
        return true;
    }();
    (void)prepared;
    if (size < 2) return 0;
    // The first two bytes choose how the stream is cut into pieces.
    std::vector<std::size_t> pieces{static_cast<std::size_t>(data[0]) + 1,
                                    static_cast<std::size_t>(data[1] % 7) + 1};
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({data + 2, size - 2}, pieces);
    g_serverRunning = true;
    SessionConnection connection(sockets, peer);
    SessionShared shared(SystemClock(), kUploadBudgetBytes);
    ServeClient(sockets, connection, shared);
    if (shared.uploads.Drawn() != 0) __builtin_trap();
    if (g_clientCount.load() != 0 || !sockets.Closed(peer)) __builtin_trap();
    return 0;
}
