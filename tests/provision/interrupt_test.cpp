// velmora-provision over time: --repeat box after box on one port, Ctrl-C in the middle of an upload,
// a port that vanishes in the middle of a box while another port goes on, and a log rotated between
// two boxes.
#include "tests/provision/provision_fixture.h"

namespace velmora::provision::test {
namespace {

TEST_F(ProvisionTest, RepeatConfiguresBoxAfterBoxUntilInterrupted) {
    const std::string line = add_box({"--baud", "0"});
    ASSERT_FALSE(line.empty());
    auto run = provision({"--port", line, "--repeat"});
    for (std::size_t box = 1; box <= 3; ++box) {
        SCOPED_TRACE("box " + std::to_string(box));
        // The box is reset only once the station asks for it.
        ASSERT_NO_FATAL_FAILURE(reset_and_finish(*run, box));
        EXPECT_EQ(log_lines().size(), box) << "each box is in the log as soon as it ends";
    }
    run->signal(SIGINT);
    EXPECT_EQ(run->wait_exit(), 0) << out() << err();

    const std::vector<nlohmann::json> lines = log_lines();
    ASSERT_EQ(lines.size(), 4u) << slurp(log_);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].at("result"), "done");
        EXPECT_EQ(lines[i].at("port"), line);
    }
    EXPECT_EQ(lines[3].at("type"), "summary");
    EXPECT_EQ(lines[3].at("boxes"), 3);
    EXPECT_EQ(lines[3].at("done"), 3);
    EXPECT_EQ(bytes_of(records_[0] / "block.bin"), expected_block(""));
}

