#include "host/line_settings_check.h"

#include <charconv>
#include <optional>

#include "netline/network_port.h"

namespace velmora {

namespace {

constexpr std::string_view k_unset_variable = " (is a shell variable empty?)";

bool is_control(unsigned char byte) {
    constexpr unsigned char k_first_printable = 0x20;
    constexpr unsigned char k_delete = 0x7F;
    return byte < k_first_printable || byte == k_delete;
}

// A UTF-8 continuation byte belongs to the character before it.
bool starts_character(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

}  // namespace

std::string shown_name(std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string shown;
    std::size_t characters = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (starts_character(byte) && characters == k_shown_name_length) {
            return "'" + shown + "...' (" + std::to_string(text.size()) + " characters)";
        }
        characters += starts_character(byte) ? 1 : 0;
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (is_control(byte)) {
            shown += std::string("\\x") + k_hex[byte >> 4] + k_hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return "'" + shown + "'";
}

std::string port_name_error(std::string_view name) {
    if (name.empty()) {
        return "an empty name names no port" + std::string(k_unset_variable);
    }
    if (name.starts_with('-')) {
        return shown_name(name) + " is an option, not a port name" + std::string(k_unset_variable);
    }
    for (const char c : name) {
        if (is_control(static_cast<unsigned char>(c))) {
            return shown_name(name) + " holds a control character; a port name has none";
        }
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return shown_name(name) + " begins or ends with a blank; a port name does not";
    }
    const bool network = netline::is_network_port_name(name);
    const std::size_t limit = network ? k_max_network_name_length : k_max_port_name_length;
    if (name.size() > limit) {
        return "a name of " + std::to_string(name.size()) + " characters is longer than a " +
               (network ? "network " : "") + "port name can be (" + std::to_string(limit) +
               "): " + shown_name(name);
    }
    if (!network) {
        return {};
    }
    std::string error;
    const std::optional<netline::NetworkPort> port = netline::parse_network_port(name, error);
    if (!port) {
        return shown_name(name) + ": " + error;
    }
    if (port->host.size() > k_max_host_name_length) {
        return shown_name(name) + ": a host name has at most " + std::to_string(k_max_host_name_length) +
               " characters";
    }
    return {};
}

std::string baud_rate_error(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < k_min_baud_rate ||
        value > k_max_baud_rate) {
        return shown_name(text) + " is not a baud rate: a whole number from " +
               std::to_string(k_min_baud_rate) + " to " + std::to_string(k_max_baud_rate);
    }
    return {};
}

}  // namespace velmora
