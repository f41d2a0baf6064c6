// The terminal's log on its own: how many received bytes a second each form takes into a file, for an
// ordinary log, 100 KB lines and binary bytes, in the 4 KB reads of a fast port and the 16-byte
// reads of a slow one. The feeder hands over the next read once the log's queue has room for it, so
// the figure is the writer's rate, not what a full queue drops; "not logged" must stay 0.
//
// Goal: the text form takes at least 10 MB/s of any content, more than any serial line delivers.
//
// Run by hand: bench_terminal_log_bench (Google Benchmark's options apply).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/terminal_content.h"
#include "tools/velmora-host/terminal_log.h"

using velmora::bench::Content;
using velmora::bench::make_content;
using velmora::host_app::TerminalLog;

namespace {

constexpr std::size_t k_fed_per_run = std::size_t{32} << 20;
constexpr std::chrono::microseconds k_room_poll{100};

// Arguments: the content, the form, the size of one read.
void log_rate(benchmark::State& state) {
    const auto content_kind = static_cast<Content>(state.range(0));
    const auto form = static_cast<TerminalLog::Form>(state.range(1));
    const auto read_size = static_cast<qsizetype>(state.range(2));
    const QByteArray content = make_content(content_kind);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("velmora-terminal-log-bench-" + std::to_string(::getpid()) + ".log"))
                                 .string();
    std::uint64_t not_logged = 0;
    for (auto _ : state) {
        std::remove(path.c_str());
        TerminalLog log;
        std::string error;
        if (!log.start(path, form, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        qsizetype at = 0;
        for (std::size_t fed = 0; fed < k_fed_per_run; fed += static_cast<std::size_t>(read_size)) {
            if (at + read_size > content.size()) {
                at = 0;
            }
            // A copy, as the port's read hands over bytes of its own.
            const QByteArray read(content.constData() + at, read_size);
            at += read_size;
            while (log.pending() + static_cast<std::size_t>(read_size) > TerminalLog::k_default_capacity) {
                std::this_thread::sleep_for(k_room_poll);
            }
            log.push_bytes(read);
        }
        log.stop();
        log.wait_closed();
        not_logged += log.not_logged();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_fed_per_run));
    state.counters["not_logged"] = static_cast<double>(not_logged);
}

void log_cases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"content", "text", "read"});
    for (const Content content : {Content::log, Content::long_lines, Content::binary}) {
        for (const TerminalLog::Form form : {TerminalLog::Form::raw, TerminalLog::Form::text}) {
            for (const int read : {16, 4096}) {
                bench->Args({static_cast<int>(content), static_cast<int>(form), read});
            }
        }
    }
}

}  // namespace

// Content 0 log, 1 100 KB lines, 2 binary; text 0 raw, 1 text + time.
BENCHMARK(log_rate)->Apply(log_cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