struct StopCase {
    const char* name;
    int signal;
    bool json;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class ProvisionStopTest : public ProvisionTest, public ::testing::WithParamInterface<StopCase> {};

// Ctrl-C, a kill, and a dropped SSH session of the line PC all end the run the same way. The box cut
// short is counted apart from the failed ones, in the log, below the board and in --json: it is no
// fault of the box.
TEST_P(ProvisionStopTest, ASignalDuringTheUploadEndsCleanlyWithTheSummary) {
    const StopCase& c = GetParam();
    const std::string line = add_box({"--baud", "0", "--reset-after", "1", "--fault",
                                      "silent-after=" + std::to_string(k_bytes_before_block_ack)});
    ASSERT_FALSE(line.empty());
    // Retried, the upload would go on for ten acknowledgement waits: the signal comes in the middle.
    std::vector<std::string> args{"--port", line, "--on-block-timeout", "retry"};
    if (c.json) {
        args.push_back("--json");
    }
    auto run = provision(args);
    ASSERT_TRUE(run->watch([](const std::string& text) {
        return text.find("Start to send all configuration data...") != std::string::npos;
    })) << out();
    run->signal(c.signal);
    EXPECT_EQ(run->wait_exit(), 1) << out() << err();

    const std::vector<nlohmann::json> lines = log_lines();
    ASSERT_EQ(lines.size(), 2u) << slurp(log_);
    EXPECT_EQ(lines[0].at("result"), "interrupted");
    // The stop cuts the upload short; the agent may yet say so before the box is ended.
    std::vector<std::string> said = lines[0].at("messages").get<std::vector<std::string>>();
    if (said.back() == "\n transfer error ....\n") {
        said.pop_back();
    }
    EXPECT_EQ(said.back(), "Start to send all configuration data...\n") << lines[0].dump();
    const nlohmann::json& summary = lines[1];
    EXPECT_EQ(summary.at("type"), "summary");
    EXPECT_EQ(summary.at("boxes"), 1);
    EXPECT_EQ(summary.at("done"), 0);
    EXPECT_EQ(summary.at("failed"), 0);
    EXPECT_EQ(summary.at("interrupted"), 1);
    EXPECT_FALSE(fs::exists(records_[0] / "block.bin"));
    const std::string output = out();
    if (c.json) {
        const std::size_t last = output.rfind('\n', output.size() - 2);
        EXPECT_EQ(nlohmann::json::parse(output.substr(last + 1), nullptr, false), summary) << output;
    } else {
        EXPECT_NE(output.find("boxes 1  done 0  failed 0  interrupted 1  average"), std::string::npos)
            << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProvisionStopTest,
                         ::testing::Values(StopCase{"interrupt", SIGINT, false},
                                           StopCase{"terminate", SIGTERM, false},
                                           StopCase{"hang_up_json", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProvisionTest, APortThatVanishesEndsItsBoxAndTheOtherGoesOn) {
    const std::string vanishing = add_box({"--baud", "0", "--reset-after", "1"});
    const std::string staying = add_box({"--baud", "0", "--reset-after", "1"});
    ASSERT_FALSE(vanishing.empty());
    ASSERT_FALSE(staying.empty());
    auto run = provision({"--port", vanishing, "--port", staying});
    // Both boxes wait for the client to start when the first one's line disappears.
    ASSERT_TRUE(run->watch([](const std::string& text) { return count_of(text, "  handshake ") >= 2; }))
        << out();
    sims_[0]->signal(SIGKILL);
    EXPECT_EQ(run->wait_exit(), 1) << out() << err();

    const std::vector<nlohmann::json> lines = log_lines();
    ASSERT_EQ(lines.size(), 3u) << slurp(log_);
    for (std::size_t i = 0; i < 2; ++i) {
        if (lines[i].at("port") == vanishing) {
            EXPECT_EQ(lines[i].at("result"), "failed");
            const std::string said = lines[i].at("messages").back().get<std::string>();
            EXPECT_NE(said.find(vanishing), std::string::npos) << lines[i].dump();
            EXPECT_NE(said.find("closed: the device is gone"), std::string::npos) << said;
        } else {
            EXPECT_EQ(lines[i].at("result"), "done") << lines[i].dump();
        }
    }
    EXPECT_EQ(bytes_of(records_[1] / "block.bin"), expected_block(""));
}

TEST_F(ProvisionTest, RepeatReopensAPortThatComesBack) {
    // The port is a link, as a udev rule gives a USB adapter a fixed name; the new box's line takes
    // the old one's name as an adapter plugged in again does.
    const fs::path port = dir_ / "station-port";
    fs::create_symlink(add_box({"--baud", "0"}), port);
    auto run = provision({"--port", port.string(), "--repeat"});
    ASSERT_TRUE(run->watch([](const std::string& text) {
        return count_of(text, "Please reset the STB!") == 1;
    })) << out();
    sims_[0]->type("reset\n");
    ASSERT_TRUE(run->watch([](const std::string& text) { return count_of(text, "  done ") == 1; })) << out();
    // Pulled out while the station waits for the next reset.
    ASSERT_TRUE(run->watch([](const std::string& text) {
        return count_of(text, "Please reset the STB!") == 2;
    })) << out();
    // The link goes with the adapter, before its line does: the pseudo-terminal's number is free for
    // any other program at once, and the station must not find someone else's line behind the name.
    fs::remove(port);
    sims_[0]->signal(SIGKILL);
    // While it is away, the station says that it looks for it, and how often it has.
    ASSERT_TRUE(run->watch([&](const std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("  absent ") != std::string::npos &&
                line.find("reconnecting to " + port.string() + ": ") != std::string::npos &&
                line.ends_with(", attempt 3")) {
                return true;
            }
        }
        return false;
    })) << out();
    const std::string line = add_box({"--baud", "0"});
    fs::create_symlink(line, port);
    ASSERT_TRUE(run->watch([](const std::string& text) {
        return count_of(text, "Please reset the STB!") >= 3;
    })) << out();
    sims_[1]->type("reset\n");
    ASSERT_TRUE(run->watch([](const std::string& text) { return count_of(text, "  done ") == 2; })) << out();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait_exit(), 0) << out() << err();

    const std::vector<nlohmann::json> lines = log_lines();
    ASSERT_EQ(lines.size(), 3u) << slurp(log_);
    EXPECT_EQ(lines[0].at("result"), "done");
    EXPECT_EQ(lines[1].at("result"), "done");
    EXPECT_EQ(lines[2].at("boxes"), 2);
    EXPECT_EQ(bytes_of(records_[1] / "block.bin"), expected_block(""));
}

// What is done to the log between the first box and the second, as a user or logrotate does it.
enum class Rotation { moved, moved_and_created, deleted, copied_and_truncated };

struct RotationCase {
    const char* name;
    Rotation rotation;
    bool old_file_kept;  // the first box's line is still to be read somewhere
    bool reopened;       // the run has to open the log again and say so
};

void PrintTo(const RotationCase& c, std::ostream* out) {
    *out << c.name;
}

class ProvisionRotationTest : public ProvisionTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(ProvisionRotationTest, LinesAfterTheLogIsRotatedGoToItsPath) {
    const RotationCase& c = GetParam();
    const std::string line = add_box({"--baud", "0"});
    ASSERT_FALSE(line.empty());
    auto run = provision({"--port", line, "--repeat"});
    const fs::path old_log = log_ + ".1";
    for (std::size_t box = 1; box <= 2; ++box) {
        ASSERT_NO_FATAL_FAILURE(reset_and_finish(*run, box));
        if (box > 1) {
            break;
        }
        ASSERT_EQ(log_lines().size(), 1u);
        switch (c.rotation) {
            case Rotation::moved:
                fs::rename(log_, old_log);
                break;
            case Rotation::moved_and_created:
                fs::rename(log_, old_log);
                std::ofstream{log_};
                break;
            case Rotation::deleted:
                fs::remove(log_);
                break;
            case Rotation::copied_and_truncated:
                fs::copy_file(log_, old_log);
                fs::resize_file(log_, 0);
                break;
        }
    }
    run->signal(SIGINT);
    EXPECT_EQ(run->wait_exit(), 0) << out() << err();

    ASSERT_TRUE(fs::exists(log_)) << err();
    const std::vector<nlohmann::json> lines = log_lines();
    ASSERT_EQ(lines.size(), 2u) << slurp(log_);
    EXPECT_EQ(lines[0].at("type"), "box");
    EXPECT_EQ(lines[0].at("result"), "done");
    EXPECT_EQ(lines[1].at("type"), "summary");
    EXPECT_EQ(lines[1].at("boxes"), 2);
    if (c.old_file_kept) {
        EXPECT_EQ(count_of(slurp(old_log), "\n"), 1u) << slurp(old_log);
        EXPECT_EQ(count_of(slurp(old_log), "\"type\":\"box\""), 1u) << slurp(old_log);
    }
    const bool said = err().find("the log " + log_ + " was moved or deleted") != std::string::npos;
    EXPECT_EQ(said, c.reopened) << err();
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, ProvisionRotationTest,
    ::testing::Values(RotationCase{"moved", Rotation::moved, true, true},
                      RotationCase{"moved_and_created", Rotation::moved_and_created, true, true},
                      RotationCase{"deleted", Rotation::deleted, false, true},
                      RotationCase{"copied_and_truncated", Rotation::copied_and_truncated, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::provision::test
