// The link against the line itself, through the host's "com connector" and the simulated box: a port
// that never opened is shown closed until it opens, and a box whose line takes in 3 % slower than its
// baud rate still gets a long client.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/com_connector.h"
#include "host/host_registry.h"
#include "link/agent/link_agent.h"
#include "link/agent/link_timing.h"
#include "tests/e2e/panel_bench.h"
#include "tests/link/link_fakes.h"
#include "tests/plugin/view_fixture.h"
#include "tests/stb_sim/sim_process.h"

namespace velmora::e2e_test {
namespace {

// "Connect with Panel" with no port open (a device that does not exist, a network port refused by
// its server): the connector never announced a close, and the indicator still follows the port.
TEST_F(PanelLinkTest, APortThatNeverOpenedIsShownClosedUntilItOpens) {
    ASSERT_NO_FATAL_FAILURE(start_sim({}, false));
    QString error;
    EXPECT_FALSE(connector.open(QString::fromStdString((dir / "no-such-port").string()), line_baud, error));
    ASSERT_NO_FATAL_FAILURE(make_view());
    ASSERT_NO_FATAL_FAILURE(parse());
    click(view, main_form_id::k_connect_button);
    EXPECT_EQ(link_shown(), "Link: port closed");

    ASSERT_TRUE(connector.open(QString::fromStdString(sim_line), line_baud, error)) << error.toStdString();
    EXPECT_TRUE(wait_until([&] { return link_shown() == "Link: waiting for reset"; })) << link_shown();
    sim->type("reset\n");
    ASSERT_TRUE(wait_until([this] { return connected(); })) << texts << "\nsim: " << sim_log();
    EXPECT_TRUE(wait_until([&] { return link_shown() == "Link: connected"; })) << link_shown();
}

// Fast enough for a test, slow enough to pace: the largest client needs about ten seconds.
constexpr int k_fast_baud = 2'000'000;
constexpr int k_slow_percent = 3;
// The pseudo-terminal holds about 20 KiB that the host counts as gone: the client must be long for a
// 3 % slow line to show through it.
constexpr std::size_t k_long_client_size = 2'097'140;

// The line's whole time is the box's: with no fixed part in the limit, only its share of the line
// time carries the slow line. A limit of the line time alone (plus any margin shorter than the
// slowness) fails this download.
TEST(SlowLineTest, ABoxTakingInThreePercentSlowStillGetsALongClient) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::filesystem::path dir(temp.path().toStdString());
    const std::filesystem::path record_dir = dir / "record";
    std::filesystem::create_directory(record_dir);
    Bytes client(k_long_client_size);
    for (std::size_t i = 0; i < client.size(); ++i) {
        client[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    const std::filesystem::path client_file = dir / "velmora.bin";
    plugin_test::write_bytes(client_file, client);

    stb_sim::test::SimProcess sim({"--baud", std::to_string(k_fast_baud), "--slow-input",
                                   std::to_string(k_slow_percent), "--record", record_dir.string()},
                                  dir / "sim.log");
    const std::string line = sim.first_line();
    ASSERT_FALSE(line.empty());

    HostRegistry registry;
    link_test::FakeOutput output(&registry);
    ComConnector connector(&registry);
    QString error;
    ASSERT_TRUE(connector.open(QString::fromStdString(line), k_fast_baud, error)) << error.toStdString();
    link_test::FakeOwner owner;
    LinkTiming timing;
    timing.send_margin = std::chrono::milliseconds(0);
    timing.client_start_wait = std::chrono::milliseconds(100);
    {
        link_agent agent(owner, &registry, timing);
        agent.set_client_path(client_file);
        agent.go_online();
        sim.type("reset\n");
        // The handshake begins only once the whole client went; what follows it is not this test's.
        const bool done = wait_until([&] {
            return output.count("Start to check serial...\n") == 1 ||
                   (!agent.connecting() && !owner.upg_info().empty());
        });
        EXPECT_TRUE(done && output.count("Start to check serial...\n") == 1)
            << testing::PrintToString(output.texts()) << "\nboxes: " << testing::PrintToString(owner.boxes());
        EXPECT_TRUE(wait_until([&] {
            std::error_code error;
            return std::filesystem::file_size(record_dir / "client.bin", error) == client.size();
        })) << "the box did not record the whole client";
        owner.release_boxes();
        agent.shutdown();
        registry.unregister_component(&agent);
    }
    EXPECT_EQ(plugin_test::read_bytes(record_dir / "client.bin"), client);
    connector.close();
    registry.unregister_component(&connector);
    registry.unregister_component(&output);
}

}  // namespace
}  // namespace velmora::e2e_test
