#include "tools/velmora-host/terminal_text_form.h"

#include <cstdio>
#include <ctime>

namespace velmora::host_app {

namespace {

// "2026-12-11T06:40:10.123", local time.
std::string timestamp(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto since_second = time - std::chrono::system_clock::from_time_t(seconds);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count();
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(milliseconds));
    return text;
}

// Appends the UTF-16 text `text` to `out` as UTF-8. The decoder's text is well formed: a surrogate
// always comes with its pair.
void append_utf8(QStringView text, std::string& out) {
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at < end) {
        const char32_t unit = *at++;
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && at < end && QChar::isLowSurrogate(*at)) {
            const char32_t code_point = QChar::surrogateToUcs4(static_cast<char16_t>(unit), *at++);
            out += static_cast<char>(0xF0 | (code_point >> 18));
            out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
}

}  // namespace

void TextForm::put_bytes(const QByteArray& bytes, std::chrono::system_clock::time_point time,
                         std::string& out) {
    text_.resize(0);  // keeps its room
    decoder_.decode(bytes, text_);
    put_text(text_, time, out);
}

void TextForm::put_line(QString line, std::chrono::system_clock::time_point time, std::string& out) {
    if (!at_line_start_) {
        out += '\n';
        at_line_start_ = true;
    }
    if (!line.endsWith(u'\n')) {
        line.append(u'\n');
    }
    put_text(line, time, out);
    decoder_.line_started();
}

void TextForm::finish(std::chrono::system_clock::time_point time, std::string& out) {
    QString rest;
    decoder_.set_view(TerminalDecoder::View::hex, rest);
    put_text(rest, time, out);
    if (!at_line_start_) {
        out += '\n';
    }
}

void TextForm::put_text(QStringView text, std::chrono::system_clock::time_point time, std::string& out) {
    while (!text.isEmpty()) {
        if (at_line_start_) {
            put_stamp(time, out);
            at_line_start_ = false;
        }
        const qsizetype line_end = text.indexOf(u'\n');
        const qsizetype stop = line_end < 0 ? text.size() : line_end + 1;
        append_utf8(text.first(stop), out);
        at_line_start_ = line_end >= 0;
        text = text.sliced(stop);
    }
}

void TextForm::put_stamp(std::chrono::system_clock::time_point time, std::string& out) {
    const auto millisecond = std::chrono::floor<std::chrono::milliseconds>(time);
    if (millisecond != stamped_) {
        stamped_ = millisecond;
        stamp_ = timestamp(time) + ' ';
    }
    out += stamp_;
}

}  // namespace velmora::host_app
