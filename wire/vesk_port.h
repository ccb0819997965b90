// The TCP port on which the bridge serves its clients, and clients reach it.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kListenPort = 5193;
