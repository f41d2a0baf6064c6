// The real program on its own pseudo-terminal, driven as the host drives the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "config/config_block.h"
#include "tests/stb_sim/sim_process.h"
#include "tests/support/temp_directory.h"
#include "tools/velmora-stb-sim/sim_box.h"

namespace velmora::stb_sim::test {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(dir_ / "record"); }

    std::string log() const {
        std::ifstream in(dir_ / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static Bytes slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The file once it is there: the program renames it into place whole.
    Bytes wait_for(const fs::path& path) const {
        const auto give_up = std::chrono::steady_clock::now() + k_reply_limit;
        while (!fs::exists(path) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(k_exit_poll);
        }
        return slurp(path);
    }

    velmora::testing::TempDirectory temp_dir;
    fs::path dir_ = temp_dir.path();
};

TEST_F(ProgramTest, BootsTakesTheClientAnswersTheHandshakeAndRecordsTheBlock) {
    SimProcess sim({"--record", (dir_ / "record").string()}, dir_ / "log.txt");
    const std::string path = sim.first_line();
    ASSERT_FALSE(path.empty()) << log();
    ASSERT_TRUE(sim.open_line(path)) << path;

    sim.type("reset\n");
    ASSERT_EQ(sim.receive(1), Bytes{k_sync_byte}) << log();
    const Bytes client = pattern(20000, 7);
    sim.send(Bytes{k_sync_answer} + client_image(client));

    sim.send(command_frame(80, k_handshake_text));
    EXPECT_EQ(sim.receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text) << log();

    sim.send(command_frame(81, k_block_announcement));
    EXPECT_EQ(sim.receive(6), k_ok_ok) << log();
    const Bytes block = pattern(k_config_block_size, 11);
    const Bytes framed = data_block(block);
    // In the host's three pieces.
    sim.send(Bytes(framed.begin(), framed.begin() + 2));
    sim.send(Bytes(framed.begin() + 2, framed.end() - 4));
    sim.send(Bytes(framed.end() - 4, framed.end()));
    EXPECT_EQ(sim.receive(1), Bytes{0}) << log();

    EXPECT_EQ(wait_for(dir_ / "record" / "block.bin"), block);
    EXPECT_EQ(wait_for(dir_ / "record" / "client.bin"), client);

    sim.send(command_frame(89, text_bytes("1")));
    EXPECT_EQ(sim.receive(6), k_ok_ok);
    sim.type("key 3412 0x05\n");
    EXPECT_EQ(sim.receive(4), (Bytes{0x12, 0x34, 0x05, 0x00})) << log();

    sim.type("quit\n");
    EXPECT_EQ(sim.wait_exit(), 0) << log();
    const std::string text = log();
    for (const char* line : {"sim: sync sent", "sim: client 20000 bytes", "sim: command 80 ok",
                             "sim: block 1564 bytes crc ok"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(ProgramTest, ResetsByItselfWithResetAfter) {
    SimProcess sim({"--reset-after", "0", "--baud", "0", "--fault", "garbage-before-sync"}, dir_ / "log.txt");
    const std::string path = sim.first_line();
    ASSERT_TRUE(sim.open_line(path)) << path;
    const Bytes sent = sim.receive(k_garbage_bytes + 1);
    ASSERT_EQ(sent.size(), k_garbage_bytes + 1) << log();
    EXPECT_EQ(sent.back(), k_sync_byte);
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0) << log();
}

// A host that stops in the middle of the client (its server restarted, its cable pulled) leaves
// bytes on their way to the box. The box booted again starts with an empty input, as a real box's
// UART does: none of the old client's bytes is read as the new boot's sync answer or client header.
TEST_F(ProgramTest, AResetDropsTheBytesOfTheTransferItInterrupted) {
    // 9600 baud: the old client's bytes would take the line seconds to deliver.
    SimProcess sim({"--baud", "9600"}, dir_ / "log.txt");
    const std::string path = sim.first_line();
    ASSERT_FALSE(path.empty()) << log();
    ASSERT_TRUE(sim.open_line(path)) << path;

    sim.type("reset\n");
    ASSERT_EQ(sim.receive(1), Bytes{k_sync_byte}) << log();
    // Read after a reset, these would answer the sync and announce a client far over the limit.
    const Bytes interrupted = Bytes(2000, k_sync_answer) + Bytes(1000, 0xFF);
    sim.send(Bytes{k_sync_answer} + le32(20000) + le32(0) + le32(0) + interrupted);

    sim.type("reset\n");
    ASSERT_EQ(sim.receive(1), Bytes{k_sync_byte}) << log();
    const Bytes client = pattern(100, 5);
    sim.send(Bytes{k_sync_answer} + client_image(client));
    sim.send(command_frame(80, k_handshake_text));
    EXPECT_EQ(sim.receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text) << log();

    sim.type("quit\n");
    EXPECT_EQ(sim.wait_exit(), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("sim: client 100 bytes"), std::string::npos) << text;
    EXPECT_EQ(text.find("refused"), std::string::npos) << text;
}

// A box on a loaded machine may be held up for a second or two while the host goes on writing. The
// box judges the host's pauses by what waits on its line, not by its own stalls: what the host wrote
// in time is taken when the box runs again, and a host that really paused is still given up on.
class StalledBoxTest : public ProgramTest {
protected:
    // A box serving its line at `baud`, logging to `log_file`; unpaced, what the host writes at once
    // reaches the box at once.
    static void start(std::optional<SimProcess>& sim, const fs::path& log_file, const std::string& baud) {
        sim.emplace(std::vector<std::string>{"--baud", baud}, log_file);
        const std::string path = sim->first_line();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(sim->open_line(path)) << path;
        sim->type("reset\n");
        ASSERT_EQ(sim->receive(1), Bytes{k_sync_byte});
        sim->send(Bytes{k_sync_answer} + client_image(pattern(100, 3)));
    }
    void start(const std::string& baud = "0") {
        ASSERT_NO_FATAL_FAILURE(start(sim_, dir_ / "log.txt", baud)) << log();
        // A twin box, running all along, tells when a box that was not held up gave up on a frame:
        // longer than both the frame gap and the LED map's resend wait.
        ASSERT_NO_FATAL_FAILURE(start(twin_, twin_log(), "0"));
    }
    // A handshake answered, with the first bytes of the next frame in the same write: once the
    // answer is back the box holds them as a frame begun.
    static void begin_frame(SimProcess& sim, const Bytes& frame) {
        sim.send(command_frame(80, k_handshake_text) + Bytes(frame.begin(), frame.begin() + k_begun));
        ASSERT_EQ(sim.receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text);
    }
    void begin_frame(const Bytes& frame) { ASSERT_NO_FATAL_FAILURE(begin_frame(*sim_, frame)) << log(); }
    // Returns once a box that ran on has dropped a frame begun now: the held-up box missed its
    // deadlines.
    void let_the_deadlines_pass() {
        ASSERT_NO_FATAL_FAILURE(begin_frame(*twin_, command_frame(80, k_handshake_text)));
        ASSERT_TRUE(wait_for_text_in(twin_log(), "sim: partial frame dropped"))
            << "the running box kept its frame begun";
    }
    fs::path twin_log() const { return dir_ / "twin.txt"; }

    static constexpr std::ptrdiff_t k_begun = 5;
    // An unknown command: refused, an answer no other frame here gets.
    const Bytes k_unknown_frame = command_frame(0x2A);
    const Bytes k_unknown_answer{0, 0, 0, 1, 0, 0};
    std::optional<SimProcess> sim_;
    std::optional<SimProcess> twin_;
};

TEST_F(StalledBoxTest, TakesTheRestOfAFrameWrittenWhileItWasHeldUp) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Bytes frame = command_frame(80, k_handshake_text);
    ASSERT_NO_FATAL_FAILURE(begin_frame(frame));

    ASSERT_TRUE(sim_->stop()) << log();
    sim_->send(Bytes(frame.begin() + k_begun, frame.end()));
    ASSERT_NO_FATAL_FAILURE(let_the_deadlines_pass());
    sim_->resume();

    EXPECT_EQ(sim_->receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text) << log();
    EXPECT_EQ(log().find("partial frame dropped"), std::string::npos) << log();
}

// On a paced line too, where the receipt read after the stall still has to cross the line.
class StalledBoxMapTest : public StalledBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StalledBoxMapTest, DoesNotSendItsLedMapAgainWhenItsReceiptCameWhileItWasHeldUp) {
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    sim_->send(command_frame(84));
    ASSERT_EQ(sim_->receive(6), k_ok_ok) << log();
    for (int step = 0; step < k_led_map_steps; ++step) {
        sim_->send(command_frame(85, Bytes{0}));
        ASSERT_EQ(sim_->receive(9), k_ok_ok + k_ok) << "step " << step << "\n" << log();
    }
    const LedMap font = font_led_map();
    ASSERT_EQ(sim_->receive(2 + k_led_map_size + 4), data_block(Bytes(font.begin(), font.end()))) << log();

    ASSERT_TRUE(sim_->stop()) << log();
    sim_->send(Bytes{k_led_map_received} + k_unknown_frame);
    ASSERT_NO_FATAL_FAILURE(let_the_deadlines_pass());
    sim_->resume();

    // Sent again, the map would come before this answer.
    EXPECT_EQ(sim_->receive(k_unknown_answer.size()), k_unknown_answer) << log();
    EXPECT_NE(log().find("sim: LED map taken"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Bauds, StalledBoxMapTest, ::testing::Values("0", "115200"),
                         [](const auto& info) { return std::string("baud_") + info.param; });

TEST_F(StalledBoxTest, StillDropsAFrameWhoseRestTheHostWroteAfterTheGap) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Bytes frame = command_frame(80, k_handshake_text);
    const Bytes rest(frame.begin() + k_begun, frame.end());
    // Read on its own, the rest is stray bytes: none of them starts a frame.
    ASSERT_EQ(std::count(rest.begin(), rest.end(), 0x23), 0);
    ASSERT_NO_FATAL_FAILURE(begin_frame(frame));

    // The host's own pause, the box running: over once the box has given up on the frame.
    ASSERT_TRUE(wait_for_text_in(dir_ / "log.txt", "sim: partial frame dropped")) << log();
    sim_->send(rest + k_unknown_frame);

    // Taken as the end of the handshake, the rest would bring the handshake's answer first.
    EXPECT_EQ(sim_->receive(k_unknown_answer.size()), k_unknown_answer) << log();
    EXPECT_NE(log().find("sim: partial frame dropped"), std::string::npos) << log();
}

struct Ending {
    const char* name;
    int signal;
};

void PrintTo(const Ending& c, std::ostream* os) {
    *os << c.name;
}

class ProgramEndTest : public ProgramTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProgramEndTest, EndsCleanly) {
    SimProcess sim({}, dir_ / "log.txt");
    ASSERT_FALSE(sim.first_line().empty()) << log();
    sim.signal(GetParam().signal);
    EXPECT_EQ(sim.wait_exit(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndTest,
                         ::testing::Values(Ending{"sigint", SIGINT}, Ending{"sigterm", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A simulator started from a script or a service has no console, or one that ends: it serves its line
// on until it is stopped.
struct NoConsole {
    const char* name;
    SimInput input;
};

void PrintTo(const NoConsole& c, std::ostream* os) {
    *os << c.name;
}

class ProgramWithoutConsoleTest : public ProgramTest, public ::testing::WithParamInterface<NoConsole> {};

TEST_P(ProgramWithoutConsoleTest, ServesTheLineUntilStopped) {
    // The reset comes well after the end of the input was seen.
    SimProcess sim({"--reset-after", "1", "--baud", "0"}, dir_ / "log.txt", GetParam().input);
    const std::string path = sim.first_line();
    ASSERT_TRUE(sim.open_line(path)) << path << "\n" << log();
    sim.close_input();
    ASSERT_EQ(sim.receive(1), Bytes{k_sync_byte}) << log();
    // The whole line is the box's: none of the host's bytes is taken for a console line.
    sim.send(Bytes{k_sync_answer} + client_image(pattern(3000, 5)));
    sim.send(command_frame(80, k_handshake_text));
    EXPECT_EQ(sim.receive(6 + k_handshake_text.size()), k_ok_ok + k_handshake_text) << log();

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0) << log();
    EXPECT_NE(log().find("sim: stopped by a signal"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProgramWithoutConsoleTest,
                         ::testing::Values(NoConsole{"input_closed_by_its_writer", SimInput::pipe},
                                           NoConsole{"dev_null", SimInput::dev_null},
                                           NoConsole{"no_descriptor", SimInput::closed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::stb_sim::test
