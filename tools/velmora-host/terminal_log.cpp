#include "tools/velmora-host/terminal_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/velmora-host/terminal_text_form.h"

namespace velmora::host_app {

namespace {

constexpr mode_t k_log_file_mode = 0666;  // less the umask, as any file a program makes
// Appended to, created when missing. Non-blocking: a FIFO without a reader is refused (ENXIO) instead
// of holding the caller, and a reader that stops reading never holds the writer for good.
constexpr int k_log_open_flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK;
// The writer hands the file its text in pieces of about this size.
constexpr std::size_t k_write_piece = std::size_t{1} << 20;

QString gap_text(std::uint64_t bytes, const char* cause) {
    return QStringLiteral("[... %1 bytes not logged: %2 ...]").arg(bytes).arg(QLatin1StringView(cause));
}

const char* cause_text(TerminalLog::Phase phase) {
    switch (phase) {
        case TerminalLog::Phase::writing:
            return "the disk fell behind";
        case TerminalLog::Phase::formatting:
            return "the text form fell behind";
        case TerminalLog::Phase::waiting:
            break;
    }
    return "they came faster than the queue takes in one interval";
}

std::string reason_text(int error) {
    return std::strerror(error);
}

// Writes all of `bytes` to the non-blocking `fd`, waiting for a reader that is slow to take them in
// k_write_interval steps; gives up (ECANCELED) once `abandon` is set.
bool write_all(int fd, const std::string& bytes, const std::atomic<bool>& abandon, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (abandon.load()) {
                error = ECANCELED;
                return false;
            }
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, static_cast<int>(TerminalLog::k_write_interval.count()));
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

TerminalLog::TerminalLog(std::size_t capacity) : capacity_(capacity) {}

TerminalLog::~TerminalLog() {
    set_report_handler({});
    std::unique_lock lock(mutex_);
    stop_locked();
    changed_.notify_all();
    // Writers to a disk finish; a reader that takes nothing gets a grace, then its writer gives up.
    changed_.wait_for(lock, k_close_grace, [this] {
        return std::all_of(stopped_.begin(), stopped_.end(),
                           [](const auto& session) { return session->ended; });
    });
    for (const auto& session : stopped_) {
        session->abandon.store(true);
    }
    std::vector<std::shared_ptr<Session>> sessions;
    sessions.swap(stopped_);
    lock.unlock();
    for (const auto& session : sessions) {
        session->writer.join();
    }
}

bool TerminalLog::start(const std::string& path, Form form, std::string& error) {
    stop();
    platform::UniqueFd fd(::open(path.c_str(), k_log_open_flags, k_log_file_mode));
    if (!fd) {
        error = reason_text(errno);
        return false;
    }
    auto session = std::make_shared<Session>();
    session->path = path;
    session->form = form;
    session->fd = std::move(fd);
    const std::lock_guard lock(mutex_);
    running_ = session;
    last_ = session;
    session->writer = std::thread([this, raw = session.get()] { run(*raw); });
    return true;
}

void TerminalLog::stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_locked();
    }
    changed_.notify_all();
    reap();
}

void TerminalLog::stop_locked() {
    if (running_) {
        running_->stopping = true;
        stopped_.push_back(std::move(running_));
        running_.reset();
    }
}

void TerminalLog::wait_closed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return std::all_of(stopped_.begin(), stopped_.end(),
                           [](const auto& session) { return session->ended; });
    });
    lock.unlock();
    reap();
}

void TerminalLog::reap() {
    std::vector<std::shared_ptr<Session>> ended;
    {
        const std::lock_guard lock(mutex_);
        const auto still_writing = std::partition(stopped_.begin(), stopped_.end(),
                                                  [](const auto& session) { return !session->ended; });
        ended.assign(still_writing, stopped_.end());
        stopped_.erase(still_writing, stopped_.end());
    }
    for (const auto& session : ended) {
        session->writer.join();  // it has returned, or is returning
    }
}

bool TerminalLog::active() const {
    const std::lock_guard lock(mutex_);
    return running_ != nullptr;
}

std::string TerminalLog::path() const {
    const std::lock_guard lock(mutex_);
    return running_ ? running_->path : std::string();
}

void TerminalLog::push_bytes(const QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        push({Entry::Kind::bytes, bytes, {}, 0}, static_cast<std::size_t>(bytes.size()));
    }
}

