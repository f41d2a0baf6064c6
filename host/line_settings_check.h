// Checks of a serial line's settings as a person types them on a command line: the port's name and
// the baud rate, for velmora-provision and velmora-host alike, so that both refuse the same names and
// rates in the same words, before any port is touched.
//
// A port name is refused when it is empty or looks like an option (what an unset shell variable
// leaves: `--port $PORT --baud 9600`), holds a control character or begins or ends with a blank (a
// name read from a file with its newline would be trimmed and opened, and break every line that
// shows it), is longer than any path the system opens, or is a network name that is malformed or
// names a host longer than a host name can be. A baud rate is a whole number from k_min_baud_rate.
//
// Callers may rely on: the checks are Qt-free and need no parser; each error is one line that does
// not name the option (the caller puts "--port: " before it), quotes what was typed with its control
// characters written as escapes ("\n", "\x1b"), and cuts it after k_shown_name_length characters.
#pragma once

#include <linux/limits.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace velmora {

// The longest name that can be opened: a path of the system, less its terminating zero.
inline constexpr std::size_t k_max_port_name_length = PATH_MAX - 1;
static_assert(k_max_port_name_length == 4095);
// A host name of the DNS has at most 253 characters.
inline constexpr std::size_t k_max_host_name_length = 253;
// The most a network name holds beside its host: the longest scheme, an IPv6 address's brackets, the
// highest port and a closing slash.
inline constexpr std::size_t k_network_name_overhead = std::string_view("rfc2217://[]:65535/").size();
inline constexpr std::size_t k_max_network_name_length = k_max_host_name_length + k_network_name_overhead;
// How much of a refused text a message shows.
inline constexpr std::size_t k_shown_name_length = 64;

// The slowest line the tools drive. Below it a client of a few hundred KB takes hours, so a lower rate
// is a typing error ("--baud 1" would take 11 hours for the largest client).
inline constexpr std::int64_t k_min_baud_rate = 300;
inline constexpr std::int64_t k_max_baud_rate = std::numeric_limits<std::int32_t>::max();

// `text` in single quotes for a message of one line: control characters as escapes, and cut after
// k_shown_name_length characters with "..." and its whole length.
std::string shown_name(std::string_view text);

// Empty when `name` is worth opening as a port; otherwise why not.
std::string port_name_error(std::string_view name);

// Empty when `text` is a baud rate the tools take, written in decimal digits alone; otherwise why not.
std::string baud_rate_error(std::string_view text);

}  // namespace velmora
