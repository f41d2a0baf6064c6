#include <nlohmann/json.hpp>

#include "tests/image_tool/tool_fixture.h"
#include "tools/velmora-image/sample_image.h"

namespace velmora {
namespace {

TEST_F(VelmoraImageTest, SampleIsAcceptedAndItsCrcsMatch) {
    const ToolRun verify = run("verify " + sample_);
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_NE(verify.out.find("all 4 record CRCs of directory A match"), std::string::npos) << verify.out;

    const ToolRun info = run("info --json " + sample_);
    ASSERT_EQ(info.status, 0) << info.err;
    const auto json = nlohmann::json::parse(info.out);
    EXPECT_EQ(json["directory_a"]["marker_offset"], 0x200);
    EXPECT_EQ(json["directory_b"]["marker_offset"], 0x10000);
    EXPECT_EQ(json["directory_a"]["entries"].size(), 5u);
    EXPECT_EQ(json["directory_a"]["entries"][1]["name"], "TAG_IR1_KEYS");
    EXPECT_EQ(json["directory_a"]["entries"][4]["used"], false);
    EXPECT_GT(json["key_script_size"].get<int>(), 0);
    EXPECT_LE(json["key_script_size"].get<int>(), 10240);

    const ToolRun text = run("info " + sample_);
    EXPECT_NE(text.out.find("Directory A at 0x200"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("TAG_KEY_SCRIPT"), std::string::npos) << text.out;
}

TEST_F(VelmoraImageTest, VerifyNamesEveryMismatch) {
    auto image = sample_bytes();
    image[0x200 + 0x400 + 3] ^= 0xFF;  // a byte of the IR1 record
    image[0x200 + 0x480] ^= 0xFF;      // and of the FP record
    const ToolRun verify = run("verify " + write("bad.bin", image));
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find("entry 1 (TAG_IR1_KEYS)"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("entry 3 (TAG_FP_KEYS)"), std::string::npos) << verify.out;
    EXPECT_EQ(verify.out.find("TAG_MAIN"), std::string::npos) << verify.out;
}

TEST_F(VelmoraImageTest, DumpGivesTheBlockAndTheKeyNames) {
    const ToolRun dump = run("dump --json " + sample_);
    ASSERT_EQ(dump.status, 0) << dump.err;
    const auto json = nlohmann::json::parse(dump.out);

    ConfigBlock expected;
    KeyScriptBuffer script;
    ASSERT_EQ(ExtractConfig(sample_bytes(), expected, script, {}), 1);
    std::string hex;
    for (std::uint8_t byte : expected.bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    EXPECT_EQ(json["block"], hex);
    EXPECT_EQ(json["script_status"], 0);
    EXPECT_EQ(json["key_names"]["ir1"].size(), 60u);
    EXPECT_EQ(json["key_names"]["ir2"].size(), 60u);
    EXPECT_EQ(json["key_names"]["fp"].size(), 9u);
    EXPECT_EQ(json["key_names"]["ir1"][0], "1_POWER");
    EXPECT_EQ(json["key_names"]["fp"][8], "KEY_STANDBY");

    // What each page shows, in the view's order.
    ASSERT_EQ(json["pages"].size(), 4u);
    EXPECT_EQ(json["pages"][0]["page"], "Front Panel");
    EXPECT_EQ(json["pages"][0]["fields"][0], (nlohmann::json{{"label", "FP Type:"}, {"value", "1642"}}));
    EXPECT_EQ(json["pages"][1]["page"], "HW Info");
    const auto& key_map = json["pages"][2];
    EXPECT_EQ(key_map["tables"][0]["rows"].size(), 60u);
    EXPECT_EQ(key_map["tables"][0]["rows"][0], nlohmann::json::array({"1_POWER", "10", "2_POWER", "10"}));
    EXPECT_EQ(key_map["tables"][1]["rows"][8][0], "KEY_STANDBY");
    EXPECT_EQ(json["pages"][3]["page"], "LED Map");

    const ToolRun text = run("dump " + sample_);
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("[Key Map]"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("ir1 names (60): 1_POWER 1_MUTE"), std::string::npos) << text.out;
}

// Counts read as people write them: one entry, one record CRC.
TEST_F(VelmoraImageTest, InfoAndVerifySayOneInTheSingular) {
    // Each directory holds one entry: A the main record, B the key script.
    const auto image_with_crc = [](std::uint32_t crc) {
        return test::ImageBuilder(0x10200)
            .pattern(0x140, 464, 3)
            .directory(0x40, {{TAG_MAIN, 0x100, 464, crc}})
            .directory(0x10000, {{TAG_KEY_SCRIPT, 0x100, 16}})
            .build();
    };
    const std::uint32_t crc = test::crc_of(image_with_crc(0), 0x140, 464);
    const std::string sound = write("one.bin", image_with_crc(crc));
    const std::string broken = write("broken.bin", image_with_crc(crc ^ 1));

    const ToolRun info = run("info " + sound);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Directory A at 0x40 (64): 1 entry of 48 bytes\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Directory B at 0x10000 (65536): 1 entry of 48 bytes\n"), std::string::npos)
        << info.out;
    EXPECT_NE(run("info " + sample_).out.find("Directory A at 0x200 (512): 5 entries of 48 bytes\n"),
              std::string::npos);

    const ToolRun verify = run("verify " + sound);
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_EQ(verify.out, "the 1 record CRC of directory A matches\n");
    const ToolRun mismatch = run("verify " + broken);
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_NE(mismatch.out.find("\n1 of 1 record CRC of directory A does not match\n"), std::string::npos)
        << mismatch.out;
}

// The LED map of a configured box holds the box's font: dump counts the entries the map holds, as the
// upload writes them, and shows the upload's own count word apart (0 in an image: only the upload
// writes it).
TEST_F(VelmoraImageTest, DumpCountsTheFontEntriesTheLedMapHolds) {
    ConfigBlock partly{};
    partly.bytes[k_led_map.offset] = 0x2E;  // the font's first entry, '.' and its dot
    partly.bytes[k_led_map.offset + 1] = 0x01;
    partly.bytes[k_led_map.offset + 2] = 0x31;  // '1' where the font has '0': not its entry
    partly.bytes[k_led_map.offset + 3] = 0x60;
    const std::string led =
        write("partly.led", std::vector<std::uint8_t>(partly.bytes.begin(), partly.bytes.end()));
    const std::string changed = (dir_ / "changed.bin").string();
    ASSERT_EQ(run("generate " + sample_ + " -o " + changed + " --led " + led).status, 0);

    struct Case {
        std::string image;
        int entries;
    };
    for (const Case& c : {Case{sample_, 57}, Case{changed, 1}}) {
        SCOPED_TRACE(c.image);
        const ToolRun text = run("dump " + c.image);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("\nLED font entries: " + std::to_string(c.entries) +
                                " of 57 in the LED map\nLED font count (offset 288, written by the block "
                                "upload): 0\n"),
                  std::string::npos)
            << text.out;
        const ToolRun json = run("dump --json " + c.image);
        ASSERT_EQ(json.status, 0) << json.err;
        const auto fields = nlohmann::json::parse(json.out);
        EXPECT_EQ(fields["fields"]["led_font_entries"], c.entries) << json.out.substr(0, 400);
        EXPECT_EQ(fields["fields"]["led_font_count"], 0);
    }
}

TEST_F(VelmoraImageTest, DumpReportsAScriptThatCannotBeUsed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        int status;
    };
    const std::string no_header = "[1_A][p][q][r];\n";
    const Case cases[] = {
        {"empty record: gzip fails, no file", {}, -6},
        {"not gzip data", {'n', 'o', 't', ' ', 'g', 'z'}, -6},
        {"a script without its header", image_tool::gzip_compress(no_header), -7},
        {"a good script", image_tool::gzip_compress("CFGHEADER=toolcfg\n[KEY_OK][1][2][3];\n"), 0},
    };
    for (const Case& c : cases) {
        const fs::path root = dir_ / "drives";
        const ToolRun dump =
            run("dump --json " + image_with_script("s.bin", c.record), "VELMORA_DRIVE_ROOT=" + root.string());
        ASSERT_EQ(dump.status, 0) << c.what << dump.err;
        const auto json = nlohmann::json::parse(dump.out);
        EXPECT_EQ(json["script_status"], c.status) << c.what;
        EXPECT_EQ(json["key_names"]["fp"].size(), c.status == 0 ? 1u : 0u) << c.what;
        // The run's own folder inside the named root goes, with whatever gzip left in it.
        EXPECT_TRUE(fs::is_empty(root)) << c.what;
    }
}

TEST_F(VelmoraImageTest, RefusedImagesAndBadUsage) {
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const std::string missing = (dir_ / "missing.bin").string();
    const std::string junk = write("junk.bin", std::vector<std::uint8_t>(70000, 0x5A));
    const std::string short_image = write("short.bin", {'*', '^'});
    const std::string no_directories =
        " holds no sound configuration directories (directory A with its main "
        "record, and directory B)\n";
    const Case cases[] = {
        {"info " + missing, 1,
         "Failed to open the flash file!\nthe image " + missing +
             " cannot be opened: No such file or directory\n"},
        {"dump --json " + junk, 1, "Wrong binary file!\nthe image " + junk + no_directories},
        {"verify " + short_image, 1, "Wrong binary file!\nthe image " + short_image + no_directories},
        {"", 2, ""},
        {"explode " + sample_, 2, ""},
        {"info", 2, ""},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        if (c.status == 1) {
            EXPECT_EQ(r.err, c.err) << c.args;
            EXPECT_EQ(r.out, "") << c.args;
        } else {
            EXPECT_NE(r.err.find("velmora-image --help"), std::string::npos) << c.args << r.err;
        }
    }
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("verify"), std::string::npos);
}

// Every command opens the image through the same loader, so each file gets one verdict from all of
// them: the message Parse shows, or acceptance.
TEST_F(VelmoraImageTest, EveryCommandGivesEachFileTheSameVerdict) {
    const std::vector<std::uint8_t> sample = sample_bytes();
    // Grown without writing: sparse files that cost no disk.
    const auto grown = [&](const std::string& name, const std::vector<std::uint8_t>& bytes,
                           std::uint64_t size) {
        const std::string path = write(name, bytes);
        fs::resize_file(path, size);
        return path;
    };
    fs::create_directory(dir_ / "folder.bin");
    struct Case {
        const char* what;
        std::string image;
        std::string err;  // empty: accepted
    };
    // The message, then which file and why.
    const auto refused = [](const std::string& message, const std::string& path, const std::string& why) {
        return message + "\nthe image " + path + " " + why + "\n";
    };
    const std::string wrong = "Wrong binary file!";
    const std::string not_opened = "Failed to open the flash file!";
    const std::string no_directories =
        "holds no sound configuration directories (directory A with its main record, and directory B)";
    const std::string huge = grown("huge.bin", sample, (std::uint64_t{1} << 32) + 16);
    const std::string cut = write("cut.bin", {sample.begin(), sample.begin() + 0x10000 + 20});
    const std::string zeros = grown("zeros.bin", {}, std::uint64_t{1} << 30);
    const std::string empty = write("empty.bin", {});
    const std::string folder = (dir_ / "folder.bin").string();
    const std::string missing = (dir_ / "missing.bin").string();
    const Case cases[] = {
        {"the sample", sample_, ""},
        {"the sample grown to 4 GiB + 16", huge,
         refused(wrong, huge, "is 4294967312 bytes; an image has at most 4294967295 (4 GiB less one)")},
        {"the sample cut inside directory B", cut, refused(wrong, cut, no_directories)},
        {"1 GiB that is no image", zeros, refused(wrong, zeros, no_directories)},
        {"an empty file", empty, refused(wrong, empty, "is empty")},
        {"a folder", folder, refused(not_opened, folder, "is a directory, not a regular file")},
        {"a missing file", missing,
         refused(not_opened, missing, "cannot be opened: No such file or directory")},
    };
    const fs::path out = dir_ / "out.bin";
    for (const Case& c : cases) {
        for (const std::string command : {"info", "verify", "dump", "generate"}) {
            SCOPED_TRACE(std::string(c.what) + ": " + command);
            fs::remove(out);
            const std::string args = command == "generate" ? "generate " + c.image + " -o " + out.string()
                                                           : command + " " + c.image;
            const ToolRun r = run(args);
            if (c.err.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(fs::exists(out), command == "generate");
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, c.err);
                EXPECT_EQ(r.out, "");
                EXPECT_FALSE(fs::exists(out));
            }
        }
    }
}

TEST_F(VelmoraImageTest, ParallelDumpsDoNotMeetInTheScriptFolder) {
    const std::string other =
        image_with_script("other.bin", image_tool::gzip_compress("CFGHEADER=toolcfg\n[KEY_X][1][2][3];\n"));
    const std::string command = std::string(VELMORA_IMAGE_TOOL) + " dump --json ";
    std::string script = "set -e; for i in 1 2 3 4 5 6; do " + command + sample_ + " > " +
                         (dir_ / "a$i").string() + " & " + command + other + " > " + (dir_ / "b$i").string() +
                         " & done; wait";
    ASSERT_EQ(std::system(("bash -c '" + script + "'").c_str()), 0);
    for (int i = 1; i <= 6; ++i) {
        const auto a = nlohmann::json::parse(slurp(dir_ / ("a" + std::to_string(i))));
        const auto b = nlohmann::json::parse(slurp(dir_ / ("b" + std::to_string(i))));
        EXPECT_EQ(a["key_names"]["fp"].size(), 9u) << i;
        EXPECT_EQ(b["key_names"]["fp"], nlohmann::json::array({"KEY_X"})) << i;
    }
}

}  // namespace
}  // namespace velmora
