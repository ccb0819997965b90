// The check value of an autopilot command record: a 32-bit hash of its 144 bytes that
// every client computes the same way (docs/protocol.md gives a worked example).
#pragma once

#include <cstdint>
#include <span>

#include "autopilot/mcp_record.h"

inline constexpr std::uint32_t kMcpCheckSeed = 0x811C9DC5u;
inline constexpr std::uint32_t kMcpCheckMultiplier = 0x01000193u;
inline constexpr std::uint32_t kMcpCheckByteMultiplier = 0x9E3779B1u;

// For each byte in order: the accumulator times kMcpCheckMultiplier, XOR the byte's
// absolute value as a signed 8-bit number (0 to 128) times kMcpCheckByteMultiplier;
// all products keep their low 32 bits. Starts at kMcpCheckSeed.
std::uint32_t McpCheckValue(std::span<const std::uint8_t, kMcpRecordBytes> record);
