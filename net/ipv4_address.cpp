/*
 * Converts between dotted IPv4 text and 32-bit host-order addresses: parsing reads four
 * dot-separated groups of one to three digits, shifting each into the low byte, and formatting
 * takes the four bytes back out from the top down.
 */
#include "net/ipv4_address.h"

std::optional<std::uint32_t> ParseIpv4Address(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        std::uint32_t value = 0;
        // At most three digits are taken per group, so "1234.0.0.1" reads 123, leaves "4" where a
        // dot is required, and fails.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3) {
            value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        text.remove_prefix(digits);
        address = (address << 8) | value;
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

std::uint32_t BindAddressFromText(std::string_view text) {
    if (text == "ANY") return 0;
    return ParseIpv4Address(text).value_or(0xFFFFFFFFu);
}

std::string Ipv4Text(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFFu) + "." +
           std::to_string((address >> 8) & 0xFFu) + "." + std::to_string(address & 0xFFu);
}

std::string EndpointText(const Ipv4Endpoint& endpoint) {
    return Ipv4Text(endpoint.address) + ":" + std::to_string(endpoint.port);
}
