// What the box takes in off its line, at the line's pace. A pseudo-terminal hands over whatever the
// host wrote at once; a serial line carries 10 bits a byte at its baud rate. The pacer holds the bytes
// read from the line and lets each go to the box only once a line at that rate would have delivered
// it, one after the other, starting no earlier than the moment it was read. So the box sees the pace
// of the line and every pause the host made between its writes, and none that a line would hide
// (a pause shorter than the bytes before it need is swallowed by the line).
//
// A line whose clock runs slow (slower_percent) carries each byte that much longer than the baud rate
// says, as a USB adapter a few percent off its nominal rate does.
//
// Callers may rely on: bytes come out in the order they went in, none lost; at 0 baud nothing is held
// back. Time enters only through the arguments, so a test drives it with made-up times.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace velmora::stb_sim {

class SimInputPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes read no later than `bridge` after the line went quiet were waiting on it: they follow
    // without a pause (for a reader that reads late on purpose, a slow line's).
    explicit SimInputPacer(int baud, double slower_percent = 0.0,
                           Clock::duration bridge = Clock::duration::zero());

    // Bytes read from the line at `read_at`.
    void add(std::span<const std::uint8_t> bytes, Clock::time_point read_at);
    // The bytes the line has delivered by `now`, in order.
    std::vector<std::uint8_t> take(Clock::time_point now);
    // Everything held, at once: the line is gone and its bytes are all there will be.
    std::vector<std::uint8_t> take_all();
    // Forgets everything held, as a box's UART starts empty at boot; returns how many bytes that was.
    std::size_t drop();
    // When the next held byte has arrived; none while nothing is held.
    std::optional<Clock::time_point> next_arrival() const;
    // When the last held byte has arrived; none while nothing is held.
    std::optional<Clock::time_point> held_until() const;
    // How many bytes the line carries in `duration` (at least one while paced; 0 at 0 baud: no limit).
    std::size_t bytes_in(Clock::duration duration) const;

private:
    struct Chunk {
        Clock::time_point read_at;
        std::vector<std::uint8_t> bytes;
        std::size_t taken = 0;
    };
    // When the line starts carrying the front chunk's next byte.
    Clock::time_point next_start() const;
    // When a chunk read at `read_at` starts on a line free from `line_free`.
    Clock::time_point chunk_start(Clock::time_point line_free, Clock::time_point read_at) const;

    Clock::duration byte_time_;
    Clock::duration bridge_;
    std::deque<Chunk> held_;
    Clock::time_point line_free_{};  // when the last byte taken had arrived
};

}  // namespace velmora::stb_sim
