// How often a --repeat station looks for a port that is not open: soon after it went (a server
// restarting, an adapter plugged in again), then less and less often, but never less than every few
// seconds, so a port that comes back is found quickly and one that keeps failing costs little.
//
// Callers may rely on: next() numbers the attempts from 1 and gives each the pause before it: the
// first pause (k_first_pause unless told), then twice the one before, at most the longest
// (k_longest_pause unless told). restart() begins the count again (the port served, so its next
// loss is news of its own).
#pragma once

#include <chrono>

namespace velmora::provision {

class ReconnectBackoff {
public:
    static constexpr std::chrono::milliseconds k_first_pause{500};
    static constexpr std::chrono::milliseconds k_longest_pause{4000};

    struct Pauses {
        std::chrono::milliseconds first = k_first_pause;
        std::chrono::milliseconds longest = k_longest_pause;
    };

    explicit ReconnectBackoff(Pauses pauses) : pauses_(pauses), pause_(pauses.first) {}

    struct Attempt {
        int number = 0;
        std::chrono::milliseconds pause{};  // before the attempt
    };

    Attempt next();
    void restart();

private:
    const Pauses pauses_;
    int attempts_ = 0;
    std::chrono::milliseconds pause_;
};

}  // namespace velmora::provision
