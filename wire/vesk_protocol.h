// The client protocol's own words: the six commands, the tags of its two records, and the
// largest blob a client may store. The bridge's session, intake and record conversion,
// vesk-client and the benchmarks all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each command is exactly these ten ASCII bytes, compared byte for byte.
namespace vesk_command {

inline constexpr std::size_t kBytes = 10;

inline constexpr std::string_view kSimData = "rSIMDATA30";          // the record, answered
inline constexpr std::string_view kFmcData = "rFMCDATA20";          // the stored FMC data blob
inline constexpr std::string_view kFmcDataStart = "vFMCDATA20";     // its first 8 bytes
inline constexpr std::string_view kStoreFmcData = "sFMCDATA20";     // length, blob, tag follow
inline constexpr std::string_view kStoreFlightPlan = "sFPLDATA10";  // length, blob, tag follow
inline constexpr std::string_view kMcpCommand = "sMCPDATA20";       // record, check value follow

static_assert(kSimData.size() == kBytes && kFmcData.size() == kBytes &&
              kFmcDataStart.size() == kBytes && kStoreFmcData.size() == kBytes &&
              kStoreFlightPlan.size() == kBytes && kMcpCommand.size() == kBytes);

}  // namespace vesk_command

// The texts at the start of each record, followed by a zero byte.
namespace vesk_tag {

inline constexpr std::string_view kSimData = "VESK30";    // the simulator data record
inline constexpr std::string_view kMcpRecord = "VESK20";  // the autopilot command record

}  // namespace vesk_tag

// The largest blob a client may store: far more than any FMC data or flight plan. The
// bridge ends a session that announces more, and vesk-client refuses to send or take more.
inline constexpr std::uint32_t kMaxBlobBytes = 16u * 1024 * 1024;
