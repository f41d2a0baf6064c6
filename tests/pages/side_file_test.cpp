#include "pages/models/side_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pages/models/page_set.h"
#include "tests/pages/page_message_print.h"
#include "tests/pages/test_blocks.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_directory.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const PageMessage k_cannot_open{MessageKind::refused, "Can't open binary file!", "error"};
const PageMessage k_too_short{MessageKind::refused, "The file is too short: a side file holds 1564 bytes!",
                              "error"};
const PageMessage k_too_long{MessageKind::refused, "The file is too long: a side file holds 1564 bytes!",
                             "error"};
const PageMessage k_load_done{MessageKind::success, "Load done!", "Success"};

// The page each kind belongs to, as the page tree names it.
struct KindPage {
    SideFileKind kind;
    const char* extension;
    const char* page;
};
constexpr KindPage k_kind_pages[] = {
    {SideFileKind::fp, "fp", "Front Panel"},   {SideFileKind::hw, "hw", "HW Info"},
    {SideFileKind::fpkey, "fpkey", "Key Map"}, {SideFileKind::ir1, "ir1", "Key Map"},
    {SideFileKind::ir2, "ir2", "Key Map"},     {SideFileKind::led, "led", "LED Map"},
};

PageMessage named_for_another(const KindPage& file, const KindPage& wanted) {
    return {MessageKind::refused,
            std::string("The file is a .") + file.extension + " file of the '" + file.page +
                "' page, not a ." + wanted.extension + " file!",
            "error"};
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A record every page takes: zeros or a pattern, with key counts its tables hold.
enum class Fill { zeros, pattern };
ConfigBlock takeable_record(Fill fill) {
    ConfigBlock record = fill == Fill::zeros ? ConfigBlock{} : test::patterned_block();
    for (const KeyTable* table : {&k_fp_key_table, &k_ir1_table, &k_ir2_table}) {
        record.set_u16(table->count_offset, 1);
    }
    return record;
}

// All a page holds that a side file reaches: what it shows and the record it would save.
struct PageState {
    std::map<std::string, std::string> shown;
    std::optional<PageMessage> built;
    ConfigBlock record;
    bool operator==(const PageState&) const = default;
};

PageState state_of(PageModel& page, SideFileKind kind) {
    PageState state{test::shown(page), std::nullopt, {}};
    state.built = page.build_side_record(kind, state.record);
    return state;
}

class SideFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, std::size_t size) const {
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + 1);
        }
        return write(name, bytes);
    }
    std::string write(const std::string& name, const ConfigBlock& record) const {
        return write(name, std::vector<char>(record.bytes.begin(), record.bytes.end()));
    }
    std::string write(const std::string& name, const std::vector<char>& bytes) const {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    velmora::testing::TempDirectory temp_dir;
    fs::path dir = temp_dir.path();
};

// Only a regular file is read: a FIFO would block the page for ever, and a directory, device or
// socket is no side file that could be opened, however long or short.
TEST_F(SideFileTest, WhatIsNoRegularFileCannotBeOpened) {
    test::SpecialFiles special;
    ASSERT_NO_FATAL_FAILURE(test::make_special_files(dir, ".fp", special));
    fs::create_directory(dir / "folder.fp");
    for (const std::string& path :
         {(dir / "missing.fp").string(), special.fifo.string(), (dir / "folder.fp").string(),
          std::string("/dev/null"), std::string("/dev/zero"), special.socket.string()}) {
        const auto read = read_side_file(path, SideFileKind::fp);
        ASSERT_TRUE(std::holds_alternative<PageMessage>(read)) << path;
        EXPECT_EQ(std::get<PageMessage>(read), k_cannot_open) << path;
    }
}

