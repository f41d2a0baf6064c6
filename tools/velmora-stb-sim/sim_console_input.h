// The simulator's console: the command lines a user types on its standard input, read only while
// someone can type them.
//
// Callers may rely on:
// - A terminal is read only while this process is in the terminal's foreground process group, so a
//   simulator started with `&` in an interactive shell is never stopped for reading its terminal
//   (SIGTTIN) and leaves what is typed to the shell. Brought to the foreground (`fg`), it reads within
//   k_foreground_check; sent back (Ctrl+Z, `bg`), it stops reading. For a terminal the process ignores
//   SIGTTIN from construction on, so a read that races with `bg` fails (EIO) instead of stopping it.
// - A pipe, a FIFO or a file is read to its end. The end of the input, an input that has nothing
//   (/dev/null) and a closed descriptor end the console only: ended() turns true, wait_fd() is -1 from
//   then on, and the caller's run goes on.
// - read() hands out whole lines without their '\n'; a last line without one comes at the end.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora::stb_sim {

// How often a console in the background looks whether it has been brought to the foreground.
inline constexpr std::chrono::milliseconds k_foreground_check{200};

class ConsoleInput {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConsoleInput(int fd);

    // The descriptor to wait on for input now, or -1 (no console, or a terminal this process is in the
    // background of). Looks again at the terminal's foreground when next_check() has passed.
    int wait_fd(Clock::time_point now);
    // When wait_fd() should be asked again although nothing arrived: while in a terminal's background.
    std::optional<Clock::time_point> next_check() const;

    // What came, after a wait on wait_fd() reported `revents`.
    std::vector<std::string> read(short revents);

    bool ended() const { return kind_ == Kind::none; }

private:
    enum class Kind { none, terminal, stream };

    bool in_foreground() const;
    void end(std::vector<std::string>& lines);

    int fd_;
    Kind kind_;
    bool foreground_ = false;
    Clock::time_point next_check_{};
    std::string pending_;
};

}  // namespace velmora::stb_sim
