// Runs the real velmora-stb-sim as a child: its standard input a pipe (or /dev/null, or closed), its
// first output line read for the pseudo-terminal's path, that path opened raw as the host would, its
// log kept in a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/stb_sim/box_line.h"
#include "tests/stb_sim/wire.h"

extern char** environ;

namespace velmora::stb_sim::test {

// Generous, as k_reply_limit.
inline constexpr std::chrono::seconds k_exit_limit{15};
inline constexpr std::chrono::milliseconds k_exit_poll{20};

// Whether `file` holds `text` within the limit: looked at again each time the file is written to.
inline bool wait_for_text_in(const std::filesystem::path& file, const std::string& text,
                             std::chrono::milliseconds limit = k_exit_limit) {
    const auto holds = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {}).find(text) != std::string::npos;
    };
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, file.c_str(), IN_MODIFY) < 0) {
        ADD_FAILURE() << "cannot watch " << file;
        if (watch >= 0) {
            ::close(watch);
        }
        return false;
    }
    const auto give_up = std::chrono::steady_clock::now() + limit;
    bool found = holds();
    while (!found) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        pollfd written{watch, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&written, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        found = holds();
    }
    ::close(watch);
    return found;
}

// What the child gets as its standard input.
enum class SimInput { pipe, dev_null, closed };

class SimProcess {
public:
    SimProcess(std::vector<std::string> args, const std::filesystem::path& log,
               SimInput input_kind = SimInput::pipe) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        switch (input_kind) {
            case SimInput::pipe:
                ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
                break;
            case SimInput::dev_null:
                ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
                break;
            case SimInput::closed:
                ::posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
                break;
        }
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0600);
        args.insert(args.begin(), VELMORA_STB_SIM);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, VELMORA_STB_SIM, &actions, nullptr, argv.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }

    ~SimProcess() {
        close_line();
        close_input();
        if (output_ >= 0) {
            ::close(output_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The first line of standard output, without its end; empty when none came in time.
    std::string first_line() { return BoxLine::first_line_of(output_); }

    bool open_line(const std::string& path) { return line_.open(path); }
    void close_line() { line_.close(); }

    void type(const std::string& text) {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }

    void send(const Bytes& bytes) { line_.send(bytes); }
    // Exactly `count` bytes, or fewer when the reply limit passes first.
    Bytes receive(std::size_t count) { return line_.receive(count); }

    void signal(int number) { ::kill(pid_, number); }

    // Stops the program as a loaded machine can: true once it is stopped. SIGSTOP can be neither
    // caught nor ignored, so the child stops, or is found ended (left to wait_exit to collect).
    bool stop() {
        ::kill(pid_, SIGSTOP);
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return info.si_code == CLD_STOPPED;
    }
    void resume() { ::kill(pid_, SIGCONT); }

    // The exit status, or -1 (and the child killed) when it does not end within the limit.
    int wait_exit() {
        const auto give_up = std::chrono::steady_clock::now() + k_exit_limit;
        while (std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(k_exit_poll);
        }
        return -1;
    }

private:
    static bool wait_readable(int fd) { return BoxLine::wait_readable(fd); }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    BoxLine line_;
};

}  // namespace velmora::stb_sim::test
