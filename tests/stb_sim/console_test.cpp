// The simulator on a terminal it shares with a shell: started as a `&` job it serves its line without
// touching the terminal, and it takes typed commands only while it is in the foreground.
#include <gtest/gtest.h>

#include "tests/stb_sim/box_line.h"
#include "tests/stb_sim/terminal_session.h"
#include "tests/support/temp_directory.h"
#include "tools/velmora-stb-sim/sim_box.h"

namespace velmora::stb_sim::test {
namespace {

namespace fs = std::filesystem;

class ConsoleTest : public ::testing::Test {
protected:
    std::string log() const {
        std::ifstream in(dir / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    velmora::testing::TempDirectory temp_dir;
    fs::path dir = temp_dir.path();
};

TEST_F(ConsoleTest, ABackgroundJobServesItsLineAndReadsTheTerminalOnlyInTheForeground) {
    TerminalSession session({"--reset-after", "0", "--baud", "0"}, dir / "log.txt");
    const std::string path = session.first_line();
    BoxLine line;
    ASSERT_TRUE(line.open(path)) << path << "\n" << log();
    // The box answers a command: it runs, and its loop has gone round since the last thing typed.
    const auto answers = [&] {
        line.send(command_frame(80, k_handshake_text));
        ASSERT_EQ(line.receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text)
            << "the box stopped answering (state " << session.sim_state() << ")\n"
            << log();
    };
    // After a reset: the sync byte, the client, a command.
    const auto connect = [&] {
        ASSERT_EQ(line.receive(1), Bytes{k_sync_byte}) << "state " << session.sim_state() << "\n" << log();
        line.send(Bytes{k_sync_answer} + client_image(pattern(1000, 3)));
        answers();
    };
    ASSERT_NO_FATAL_FAILURE(connect());

    // Typed at the shell's prompt while the box runs in the background: a job that read it would be
    // stopped (SIGTTIN), and the shell would lose it.
    ASSERT_NO_FATAL_FAILURE(session.type_line("reset\n"));
    ASSERT_NO_FATAL_FAILURE(answers());
    ASSERT_NO_FATAL_FAILURE(session.give_foreground(TerminalSession::Foreground::sim));
    ASSERT_NO_FATAL_FAILURE(connect());

    // Back in the background (Ctrl+Z, `bg`): the next line waits for the next `fg`.
    ASSERT_NO_FATAL_FAILURE(session.give_foreground(TerminalSession::Foreground::leader));
    ASSERT_NO_FATAL_FAILURE(session.type_line("reset\n"));
    ASSERT_NO_FATAL_FAILURE(answers());
    ASSERT_NO_FATAL_FAILURE(session.give_foreground(TerminalSession::Foreground::sim));
    ASSERT_NO_FATAL_FAILURE(connect());

    session.signal(SIGTERM);
    EXPECT_TRUE(session.wait_gone()) << log();
    EXPECT_NE(log().find("sim: stopped by a signal"), std::string::npos) << log();
}

}  // namespace
}  // namespace velmora::stb_sim::test
