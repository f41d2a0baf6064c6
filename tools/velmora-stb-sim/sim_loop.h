// Runs the simulated box: waits on the line, the console (ConsoleInput) and the stop signals at once,
// feeds the box what arrives (at the line's pace, SimInputPacer) and the passing time, and writes what
// the box sends to the line. A reset drops the box's input. A slow line is read only a little ahead of
// what it has delivered (k_read_ahead), so the host's writes wait as they would on such a line; what
// the box left on the line follows what it read before without a pause, however late the process
// reads it, so a loaded machine does not make the line slower than it is.
//
// The box keeps its own time. When the process was held up (a loaded machine, a stop signal) past one
// of the box's deadlines while input waited for it, on the line or due from the pacer before that
// deadline, the time since the box last looked does not pass for the box: the input counts as arriving
// right after that look, as it may well have, and a real box is never held up. A host that really
// paused leaves the line empty when the box looks at its deadline, and the box acts on it (drops the
// partial frame, sends its LED map again) as ever.
//
// Callers may rely on: run() returns 0 after "quit", SIGINT or SIGTERM (once install_stop_signals() has
// been called), and 1 when the line fails or hangs up. The end of the console's input (or none at all)
// is logged and the box runs on, so a simulator without a terminal serves its line until stopped.
// Nothing it starts outlives it: it makes no thread and no child.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tools/velmora-stb-sim/sim_box.h"
#include "tools/velmora-stb-sim/sim_console_input.h"
#include "tools/velmora-stb-sim/sim_input_pacer.h"
#include "tools/velmora-stb-sim/sim_line.h"

namespace velmora::stb_sim {

// How far ahead of what a slow line has delivered its bytes are read off it.
inline constexpr std::chrono::milliseconds k_read_ahead{100};

class SimLoop {
public:
    // `baud` paces what the box takes in, as SimLine paces what it sends (0: unpaced). A line
    // `slower_percent` slow carries each byte to the box that much longer, and is read no sooner
    // than it delivers, so the host's bytes wait on its side of the line as on a slow real one; what
    // is read within k_read_ahead of the line going quiet was waiting, and follows without a pause.
    SimLoop(SimBox& box, SimLine& line, int input_fd, int baud, double slower_percent = 0.0)
        : box_(box),
          line_(line),
          console_(input_fd),
          input_(baud, slower_percent,
                 baud > 0 && slower_percent > 0.0 ? k_read_ahead : SimBox::Clock::duration::zero()),
          hold_back_(baud > 0 && slower_percent > 0.0) {}

    // SIGINT and SIGTERM end run() from then on instead of the process.
    static bool install_stop_signals();

    int run(std::optional<std::chrono::milliseconds> reset_after);

private:
    enum class Input { more, end };
    // Boots the box again with an empty input, as a real box's UART starts empty: what the host sent
    // before, still on its way (held by the pacer or unread on the line), belongs to the old boot.
    void reset_box(SimBox::Clock::time_point now);
    Input read_console(short revents);
    Input on_input_line(const std::string& line);
    bool flush_output();
    // When the line is read next: now, unless a slow line still carries what was read.
    SimBox::Clock::time_point next_line_read(SimBox::Clock::time_point now) const;
    // The box's time for a moment of the process's, and back.
    SimBox::Clock::time_point box_time(SimBox::Clock::time_point wall) const { return wall - held_up_; }
    std::optional<SimBox::Clock::time_point> wall_time(std::optional<SimBox::Clock::time_point> box) const;
    // The box's time for a look at the line at `wall` that found `read` new bytes: the time of the last
    // look when the box has been held up past one of its deadlines while input waited for it.
    SimBox::Clock::time_point look_at(SimBox::Clock::time_point wall, std::size_t read);

    SimBox& box_;
    SimLine& line_;
    ConsoleInput console_;
    SimInputPacer input_;
    const bool hold_back_;
    SimBox::Clock::duration held_up_{};   // the process's time the box did not see pass
    SimBox::Clock::time_point looked_{};  // when the line was last looked at, the process's time
    // The box's time of the last read when it stopped at its limit with bytes left on the line.
    std::optional<SimBox::Clock::time_point> left_on_line_since_;
};

}  // namespace velmora::stb_sim
