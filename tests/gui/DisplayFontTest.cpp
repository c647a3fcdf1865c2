/*
 * Checks the terminal's fonts by looking at the ink of single pixels in their glyph cells. One
 * parameterised test rasterises the fallback font at three cell sizes and examines blank codes,
 * line-drawing characters and the baseline, and another looks at its default size. The remaining
 * tests set KVTW_FONT, call LoadDisplayFont and compare the font's source and the notice, with
 * results that depend on which fonts the machine has installed.
 */
#include "platform/qt/DisplayFont.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Adds one for each inked pixel, so a full block in a cell of 8 by 16 counts 128.
int InkCount(const TerminalFont& font, std::uint8_t code) {
    int count = 0;
    for (int y = 0; y < font.Height(); ++y)
        for (int x = 0; x < font.Width(); ++x)
            count += font.Ink(code, x, y);
    return count;
}

bool AnyInkInColumn(const TerminalFont& font, std::uint8_t code, int x) {
    for (int y = 0; y < font.Height(); ++y)
        if (font.Ink(code, x, y)) return true;
    return false;
}

bool AnyInkInRow(const TerminalFont& font, std::uint8_t code, int y) {
    for (int x = 0; x < font.Width(); ++x)
        if (font.Ink(code, x, y)) return true;
    return false;
}

// These codes must have no ink at all; the caller requires at least one inked pixel for the
// others.
bool BlankByDesign(int code) {
    return code == 0 || code == 32 || code == 255;
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnvironment {
public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // The name is kept as a bare pointer, so it must outlive the object, as a literal does.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    // The optional tells a variable that was not set from one set to an empty text: the first is
    // removed again, the second gets its empty value back.
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class FallbackFont : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FallbackFont, EveryCodeHasAGlyphAndLinesJoinCellToCell) {
    const auto [width, height] = GetParam();
    const TerminalFont font = RasteriseFallbackFont(width, height);
    // The size checks stop the test on failure, because the edge checks below use width - 1 and
    // height - 1 as pixel positions.
    ASSERT_EQ(font.Width(), width);
    ASSERT_EQ(font.Height(), height);

    // The counter is an int, narrowed just for the call: a std::uint8_t goes from 255 back to 0
    // and could never reach a limit of 256.
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code) {
        if (BlankByDesign(code)) {
            EXPECT_EQ(InkCount(font, std::uint8_t(code)), 0) << "code " << code;
        } else {
            EXPECT_GT(InkCount(font, std::uint8_t(code)), 0) << "code " << code << " is empty";
        }
    }
    EXPECT_EQ(InkCount(font, 219), width * height) << "full block";
    EXPECT_TRUE(AnyInkInColumn(font, 0xC4, 0) && AnyInkInColumn(font, 0xC4, width - 1))
        << "horizontal line must reach both side edges";
    EXPECT_TRUE(AnyInkInRow(font, 0xB3, 0) && AnyInkInRow(font, 0xB3, height - 1))
        << "vertical line must reach top and bottom";
    // Double lines continue into the next cell on the same rows and columns.
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(font.Ink(0xCD, 0, y), font.Ink(0xCD, width - 1, y)) << "row " << y;
    // The same test turned round: the vertical double line must have equal first and last rows, or
    // its strokes would shift where two cells meet.
    for (int x = 0; x < width; ++x)
        EXPECT_EQ(font.Ink(0xBA, x, 0), font.Ink(0xBA, x, height - 1)) << "column " << x;

    // The caret (two rows on the baseline) fits in the cell, and capitals stand on it.
    EXPECT_LE(font.Ascent(), height - 2);
    // Ascent() is the first row below the baseline, so the E must have ink in the row above it and
    // none from there down. In a cell 16 high the ascent may be at most 14, which leaves rows 14
    // and 15 for the caret.
    EXPECT_TRUE(AnyInkInRow(font, 'E', font.Ascent() - 1));
    for (int y = font.Ascent(); y < height; ++y)
        EXPECT_FALSE(AnyInkInRow(font, 'E', y));
}

INSTANTIATE_TEST_SUITE_P(CellSizes, FallbackFont,
                         ::testing::Values(std::pair{8, 16}, std::pair{10, 20}, std::pair{6, 12}),
                         [](const auto& info) {
                             // Gives names such as Cell8x16; test names may not contain blanks or
                             // commas.
                             return "Cell" + std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

TEST(FallbackFont, DefaultCellIsEightBySixteenFromDejaVuSansMono) {
    const TerminalFont font = RasteriseFallbackFont();
    EXPECT_EQ(font.Width(), 8);
    EXPECT_EQ(font.Height(), 16);
    EXPECT_GT(InkCount(font, 'A'), 0);
    EXPECT_GT(InkCount(font, 'g'), 0);
    // The source is compared where this file exists; elsewhere the font may come from another
    // source.
    if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")) {
        EXPECT_EQ(font.Source(), "DejaVu Sans Mono");
    }
    // 'g' descends below the baseline that 'A' stands on.
    bool descends = false;
    for (int y = font.Ascent(); y < font.Height(); ++y)
        descends = descends || AnyInkInRow(font, 'g', y);
    EXPECT_TRUE(descends);
}

TEST(DisplayFont, MissingFontNamedByKvtwFontStillGivesAFont) {
    const std::string missing = "/nonexistent/kvtw-test-font.psf";
    // Must be set before the font is loaded, and is put back when the test ends so that later
    // tests see the old value.
    ScopedEnvironment environment("KVTW_FONT", missing.c_str());
    std::string notice;
    const TerminalFont font = LoadDisplayFont(notice);
    EXPECT_TRUE(font.IsValid());
    // Holds for whichever font was chosen, since a full block fills the cell in each.
    EXPECT_EQ(InkCount(font, 219), font.Width() * font.Height());
    EXPECT_NE(notice.find(missing), std::string::npos) << notice;
    // With the default console font installed, that one must replace the missing font; otherwise
    // the notice must say what is used instead.
    if (std::filesystem::exists(kDefaultConsoleFontPath)) {
        EXPECT_EQ(font.Source(), kDefaultConsoleFontPath);
    } else {
        EXPECT_NE(notice.find("using"), std::string::npos) << notice;
    }
}

TEST(DisplayFont, KvtwFontChoosesAnotherConsoleFont) {
    const char* other = "/usr/share/consolefonts/default8x9.psf.gz";
    if (!std::filesystem::exists(other)) GTEST_SKIP() << other << " is not installed";
    ScopedEnvironment environment("KVTW_FONT", other);
    std::string notice;
    const TerminalFont font = LoadDisplayFont(notice);
    EXPECT_EQ(font.Source(), other);
    // Nine rows differ from the fallback's default of 16, so the height shows that the named file
    // was really loaded.
    EXPECT_EQ(font.Height(), 9);
    // The notice must name the chosen font on success too, not just when it is missing.
    EXPECT_NE(notice.find(other), std::string::npos) << notice;
}

} // namespace
