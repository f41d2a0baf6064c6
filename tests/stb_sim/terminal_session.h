// A terminal session as an interactive shell makes one, with velmora-stb-sim started as a `&` job: a
// pseudo-terminal whose session leader holds it as its controlling terminal and keeps its foreground,
// and the simulator in a process group of its own with that terminal as its standard input. The test
// types on the terminal's master side, as a user at the keyboard, and has the leader hand the
// foreground to the simulator (`fg`) or take it back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/stb_sim/sim_process.h"

namespace velmora::stb_sim::test {

class TerminalSession {
public:
    enum class Foreground : char { leader = 'l', sim = 's' };

    TerminalSession(std::vector<std::string> args, const std::filesystem::path& log) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        const std::string terminal = ::ptsname(master_);
        // Looks at the terminal's input without reading it, and without becoming anyone's terminal.
        watch_ = ::open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        int output[2];
        int control[2];
        int report[2];
        if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0 ||
            ::pipe2(report, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        args.insert(args.begin(), VELMORA_STB_SIM);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        // Between fork and exec only async-signal-safe calls.
        leader_ = ::fork();
        if (leader_ == 0) {
            ::setsid();
            const int tty = ::open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
            const pid_t sim = ::fork();
            if (sim == 0) {
                ::setpgid(0, 0);
                ::dup2(tty, STDIN_FILENO);
                ::dup2(output[1], STDOUT_FILENO);
                ::dup2(log_fd, STDERR_FILENO);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            ::setpgid(sim, sim);
            // As a shell does: taking the foreground back from a job is done from the background.
            ::signal(SIGTTOU, SIG_IGN);
            [[maybe_unused]] ssize_t ignored = ::write(report[1], &sim, sizeof sim);
            char request;
            while (::read(control[0], &request, 1) == 1) {
                const pid_t to = static_cast<Foreground>(request) == Foreground::sim ? sim : ::getpgrp();
                const char done = ::tcsetpgrp(tty, to) == 0 ? request : '!';
                ignored = ::write(report[1], &done, 1);
            }
            ::_exit(0);
        }
        ::close(output[1]);
        ::close(control[0]);
        ::close(report[1]);
        ::close(log_fd);
        output_ = output[0];
        control_ = control[1];
        report_ = report[0];
        if (!wait_readable(report_) || ::read(report_, &sim_, sizeof sim_) != sizeof sim_) {
            ADD_FAILURE() << "the session did not start the simulator";
        }
    }

    ~TerminalSession() {
        if (sim_ > 0) {
            ::kill(sim_, SIGKILL);
        }
        for (const int fd : {control_, report_, output_, watch_, master_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (leader_ > 0) {
            ::kill(leader_, SIGKILL);
            ::waitpid(leader_, nullptr, 0);
        }
    }

    // The first line of the simulator's standard output, without its end; empty when none came in time.
    std::string first_line() { return BoxLine::first_line_of(output_); }

    // As typed at the keyboard; returns once a whole line of it is waiting to be read on the terminal,
    // so that a job polling the terminal has been woken for it.
    void type_line(const std::string& text) {
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ASSERT_TRUE(wait_readable(watch_)) << "the typed line did not reach the terminal";
    }

    // Returns once the leader has made the change.
    void give_foreground(Foreground to) {
        const char request = static_cast<char>(to);
        char done = 0;
        ASSERT_EQ(::write(control_, &request, 1), 1);
        ASSERT_TRUE(wait_readable(report_) && ::read(report_, &done, 1) == 1 && done == request)
            << "the session leader could not hand over the foreground";
    }

    // The process state letter of the simulator ('T' when stopped), from /proc.
    char sim_state() const {
        std::ifstream in("/proc/" + std::to_string(sim_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t after_name = text.rfind(") ");
        return after_name == std::string::npos ? '?' : text[after_name + 2];
    }

    void signal(int number) { ::kill(sim_, number); }

    // The simulator is the leader's child, so it cannot be waited for here: its pidfd turns readable
    // when it ends. False when it is still running at the limit.
    bool wait_gone() const {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, sim_, 0));
        if (pidfd < 0) {
            return errno == ESRCH;  // already gone
        }
        pollfd ended{pidfd, POLLIN, 0};
        const int ready =
            ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(k_exit_limit).count()));
        ::close(pidfd);
        return ready == 1;
    }

private:
    static bool wait_readable(int fd) { return BoxLine::wait_readable(fd); }

    int master_ = -1;
    int watch_ = -1;
    int output_ = -1;
    int control_ = -1;
    int report_ = -1;
    pid_t leader_ = -1;
    pid_t sim_ = -1;
};

}  // namespace velmora::stb_sim::test
