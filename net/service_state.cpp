/*
 * Defines the two program-wide atomics, starting stopped with no clients.
 */
#include "net/service_state.h"

std::atomic<bool> g_serverRunning{false};
std::atomic<int> g_clientCount{0};
