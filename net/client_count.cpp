/*
 * Defines the shared client counter, starting at zero.
 */
#include "net/client_count.h"

std::atomic<int> g_clientCount{0};
