#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h, which it needs.
#include <iphlpapi.h>

#include <cstddef>
#include <cstring>

#include "platform/network_addresses.h"
#include "platform/reachable_addresses.h"

namespace {

// Enough for a few adapters at once; a PC with more says how much it needs.
constexpr ULONG kFirstBufferBytes = 16 * 1024;
// Adapters may come between the call that sized the buffer and the next.
constexpr int kTries = 3;

constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                         GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;

std::vector<ListedIpv4Address> Listed(const IP_ADAPTER_ADDRESSES* adapters) {
    std::vector<ListedIpv4Address> listed;
    for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter != nullptr;
         adapter = adapter->Next) {
        const bool up = adapter->OperStatus == IfOperStatusUp;
        const bool loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            sockaddr_in ipv4{};
            std::memcpy(&ipv4, address, sizeof ipv4);
            listed.push_back({ntohl(ipv4.sin_addr.s_addr), up, loopback});
        }
    }
    return listed;
}

class Win32NetworkAddresses final : public NetworkAddresses {
  public:
    std::optional<std::vector<std::uint32_t>> ReadIpv4Addresses(int* errorCode) override {
        ULONG size = kFirstBufferBytes;
        ULONG result = ERROR_BUFFER_OVERFLOW;
        for (int attempt = 0; attempt < kTries && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
            // An array of bytes, suitably aligned, in which the call places its records.
            auto buffer = std::make_unique<std::byte[]>(size);
            auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
            result = GetAdaptersAddresses(AF_INET, kFlags, nullptr, adapters, &size);
            if (result == NO_ERROR) return ReachableIpv4Addresses(Listed(adapters));
        }
        if (result == ERROR_NO_DATA) return std::vector<std::uint32_t>{};  // no adapter has one
        *errorCode = static_cast<int>(result);
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<NetworkAddresses> MakeSystemNetworkAddresses() {
    return std::make_unique<Win32NetworkAddresses>();
}
