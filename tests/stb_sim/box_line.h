// The host's end of a simulated box's line: the pseudo-terminal the simulator named, opened raw as the
// host opens it, with bounded waits for what the box sends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/stb_sim/wire.h"

namespace velmora::stb_sim::test {

// Generous: the machine may be busy; nothing waits this long when the program works.
inline constexpr std::chrono::seconds k_reply_limit{15};

class BoxLine {
public:
    BoxLine() = default;
    BoxLine(const BoxLine&) = delete;
    BoxLine& operator=(const BoxLine&) = delete;
    ~BoxLine() { close(); }

    bool open(const std::string& path) {
        close();
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (fd_ < 0 || ::tcgetattr(fd_, &mode) != 0) {
            return false;
        }
        ::cfmakeraw(&mode);
        return ::tcsetattr(fd_, TCSANOW, &mode) == 0;
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void send(const Bytes& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Exactly `count` bytes, or fewer when the reply limit passes first.
    Bytes receive(std::size_t count) {
        Bytes bytes;
        std::uint8_t buffer[512];
        while (bytes.size() < count && wait_readable(fd_)) {
            const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    static bool wait_readable(int fd) {
        pollfd wait{fd, POLLIN, 0};
        return ::poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(k_reply_limit).count())) == 1;
    }

    // The first line a program writes to `fd`, without its end; empty when none came in time.
    static std::string first_line_of(int fd) {
        std::string line;
        char c;
        while (wait_readable(fd) && ::read(fd, &c, 1) == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return {};
    }

private:
    int fd_ = -1;
};

}  // namespace velmora::stb_sim::test
