// The ANSI screen as a ScreenModel: the cells its planes show, the cursor and the rows changed.
#include "terminal/AnsiScreen.h"
#include "TerminalFixture.h"
#include "platform/TerminalFont.h"
#include <set>
#include <string>
#include <vector>

namespace {
// Checks how the ANSI screen's glyph and attribute planes appear as cells through the ScreenModel
// interface. The first test converts each glyph and attribute pair to a cell and back without a
// window. The others use the terminal fixture: a table feeds host bytes to a reset terminal and
// compares cells, cursor and damaged rows, and a last test writes the planes directly and reads
// the result through the model.
constexpr std::uint32_t kDefault = ScreenCell::kDefaultColour;
// Sets the palette marker on a colour index, which keeps an explicit colour distinct from kDefault
// even where both look alike on screen.
constexpr std::uint32_t Palette(int index) {
    return ScreenCell::kPaletteColour | std::uint32_t(index);
}

TEST(AnsiCellTest, EveryGlyphAndAttributeComesBackFromItsCell) {
    // Covers all 65536 pairs. ASSERT ends the test at the first mismatch, which avoids a flood of
    // failures from a single wrong rule.
    for (int glyph = 0; glyph < 256; ++glyph)
        for (int attr = 0; attr < 256; ++attr) {
            const ScreenCell cell = AnsiCell::Of(std::uint8_t(glyph), std::uint8_t(attr));
            ASSERT_EQ(cell.ch, kCp437ToUnicode[std::size_t(glyph)]);
            ASSERT_EQ(AnsiCell::Glyph(cell), glyph);
            ASSERT_EQ(AnsiCell::Attr(cell), attr);
            ASSERT_EQ(cell.attrs, 0);
        }
    // Foreground 7 on background 0 becomes the default colours, yet the loop above has shown that
    // the attribute still comes back as 0x07.
    EXPECT_EQ(AnsiCell::Of(' ', 0x07), ScreenCell{}) << "the blank of the default colours";
    // Glyph 0 is therefore also the answer for a character outside the code page, not only for the
    // real blank glyph.
    EXPECT_EQ(AnsiCell::Glyph(ScreenCell{U'\u20ac'}), 0) << "no glyph for the euro";
}

class AnsiScreenTest : public TerminalFixture {
protected:
    ScreenModel& model() { return window.Model(); }
    // Reads the marks without taking them. A set lets one comparison catch both missing and
    // surplus rows.
    std::set<int> Damaged() {
        std::set<int> rows;
        for (int row = 0; row < model().Rows(); ++row)
            if (model().Damaged(row)) rows.insert(row);
        return rows;
    }
};

TEST_F(AnsiScreenTest, TheHostsBytesShowAsCellsWithTheCursorAndTheRowsTheyChanged) {
    struct Cell {
        int row, column;
        char32_t ch;
        std::uint32_t fg, bg;
    };
    const std::set<int> all = [] {
        std::set<int> rows;
        for (int row = 0; row < kScreenRows; ++row)
            rows.insert(row);
        return rows;
    }();
    // Colours are given in palette order, not ANSI order: yellow, 33, is 6 there and bold adds 8,
    // giving 14, while blue, 44, is 1.
    const struct {
        const char* name;
        // A std::string because one case holds a zero byte, whose length of 3 must be given
        // explicitly.
        std::string bytes;
        // Only these cells are compared; an empty list leaves the case to its cursor and damage
        // checks.
        std::vector<Cell> cells;
        // Counted from 0, whereas the escape sequences count from 1: [5;10H is row 4, column 9,
        // and the "z" written there moves the cursor to column 10. At column 79 it stays put, and
        // the "b" is not shown.
        int cursorRow, cursorColumn;
        // A cursor move marks no row, and neither does a line feed unless it scrolls, in which
        // case every row is marked.
        std::set<int> damaged;
    } cases[] = {
        {"text in the default colours",
         "Ab",
         {{0, 0, U'A', kDefault, kDefault}, {0, 1, U'b', kDefault, kDefault}},
         0,
         2,
         {0}},
        {"bold yellow on blue",
         Esc("[1;33;44m") + "x",
         {{0, 0, U'x', Palette(14), Palette(1)}},
         0,
         1,
         {0}},
        {"black on white", Esc("[30;47m") + "y", {{0, 0, U'y', Palette(0), Palette(7)}}, 0, 1, {0}},
        {"reverse", Esc("[7m") + "r", {{0, 0, U'r', Palette(0), Palette(7)}}, 0, 1, {0}},
        {"code page 437 glyphs",
         "\x01\xb0\xc9",
         {{0, 0, U'\u263a', kDefault, kDefault},
          {0, 1, U'\u2591', kDefault, kDefault},
          {0, 2, U'\u2554', kDefault, kDefault}},
         0,
         3,
         {0}},
        {"the blank glyph", std::string("a\0b", 3), {{0, 1, U'\0', kDefault, kDefault}}, 0, 3, {0}},
        {"a cursor move", Esc("[5;10H") + "z", {{4, 9, U'z', kDefault, kDefault}}, 4, 10, {4}},
        {"only a cursor move", Esc("[7;3H"), {}, 6, 2, {}},
        {"past the last column",
         Esc("[2;80H") + "ab",
         {{1, 79, U'a', kDefault, kDefault}},
         1,
         79,
         {1}},
        {"a backspace",
         "cd\b",
         {{0, 0, U'c', kDefault, kDefault}, {0, 1, U' ', kDefault, kDefault}},
         0,
         1,
         {0}},
        {"a clear to the end of the row",
         Esc("[9;1H") + Esc("[44m") + Esc("[K"),
         {{8, 0, U' ', kDefault, Palette(1)}, {8, 79, U' ', kDefault, Palette(1)}},
         8,
         0,
         {8}},
        {"a clear from the cursor's row", Esc("[23;1H") + Esc("[0J"), {}, 22, 0, {22, 23, 24}},
        {"a clear up to the cursor's row", Esc("[3;1H") + Esc("[1J"), {}, 2, 0, {0, 1, 2}},
        {"a clear of the screen", Esc("[2J"), {}, 0, 0, all},
        {"a line feed that scrolls",
         Esc("[25;1H") + "last\n",
         {{23, 0, U'l', kDefault, kDefault}, {24, 0, U' ', kDefault, kDefault}},
         24,
         0,
         all},
        {"a line feed that does not", "\n", {}, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.ResetTerminal();
        // Has to follow the reset, so that rows marked by it or by the previous case do not count
        // against this one.
        model().TakeDamage();
        Feed(c.bytes);
        for (const Cell& cell : c.cells) {
            const ScreenCell& shown = model().Row(cell.row)[cell.column];
            EXPECT_EQ(shown.ch, cell.ch) << cell.row << "," << cell.column;
            EXPECT_EQ(shown.fg, cell.fg) << cell.row << "," << cell.column;
            EXPECT_EQ(shown.bg, cell.bg) << cell.row << "," << cell.column;
        }
        const ScreenCursor cursor = model().Cursor();
        EXPECT_EQ(cursor.row, c.cursorRow);
        EXPECT_EQ(cursor.column, c.cursorColumn);
        EXPECT_EQ(cursor.style, ScreenCursor::Style::Underline);
        EXPECT_EQ(Damaged(), c.damaged);
    }
}

TEST_F(AnsiScreenTest, TheModelIsTheOneTheViewShowsAndAlwaysThePlanesAsTheyAre) {
    // Compares addresses: the view must hold the same object, since a copy could fall behind the
    // planes.
    EXPECT_EQ(&window.View().Screen(), &window.Model());
    EXPECT_EQ(model().Columns(), kScreenColumns);
    EXPECT_EQ(model().Rows(), kScreenRows);
    EXPECT_FALSE(model().Wrapped(0)) << "no row goes on into the next";
    // Written straight into the planes, as a map screen or a test may.
    window.ScreenChars[3][5] = 0xDB;
    // The high half of the attribute is the background, 4, and the low half the foreground, 0xE or
    // 14.
    window.ScreenAttrs[3][5] = 0x4E;
    // Nothing is fed or announced between the writes and this read, so the model has to take the
    // cell from the planes' present contents.
    const ScreenCell& cell = model().Row(3)[5];
    EXPECT_EQ(cell.ch, U'\u2588');
    EXPECT_EQ(cell.fg, Palette(14));
    EXPECT_EQ(cell.bg, Palette(4));
}

} // namespace
