// Which of the addresses the system lists clients on other PCs can reach: what both real
// NetworkAddresses keep, in one place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// One IPv4 address (host byte order) as the system lists it, with its interface's state.
struct ListedIpv4Address {
    std::uint32_t address;
    bool interfaceUp;
    bool loopbackInterface;
};

// The addresses of interfaces that are up and not loopback, without those no other PC can
// reach (link-local 169.254/16, loopback 127/8 and 0.0.0.0, whatever interface carries
// them), each once, in the order listed. That order changes only when the interfaces do,
// so the window's line keeps its order from one read to the next, and it is the order in
// which the system's own tools (ipconfig, ip address) show them.
inline std::vector<std::uint32_t> ReachableIpv4Addresses(
    const std::vector<ListedIpv4Address>& listed) {
    std::vector<std::uint32_t> reachable;
    for (const ListedIpv4Address& entry : listed) {
        const std::uint32_t address = entry.address;
        const bool unreachable =
            (address >> 16) == 0xA9FE || (address >> 24) == 127 || address == 0;
        if (!entry.interfaceUp || entry.loopbackInterface || unreachable) continue;
        if (std::find(reachable.begin(), reachable.end(), address) == reachable.end()) {
            reachable.push_back(address);
        }
    }
    return reachable;
}
