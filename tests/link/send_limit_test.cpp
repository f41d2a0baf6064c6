// How long a send waits for its completion report: its time on the line, a share of that time and a
// fixed part, so a line a few percent slower than its nominal rate still completes a long send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/agent/link_frames.h"
#include "link/agent/link_line.h"
#include "link/agent/link_timing.h"

namespace velmora::link_test {
namespace {

using std::chrono::milliseconds;

// USB adapters are often this far off their nominal rate.
constexpr std::int64_t k_slow_line_percent = 3;

struct LimitCase {
    const char* name;
    std::size_t bytes;
    std::uint32_t baud;
    milliseconds line_time;
    milliseconds limit;
};

class SendLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(SendLimitTest, ALineAFewPercentSlowStillCompletesItsSend) {
    const LimitCase& c = GetParam();
    const LinkTiming timing;
    const milliseconds line_time = LinkLine::line_time(c.bytes, c.baud);
    EXPECT_EQ(line_time, c.line_time);
    EXPECT_EQ(timing.send_limit(line_time), c.limit);
    // What the slow line needs, with the fixed part still to spare.
    const milliseconds slow_line_time{
        (line_time.count() * (k_percent + k_slow_line_percent) + k_percent - 1) / k_percent};
    EXPECT_GE(timing.send_limit(line_time), slow_line_time + timing.send_margin);
}

// line time = bytes * 10 bits / baud, rounded up; limit = line time + 5 % of it (rounded up) + 2 s.
INSTANTIATE_TEST_SUITE_P(
    Sends, SendLimitTest,
    testing::Values(
        // About three minutes: a 1.1 % slow line alone passes a fixed 2 s margin.
        LimitCase{"largest_client_at_115200", k_client_buffer_size, 115200, milliseconds(182045),
                  milliseconds(182045 + 9103 + 2000)},
        LimitCase{"block_at_9600", 1564, 9600, milliseconds(1630), milliseconds(1630 + 82 + 2000)},
        LimitCase{"command_frame_at_115200", 22, 115200, milliseconds(2), milliseconds(2 + 1 + 2000)},
        // A port that answers no baud rate is taken as 9600.
        LimitCase{"unknown_baud", 1564, 0, milliseconds(1630), milliseconds(1630 + 82 + 2000)}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(SendLimitTest, TestsMayShortenTheFixedPartAndTheShare) {
    LinkTiming timing;
    timing.send_margin = milliseconds(0);
    timing.send_margin_percent = 0;
    EXPECT_EQ(timing.send_limit(milliseconds(1000)), milliseconds(1000));
    timing.send_margin_percent = 10;
    EXPECT_EQ(timing.send_limit(milliseconds(1001)), milliseconds(1001 + 101));
}

}  // namespace
}  // namespace velmora::link_test
