#include "bench/terminal_content.h"

#include <random>

namespace velmora::bench {

QByteArray make_content(Content content) {
    QByteArray bytes;
    switch (content) {
        case Content::log:
            for (int k = 0; bytes.size() < (1 << 20); ++k) {
                bytes += QByteArray("[") + QByteArray::number(k * 0.001234, 'f', 6) +
                         "] eth0: link up, 100 Mbps full duplex, flow control off\r\n";
            }
            break;
        case Content::long_lines:
            for (int k = 0; k < 10; ++k) {
                bytes += QByteArray(100 * 1000, static_cast<char>('a' + k)) + "\r\n";
            }
            break;
        case Content::binary: {
            std::mt19937 random(7);
            bytes.resize(1 << 20);
            for (char& byte : bytes) {
                byte = static_cast<char>(random() & 0xFF);
            }
            break;
        }
    }
    return bytes;
}

}  // namespace velmora::bench
