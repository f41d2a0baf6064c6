#include "tools/velmora-provision/reconnect_backoff.h"

#include <algorithm>

namespace velmora::provision {

ReconnectBackoff::Attempt ReconnectBackoff::next() {
    const Attempt attempt{++attempts_, pause_};
    pause_ = std::min(pause_ * 2, pauses_.longest);
    return attempt;
}

void ReconnectBackoff::restart() {
    attempts_ = 0;
    pause_ = pauses_.first;
}

}  // namespace velmora::provision
