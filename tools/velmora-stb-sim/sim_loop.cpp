#include "tools/velmora-stb-sim/sim_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <vector>

#include "tools/velmora-stb-sim/sim_console.h"

namespace velmora::stb_sim {

namespace {

using Clock = SimBox::Clock;

// The write end of the pipe a stop signal writes to, so poll() wakes for it.
std::atomic<int> g_stop_pipe_write{-1};
int g_stop_pipe_read = -1;

void on_stop_signal(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(g_stop_pipe_write.load(), &byte, 1);
    errno = saved;
}

// Poll's timeout for a deadline: at least 0, rounded up so the deadline has passed on waking.
int timeout_until(std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

bool SimLoop::install_stop_signals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    g_stop_pipe_read = fds[0];
    g_stop_pipe_write.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

int SimLoop::run(std::optional<std::chrono::milliseconds> reset_after) {
    looked_ = Clock::now();
    std::optional<Clock::time_point> reset_at;
    if (reset_after) {
        reset_at = looked_ + *reset_after;
    }
    while (true) {
        const Clock::time_point before = Clock::now();
        // First, so that a console in the background has its next look scheduled below.
        const int console_fd = console_.wait_fd(before);
        std::optional<Clock::time_point> deadline = wall_time(box_.next_deadline());
        const Clock::time_point line_read = next_line_read(box_time(before)) + held_up_;
        const bool read_line = line_read <= before;
        for (const std::optional<Clock::time_point>& other :
             {reset_at, wall_time(input_.next_arrival()), console_.next_check(),
              read_line ? std::nullopt : std::optional<Clock::time_point>(line_read)}) {
            if (other && (!deadline || *other < *deadline)) {
                deadline = other;
            }
        }
        // A hang-up or an error is reported even while the line is not read.
        const short line_events = read_line ? POLLIN : 0;
        pollfd waits[3] = {
            {line_.fd(), line_events, 0}, {console_fd, POLLIN, 0}, {g_stop_pipe_read, POLLIN, 0}};
        if (::poll(waits, 3, timeout_until(deadline)) < 0 && errno != EINTR) {
            std::cerr << "sim: poll failed\n";
            return 1;
        }
        if ((waits[2].revents & POLLIN) != 0) {
            std::cerr << "sim: stopped by a signal\n";
            return 0;
        }
        const Clock::time_point wall = Clock::now();
        if (reset_at && wall >= *reset_at) {
            reset_at.reset();
            reset_box(box_time(wall));
        }
        // Read whatever waits, woken for it or not: a deadline is judged only once the line has been
        // looked at after it.
        std::vector<std::uint8_t> bytes;
        bool alive = true;
        const bool looked = read_line || (waits[0].revents & (POLLHUP | POLLERR)) != 0;
        const std::size_t limit = hold_back_ ? input_.bytes_in(k_read_ahead) : 0;
        if (looked) {
            alive = line_.read_available(bytes, limit);
        }
        const Clock::time_point now = look_at(wall, bytes.size());
        // Bytes left on the line at the last read had been waiting there since: however late the
        // process comes back to them, they follow the bytes before them without a pause.
        input_.add(bytes, left_on_line_since_.value_or(now));
        if (looked) {
            left_on_line_since_ = limit > 0 && bytes.size() >= limit ? std::optional(now) : std::nullopt;
        }
        if (!alive) {
            box_.receive(input_.take_all(), now);
            flush_output();
            std::cerr << "sim: the line failed\n";
            return 1;
        }
        box_.receive(input_.take(now), now);
        if (console_fd >= 0 && waits[1].revents != 0 && read_console(waits[1].revents) == Input::end) {
            flush_output();
            return 0;
        }
        box_.tick(now);
        if (!flush_output()) {
            std::cerr << "sim: the line takes no more bytes; they are dropped\n";
        }
    }
}

std::optional<Clock::time_point> SimLoop::wall_time(std::optional<Clock::time_point> box) const {
    if (!box) {
        return std::nullopt;
    }
    return *box + held_up_;
}

Clock::time_point SimLoop::look_at(Clock::time_point wall, std::size_t read) {
    const Clock::time_point last = box_time(looked_);
    const std::optional<Clock::time_point> due = box_.next_deadline();
    if (due && last < *due && *due <= box_time(wall)) {
        // Bytes read now came after the last look, perhaps long before this one; held bytes due
        // before the deadline would have reached a box that was not held up.
        const std::optional<Clock::time_point> next = input_.next_arrival();
        if (read > 0 || (next && *next < *due)) {
            const Clock::duration skipped = wall - looked_;
            held_up_ += skipped;
            std::cerr << "sim: held up "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(skipped).count()
                      << " ms past a deadline with input waiting; the input counts from the last look\n";
        }
    }
    looked_ = wall;
    return box_time(wall);
}

Clock::time_point SimLoop::next_line_read(Clock::time_point now) const {
    const std::optional<Clock::time_point> held = input_.held_until();
    if (!hold_back_ || !held || *held <= now + k_read_ahead) {
        return now;
    }
    return *held - k_read_ahead;
}

void SimLoop::reset_box(Clock::time_point now) {
    std::vector<std::uint8_t> unread;
    // A line that has failed is found by the next poll, as ever.
    line_.read_available(unread);
    left_on_line_since_.reset();
    const std::size_t dropped = unread.size() + input_.drop();
    if (dropped > 0) {
        std::cerr << "sim: reset drops " << dropped << " bytes of input\n";
    }
    box_.reset(now);
}

SimLoop::Input SimLoop::read_console(short revents) {
    for (const std::string& line : console_.read(revents)) {
        if (on_input_line(line) == Input::end) {
            return Input::end;
        }
        // What a command makes the box send goes out before the next command acts.
        flush_output();
    }
    if (console_.ended()) {
        std::cerr << "sim: end of input; the box runs on until SIGINT or SIGTERM\n";
    }
    return Input::more;
}

SimLoop::Input SimLoop::on_input_line(const std::string& line) {
    const ConsoleCommand command = ConsoleCommand::parse(line);
    switch (command.kind) {
        case ConsoleCommand::Kind::none:
            break;
        case ConsoleCommand::Kind::reset:
            reset_box(box_time(Clock::now()));
            break;
        case ConsoleCommand::Kind::key:
            box_.send_key(command.user_code, command.key);
            break;
        case ConsoleCommand::Kind::quit:
            std::cerr << "sim: quit\n";
            return Input::end;
        case ConsoleCommand::Kind::unknown:
            std::cerr << "sim: " << command.error << "\n";
            break;
    }
    return Input::more;
}

bool SimLoop::flush_output() {
    const std::vector<std::uint8_t> bytes = box_.take_output();
    return bytes.empty() || line_.write(bytes);
}

}  // namespace velmora::stb_sim
