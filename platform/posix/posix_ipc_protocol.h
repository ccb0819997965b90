// The Linux stand-in for Windows' window messages: the rendezvous directory, registered
// message numbers, and the two packets exchanged over a SOCK_SEQPACKET connection.
//   message: u32 sequence, u32 message number, u32 wParam, u32 lParam, u16 L, L name bytes
//   answer:  u32 sequence it answers, u32 zero, i64 result
// All little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace posix_ipc {

inline constexpr std::size_t kMessageHeaderBytes = 18;
inline constexpr std::size_t kAnswerBytes = 16;
inline constexpr std::size_t kMaxMessageBytes = kMessageHeaderBytes + 0xFFFF;

struct Message {
    std::uint32_t sequence = 0;
    std::uint32_t messageNumber = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    std::string areaName;
};

struct Answer {
    std::uint32_t sequence = 0;
    std::int64_t result = 0;
};

// 0xC000 | (FNV-1a-32(name) & 0x3FFF): the same number in every process.
std::uint32_t RegisteredMessageNumber(std::string_view name);

std::vector<std::uint8_t> EncodeMessage(const Message& message);
// Nothing unless the packet is exactly a header and the name its length announces.
std::optional<Message> DecodeMessage(std::span<const std::uint8_t> packet);
// Just the sequence number, from any packet at least 4 bytes long.
std::optional<std::uint32_t> PeekSequence(std::span<const std::uint8_t> packet);

void EncodeAnswer(const Answer& answer, std::uint8_t (&packet)[kAnswerBytes]);
std::optional<Answer> DecodeAnswer(std::span<const std::uint8_t> packet);

// FSUIPC_IPC_DIR when set and not empty, else /tmp/fsuipc-ipc-UID.
std::string RendezvousDirectory();

// Checks that `directory` is a real directory (not a link) owned by this user that no one
// else may write to, creating it with mode 0700 first when `create` is set and it is
// missing. False: a one-line reason in *error.
bool PrepareRendezvousDirectory(const std::string& directory, bool create, std::string* error);

// Whether `className` can name a socket inside the directory (no '/', not "." or "..").
bool IsUsableClassName(std::string_view className);

}  // namespace posix_ipc
