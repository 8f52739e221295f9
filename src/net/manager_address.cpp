/*
 * Splits the operator's text into a host and an optional port, and yields nothing as soon as a
 * part cannot be right. A leading bracket or the number of colons decides the form; the host is
 * checked only for being empty, the port for its full range.
 */
#include "manager_address.h"

#include <charconv>

std::optional<ManagerAddress> ParseManagerAddress(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // "[::1]:80" gives the host "::1" without its brackets and leaves ":80" as the rest.
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        // With a single colon, "farm:80" splits into "farm" and "80"; "::1" never gets here and
        // stays whole.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) {
            return std::nullopt;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    ManagerAddress address{std::string(host), std::nullopt};
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The end pointer must reach the end of the text, since from_chars stops quietly at the
        // first non-digit: "80x" would otherwise pass as 80.
        if (error != std::errc() || end != port.data() + port.size() || value == 0 ||
            value > 65535) {
            return std::nullopt;
        }
        address.port = static_cast<uint16_t>(value);
    }
    return address;
}
