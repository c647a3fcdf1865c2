// The cell widths of code points, as the VT screen lays characters out.
#include "terminal/CharWidth.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Runs a table of code points through CharWidth, one named test per row, then sweeps printable
// ASCII in a loop. The table pins four results: 2 for wide characters, 1 for ordinary, ambiguous
// and private-use ones, 0 for those that combine or take no room, and -1 for controls, surrogates
// and values past U+10FFFF. An unassigned point follows its neighbourhood: U+0378 gives 1, U+3FFFD
// gives 2.
struct WidthCase {
    const char* name;
    char32_t point;
    int width;
};

// gtest finds this overload by argument-dependent lookup and prints the row's name for a parameter
// instead of its raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

class WidthCases : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthCases, Run) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(CharWidth(c.point), c.width);
}

// The lambda at the end turns each name into part of the test's name, so names must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, WidthCases,
    ::testing::Values(
        WidthCase{"Letter", U'a', 1}, WidthCase{"Space", U' ', 1},
        WidthCase{"EAcute", U'\u00e9', 1}, WidthCase{"CombiningAcute", U'\u0301', 0},
        WidthCase{"EnclosingCircle", U'\u20dd', 0}, WidthCase{"Ideograph", U'\u4e2d', 2},
        WidthCase{"FullwidthA", U'\uff21', 2}, WidthCase{"IdeographicSpace", U'\u3000', 2},
        WidthCase{"HangulSyllable", U'\uac00', 2}, WidthCase{"EmojiPresentation", U'\U0001F600', 2},
        WidthCase{"ZeroWidthJoiner", U'\u200d', 0}, WidthCase{"ZeroWidthSpace", U'\u200b', 0},
        WidthCase{"VariationSelector16", U'\ufe0f', 0},
        WidthCase{"VariationSelector17", U'\U000E0100', 0},
        WidthCase{"LanguageTag", U'\U000E0001', 0}, WidthCase{"AmbiguousBlackCircle", U'\u25cf', 1},
        WidthCase{"AmbiguousEmDash", U'\u2014', 1}, WidthCase{"PrivateUse", U'\ue000', 1},
        WidthCase{"Unassigned", char32_t(0x0378), 1},
        WidthCase{"IdeographBeyondTheBasicPlane", U'\U00020000', 2},
        WidthCase{"UnassignedInTheIdeographicPlanes", char32_t(0x3fffd), 2},
        WidthCase{"Nul", char32_t(0x00), -1}, WidthCase{"Escape", U'\x1b', -1},
        WidthCase{"Delete", U'\x7f', -1}, WidthCase{"NextLineC1", U'\u0085', -1},
        WidthCase{"Surrogate", char32_t(0xd800), -1},
        WidthCase{"PastTheLastCodePoint", char32_t(0x110000), -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharWidth, EveryPrintableAsciiCharacterTakesOneCell) {
    for (char32_t point = 0x20; point < 0x7f; ++point)
        EXPECT_EQ(CharWidth(point), 1) << std::uint32_t(point);
}
} // namespace
