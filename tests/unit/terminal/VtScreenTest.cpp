// The VT screen's operations: wrapping, wide characters and marks, scrolling regions and what
// goes to the history, erasing, inserting and deleting, origin mode, tabs, the alternate
// screen, resizing and the character sets.
#include "terminal/VtScreen.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Keeps the rows scrolled off, as text.
struct HistorySink : ScrolledOffSink {
    void ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) override {
        // Trailing blanks are kept, so the width of the row can be checked too: "1" on a screen of
        // two columns is stored as "1 ".
        std::u32string row;
        for (int c = 0; c < columns; ++c)
            row += cells[c].ch;
        // A '+' marks a row that continued on the next one: "abc+" was wrapped, "abc" ended there.
        rows.push_back(row + (wrapped ? U"+" : U""));
    }
    void ClearHistory() override { rows.clear(); }
    std::vector<std::u32string> rows;
};

// Writes ASCII text, each byte one cell wide.
void Text(VtScreen& screen, const std::string& text) {
    // Without the cast through unsigned char, a byte above 127 could be negative and turn into a
    // huge code point.
    for (char c : text)
        screen.Print(char32_t(static_cast<unsigned char>(c)), 1);
}

// The screen's rows as text, one string each, with the cursor as |row,column| after them.
std::u32string Picture(const VtScreen& screen) {
    std::u32string picture;
    for (int r = 0; r < screen.Rows(); ++r) {
        // Blank cells hold a space, so each row is written at full width and leftovers at its end
        // show up.
        for (int c = 0; c < screen.Columns(); ++c)
            picture += screen.Row(r)[c].ch;
        picture += U'/';
    }
    // Row and column count from 0, so "@1,1" is the second column of the second row.
    const ScreenCursor cursor = screen.Cursor();
    for (char c : "@" + std::to_string(cursor.row) + "," + std::to_string(cursor.column))
        picture += char32_t(c);
    return picture;
}

