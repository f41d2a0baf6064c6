#include "pages/models/side_file.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pages/models/page_model.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace velmora {

namespace {

constexpr std::string_view k_caption_error = "error";
constexpr std::string_view k_caption_success = "Success";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

PageMessage refused(std::string text) {
    return {MessageKind::refused, std::move(text), std::string(k_caption_error)};
}

PageMessage wrong_size(std::string_view how) {
    return refused("The file is too " + std::string(how) + ": a side file holds " +
                   std::to_string(k_config_block_size) + " bytes!");
}

std::string dotted(SideFileKind kind) {
    return "." + std::string(side_file_info(kind).extension);
}

}  // namespace

const std::array<SideFileInfo, 6> k_side_files{{
    {SideFileKind::fp, "fp", "FP files(*.fp)|*.fp|All   files   (*.*)|*.*||", "Front Panel"},
    {SideFileKind::hw, "hw", "HW files(*.hw)|*.hw|All   files   (*.*)|*.*||", "HW Info"},
    {SideFileKind::fpkey, "fpkey", "FPKEY files(*.fpkey)|*.fpkey|All   files   (*.*)|*.*||", "Key Map"},
    {SideFileKind::ir1, "ir1", "IR1 files(*.ir1)|*.ir1|All   files   (*.*)|*.*||", "Key Map"},
    {SideFileKind::ir2, "ir2", "IR2 files(*.ir2)|*.ir2|All   files   (*.*)|*.*||", "Key Map"},
    {SideFileKind::led, "led", "LED files(*.led)|*.led|All   files   (*.*)|*.*||", "LED Map"},
}};

const SideFileInfo& side_file_info(SideFileKind kind) {
    return k_side_files.at(static_cast<std::size_t>(kind));
}

std::optional<SideFileKind> side_file_kind_of(std::string_view path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.') {
        return std::nullopt;
    }
    const std::string_view extension = path.substr(dot + 1);
    for (const SideFileInfo& info : k_side_files) {
        if (equal_ignoring_case(extension, info.extension)) {
            return info.kind;
        }
    }
    return std::nullopt;
}

PageMessage cannot_open_message() {
    return refused("Can't open binary file!");
}

std::variant<ConfigBlock, PageMessage> read_side_file(std::string_view path, SideFileKind kind) {
    // The three key files share one page, yet each holds only its own table: an .ir1 file read as
    // the IR2 table would give the IR2 keys the zeros its writer left there.
    if (const auto named = side_file_kind_of(path); named && *named != kind) {
        return refused("The file is a " + dotted(*named) + " file of the '" +
                       std::string(side_file_info(*named).page) + "' page, not a " + dotted(kind) + " file!");
    }
    // Only a regular file is read: a FIFO or device would block the page for ever, and a directory
    // is no file to open, not a short one.
    const platform::RegularFile file = platform::open_regular_file(std::filesystem::path(path));
    if (file.status != platform::RegularFileStatus::opened) {
        return cannot_open_message();
    }
    // Every side file is one record; a file of another size (a flash image, a text) is no side
    // file, whatever its first bytes hold.
    ConfigBlock record;
    if (file.size < record.bytes.size()) {
        return wrong_size("short");
    }
    if (file.size > record.bytes.size()) {
        return wrong_size("long");
    }
    if (!platform::read_at(file.fd.get(), record.bytes, 0)) {
        return wrong_size("short");  // it shrank since it was opened, or a read failed
    }
    return record;
}

PageMessages load_side_file(PageModel& page, SideFileKind kind, std::string_view path) {
    auto read = read_side_file(path, kind);
    if (auto* message = std::get_if<PageMessage>(&read)) {
        return {*message};
    }
    if (auto refused = page.apply_side_record(kind, std::get<ConfigBlock>(read))) {
        return {*refused};
    }
    return {{MessageKind::success, "Load done!", std::string(k_caption_success)}};
}

PageMessages save_side_file(PageModel& page, SideFileKind kind, std::string_view path) {
    ConfigBlock record;
    if (auto check = page.build_side_record(kind, record)) {
        return {*check};
    }
    if (!platform::write_file_atomically(std::filesystem::path(path), record.bytes)) {
        return {cannot_open_message()};
    }
    return {{MessageKind::success, "Finish to save file!", std::string(k_caption_success)}};
}

}  // namespace velmora
