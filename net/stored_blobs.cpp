#include "net/stored_blobs.h"

std::mutex g_exchangeLock;
std::vector<std::uint8_t> g_fmcData;
BlobTag g_fmcDataTag{};
std::vector<std::uint8_t> g_flightPlan;
BlobTag g_flightPlanTag{};
