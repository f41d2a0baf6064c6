// The terminal's log: what the pane receives, appended to a file, either as the raw bytes or as text
// lines with a timestamp each ("2026-12-11T06:40:10.123 <line>", local time, the time the line's first
// byte arrived).
//
// The pane hands every delivery here before its own bounded backlog sees it, so what the pane has to
// drop under a flood is still logged whole. A thread of the log's own writes the file, so the window
// and the connector never wait for a disk: pushing only queues (a QByteArray shares the delivery's
// bytes). The writer takes what waits at most once per k_write_interval and writes it with write(2)
// straight into the file (O_APPEND, no buffer of ours), so a crash of the program loses at most
// that last interval; while more than a piece waits, the writer goes on at once. The queue holds at
// most `capacity` bytes: when the writer falls that far behind, what does not fit is not logged, and
// the log says so at the place of the gap, on a line of its own (in both forms), with what held the
// writer up when the bytes came: "[... N bytes not logged: the disk fell behind ...]" while it waited
// for a write, "... the text form fell behind ..." while it was making the text, "... they came
// faster than the queue takes in one interval ..." otherwise.
//
// Raw form: the received bytes exactly, nothing else (the host's notices are left out). Text form:
// the text the pane's text view shows (TerminalDecoder: CR, LF and CR LF end lines, control bytes
// as escapes, long lines continued), one timestamp a line, and the host's notices as lines of their own.
//
// A write that fails ends the logging: the file is closed, nothing more is queued, and the report
// handler is called once (on the writer thread) with a message naming the file and the reason.
//
// Before each batch the writer looks whether the path still names the file it writes. A log moved or
// deleted meanwhile (by hand, or by logrotate's "create") is opened again at its path, appended to or
// created, and the report handler is told so; the log goes on there. A log truncated in place
// (logrotate's "copytruncate") needs nothing: every write goes to the file's end (O_APPEND).
//
// Stopping never waits for the disk either: stop() returns at once, and the stopped log's writer goes
// on writing what was queued before the stop, then closes its file (wait_closed() waits for that). A
// reader of a FIFO or terminal that takes nothing does not hold a writer: the file is written
// non-blocking and waited on in k_write_interval steps, and the destructor gives the stopped logs
// k_close_grace to finish before it abandons what such a reader never took.
//
// Callers may rely on: every member may be called from any thread; the destructor joins every
// writer; a report handler cleared with set_report_handler({}) has returned and is never called
// again.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "tools/velmora-host/terminal_backlog.h"

namespace velmora::host_app {

class TerminalLog {
public:
    enum class Form { raw, text };
    // What a log's writer is doing; what it was doing when bytes did not fit is why they were lost.
    enum class Phase { waiting, formatting, writing };
    static constexpr std::size_t k_default_capacity = std::size_t{8} << 20;
    static constexpr std::chrono::milliseconds k_write_interval{16};
    static constexpr std::chrono::milliseconds k_close_grace{1000};

    explicit TerminalLog(std::size_t capacity = k_default_capacity);
    ~TerminalLog();
    TerminalLog(const TerminalLog&) = delete;
    TerminalLog& operator=(const TerminalLog&) = delete;

    // Opens `path` for appending (created when missing) and starts logging in `form`; a log already
    // running is stopped first. False with `error` set to the reason when the file cannot be opened
    // for writing (a FIFO without a reader is refused rather than waited on).
    bool start(const std::string& path, Form form, std::string& error);
    void stop();
    // Waits until every stopped log has written what it had and closed its file.
    void wait_closed();
    bool active() const;
    // The file of the running log; empty when none runs.
    std::string path() const;

    void push_bytes(const QByteArray& bytes);
    // A host message (text form only).
    void push_notice(const QString& text);

    // Told, on the writer thread, what the user should hear: a write that failed (`stopped`: the log
    // has ended) or a log that was opened again at its path (the log goes on).
    using ReportHandler = std::function<void(const std::string& message, bool stopped)>;
    void set_report_handler(ReportHandler handler);

    // Of the running log, or the one last stopped: bytes queued and not yet taken by its writer, and
    // bytes that did not fit its queue.
    std::size_t pending() const;
    std::uint64_t not_logged() const;
    // What the running log's writer is doing now (waiting when no log runs).
    Phase writer_phase() const;

private:
    // What was received, as the pane's backlog holds it (a drop entry is a gap in the log), and when.
    using Entry = TerminalBacklog::Entry;
    struct Item {
        Entry entry;
        std::chrono::system_clock::time_point time;
        Phase lost_while = Phase::waiting;  // of a gap
    };
    // One log file and its writer; the queue and flags are guarded by the log's mutex.
    struct Session {
        std::string path;
        Form form = Form::text;
        platform::UniqueFd fd;
        std::deque<Item> queue;
        std::size_t queued = 0;
        std::uint64_t not_logged = 0;
        bool stopping = false;
        bool ended = false;
        std::atomic<Phase> phase{Phase::waiting};
        std::atomic<bool> abandon{false};
        std::thread writer;
    };

    void push(Entry entry, std::size_t size);
    void run(Session& session);
    void fail(Session& session, const std::string& reason);
    // Opens the session's path again when it no longer names the file written; false with `error`
    // set when it cannot. On the writer thread.
    bool follow_path(Session& session, std::string& error);
    void report(const Session& session, const std::string& message, bool stopped);
    // Joins the writers of stopped logs that have ended. Not under the mutex.
    void reap();
    // Moves the running log, if any, to the stopped ones. Under the mutex.
    void stop_locked();

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<Session> running_;
    std::shared_ptr<Session> last_;  // running_, or the log last stopped
    std::vector<std::shared_ptr<Session>> stopped_;
    std::mutex handler_mutex_;
    ReportHandler report_handler_;
};

}  // namespace velmora::host_app
