#include "autopilot/check_value.h"

// Computes the check value in one pass over the 144 bytes. Byte 0xFF, read as -1, has magnitude 1,
// and 0x80 gives 128.
std::uint32_t McpCheckValue(std::span<const std::uint8_t, kMcpRecordBytes> record) {
    std::uint32_t accumulator = kMcpCheckSeed;
    for (const std::uint8_t byte : record) {
        const auto value = static_cast<std::int8_t>(byte);
        const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
        accumulator = (accumulator * kMcpCheckMultiplier) ^ (magnitude * kMcpCheckByteMultiplier);
    }
    return accumulator;
}
