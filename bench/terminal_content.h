// What the terminal benchmarks feed: an ordinary boot log, 100 KB lines and binary bytes, each about
// 1 MiB, the same bytes on every run so that runs compare.
#pragma once

#include <QByteArray>

namespace velmora::bench {

enum class Content { log, long_lines, binary };

QByteArray make_content(Content content);

}  // namespace velmora::bench
