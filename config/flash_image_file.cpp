#include "config/flash_image_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "config/flash_image.h"
#include "platform/file_kind.h"

namespace velmora {

namespace {

// The image's length is a 32-bit count everywhere downstream.
constexpr std::uint64_t k_max_image_bytes = std::numeric_limits<std::uint32_t>::max();

std::string system_reason(int error) {
    return error != 0 ? std::strerror(error) : "the system gave no reason";
}

}  // namespace

std::optional<ImageMessage> FlashImageFile::open(const std::string& path) {
    close();
    if (path.empty()) {
        return ImageMessage::select_input;
    }
    platform::RegularFile file = platform::open_regular_file(std::filesystem::path(path));
    if (file.status == platform::RegularFileStatus::not_regular_file) {
        open_refusal_ = "is " + platform::file_kind_text(file.mode) + ", not a regular file";
        return ImageMessage::open_flash_failed;
    }
    if (file.status != platform::RegularFileStatus::opened) {
        open_refusal_ = "cannot be opened: " + system_reason(file.error);
        return ImageMessage::open_flash_failed;
    }
    length_ = file.size;
    if (file.size > k_max_image_bytes) {
        open_refusal_ = "is " + std::to_string(file.size) + " bytes; an image has at most " +
                        std::to_string(k_max_image_bytes) + " (4 GiB less one)";
        return ImageMessage::wrong_binary;
    }
    fd_ = std::move(file.fd);
    version_ = file.version;
    return std::nullopt;
}

bool FlashImageFile::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!fd_ || !inside_image(offset, out.size(), size())) {
        read_failed_ = true;
        return false;
    }
    errno = 0;
    if (!platform::read_at(fd_.get(), out, offset)) {
        read_failed_ = true;
        read_error_ = errno;
        // No error: the file ended before the length it had when it opened.
        came_short_ = errno == 0;
        return false;
    }
    return true;
}

std::string FlashImageFile::refusal() const {
    if (!open_refusal_.empty()) {
        return open_refusal_;
    }
    if (!memory_refusal_.empty()) {
        return memory_refusal_;
    }
    if (!length_) {
        return {};
    }
    if (*length_ == 0) {
        return "is empty";
    }
    if (read_error_ != 0) {
        return "cannot be read: " + system_reason(read_error_);
    }
    if (came_short_ || !fd_ || platform::file_version(fd_.get()) != version_) {
        return "changed while it was read";
    }
    return "holds no sound configuration directories (directory A with its main record, and directory B)";
}

bool FlashImageFile::unchanged() const {
    return fd_ && !read_failed_ && platform::file_version(fd_.get()) == version_;
}

std::optional<ImageMessage> FlashImageFile::extract_from(std::span<const std::uint8_t> image,
                                                         ConfigBlock& block, KeyScriptBuffer& script,
                                                         const std::function<void()>& extract_key_script) {
    if (ExtractConfig(image, block, script, extract_key_script) == 0) {
        return ImageMessage::wrong_binary;
    }
    return std::nullopt;
}

std::optional<ImageMessage> FlashImageFile::extract(ConfigBlock& block, KeyScriptBuffer& script,
                                                    const std::function<void()>& extract_key_script) const {
    // A file refused on its size alone has no descriptor; it still gets the record step on no bytes,
    // which presets the key tables and finds no directory.
    if (!fd_) {
        return extract_from({}, block, script, extract_key_script);
    }
    if (ExtractConfig(*this, block, script, extract_key_script) == 0 || !unchanged()) {
        return ImageMessage::wrong_binary;
    }
    return std::nullopt;
}

std::optional<ImageMessage> FlashImageFile::verdict() const {
    ConfigBlock block;
    KeyScriptBuffer script;
    return extract(block, script, {});
}

std::optional<ImageMessage> FlashImageFile::parse(const std::string& path, ConfigBlock& block,
                                                  KeyScriptBuffer& script,
                                                  const std::function<void()>& extract_key_script) {
    if (auto message = open(path)) {
        return message;
    }
    return extract(block, script, extract_key_script);
}

std::optional<ImageMessage> FlashImageFile::check(const std::string& path) {
    if (auto message = open(path)) {
        return message;
    }
    return verdict();
}

std::optional<ImageMessage> FlashImageFile::read_whole(std::vector<std::uint8_t>& image) const {
    image.clear();
    image.shrink_to_fit();
    try {
        image.resize(static_cast<std::size_t>(size()));
    } catch (const std::bad_alloc&) {
        memory_refusal_ =
            "is " + std::to_string(size()) + " bytes, more than the memory this program can have";
        return ImageMessage::no_memory;
    }
    if (!read(0, image) || !unchanged()) {
        image.clear();
        image.shrink_to_fit();
        return ImageMessage::wrong_binary;
    }
    return std::nullopt;
}

void FlashImageFile::close() {
    fd_.reset();
    length_.reset();
    version_ = {};
    read_failed_ = false;
    read_error_ = 0;
    came_short_ = false;
    open_refusal_.clear();
    memory_refusal_.clear();
}

}  // namespace velmora
