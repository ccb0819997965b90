// The FMC data blob and the flight plan blob that clients store and fetch, each with a
// 4-byte tag stored beside it. Shared by every session for the whole run; never
// written to disk.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

using BlobTag = std::array<std::uint8_t, 4>;  // opaque: kept as the client sent it

// Guards the four stores below. Never held across network input or output.
extern std::mutex g_exchangeLock;

extern std::vector<std::uint8_t> g_fmcData;
extern BlobTag g_fmcDataTag;
extern std::vector<std::uint8_t> g_flightPlan;  // stored, never served
extern BlobTag g_flightPlanTag;

// The largest blob a client may store: far more than any FMC data or flight plan.
// A larger length ends the session; nothing of that size is allocated.
inline constexpr std::uint32_t kMaxBlobBytes = 16u * 1024 * 1024;
