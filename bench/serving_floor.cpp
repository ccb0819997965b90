// The least a bridge that serves each client on a thread of its own can cost: every
// connection's thread reads a 10-byte command, waits for the next record published
// every 50 ms (stamped with the monotonic clock, as fsuipc-sim --stamp does), and sends
// 2280 bytes; no simulator, no conversion, no other command. The load generator measures
// it in the bridge's place: FSV_LOAD_BRIDGE=build/linux/bin/serving_floor load_generator.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/socket_api.h"
#include "simdata/sim_data_record.h"
#include "wire/vesk_port.h"

namespace {

std::mutex g_lock;
std::condition_variable g_published;
int g_seq = 0;
SimDataRecord g_record{};

void Publish() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_record.pressureAltitude.Set(now);
            ++g_seq;
        }
        g_published.notify_all();
    }
}

void Serve(SocketApi& sockets, SocketHandle client) {
    std::uint8_t command[10];
    int last = 0;
    SimDataRecord copy;
    for (;;) {
        std::size_t got = 0;
        while (got < sizeof command) {
            const std::int64_t count =
                sockets.ReceiveSome(client, command + got, sizeof command - got);
            if (count <= 0) {
                sockets.CloseSocket(client);
                return;
            }
            got += static_cast<std::size_t>(count);
        }
        {
            std::unique_lock<std::mutex> hold(g_lock);
            g_published.wait_for(hold, std::chrono::milliseconds(100),
                                 [&] { return g_seq != last; });
            last = g_seq;
            copy = g_record;
        }
        sockets.SendSome(client, &copy, sizeof copy);
    }
}

}  // namespace

int main() {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    const SocketHandle listener = sockets->OpenTcpSocket();
    if (!sockets->BindSocket(listener, 0, kListenPort) || !sockets->ListenOn(listener, 6)) return 1;
    std::printf(
        "0 client(s) connected. | FSUIPC connected\n");  // what the load generator waits for
    std::fflush(stdout);
    std::thread(Publish).detach();
    for (;;) {
        const SocketHandle client = sockets->AcceptConnection(listener, nullptr);
        if (client != kNoSocket) std::thread(Serve, std::ref(*sockets), client).detach();
    }
}