void TerminalLog::push_notice(const QString& text) {
    push({Entry::Kind::notice, {}, text, 0}, static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

void TerminalLog::push(Entry entry, std::size_t size) {
    const auto now = std::chrono::system_clock::now();
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        Session* const session = running_.get();
        if (session == nullptr || (entry.kind == Entry::Kind::notice && session->form == Form::raw)) {
            return;
        }
        std::deque<Item>& queue = session->queue;
        if (session->queued + size > capacity_) {
            // One gap counts every byte lost in a row, at the place they were lost.
            const std::uint64_t lost = entry.kind == Entry::Kind::bytes ? size : 0;
            session->not_logged += lost;
            if (!queue.empty() && queue.back().entry.kind == Entry::Kind::dropped) {
                queue.back().entry.dropped += lost;
            } else if (lost != 0) {
                queue.push_back({{Entry::Kind::dropped, {}, {}, lost}, now, session->phase.load()});
            }
            return;
        }
        // The writer waits for the first bytes, and in its interval for a whole piece.
        wake = queue.empty() || (session->queued < k_write_piece && session->queued + size >= k_write_piece);
        session->queued += size;
        queue.push_back({std::move(entry), now});
    }
    if (wake) {
        changed_.notify_all();
    }
}

void TerminalLog::set_report_handler(ReportHandler handler) {
    const std::lock_guard lock(handler_mutex_);
    report_handler_ = std::move(handler);
}

std::size_t TerminalLog::pending() const {
    const std::lock_guard lock(mutex_);
    return last_ ? last_->queued : 0;
}

std::uint64_t TerminalLog::not_logged() const {
    const std::lock_guard lock(mutex_);
    return last_ ? last_->not_logged : 0;
}

TerminalLog::Phase TerminalLog::writer_phase() const {
    const std::lock_guard lock(mutex_);
    return running_ ? running_->phase.load() : Phase::waiting;
}

void TerminalLog::run(Session& session) {
    TextForm text;
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return session.stopping || !session.queue.empty(); });
        std::deque<Item> batch;
        batch.swap(session.queue);
        session.queued = 0;
        const bool last = session.stopping;
        session.phase.store(session.form == Form::text ? Phase::formatting : Phase::writing);
        lock.unlock();

        std::string moved_error;
        if (!follow_path(session, moved_error)) {
            fail(session, moved_error);
            lock.lock();
            break;
        }
        // Written in pieces, so the text made at once stays small however much waited.
        std::string out;
        int error = 0;
        const auto write_out = [&] {
            const Phase was = session.phase.exchange(Phase::writing);
            const bool written = write_all(session.fd.get(), out, session.abandon, error);
            session.phase.store(was);
            out.clear();
            return written;
        };
        bool written = true;
        for (; written && !batch.empty(); batch.pop_front()) {
            const Entry& entry = batch.front().entry;
            const auto time = batch.front().time;
            switch (entry.kind) {
                case Entry::Kind::bytes:
                    if (session.form == Form::raw) {
                        out.append(entry.bytes.constData(), static_cast<std::size_t>(entry.bytes.size()));
                    } else {
                        text.put_bytes(entry.bytes, time, out);
                    }
                    break;
                case Entry::Kind::notice:
                    text.put_line(entry.notice, time, out);
                    break;
                case Entry::Kind::dropped: {
                    const QString gap = gap_text(entry.dropped, cause_text(batch.front().lost_while));
                    if (session.form == Form::raw) {
                        out += '\n' + gap.toStdString() + '\n';
                    } else {
                        text.put_line(gap, time, out);
                    }
                    break;
                }
            }
            written = out.size() < k_write_piece || write_out();
        }
        if (written && last && session.form == Form::text) {
            text.finish(std::chrono::system_clock::now(), out);
        }
        written = written && write_out();
        if (!written) {
            fail(session, reason_text(error));
        }
        lock.lock();
        session.phase.store(Phase::waiting);
        if (!written || last) {
            break;
        }
        // One batch a frame at most while the bytes trickle in, so a slow line is not a write per
        // byte; a writer that is behind (a piece waits) goes on at once, and a stop ends the wait.
        changed_.wait_for(lock, k_write_interval,
                          [&] { return session.stopping || session.queued >= k_write_piece; });
    }
    session.fd.reset();
    session.ended = true;
    lock.unlock();
    changed_.notify_all();
}

void TerminalLog::fail(Session& session, const std::string& reason) {
    {
        const std::lock_guard lock(mutex_);
        if (running_.get() == &session) {
            stop_locked();
        }
        session.queue.clear();
        session.queued = 0;
    }
    report(session, "Logging to " + session.path + " stopped: " + reason, true);
}

bool TerminalLog::follow_path(Session& session, std::string& error) {
    struct stat named {};
    struct stat written {};
    const bool gone = ::stat(session.path.c_str(), &named) != 0;
    if (!gone && ::fstat(session.fd.get(), &written) == 0 && named.st_dev == written.st_dev &&
        named.st_ino == written.st_ino) {
        return true;
    }
    // What was written so far stays in the file that was moved away (or deleted with its name); what
    // follows goes where the log is looked for.
    platform::UniqueFd fd(::open(session.path.c_str(), k_log_open_flags, k_log_file_mode));
    if (!fd) {
        error = "the file was moved or deleted and cannot be opened again: " + reason_text(errno);
        return false;
    }
    session.fd = std::move(fd);
    report(session,
           "Log file " + session.path + " was moved or deleted; logging goes on in " +
               (gone ? "a new " : "the file now at ") + session.path,
           false);
    return true;
}

void TerminalLog::report(const Session& session, const std::string& message, bool stopped) {
    if (session.abandon.load()) {
        return;  // given up at the end: nobody is told
    }
    const std::lock_guard lock(handler_mutex_);
    if (report_handler_) {
        report_handler_(message, stopped);
    }
}

}  // namespace velmora::host_app
