// vesk-client: a client of the bridge for people and tests.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/socket_api.h"

inline constexpr int kClientUsageError = 2;
inline constexpr int kClientFailure = 1;

// Runs one command line (without the program name) against a started socket layer.
// `keepWatching` is asked between refreshes of --watch. Returns the exit code.
int RunVeskClient(const std::vector<std::string>& arguments, SocketApi& sockets, std::ostream& out,
                  std::ostream& err, const std::function<bool()>& keepWatching);
