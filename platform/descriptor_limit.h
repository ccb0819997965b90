// The number of files and sockets this process may hold open at once.
#pragma once

#include <cstddef>
#include <optional>

// Raises the process's own limit on open descriptors to the most the system lets it take
// (Linux: the soft limit to the hard one) and returns the limit then in force. Nothing
// where sockets count against no such limit (Windows). Call from the main thread at start.
std::optional<std::size_t> RaiseDescriptorLimit();