std::string Narrow(const std::u32string& text) {
    std::string out;
    for (char32_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// Filled in by position, so the order of the fields matters to every case list below. A case that
// gives no history states that nothing may reach the sink.
struct Case {
    const char* name;
    int columns, rows;
    std::function<void(VtScreen&)> act;
    const char* picture; // rows of the screen, '/' after each, then @row,column
    const char* history = "";
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the screen, which holds a pointer to it, so that it is destroyed after
        // the screen.
        HistorySink sink;
        VtScreen screen(c.columns, c.rows, &sink);
        c.act(screen);
        EXPECT_EQ(Narrow(Picture(screen)), c.picture);
        std::string history;
        for (const auto& row : sink.rows)
            history += Narrow(row) + "/";
        // Compared for every case, so a row that scrolls off unexpectedly fails even when the
        // screen looks right.
        EXPECT_EQ(history, c.history);
    }
}

TEST(VtScreenTest, WritingWrapsAtTheLastColumnLikeXterm) {
    // While a wrap is pending the cursor still reports the last column, so "abcd" on four columns
    // ends at @0,3; the next character shows the difference.
    RunCases({
        {"the wrap waits for the next character", 4, 2, [](VtScreen& s) { Text(s, "abcd"); },
         "abcd/    /@0,3"},
        {"and then goes on the next row, which is marked", 4, 2,
         [](VtScreen& s) { Text(s, "abcde"); }, "abcd/e   /@1,1"},
        {"a carriage return cancels the pending wrap", 4, 2,
         [](VtScreen& s) {
             // Leaves the wrap pending in column 3. The x then lands on row 0, which shows that
             // the return dropped it.
             Text(s, "abcd");
             s.CarriageReturn();
             Text(s, "x");
         },
         "xbcd/    /@0,1"},
        {"without autowrap the last column is written over", 4, 2,
         [](VtScreen& s) {
             s.SetAutoWrap(false);
             Text(s, "abcdef");
         },
         "abcf/    /@0,3"},
        {"a wrap at the bottom scrolls into the history, marked as wrapped", 3, 2,
         [](VtScreen& s) { Text(s, "abcdefg"); }, "def/g  /@1,1", "abc+/"},
        {"insert mode pushes the rest of the row right", 5, 1,
         [](VtScreen& s) {
             // X turns the row into "aXbcd", and Y moves b, c and d once more, so d falls off the
             // end and "aXYbc" remains.
             Text(s, "abcd");
             s.MoveToColumn(1);
             s.SetInsertMode(true);
             Text(s, "XY");
         },
         "aXYbc/@0,3"},
        {"REP repeats the last character, bounded by the screen", 3, 2,
         [](VtScreen& s) {
             Text(s, "a");
             // The count is cut to the screen's 3 x 2 = 6 cells. With the first one that makes
             // seven: three in the history, three on row 0 and one on row 1.
             s.Repeat(1000000);
         },
         "aaa/a  /@1,1", "aaa+/"},
    });
}

TEST(VtScreenTest, WideCharactersAndMarks) {
    HistorySink sink;
    VtScreen screen(5, 2, &sink);
    // The second argument is the width in cells: 2 for a wide character, 1 for a plain one and 0
    // for a mark.
    screen.Print(U'\u4E2D', 2);
    EXPECT_EQ(screen.Row(0)[0].ch, U'\u4E2D');
    EXPECT_EQ(screen.Row(0)[0].attrs & ScreenCell::kWide, ScreenCell::kWide);
    EXPECT_EQ(screen.Row(0)[1].attrs & ScreenCell::kWideTail, ScreenCell::kWideTail);
    EXPECT_EQ(screen.CursorColumn(), 2);
    // A mark joins the character before it, a wide one through its right half.
    screen.Print(U'\u0301', 0);
    // The cursor is in column 2, so the cell before it is the right half in column 1; the mark
    // still has to land on the left half, which holds the character.
    EXPECT_EQ(screen.Row(0)[0].mark, u'\u0301');
    // One that would not fit in the last column wraps first, leaving that column blank.
    Text(screen, "ab");
    // The wide character took columns 0 and 1 and "ab" 2 and 3, so one column is left where two
    // are needed.
    screen.Print(U'\u4E2E', 2);
    EXPECT_EQ(screen.Row(0)[4].ch, U' ');
    EXPECT_EQ(screen.Row(1)[0].ch, U'\u4E2E');
    EXPECT_TRUE(screen.Wrapped(0));
    // Writing over either half of a wide character takes all of it away.
    screen.MoveTo(1, 1);
    Text(screen, "x");
    EXPECT_EQ(screen.Row(1)[0].ch, U' ');
    // The left half must lose its flag along with its character, or a blank would still claim two
    // cells.
    EXPECT_EQ(screen.Row(1)[0].attrs, 0);
    EXPECT_EQ(screen.Row(1)[1].ch, U'x');
    // Inserting in the right half of a wide character leaves no half of it behind.
    screen.MoveTo(1, 0);
    screen.Print(U'\u4E2D', 2);
    screen.MoveTo(1, 1);
    screen.SetInsertMode(true);
    Text(screen, "y");
    screen.SetInsertMode(false);
    // The whole row is checked, not just the cursor's cell, because the insertion could have
    // pushed a half further right.
    for (int c = 0; c < screen.Columns(); ++c)
        EXPECT_EQ(screen.Row(1)[c].attrs & (ScreenCell::kWide | ScreenCell::kWideTail), 0) << c;
    EXPECT_EQ(screen.Row(1)[1].ch, U'y');
    // A mark at the start of the screen with nothing before it goes nowhere.
    screen.MoveTo(0, 0);
    screen.Print(U'\u0301', 0);
    EXPECT_EQ(screen.Row(0)[0].mark, u'\u0301');
}

TEST(VtScreenTest, ScrollingRegionsAndTheHistory) {
    // Two columns, rows 1 to 4.
    const auto fill = [](VtScreen& s) {
        // Each digit is placed with its own MoveTo and fills column 0 alone, so no row wraps and
        // none scrolls before the case begins.
        s.MoveTo(0, 0);
        Text(s, "1");
        s.MoveTo(1, 0);
        Text(s, "2");
        s.MoveTo(2, 0);
        Text(s, "3");
        s.MoveTo(3, 0);
        Text(s, "4");
    };
    RunCases({
        {"a line feed at the bottom of a region scrolls only the region, into no history", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             // Both rows count from 0 and are included, so this region is the second and third
             // row.
             s.SetScrollingRegion(1, 2);
             s.MoveTo(2, 0);
             s.LineFeed();
         },
         "1 /3 /  /4 /@2,0"},
        {"a region at the top sends its rows to the history", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             s.SetScrollingRegion(0, 1);
             s.MoveTo(1, 0);
             // The region starts at the screen's first row, and that is enough for the row to be
             // kept, though the region ends above the screen's bottom.
             s.Index();
         },
         "2 /  /3 /4 /@1,0", "1 /"},
        {"reverse index at the top of the region scrolls it down", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             s.SetScrollingRegion(1, 2);
             s.MoveTo(1, 0);
             s.ReverseIndex();
         },
         "1 /  /2 /4 /@1,0"},
        {"insert and delete lines act from the cursor to the region's bottom", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             s.SetScrollingRegion(0, 2);
             s.MoveTo(0, 0);
             // Row "1" disappears without reaching the history, although it was at the top of the
             // screen: deleting is not scrolling off.
             s.DeleteLines(1);
             s.MoveTo(1, 0);
             // Five lines are asked for but the region has two from the cursor down, so two are
             // inserted and row "4" below stays.
             s.InsertLines(5);
         },
         "2 /  /  /4 /@1,0"},
        {"outside the region insert and delete do nothing", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             s.SetScrollingRegion(0, 1);
             s.MoveTo(3, 0);
             s.InsertLines(1);
             s.DeleteLines(1);
         },
         "1 /2 /3 /4 /@3,0"},
        {"SU and SD move the region", 2, 4,
         [&](VtScreen& s) {
             fill(s);
             // Setting a region also sends the cursor home, which is why this case ends at @0,0
             // without a MoveTo.
             s.SetScrollingRegion(1, 3);
             s.ScrollUp(1);
             // After the scroll up the region holds 3, 4 and a blank; two rows down leave two
             // blanks and the 3.
             s.ScrollDown(2);
         },
         "1 /  /  /3 /@0,0"},
        {"a bad region is the whole screen", 2, 3,
         [](VtScreen& s) {
             s.SetScrollingRegion(2, 1);
             s.MoveTo(2, 0);
             Text(s, "x");
             // A line feed keeps the column, so the cursor stays in column 1 while the blank top
             // row goes to the history.
             s.LineFeed();
         },
         "  /x /  /@2,1", "  /"},
        {"ED 3 clears the history", 2, 2,
         [](VtScreen& s) {
             Text(s, "a");
             s.LineFeed();
             s.LineFeed();
             // The second line feed has put "a " into the history, and the expected empty one
             // shows that it was removed.
             s.EraseInDisplay(3);
         },
         "  /  /@1,1"},
    });
}

