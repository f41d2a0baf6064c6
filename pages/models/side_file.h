// Side files: one 1564-byte record laid out as the configuration block, in which only the fields of
// the page that wrote it count. .fp (front panel), .hw (hardware), .fpkey/.ir1/.ir2 (key tables),
// .led (LED map).
//
// Loading reads the record, hands it to the page, and says "Load done!" when the page took it. Only a
// file of exactly one record is read, and a file whose name carries another side file's extension is
// refused before it is opened, naming the page it belongs to: a record's bytes do not say whose they
// are, so a .fp file taken by the LED map page would replace the map with the front panel's bytes.
// Saving has the page build the record and writes it atomically: a failed check writes nothing and
// reports no success; a failed write leaves any earlier file as it was.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "config/config_block.h"
#include "pages/models/page_message.h"

namespace velmora {

enum class SideFileKind { fp, hw, fpkey, ir1, ir2, led };

struct SideFileInfo {
    SideFileKind kind;
    std::string_view extension;  // without the point, as the file dialogs' default extension
    std::string_view filter;     // the file dialogs' filter, in the Windows form "text|pattern|...||"
    std::string_view page;       // the page that loads and saves it, as the page tree names it
};

extern const std::array<SideFileInfo, 6> k_side_files;
const SideFileInfo& side_file_info(SideFileKind kind);

// The side file a name is named for: its extension, letters of either case; nothing for any other
// name (a file of another name may still be loaded: the file dialogs offer "All files").
std::optional<SideFileKind> side_file_kind_of(std::string_view path);

class PageModel;

// Reads the record of a side file of kind `kind`, refusing (kind refused, caption "error"):
// - a name with another side file's extension, saying whose file it is ("The file is a .fp file of
//   the 'Front Panel' page, not a .led file!"), before the file is opened;
// - a file that cannot be opened or is not a regular file (a directory, FIFO, device): "Can't open
//   binary file!", without waiting on it;
// - a file that is not one record long: the too-short or too-long message.
std::variant<ConfigBlock, PageMessage> read_side_file(std::string_view path, SideFileKind kind);

// The whole load button: read, let the page apply the record, "Load done!".
PageMessages load_side_file(PageModel& page, SideFileKind kind, std::string_view path);
// The whole save button: let the page build the record, write it, "Finish to save file!".
PageMessages save_side_file(PageModel& page, SideFileKind kind, std::string_view path);

PageMessage cannot_open_message();

}  // namespace velmora
