// The terminal log's text form: what the pane shows in its text view, one local timestamp
// ("2026-12-11T06:40:10.123 ") at the start of each line, as UTF-8.
//
// Callers may rely on: the work is linear in the bytes with no allocation of its own per delivery or
// line (the decoder's text goes into one string kept for all deliveries, and a timestamp is made once
// a millisecond), so a stream of small reads costs little more than one of large reads. One object
// serves one log, on one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <chrono>
#include <string>

#include "tools/velmora-host/terminal_decoder.h"

namespace velmora::host_app {

class TextForm {
public:
    // Appends the text of the received `bytes` to `out`.
    void put_bytes(const QByteArray& bytes, std::chrono::system_clock::time_point time, std::string& out);
    // Appends a line of the host's own on a line of its own.
    void put_line(QString line, std::chrono::system_clock::time_point time, std::string& out);
    // The log ends: what the decoder still holds is written and an open line is ended, so a log
    // appended later starts on a line of its own.
    void finish(std::chrono::system_clock::time_point time, std::string& out);

private:
    void put_text(QStringView text, std::chrono::system_clock::time_point time, std::string& out);
    // The stamp shows milliseconds: lines of the same millisecond share one made text.
    void put_stamp(std::chrono::system_clock::time_point time, std::string& out);

    TerminalDecoder decoder_;
    QString text_;
    bool at_line_start_ = true;
    std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds> stamped_{};
    std::string stamp_;
};

}  // namespace velmora::host_app