TEST(VtScreenTest, ErasingInsertingAndDeletingCharacters) {
    RunCases({
        {"EL 0, 1, 2", 5, 3,
         [](VtScreen& s) {
             for (int r = 0; r < 3; ++r) {
                 s.MoveTo(r, 0);
                 Text(s, "abcde");
             }
             s.MoveTo(0, 2);
             s.EraseInLine(0);
             s.MoveTo(1, 2);
             // The cell under the cursor is erased as well: columns 0 to 2 go and "de" stays.
             s.EraseInLine(1);
             s.MoveTo(2, 2);
             s.EraseInLine(2);
         },
         "ab   /   de/     /@2,2"},
        {"ED 0 and 1 from and to the cursor", 3, 3,
         [](VtScreen& s) {
             for (int r = 0; r < 3; ++r) {
                 s.MoveTo(r, 0);
                 Text(s, "abc");
             }
             s.MoveTo(1, 1);
             // Clears from row 1, column 1 to the end. The later call with 1 stands in the first
             // cell, so it erases that single cell and leaves "bc".
             s.EraseInDisplay(0);
             s.MoveTo(0, 0);
             s.EraseInDisplay(1);
         },
         " bc/a  /   /@0,0"},
        {"ICH, DCH and ECH on the cursor's row", 6, 1,
         [](VtScreen& s) {
             Text(s, "abcdef");
             s.MoveToColumn(1);
             // Gives "a  bcd", with e and f pushed off the end. Deleting at column 4 then takes
             // the c and adds a blank at the end.
             s.InsertCharacters(2);
             s.MoveToColumn(4);
             s.DeleteCharacters(1);
             s.MoveToColumn(0);
             s.EraseCharacters(1);
         },
         "   bd /@0,0"},
    });
    // Erasing fills with the pen's background, as xterm does.
    VtScreen screen(3, 1);
    // The pen has to be set before the erase, which takes its background from it.
    screen.Pen().bg = ScreenCell::kPaletteColour | 4;
    screen.EraseInLine(2);
    EXPECT_EQ(screen.Row(0)[2].bg, ScreenCell::kPaletteColour | 4);
}

