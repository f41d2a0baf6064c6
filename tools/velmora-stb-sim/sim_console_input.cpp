#include "tools/velmora-stb-sim/sim_console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::stb_sim {

namespace {

constexpr std::size_t k_read_size = 1024;

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {
    if (::fcntl(fd, F_GETFD) < 0) {
        kind_ = Kind::none;
    } else if (::isatty(fd) != 0) {
        kind_ = Kind::terminal;
        // Between a look at the foreground and the read, the job may be sent to the background
        // (Ctrl+Z, `bg`): the read then fails with EIO instead of stopping the process.
        ::signal(SIGTTIN, SIG_IGN);
    } else {
        kind_ = Kind::stream;
    }
}

bool ConsoleInput::in_foreground() const {
    const pid_t foreground = ::tcgetpgrp(fd_);
    return foreground > 0 && foreground == ::getpgrp();
}

int ConsoleInput::wait_fd(Clock::time_point now) {
    switch (kind_) {
        case Kind::none:
            return -1;
        case Kind::stream:
            return fd_;
        case Kind::terminal:
            if (now >= next_check_) {
                foreground_ = in_foreground();
                next_check_ = now + k_foreground_check;
            }
            return foreground_ ? fd_ : -1;
    }
    return -1;
}

std::optional<ConsoleInput::Clock::time_point> ConsoleInput::next_check() const {
    if (kind_ == Kind::terminal && !foreground_) {
        return next_check_;
    }
    return std::nullopt;
}

std::vector<std::string> ConsoleInput::read(short revents) {
    std::vector<std::string> lines;
    if (kind_ == Kind::none) {
        return lines;
    }
    if ((revents & POLLNVAL) != 0) {
        end(lines);
        return lines;
    }
    if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return lines;
    }
    char buffer[k_read_size];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return lines;
    }
    if (got < 0 && errno == EIO && kind_ == Kind::terminal && !in_foreground()) {
        // Sent to the background since the last look: wait to be brought back.
        foreground_ = false;
        return lines;
    }
    if (got <= 0) {
        end(lines);
        return lines;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    std::size_t line_end;
    while ((line_end = pending_.find('\n')) != std::string::npos) {
        lines.push_back(pending_.substr(0, line_end));
        pending_.erase(0, line_end + 1);
    }
    return lines;
}

void ConsoleInput::end(std::vector<std::string>& lines) {
    if (!pending_.empty()) {
        lines.push_back(std::move(pending_));
        pending_.clear();
    }
    kind_ = Kind::none;
    foreground_ = false;
}

}  // namespace velmora::stb_sim
