// A serial line on the network flooded by its server, raw and through Telnet with the COM-PORT
// option: how fast "com connector" hands the bytes on, the largest piece it hands on at once, and the
// peak memory of the process, so the two transports can be compared. The server is a thread of the
// same process on 127.0.0.1 that settles the options as ser2net does, then sends as fast as the
// connection takes; the listener only counts. Each case runs in a child process of its own, so its
// peak memory is its own.
//
// Run by hand: bench_network_flood_bench [megabytes per case, default 512].
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/com_connector.h"
#include "host/host_registry.h"
#include "link/component.h"
#include "link/host_components.h"
#include "netline/telnet_codes.h"
#include "tests/netline/telnet_script.h"

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t k_baud = 115200;
constexpr std::size_t k_send_piece = 1 << 20;
constexpr std::chrono::seconds k_longest_case{120};

enum class Content { text, all_ff };

struct Case {
    const char* name;
    const char* scheme;
    Content content;
};

// What a child reports back through its pipe.
struct Figures {
    double seconds = 0;
    double largest_piece = 0;
    double peak_kib = 0;
    bool complete = false;
};

// Counts the line's bytes the connector hands on.
class Counter : public component {
public:
    Counter(component_registry* registry, std::uint64_t expected)
        : component("velmora", registry), expected_(expected) {}
    bool is_shareable() const override { return true; }
    std::string type_name() const override { return "counter"; }
    std::uint32_t deliver(const component_msg& msg) override {
        if (msg.code != k_connector_received) {
            return 0;
        }
        largest_ = std::max<std::uint64_t>(largest_, msg.param1);
        if ((received_ += msg.param1) >= expected_) {
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
        return 0;
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, k_longest_case, [this] { return received_.load() >= expected_; });
    }
    std::uint64_t largest() const { return largest_.load(); }

private:
    const std::uint64_t expected_;
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> largest_{0};
    std::mutex mutex_;
    std::condition_variable done_;
};

// A server on 127.0.0.1 that sends `greeting`, then `piece` `count` times, to its one client.
class FloodServer {
public:
    FloodServer(std::vector<std::uint8_t> greeting, std::vector<std::uint8_t> piece, std::size_t count) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            std::perror("flood server");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, greeting = std::move(greeting), piece = std::move(piece), count] {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            bool ok = connection >= 0 && send_all(connection, greeting);
            for (std::size_t i = 0; ok && i < count; ++i) {
                ok = send_all(connection, piece);
            }
            if (connection >= 0) {
                // Ended by a FIN once the client's own words are read: a close with unread bytes
                // would reset the connection and throw away what the client has not read yet.
                ::shutdown(connection, SHUT_WR);
                char drain[4096];
                while (::recv(connection, drain, sizeof drain, 0) > 0) {
                }
                ::close(connection);
            }
        });
    }
    ~FloodServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    static bool send_all(int fd, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            at += static_cast<std::size_t>(sent);
        }
        return true;
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

Figures run_case(const Case& c, std::size_t megabytes, int argc, char** argv) {
    namespace telnet = netline::telnet;
    const bool rfc2217 = std::string(c.scheme) == "rfc2217";
    // What one piece carries of the line, and the piece as the server sends it.
    std::vector<std::uint8_t> line(k_send_piece);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = c.content == Content::all_ff ? telnet::k_iac : static_cast<std::uint8_t>(' ' + i % 90);
    }
    std::vector<std::uint8_t> wire;
    for (const std::uint8_t byte : line) {
        wire.push_back(byte);
        if (rfc2217 && byte == telnet::k_iac) {
            wire.push_back(byte);
        }
    }
    const std::vector<std::uint8_t> greeting =
        rfc2217 ? netline::test::cat({netline::test::ser2net_greeting(), netline::test::answers(k_baud)})
                : std::vector<std::uint8_t>{};

    QCoreApplication app(argc, argv);
    HostRegistry registry;
    Counter counter(&registry, std::uint64_t{megabytes} * k_send_piece);
    counter.set_active(true);
    ComConnector connector(&registry);
    FloodServer server(greeting, wire, megabytes);
    const QString url =
        QStringLiteral("%1://127.0.0.1:%2").arg(QString::fromLatin1(c.scheme)).arg(server.port());
    QString error;
    const auto start = Clock::now();
    if (!connector.open(url, static_cast<qint32>(k_baud), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    Figures figures;
    figures.complete = counter.wait();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    connector.close();
    figures.largest_piece = static_cast<double>(counter.largest());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    figures.peak_kib = static_cast<double>(usage.ru_maxrss);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const Case cases[] = {
        {"raw, text", "tcp", Content::text},
        {"raw, all 0xFF", "tcp", Content::all_ff},
        {"rfc2217, text", "rfc2217", Content::text},
        {"rfc2217, all 0xFF (doubled)", "rfc2217", Content::all_ff},
    };
    std::printf("%-30s %10s %14s %14s\n", "line", "MB/s", "largest piece", "peak memory");
    for (const Case& c : cases) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
            return 1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            const Figures figures = run_case(c, megabytes, argc, argv);
            const bool written = ::write(pipe_fds[1], &figures, sizeof figures) == sizeof figures;
            ::_exit(written ? 0 : 1);
        }
        ::close(pipe_fds[1]);
        Figures figures;
        const bool read = ::read(pipe_fds[0], &figures, sizeof figures) == sizeof figures;
        ::close(pipe_fds[0]);
        ::waitpid(child, nullptr, 0);
        if (!read || !figures.complete) {
            std::printf("%-30s did not complete\n", c.name);
            continue;
        }
        std::printf("%-30s %10.0f %11.0f KiB %10.0f MiB\n", c.name, megabytes / figures.seconds,
                    figures.largest_piece / 1024.0, figures.peak_kib / 1024.0);
    }
    return 0;
}
