/*
 * Sets up a loopback relay whose constructor binds a listening socket on a port the system picks,
 * then starts one thread that runs Serve. Serve accepts one client at a time, counts it, dials the
 * bridge's port and hands both sockets to Relay, which copies bytes each way and counts those the
 * bridge sends. Both counters are atomics that the test thread reads while the relay thread writes
 * them. The destructor stops and joins that thread before it closes the listener, so the listener
 * stays open for as long as Serve can poll it.
 */
#include "tests/support/counting_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "wire/vesk_port.h"

namespace {

constexpr int kStopCheckMs = 50;  // how soon the relay notices that it is to stop

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Closes with a reset instead of an orderly end, as the bridge ends its connections.
void Reset(int socket) {
    // A linger time of 0 with lingering on makes close send a reset and drop any unsent data,
    // instead of ending in order.
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(socket);
}

bool SendAll(int socket, const char* data, ssize_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE. The loop resends whatever
        // a partial send left, and a result of 0 or an error gives up.
        const ssize_t sent = send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

}  // namespace

CountingRelay::CountingRelay() {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // `address`.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "the relay cannot listen";
        return;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts only after m_port is set and the socket listens, and only when setup
    // succeeded.
    m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

CountingRelay::~CountingRelay() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    if (m_listen >= 0) close(m_listen);
}

void CountingRelay::Serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd waiting{m_listen, POLLIN, 0};
        if (poll(&waiting, 1, kStopCheckMs) <= 0) continue;
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0) continue;
        ++m_connections;
        const int bridge = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(kListenPort);
        // When connect fails because nothing listens on the bridge's port, the client is reset
        // straight away without being relayed.
        if (bridge >= 0 &&
            connect(bridge, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            Relay(client, bridge, stop);
        }
        if (bridge >= 0) close(bridge);
        Reset(client);
    }
}

// Passes bytes both ways until either side ends or the relay is to stop.
void CountingRelay::Relay(int client, int bridge, std::stop_token stop) {
    char buffer[65536];
    while (!stop.stop_requested()) {
        pollfd sides[2] = {{client, POLLIN, 0}, {bridge, POLLIN, 0}};
        // A timeout leaves every revents at 0, so both sides are skipped and the stop token is
        // checked again.
        if (poll(sides, 2, kStopCheckMs) < 0) return;
        for (int i = 0; i < 2; ++i) {
            if (sides[i].revents == 0) continue;
            // A side that reports a hang-up or an error reads 0 bytes or fails here, and that ends
            // the relay.
            const ssize_t got = recv(sides[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(sides[1 - i].fd, buffer, got)) return;
            // Only index 1, the bridge side, adds to m_fromBridge, so the counter measures the
            // bridge's answers alone.
            if (i == 1) m_fromBridge += static_cast<std::uint64_t>(got);
        }
    }
}