TEST(VtScreenTest, CursorMotionOriginModeAndTabs) {
    RunCases({
        {"motion stops at the screen's edges", 4, 3,
         [](VtScreen& s) {
             s.MoveRows(10);
             s.MoveColumns(-3);
             s.MoveColumns(10);
         },
         "    /    /    /@2,3"},
        {"inside a region, motion stops at its margins", 4, 4,
         [](VtScreen& s) {
             s.SetScrollingRegion(1, 2);
             s.MoveTo(1, 0);
             // Row 3 exists on the screen, but the cursor started inside the region and stops at
             // its bottom, row 2.
             s.MoveRows(5);
         },
         "    /    /    /    /@2,0"},
        {"origin mode counts rows from the region and keeps the cursor in it", 4, 4,
         [](VtScreen& s) {
             s.SetScrollingRegion(1, 2);
             // Turning the mode on moves the cursor to the region's first row, so the a appears on
             // row 1.
             s.SetOriginMode(true);
             Text(s, "a");
             // Row 5 counted from the region's top would be row 6, so it is held at the region's
             // bottom, row 2.
             s.MoveTo(5, 0);
             Text(s, "b");
         },
         "    /a   /b   /    /@2,1"},
        {"tabs every 8, set, cleared and backward", 20, 1,
         [](VtScreen& s) {
             s.Tab(1);
             Text(s, "a");
             s.MoveToColumn(3);
             s.SetTabStop();
             s.MoveToColumn(0);
             s.Tab(1);
             Text(s, "b");
             // From column 4 this goes back to the stop at 3, which is then cleared. The next tab
             // from column 0 therefore reaches 8, where c replaces a.
             s.Tab(-1);
             s.ClearTabStop();
             s.MoveToColumn(0);
             s.Tab(1);
             Text(s, "c");
             // After column 9 the one stop left is 16; the remaining steps end in the last column,
             // 19.
             s.Tab(5);
         },
         "   b    c           /@0,19"},
    });
}

