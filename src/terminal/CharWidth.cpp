#include "terminal/CharWidth.h"
#include <array>
#include <cstdint>
#include <utf8proc.h>

namespace {
constexpr int kNotPrinted = -1;
constexpr char32_t kPlaneSize = 0x10000;
// The Supplementary and Tertiary Ideographic Planes, whose unassigned code points UAX #11 counts
// as Wide so that the ideographs of later Unicode versions already get two cells.
constexpr char32_t kIdeographicPlanesFirst = 0x20000;
constexpr char32_t kIdeographicPlanesLast = 0x3FFFD;

int LookUpWidth(char32_t point) {
    if (point > 0x10FFFF) return kNotPrinted;
    const auto codepoint = utf8proc_int32_t(point);
    switch (utf8proc_category(codepoint)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS: return kNotPrinted;
    case UTF8PROC_CATEGORY_CN:
        if (point >= kIdeographicPlanesFirst && point <= kIdeographicPlanesLast) return 2;
        break;
    default: break;
    }
    return utf8proc_charwidth(codepoint);
}

// The widths of U+0000-U+FFFF, one byte each (64 KiB).
using PlaneWidths = std::array<std::int8_t, kPlaneSize>;

const PlaneWidths& BasicPlaneWidths() {
    static const PlaneWidths widths = [] {
        PlaneWidths table{};
        for (char32_t point = 0; point < kPlaneSize; ++point)
            table[point] = std::int8_t(LookUpWidth(point));
        return table;
    }();
    return widths;
}
} // namespace

int CharWidth(char32_t point) {
    if (point < kPlaneSize) return BasicPlaneWidths()[point];
    return LookUpWidth(point);
}