// Every side file is one record: a shorter file is cut off, a longer one (a flash image, a text
// picked by mistake) is no side file, and neither is taken for one.
TEST_F(SideFileTest, OnlyAFileOfOneRecordIsRead) {
    struct Case {
        std::size_t size;
        std::optional<PageMessage> refused;
    };
    for (const Case& c : {Case{0, k_too_short}, Case{1, k_too_short}, Case{1563, k_too_short},
                          Case{1564, std::nullopt}, Case{1565, k_too_long}, Case{5000, k_too_long}}) {
        SCOPED_TRACE(c.size);
        const auto read = read_side_file(write("side.hw", c.size), SideFileKind::hw);
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<PageMessage>(read));
            EXPECT_EQ(std::get<PageMessage>(read), *c.refused);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ConfigBlock>(read));
        const ConfigBlock& record = std::get<ConfigBlock>(read);
        for (std::size_t i = 0; i < record.bytes.size(); ++i) {
            ASSERT_EQ(record.bytes[i], static_cast<std::uint8_t>(i * 7 + 1)) << i;
        }
    }
}

// Each load button of every page given a file of each of the six kinds: its own kind loads, any
// other is refused before it is read, naming the page the file belongs to, and the page keeps what it
// held. A record does not say whose it is: taken, an .fp record would zero the LED map.
TEST_F(SideFileTest, AFileNamedForAnotherKindIsRefusedOnEveryPage) {
    for (const KindPage& button : k_kind_pages) {
        for (const KindPage& file : k_kind_pages) {
            for (const std::string& extension : {std::string(file.extension), upper(file.extension)}) {
                SCOPED_TRACE(std::string(button.extension) + " button, file ." + extension);
                PageSet pages;
                PageModel& page = pages.page_for(button.kind);
                ASSERT_EQ(page.apply_side_record(button.kind, takeable_record(Fill::pattern)), std::nullopt);
                const PageState before = state_of(page, button.kind);

                const std::string path = write("side." + extension, takeable_record(Fill::zeros));
                const PageMessages messages = load_side_file(page, button.kind, path);
                if (file.kind == button.kind) {
                    EXPECT_EQ(messages, PageMessages{k_load_done});
                    continue;
                }
                EXPECT_EQ(messages, PageMessages{named_for_another(file, button)});
                EXPECT_EQ(state_of(page, button.kind), before);
            }
        }
    }
}

TEST_F(SideFileTest, TheRefusalSaysWhoseFileItIs) {
    struct Case {
        SideFileKind button;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {SideFileKind::led, "a.fp", "The file is a .fp file of the 'Front Panel' page, not a .led file!"},
        {SideFileKind::fp, "a.LED", "The file is a .led file of the 'LED Map' page, not a .fp file!"},
        {SideFileKind::ir2, "a.ir1", "The file is a .ir1 file of the 'Key Map' page, not a .ir2 file!"},
        {SideFileKind::hw, "a.fpkey", "The file is a .fpkey file of the 'Key Map' page, not a .hw file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused by its name alone: the file need not even exist.
        const auto read = read_side_file((dir / c.name).string(), c.button);
        ASSERT_TRUE(std::holds_alternative<PageMessage>(read));
        EXPECT_EQ(std::get<PageMessage>(read), (PageMessage{MessageKind::refused, c.text, "error"}));
    }
}

// Any other name is the user's choice ("All files" in the dialog): the record's size decides.
TEST_F(SideFileTest, ANameOfNoSideFileLoadsByItsSize) {
    for (const char* name : {"fp", "side", "side.bin", "side.fp.bak", "side.ledx", "fp.d/side"}) {
        SCOPED_TRACE(name);
        fs::create_directories((dir / name).parent_path());
        PageSet pages;
        EXPECT_EQ(load_side_file(pages.led_map, SideFileKind::led, write(name, takeable_record(Fill::zeros))),
                  PageMessages{k_load_done});
        EXPECT_EQ(load_side_file(pages.led_map, SideFileKind::led, write(name, 5000)),
                  PageMessages{k_too_long});
    }
}

}  // namespace
}  // namespace velmora