TEST(VtScreenTest, TheAlternateScreenKeepsTheMainOneAndItsHistory) {
    HistorySink sink;
    VtScreen screen(3, 2, &sink);
    Text(screen, "ab");
    screen.UseAlternateScreen(true, false, true); // ?1049
    EXPECT_TRUE(screen.OnAlternateScreen());
    EXPECT_EQ(Narrow(Picture(screen)), "   /   /@0,2");
    Text(screen, "xyz");
    screen.LineFeed();
    screen.LineFeed();
    screen.LineFeed();
    EXPECT_TRUE(sink.rows.empty()) << "nothing of the alternate screen goes to the history";
    // The cursor returns to where it was before entering, column 2 of row 0, although the writing
    // in between moved it.
    screen.UseAlternateScreen(false, false, true);
    EXPECT_EQ(Narrow(Picture(screen)), "ab /   /@0,2");
    // ?1047: entered without clearing, cleared on leaving.
    screen.UseAlternateScreen(true, false, false);
    Text(screen, "q");
    screen.UseAlternateScreen(false, true, false);
    // Entering this way clears nothing, so a q that had survived the leaving would show in the
    // picture.
    screen.UseAlternateScreen(true, false, false);
    EXPECT_EQ(Narrow(Picture(screen)), "   /   /@0,2");
}

TEST(VtScreenTest, ResizingCutsAndKeepsTheCursorOnScreen) {
    HistorySink sink;
    VtScreen screen(4, 4, &sink);
    for (const char* row : {"aaaa", "bbbb", "cccc", "dd"}) {
        Text(screen, row);
        // No line feed after the last row, as it would scroll "aaaa" away before the resize.
        if (screen.CursorRow() < 3) {
            screen.CarriageReturn();
            screen.LineFeed();
        }
    }
    // The cursor is on row 3 and two rows remain, so the top two leave and it ends on row 1. Each
    // row is cut to three columns.
    screen.Resize(3, 2);
    EXPECT_EQ(Narrow(Picture(screen)), "ccc/dd /@1,2");
    ASSERT_EQ(sink.rows.size(), 2u) << "the rows above the cursor's went to the history";
    // Growing adds blanks at the right and the bottom; the cut-off c does not come back, and no
    // row returns from the history.
    screen.Resize(5, 3);
    EXPECT_EQ(Narrow(Picture(screen)), "ccc  /dd   /     /@1,2");
    // The region follows the new height, so its bottom is the last row, 3 - 1.
    EXPECT_EQ(screen.RegionBottom(), 2);
    // Sizes beyond the limits are clamped.
    screen.Resize(100000, 0);
    EXPECT_EQ(screen.Columns(), VtScreen::kMaxColumns);
    EXPECT_EQ(screen.Rows(), VtScreen::kMinRows);
}

TEST(VtScreenTest, CharacterSetsShiftsAndTheSavedCursor) {
    VtScreen screen(6, 1);
    // Designating a set does not put it in use, so the q written next is still a plain letter.
    screen.Designate(1, VtScreen::GraphicSet::DecGraphics);
    Text(screen, "q");
    screen.ShiftIn(1); // SO
    Text(screen, "qx");
    // Saves column 3 together with the set in use. The plain q written there afterwards is
    // replaced by the l, which comes out as a line-drawing corner.
    screen.SaveCursor();
    screen.ShiftIn(0); // SI
    Text(screen, "q");
    screen.RestoreCursor(); // G1 in use again, at column 3
    Text(screen, "l");
    EXPECT_EQ(screen.Row(0)[0].ch, U'q');
    EXPECT_EQ(screen.Row(0)[1].ch, U'\u2500');
    EXPECT_EQ(screen.Row(0)[2].ch, U'\u2502');
    EXPECT_EQ(screen.Row(0)[3].ch, U'\u250C');
    // A soft reset puts the sets back; a full reset clears the screen too.
    screen.SoftReset();
    screen.MoveToColumn(4);
    Text(screen, "q");
    EXPECT_EQ(screen.Row(0)[4].ch, U'q');
    screen.AlignmentTest();
    // Column 5 was not written by this test, so an E there can come from the alignment pattern
    // alone.
    EXPECT_EQ(screen.Row(0)[5].ch, U'E');
    screen.FullReset();
    EXPECT_EQ(Narrow(Picture(screen)), "      /@0,0");
}

} // namespace
