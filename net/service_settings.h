// What the client service is given at its start, and the bridge's own values: how session
// threads are started, the clock of its pauses and waits, how many sessions it serves at
// once, how it watches for peers that vanish, and how much memory uploads in progress may
// hold together. Tests shorten or lower these values here and nowhere else.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>

#include "platform/socket_api.h"
#include "platform/steady_clock.h"

// Starts a thread running `body`: true and the thread in *thread, or false.
using ThreadStarter = std::function<bool(std::function<void()> body, std::thread* thread)>;

// The system's thread start; false when the system cannot start one (no resources, no
// memory).
bool StartSystemThread(std::function<void()> body, std::thread* thread);

// A peer that vanishes (no FIN, no reset ever arrives: a tablet that sleeps or leaves the
// network) is given up within about 80 s: keepalive after 30 s without traffic, then 10
// probes 5 s apart; an answer that stays unacknowledged, also one a client stopped taking
// (a zero window), for 80 s. A live client that asks nothing is never given up.
inline constexpr PeerWatch kSessionPeerWatch{30000, 5000, 10, 80000};

// The most sessions served at once; each is a thread. A connection beyond it is reset at
// once. Far above what a cockpit connects, and little memory: an idle session takes
// 8.5 KiB on Linux, and about 990 KiB under Wine, whose threads keep their stacks
// resident; Windows commits a thread's stack as it is used, so it lies well below that
// (docs/performance.md, "Holding up on a real network").
inline constexpr std::size_t kMaxSessions = 256;

// Descriptors that the limit of open descriptors keeps for what is not a session: the
// standard streams, the listening socket, the connection accepted only to be closed, the
// log file and the simulator link, with room to spare.
inline constexpr std::size_t kReservedDescriptors = 32;

// What uploads of blobs in progress may hold together: two of the largest blob at once.
inline constexpr std::size_t kUploadBudgetBytes = 32u * 1024 * 1024;

// The most sessions to serve where the process may hold `descriptorLimit` descriptors
// (nothing: no such limit): kMaxSessions, or fewer so that the reserve stays; at least 1.
std::size_t SessionLimit(std::optional<std::size_t> descriptorLimit);

struct ServiceSettings {
    ThreadStarter startSession = StartSystemThread;
    // The listener's pauses, and the sessions' pauses and waits for a newer record.
    std::reference_wrapper<SteadyClock> clock = SystemClock();
    std::size_t maxSessions = kMaxSessions;
    PeerWatch peerWatch = kSessionPeerWatch;
    std::size_t uploadBudgetBytes = kUploadBudgetBytes;
};
