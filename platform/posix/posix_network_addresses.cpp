/*
 * Lists this machine's IPv4 addresses with getifaddrs and passes them to ReachableIpv4Addresses,
 * the filter shared with the other platform. Each entry carries the address in host byte order and
 * whether its interface is up or a loopback. When getifaddrs fails, the result is empty and its
 * errno goes to *errorCode.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "platform/network_addresses.h"
#include "platform/reachable_addresses.h"

namespace {

class PosixNetworkAddresses final : public NetworkAddresses {
  public:
    std::optional<std::vector<std::uint32_t>> ReadIpv4Addresses(int* errorCode) override {
        ifaddrs* first = nullptr;
        if (getifaddrs(&first) != 0) {
            *errorCode = errno;
            return std::nullopt;
        }
        std::vector<ListedIpv4Address> listed;
        for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
            // Entries without an address, and those of other families such as IPv6 or packet
            // sockets, are skipped.
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
            sockaddr_in ipv4{};
            // Once the family is known to be AF_INET, the generic sockaddr is copied into a
            // sockaddr_in rather than read through a cast.
            std::memcpy(&ipv4, entry->ifa_addr, sizeof ipv4);
            listed.push_back({ntohl(ipv4.sin_addr.s_addr), (entry->ifa_flags & IFF_UP) != 0,
                              (entry->ifa_flags & IFF_LOOPBACK) != 0});
        }
        // The list is freed only after the loop, since every entry points into it.
        freeifaddrs(first);
        return ReachableIpv4Addresses(listed);
    }
};

}  // namespace

std::unique_ptr<NetworkAddresses> MakeSystemNetworkAddresses() {
    return std::make_unique<PosixNetworkAddresses>();
}
