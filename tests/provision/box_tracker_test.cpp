// One port's box record as the tracker keeps it from the news of the link and the connector, and
// the pauses between a station's looks for its port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/velmora-provision/box_tracker.h"
#include "tools/velmora-provision/progress_board.h"
#include "tools/velmora-provision/reconnect_backoff.h"

namespace velmora::provision {
namespace {

constexpr char k_reason[] = "Network port tcp://127.0.0.1:7000 closed: the server closed the connection";

struct LostCase {
    std::string name;
    std::vector<std::string> before;  // the link's texts before the connector's reason
    std::vector<std::string> after;   // and after it
};

class LostPortRecordTest : public testing::TestWithParam<LostCase> {};

// The link's failure and the connector's reason come on two threads, in either order: the record
// keeps every text, and its last word is why the box was lost.
TEST_P(LostPortRecordTest, TheReasonIsTheBoxsLastWordWhateverCameAfterIt) {
    const LostCase& c = GetParam();
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    {
        ProgressBoard board({"tcp://127.0.0.1:7000"}, ProgressStyle::plain, sink);
        BoxTracker tracker(0, "tcp://127.0.0.1:7000", ClientInfo{}, board, [] {});
        tracker.begin_box();
        for (const std::string& text : c.before) {
            tracker.on_text(text);
        }
        tracker.on_port_lost(k_reason);
        for (const std::string& text : c.after) {
            tracker.on_text(text);
        }
        BoxRecord kept;
        tracker.finish_box(BoxResult::failed, [&](const BoxRecord& record) { kept = record; });

        std::vector<std::string> expected = c.before;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        expected.push_back(k_reason);
        EXPECT_EQ(kept.messages, expected);
    }
    std::fclose(sink);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LostPortRecordTest,
    testing::Values(LostCase{"reason_last", {"Got sync byte!\n", "\n transfer error ....\n"}, {}},
                    LostCase{"link_failure_after_the_reason",
                             {"Got sync byte!\n"},
                             {"\n transfer error ....\n",
                              "\n!!The serial port is closed! Open it, then try again.\n"}},
                    LostCase{"nothing_before", {}, {"\n transfer error ....\n"}}),
    [](const testing::TestParamInfo<LostCase>& info) { return info.param.name; });

// The connector may say that the port closed before the station has begun the box on it. The loss
// is the port's: the box begun after it hears of it at once (a box that forgot it would wait for a
// reset on a closed port for ever), and its record says why. Only the next open forgets it.
TEST(PortLossTest, APortLostBeforeItsBoxBeganEndsThatBox) {
    constexpr std::chrono::seconds k_wait_limit{5};
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    {
        ProgressBoard board({"tcp://127.0.0.1:7000"}, ProgressStyle::plain, sink);
        BoxTracker tracker(0, "tcp://127.0.0.1:7000", ClientInfo{}, board, [] {});
        tracker.begin_port();
        tracker.on_port_lost(k_reason);
        tracker.begin_box();
        EXPECT_TRUE(tracker.wait_port_lost(k_wait_limit));
        EXPECT_EQ(tracker.lost_reason(), k_reason);
        BoxRecord kept;
        tracker.finish_box(BoxResult::failed, [&](const BoxRecord& record) { kept = record; });
        EXPECT_EQ(kept.messages, std::vector<std::string>{k_reason});

        tracker.begin_port();
        EXPECT_FALSE(tracker.port_lost());
        EXPECT_EQ(tracker.lost_reason(), "");
    }
    std::fclose(sink);
}

// A --repeat station looks for its port soon, then less often, never less than every few seconds.
TEST(ReconnectBackoffTest, PausesDoubleUpToTheLongestAndStartOverOnRestart) {
    using std::chrono::milliseconds;
    ReconnectBackoff backoff(ReconnectBackoff::Pauses{});
    const milliseconds expected[] = {milliseconds(500), milliseconds(1000), milliseconds(2000),
                                     milliseconds(4000), milliseconds(4000)};
    for (int i = 0; i < 5; ++i) {
        const ReconnectBackoff::Attempt attempt = backoff.next();
        EXPECT_EQ(attempt.number, i + 1);
        EXPECT_EQ(attempt.pause, expected[i]);
    }
    backoff.restart();
    const ReconnectBackoff::Attempt again = backoff.next();
    EXPECT_EQ(again.number, 1);
    EXPECT_EQ(again.pause, ReconnectBackoff::k_first_pause);
}

}  // namespace
}  // namespace velmora::provision
