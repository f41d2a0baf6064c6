// What each panel task says when it finds the panel not connected: before "Connect with Panel" has
// succeeded, and while the box's connection still runs (the panel is not connected yet then either).
// The words and their last character are each task's own and are fixed: pages and scripts match them.
#pragma once

#include <string_view>

namespace velmora {

// The lamp position test, Get LED Map, and Light All / Dim All: the line ends with a vertical tab.
inline constexpr std::string_view k_tests_not_connected = "\n!!Please connect with panel correctly!\v";
inline constexpr std::string_view k_get_key_not_connected = "\n!!Please connect with panel correctly!\n";
inline constexpr std::string_view k_send_config_not_connected = "\nPlease connect with panel connectly!\n";

}  // namespace velmora
