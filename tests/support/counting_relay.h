// A TCP relay in front of the bridge's port, for seeing from outside a client how often
// it connects and how much the bridge answers it. It listens on a port of its own on
// 127.0.0.1 and joins each client it accepts to 127.0.0.1:5193, one client at a time (the
// next waits in the listen queue). A client that comes while nothing listens on 5193 is
// reset at once, as the bridge resets a client beyond its limit; a client whose bridge
// connection ends is reset too, as the bridge resets its clients when it ends. Linux only.
//
// Threads: made, asked and destroyed on one thread; relays on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <thread>

class CountingRelay {
  public:
    // Fails the calling test when it cannot listen.
    CountingRelay();
    ~CountingRelay();
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    int Port() const { return m_port; }
    // Clients accepted so far, and the bytes the bridge has sent them.
    int Connections() const { return m_connections.load(); }
    std::uint64_t BytesFromBridge() const { return m_fromBridge.load(); }

  private:
    void Serve(std::stop_token stop);
    void Relay(int client, int bridge, std::stop_token stop);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<std::uint64_t> m_fromBridge{0};
    std::jthread m_thread;
};
