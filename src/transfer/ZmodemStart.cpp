#include "transfer/ZmodemStart.h"

ZmodemStartDetector::Found ZmodemStartDetector::Scan(const std::uint8_t* bytes, std::size_t n) {
    constexpr std::size_t kLength = sizeof kPattern;
    for (std::size_t i = 0; i < n; ++i) {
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
