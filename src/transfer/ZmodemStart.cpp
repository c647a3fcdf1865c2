#include "transfer/ZmodemStart.h"
#include <cstring>

ZmodemStartDetector::Found ZmodemStartDetector::Scan(const std::uint8_t* bytes, std::size_t n) {
    constexpr std::size_t kLength = sizeof kPattern;
    for (std::size_t i = 0; i < n; ++i) {
        // Nothing begun: the next star is the first byte that can begin a start (this runs on
        // everything the host sends, so plain text is skipped at memchr's pace).
        if (matched_ == 0) {
            const void* star = std::memchr(bytes + i, '*', n - i);
            if (star == nullptr) return {};
            i = std::size_t(static_cast<const std::uint8_t*>(star) - bytes);
        }
        const std::uint8_t b = bytes[i];
        if (matched_ == kLength) {
            if (b == '0' || b == '1') {
                // The pattern began kLength bytes before this one (perhaps in an earlier call).
                const std::size_t start = i >= kLength ? i - kLength : 0;
                matched_ = 0;
                return {b == '0' ? Start::Download : Start::Upload, start};
            }
            matched_ = 0;
        }
        if (b == kPattern[matched_]) {
            ++matched_;
        } else {
            // "***" keeps the last two stars as a beginning.
            matched_ = b == '*' ? (matched_ >= 1 && kPattern[matched_ - 1] == '*' ? 2 : 1) : 0;
        }
    }
    return {};
}
