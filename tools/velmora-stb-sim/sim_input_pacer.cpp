#include "tools/velmora-stb-sim/sim_input_pacer.h"

#include <algorithm>
#include <iterator>

namespace velmora::stb_sim {

namespace {

// A byte on the line: start bit, eight data bits, stop bit.
constexpr std::int64_t k_bits_per_byte = 10;
constexpr double k_nanoseconds_per_second = 1e9;
constexpr double k_percent = 100.0;

}  // namespace

SimInputPacer::SimInputPacer(int baud, double slower_percent, Clock::duration bridge)
    : byte_time_(baud <= 0
                     ? Clock::duration::zero()
                     : std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::nano>(
                           static_cast<double>(k_bits_per_byte) * k_nanoseconds_per_second / baud *
                           (1.0 + slower_percent / k_percent)))),
      bridge_(bridge) {}

void SimInputPacer::add(std::span<const std::uint8_t> bytes, Clock::time_point read_at) {
    if (!bytes.empty()) {
        held_.push_back({read_at, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
}

SimInputPacer::Clock::time_point SimInputPacer::next_start() const {
    const Chunk& front = held_.front();
    // A chunk begins on the line when it was read, unless the bytes before it still occupy it.
    return front.taken == 0 ? chunk_start(line_free_, front.read_at) : line_free_;
}

SimInputPacer::Clock::time_point SimInputPacer::chunk_start(Clock::time_point line_free,
                                                            Clock::time_point read_at) const {
    if (read_at > line_free && read_at - line_free <= bridge_) {
        return line_free;
    }
    return std::max(line_free, read_at);
}

std::vector<std::uint8_t> SimInputPacer::take(Clock::time_point now) {
    std::vector<std::uint8_t> arrived;
    while (!held_.empty()) {
        Chunk& front = held_.front();
        const Clock::time_point start = next_start();
        const std::size_t left = front.bytes.size() - front.taken;
        std::size_t count = left;
        if (byte_time_ != Clock::duration::zero()) {
            const auto elapsed = now - start;
            count = elapsed < byte_time_ ? 0 : std::min<std::size_t>(left, elapsed / byte_time_);
        }
        const auto from = front.bytes.begin() + static_cast<std::ptrdiff_t>(front.taken);
        arrived.insert(arrived.end(), from, from + static_cast<std::ptrdiff_t>(count));
        front.taken += count;
        line_free_ = start + byte_time_ * static_cast<std::int64_t>(count);
        if (front.taken < front.bytes.size()) {
            break;
        }
        held_.pop_front();
    }
    return arrived;
}

std::vector<std::uint8_t> SimInputPacer::take_all() {
    std::vector<std::uint8_t> all;
    for (const Chunk& chunk : held_) {
        all.insert(all.end(), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.taken),
                   chunk.bytes.end());
    }
    held_.clear();
    return all;
}

std::size_t SimInputPacer::drop() {
    std::size_t dropped = 0;
    for (const Chunk& chunk : held_) {
        dropped += chunk.bytes.size() - chunk.taken;
    }
    held_.clear();
    return dropped;
}

std::optional<SimInputPacer::Clock::time_point> SimInputPacer::next_arrival() const {
    if (held_.empty()) {
        return std::nullopt;
    }
    return next_start() + byte_time_;
}

std::optional<SimInputPacer::Clock::time_point> SimInputPacer::held_until() const {
    if (held_.empty()) {
        return std::nullopt;
    }
    Clock::time_point end = next_start() + byte_time_ * static_cast<std::int64_t>(held_.front().bytes.size() -
                                                                                  held_.front().taken);
    for (auto chunk = std::next(held_.begin()); chunk != held_.end(); ++chunk) {
        end = chunk_start(end, chunk->read_at) + byte_time_ * static_cast<std::int64_t>(chunk->bytes.size());
    }
    return end;
}

std::size_t SimInputPacer::bytes_in(Clock::duration duration) const {
    if (byte_time_ == Clock::duration::zero()) {
        return 0;
    }
    return std::max<std::size_t>(1, static_cast<std::size_t>(duration / byte_time_));
}

}  // namespace velmora::stb_sim
