/*
 * Starts threads without letting their exceptions escape, and fits the session limit to the
 * process's descriptor limit.
 */
#include "net/service_settings.h"

#include <algorithm>
#include <new>
#include <system_error>

bool StartSystemThread(std::function<void()> body, std::thread* thread) {
    try {
        *thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::size_t SessionLimit(std::optional<std::size_t> descriptorLimit) {
    if (!descriptorLimit) return kMaxSessions;
    // With a limit of 100 descriptors the room is 68 sessions; a limit of 32 or less gives 0,
    // which the clamp raises to 1.
    const std::size_t room =
        *descriptorLimit > kReservedDescriptors ? *descriptorLimit - kReservedDescriptors : 0;
    return std::clamp<std::size_t>(room, 1, kMaxSessions);
}
