#include "platform/descriptor_limit.h"

// Windows sockets are kernel handles, which no per-process limit of this kind counts.
std::optional<std::size_t> RaiseDescriptorLimit() {
    return std::nullopt;
}
