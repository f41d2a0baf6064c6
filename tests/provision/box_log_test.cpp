// The production line's log on real files: runs that share one log, and that log moved away between
// their lines, as logrotate's "create" does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tools/velmora-provision/box_log.h"

namespace velmora::provision {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How many lines of `text` hold `part`.
std::size_t lines_with(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (text.substr(start, end - start).find(part) != std::string::npos) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

BoxRecord box_on(const std::string& port) {
    BoxRecord box;
    box.port = port;
    box.result = BoxResult::done;
    return box;
}

// Two runs append to one log; the log is moved away between their boxes. Each run opens the log
// again at its path (one file for both), says so once, and no line is lost or written twice.
TEST(BoxLogTest, RunsSharingALogFollowItWhenItIsMoved) {
    velmora::testing::TempDirectory dir;
    const fs::path log = dir.path() / "boxes.jsonl";
    const fs::path moved = dir.path() / "boxes.jsonl.1";
    std::vector<std::string> notices;
    std::vector<std::string> errors;
    BoxLog first([&](const std::string& text) { errors.push_back(text); },
                 [&](const std::string& text) { notices.push_back(text); });
    BoxLog second([&](const std::string& text) { errors.push_back(text); },
                  [&](const std::string& text) { notices.push_back(text); });
    std::string error;
    ASSERT_TRUE(first.open(log.string(), error)) << error;
    ASSERT_TRUE(second.open(log.string(), error)) << error;
    first.write_box(box_on("first-a"));
    second.write_box(box_on("second-a"));
    fs::rename(log, moved);
    first.write_box(box_on("first-b"));
    second.write_box(box_on("second-b"));
    first.write_summary();
    second.write_summary();

    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(notices.size(), 2u);
    for (const std::string& notice : notices) {
        EXPECT_NE(notice.find("the log " + log.string() + " was moved or deleted"), std::string::npos)
            << notice;
    }
    const std::string before = slurp(moved);
    const std::string after = slurp(log);
    EXPECT_EQ(lines_with(before, "\"port\":\"first-a\""), 1u) << before;
    EXPECT_EQ(lines_with(before, "\"port\":\"second-a\""), 1u) << before;
    EXPECT_EQ(lines_with(before, "\"type\""), 2u) << before;
    EXPECT_EQ(lines_with(after, "\"port\":\"first-b\""), 1u) << after;
    EXPECT_EQ(lines_with(after, "\"port\":\"second-b\""), 1u) << after;
    EXPECT_EQ(lines_with(after, "\"type\":\"summary\""), 2u) << after;
    EXPECT_EQ(lines_with(after, "\"type\""), 4u) << after;
}

// Times are kept to the millisecond, as the timestamps beside them are.
TEST(BoxLogTest, TimesAreToTheMillisecond) {
    BoxRecord box = box_on("p");
    box.elapsed = std::chrono::nanoseconds(3'846'499'999);
    EXPECT_NE(BoxLog::box_line(box).find("\"seconds\":3.846,"), std::string::npos) << BoxLog::box_line(box);
    BoxTally tally;
    tally.boxes = tally.done = 3;
    tally.done_seconds = 10.0;
    EXPECT_NE(BoxLog::summary_line(tally).find("\"average_seconds\":3.333,"), std::string::npos)
        << BoxLog::summary_line(tally);
}

}  // namespace
}  // namespace velmora::provision
