/*
 * Wire format and rendezvous helpers for the POSIX IPC transport. Messages and answers are
 * fixed-layout little-endian packets; a message carries a variable-length area name after a fixed
 * header. Decoding rejects any packet whose size does not match its layout exactly. The rendezvous
 * directory is taken from an environment variable or built from the user id, and it is accepted
 * only if it is a private directory of this user.
 */
#include "platform/posix/posix_ipc_protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>

#include "wire/little_endian.h"

namespace posix_ipc {

std::uint32_t RegisteredMessageNumber(std::string_view name) {
    // Each byte is XORed into the hash, and then the hash is multiplied with 32-bit wrap-around.
    // The same name therefore gives the same number in every process.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    // The result always lies between 0xC000 and 0xFFFF, so it is never 0, which callers of
    // RegisterMessageNumber read as failure.
    return 0xC000u | (hash & 0x3FFFu);
}

std::vector<std::uint8_t> EncodeMessage(const Message& message) {
    // The name length is stored in 16 bits, so longer names are cut to 0xFFFF bytes.
    const std::size_t nameBytes =
        message.areaName.size() > 0xFFFF ? 0xFFFF : message.areaName.size();
    std::vector<std::uint8_t> packet(kMessageHeaderBytes + nameBytes);
    le::Store32(&packet[0], message.sequence);
    le::Store32(&packet[4], message.messageNumber);
    le::Store32(&packet[8], message.wParam);
    le::Store32(&packet[12], message.lParam);
    le::Store16(&packet[16], static_cast<std::uint16_t>(nameBytes));
    for (std::size_t i = 0; i < nameBytes; ++i) {
        packet[kMessageHeaderBytes + i] = static_cast<std::uint8_t>(message.areaName[i]);
    }
    return packet;
}

std::optional<Message> DecodeMessage(std::span<const std::uint8_t> packet) {
    if (packet.size() < kMessageHeaderBytes) return std::nullopt;
    const std::size_t nameBytes = le::Load16(&packet[16]);
    // The packet must be exactly header plus name. Both trailing bytes and a short name are
    // rejected.
    if (packet.size() != kMessageHeaderBytes + nameBytes) return std::nullopt;
    Message message;
    message.sequence = le::Load32(&packet[0]);
    message.messageNumber = le::Load32(&packet[4]);
    message.wParam = le::Load32(&packet[8]);
    message.lParam = le::Load32(&packet[12]);
    message.areaName.assign(reinterpret_cast<const char*>(&packet[kMessageHeaderBytes]), nameBytes);
    return message;
}

std::optional<std::uint32_t> PeekSequence(std::span<const std::uint8_t> packet) {
    // Only the leading 4-byte sequence is read, so even a packet too malformed for DecodeMessage
    // can be matched to its sender.
    if (packet.size() < 4) return std::nullopt;
    return le::Load32(packet.data());
}

void EncodeAnswer(const Answer& answer, std::uint8_t (&packet)[kAnswerBytes]) {
    le::Store32(&packet[0], answer.sequence);
    // Bytes 4 to 7 are written as zero, and DecodeAnswer skips them. The result is stored as 64
    // bits, so negative results survive the round trip.
    le::Store32(&packet[4], 0);
    le::Store64(&packet[8], static_cast<std::uint64_t>(answer.result));
}

std::optional<Answer> DecodeAnswer(std::span<const std::uint8_t> packet) {
    if (packet.size() != kAnswerBytes) return std::nullopt;
    return Answer{le::Load32(&packet[0]), static_cast<std::int64_t>(le::Load64(&packet[8]))};
}

std::string RendezvousDirectory() {
    const char* configured = std::getenv("FSUIPC_IPC_DIR");
    // An empty FSUIPC_IPC_DIR counts as unset. Otherwise the directory is per user, for example
    // "/tmp/fsuipc-ipc-1000" for uid 1000.
    if (configured != nullptr && configured[0] != '\0') return configured;
    return "/tmp/fsuipc-ipc-" + std::to_string(static_cast<unsigned long>(getuid()));
}

bool PrepareRendezvousDirectory(const std::string& directory, bool create, std::string* error) {
    struct stat info {};
    // lstat reports a symbolic link as itself, so a link to a directory fails the S_ISDIR check
    // below.
    if (lstat(directory.c_str(), &info) != 0) {
        if (errno != ENOENT || !create) {
            *error = directory + ": " + std::strerror(errno);
            return false;
        }
        // EEXIST is tolerated because another process may create the directory between the two
        // calls. The second lstat then checks whatever is actually there.
        if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot create " + directory + ": " + std::strerror(errno);
            return false;
        }
        if (lstat(directory.c_str(), &info) != 0) {
            *error = directory + ": " + std::strerror(errno);
            return false;
        }
    }
    // The directory must be owned by the effective user and have no group or other write bits
    // (mask 022). A 0755 directory passes; a 0775 one does not.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 022) != 0) {
        *error = directory + " is not a private directory of this user";
        return false;
    }
    return true;
}

bool IsUsableClassName(std::string_view className) {
    // This rejects empty names, "." and "..", and names containing '/' or NUL: none of these can
    // stand as a single entry name within the directory.
    return !className.empty() && className != "." && className != ".." &&
           className.find('/') == std::string_view::npos &&
           className.find('\0') == std::string_view::npos;
}

}  // namespace posix_ipc
