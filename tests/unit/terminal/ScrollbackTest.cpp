// The history of rows that scrolled off the top, the view back into it, and the selection.
#include "TerminalFixture.h"
#include "support/FreshPicture.h"
#include "terminal/AnsiScreen.h"
#include "terminal/CellHistory.h"
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
constexpr int kCellWidth = 8, kCellHeight = 16; // the test font

std::string RowOf(const std::uint8_t* chars) {
    std::string row(reinterpret_cast<const char*>(chars), kScreenColumns);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// A history row's characters, as the glyph codes they show.
std::string RowOf(const std::vector<ScreenCell>& cells) {
    std::string row;
    for (const ScreenCell& cell : cells)
        row += char(AnsiCell::Glyph(cell));
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// A row of the ANSI screen filled with c, in c's code as the attribute.
std::vector<ScreenCell> Filled(char c) {
    return std::vector<ScreenCell>(kScreenColumns, AnsiCell::Of(std::uint8_t(c), std::uint8_t(c)));
}

TEST(ScreenHistoryTest, KeepsTheNewestRowsUpToItsLimitEachWithItsOwnNumber) {
    CellHistory history;
    history.SetLimit(3);
    for (char c : std::string("abcde"))
        history.ScrolledOff(Filled(c).data(), kScreenColumns, false);
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(history.FirstNumber(), 2) << "a and b have gone";
    EXPECT_EQ(history.EndNumber(), 5);
    EXPECT_EQ(AnsiCell::Glyph(history.Row(0)[0]), 'c');
    EXPECT_EQ(AnsiCell::Glyph(history.Row(2)[79]), 'e');
    EXPECT_EQ(AnsiCell::Attr(history.Row(2)[79]), 'e');

    history.SetLimit(2); // shrinking keeps the newest, in order
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(AnsiCell::Glyph(history.Row(0)[0]), 'd');
    EXPECT_EQ(history.FirstNumber(), 3);
    history.SetLimit(4); // growing again keeps them and adds after them
    history.ScrolledOff(Filled('f').data(), kScreenColumns, false);
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(AnsiCell::Glyph(history.Row(0)[0]), 'd');
    EXPECT_EQ(AnsiCell::Glyph(history.Row(2)[0]), 'f');

    history.SetLimit(0); // none kept, the numbers still count on
    history.ScrolledOff(Filled('f').data(), kScreenColumns, false);
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(history.EndNumber(), 7);
    history.SetLimit(-5);
    EXPECT_EQ(history.Limit(), 0);
    history.SetLimit(CellHistory::kLargestLimit + 1);
    EXPECT_EQ(history.Limit(), CellHistory::kLargestLimit);
}

class ScrollbackTest : public TerminalFixture {
protected:
    ScrollbackTest() {
        window.SetHistoryLimit(100);
        host.ClearCalls();
    }
    // Lines "line 0".."line n-1", each ended by CR LF.
    void FeedLines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        Feed(text);
    }
    std::string Shown(int row) const { return RowOf(window.ShownChars(row)); }
    // The runs painted on view row row, as text, in the order painted.
    std::vector<HostCall> RunsOn(int row) const {
        std::vector<HostCall> runs;
        for (const HostCall& call : host.CallsOf(HostCall::Kind::TextOut))
            if (call.rect.top == row * kCellHeight) runs.push_back(call);
        return runs;
    }
    TPoint Cell(int column, int row) const {
        return {column * kCellWidth + 3, row * kCellHeight + 5};
    }
};

TEST_F(ScrollbackTest, RowsScrolledOffTheTopAreKeptAndTheViewShowsThem) {
    FeedLines(40); // 16 rows scroll off: "line 0".."line 15"
    ASSERT_EQ(window.History().Count(), 16);
    EXPECT_EQ(RowOf(window.History().Row(0)), "line 0");
    EXPECT_EQ(host.ScrollBar().maximum, 16);
    EXPECT_EQ(host.ScrollBar().position, 16) << "at the live screen";
    EXPECT_EQ(host.ScrollBar().page, kScreenRows);

    host.ClearCalls();
    window.WMVScroll(ScrollRequest::PageUp, 0);
    EXPECT_EQ(window.ViewOffset(), 16) << "a page, as far as the history goes";
    EXPECT_EQ(Shown(0), "line 0");
    EXPECT_EQ(Shown(15), "line 15");
    EXPECT_EQ(Shown(16), "line 16") << "the live screen's first row below the history";
    EXPECT_EQ(host.ScrollBar().position, 0);
    ASSERT_FALSE(RunsOn(0).empty()) << "painted at once";
    EXPECT_EQ(RunsOn(0)[0].text.substr(0, 6), "line 0");
    EXPECT_EQ(host.Caret().y, (24 + 16) * kCellHeight + 12) << "the cursor's cell, out of view";
    EXPECT_EQ(Text(0), "line 16") << "the screen itself is as it was";

    const struct {
        ScrollRequest request;
        int position;
        int offset;
    } steps[] = {
        {ScrollRequest::LineDown, 0, 13},   {ScrollRequest::LineUp, 0, 16},
        {ScrollRequest::Bottom, 0, 0},      {ScrollRequest::Top, 0, 16},
        {ScrollRequest::ToPosition, 10, 6}, {ScrollRequest::PageDown, 0, 0},
        {ScrollRequest::ToPosition, 99, 0}, {ScrollRequest::ToPosition, -3, 16},
    };
    for (const auto& step : steps) {
        window.WMVScroll(step.request, step.position);
        EXPECT_EQ(window.ViewOffset(), step.offset) << int(step.request) << " " << step.position;
        EXPECT_EQ(host.ScrollBar().position, 16 - step.offset);
    }
}

TEST_F(ScrollbackTest, TheHostsBytesBringBackTheLiveScreenAndActOnIt) {
    FeedLines(30);
    const struct {
        const char* name;
        std::string bytes;
        std::string row24;
    } cases[] = {
        {"text", "x", "x"},
        {"a line feed", "\n", ""},
        {"a clear", Esc("[2J"), ""},
        {"a clear to the end of the row", Esc("[K"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.ScrollView(5);
        ASSERT_EQ(window.ViewOffset(), 5);
        Feed(c.bytes);
        EXPECT_EQ(window.ViewOffset(), 0);
        EXPECT_EQ(host.ScrollBar().position, window.History().Count());
        EXPECT_EQ(Text(24).substr(0, c.row24.size()), c.row24);
    }
    // A cursor move changes no row: the view stays where it is.
    window.ScrollView(5);
    Feed(Esc("[1;1H"));
    EXPECT_EQ(window.ViewOffset(), 5);
}

TEST_F(ScrollbackTest, WithoutAHistoryNothingIsKeptAndNoScrollBarShows) {
    window.SetHistoryLimit(0);
    EXPECT_LT(host.ScrollBar().maximum, 0) << "the bar taken away";
    FeedLines(40);
    EXPECT_EQ(window.History().Count(), 0);
    window.WMVScroll(ScrollRequest::PageUp, 0);
    EXPECT_EQ(window.ViewOffset(), 0);
    EXPECT_LT(host.ScrollBar().maximum, 0);
}

TEST_F(ScrollbackTest, TheSelectionIsTheTextItsCellsShowInReadingOrder) {
    FeedLines(30);                       // history "line 0".."line 5"; screen "line 6".. on row 0
    Feed("\x01\xc9\xcd\xbb caf\x82   "); // on row 24, with blanks after it
    window.ScrollView(6);
    // From the 'n' of "line 4" (view row 4) back to the 'i' of "line 2": either direction.
    window.SelectCells(Cell(2, 4), Cell(1, 2));
    EXPECT_EQ(window.SelectedText(), U"ine 2\nline 3\nlin");
    window.SelectCells(Cell(1, 2), Cell(2, 4));
    EXPECT_EQ(window.SelectedText(), U"ine 2\nline 3\nlin");

    // Across the history into the screen; beyond the last column and below the last row
    // count as the row's end and the last row.
    window.SelectCells(Cell(0, 5), {-4, 6 * kCellHeight + 1});
    EXPECT_EQ(window.SelectedText(), U"line 5\nl");
    window.ReturnToLive();
    window.SelectCells(Cell(0, 24), {5000, 5000});
    EXPECT_EQ(window.SelectedText(), U"☺╔═╗ café") << "glyphs as Unicode, no blanks at the end";

    // A click-sized selection is one cell.
    window.SelectCells(Cell(5, 24), Cell(5, 24));
    EXPECT_EQ(window.SelectedText(), U"c");
    window.ClearSelection();
    EXPECT_FALSE(window.HasSelection());
    EXPECT_EQ(window.SelectedText(), U"");
}

TEST_F(ScrollbackTest, ADragPastTheTopScrollsBackAndKeepsWhereItBegan) {
    FeedLines(30);                    // history "line 0".."line 5"
    const TPoint anchor = Cell(3, 1); // "e" of "line 7"
    window.WMLButtonDrag(anchor, Cell(0, 0), false);
    EXPECT_EQ(window.SelectedText(), U"line 6\nline");
    window.WMLButtonDrag(anchor, {2, -5}, false); // above the view: a row back
    window.WMLButtonDrag(anchor, {2, -5}, false);
    EXPECT_EQ(window.ViewOffset(), 2);
    EXPECT_EQ(window.SelectedText(), U"line 4\nline 5\nline 6\nline") << "from the same cell";
    EXPECT_TRUE(host.Clipboard(true).empty());
    window.WMLButtonDrag(anchor, {2, 25 * kCellHeight}, true); // below it: a row on
    EXPECT_EQ(window.ViewOffset(), 1);
    const std::u32string copied = host.Clipboard(true);
    EXPECT_EQ(copied.substr(0, 11), U"e 7\nline 8\n") << "from where it began";
    EXPECT_EQ(copied.substr(copied.size() - 9), U"line 28\nl") << "to the last row shown";
}

TEST_F(ScrollbackTest, ThePictureIsAlwaysWhatTheViewShows) {
    const TerminalFont font = FakeHost::TestFont();
    // The picture of the rows the view shows, painted from nothing.
    const auto expected = [&] {
        FakeHost other{font};
        TAnsiWindow shown(other, replies, maps);
        for (int row = 0; row < kScreenRows; ++row) {
            std::memcpy(shown.ScreenChars[row], window.ShownChars(row), kScreenColumns);
            std::memcpy(shown.ScreenAttrs[row], window.ShownAttrs(row), kScreenColumns);
        }
        return FreshPicture(shown, font);
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"lines", [&] { FeedLines(40); }},
        {"back a page", [&] { window.WMVScroll(ScrollRequest::PageUp, 0); }},
        {"a row on", [&] { window.WMVScroll(ScrollRequest::LineDown, 0); }},
        {"text in colour", [&] { Feed(Esc("[1;33;41m") + "new" + Esc("[0m")); }},
        {"back to the top", [&] { window.WMVScroll(ScrollRequest::Top, 0); }},
        {"a line feed", [&] { Feed("x\r\ny"); }},
        {"back a little", [&] { window.ScrollView(7); }},
        {"a clear", [&] { Feed(Esc("[2J")); }},
        {"back again", [&] { window.ScrollView(30); }},
        {"a selection, gone",
         [&] {
             window.SelectCells(Cell(0, 3), Cell(9, 5));
             window.ClearSelection();
             host.UpdateWindow();
         }},
        {"more lines", [&] { FeedLines(30); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        host.UpdateWindow();
        EXPECT_EQ(DifferentCellPixels(host.GetSurface(), expected(), kCellWidth, kCellHeight), 0);
    }
}

TEST_F(ScrollbackTest, SelectedCellsPaintWithTheirColoursSwapped) {
    Feed(Esc("[1;37;44m") + "blue row");
    host.ClearCalls();
    window.SelectCells(Cell(2, 0), Cell(4, 0));
    const std::vector<HostCall> runs = RunsOn(0);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "bl");
    EXPECT_EQ(runs[1].text, "ue ");
    EXPECT_EQ(runs[1].foreground, runs[0].background);
    EXPECT_EQ(runs[1].background, runs[0].foreground);
    EXPECT_EQ(runs[2].foreground, runs[0].foreground);
}

TEST_F(ScrollbackTest, TheSelectionStaysOnItsTextUntilTheHostWritesOverIt) {
    FeedLines(24); // "line 0".."line 23" on rows 0..23, the cursor on row 24
    window.SelectCells(Cell(0, 3), Cell(5, 3));
    ASSERT_EQ(window.SelectedText(), U"line 3");
    FeedLines(5); // the screen scrolls: the selected row moves up, into the history
    EXPECT_TRUE(window.HasSelection());
    EXPECT_EQ(window.SelectedText(), U"line 3");
    Feed(Esc("[2;1H") + "over"); // a row that is not selected
    EXPECT_TRUE(window.HasSelection());
    FeedLines(0);
    window.SelectCells(Cell(0, 10), Cell(3, 10));
    Feed(Esc("[11;2H") + "X"); // onto the selected row
    EXPECT_FALSE(window.HasSelection());
}

TEST_F(ScrollbackTest, AHistoryRowKeepsItsGlyphsAndColoursAndShowsTheBytesItWasMadeOf) {
    Feed(Esc("[44m") + "ab" + Esc("[K") + Esc("[0m") + "\r\n"); // a row blue to its end
    Feed("plain   \r\n");                                       // default blanks at the end
    Feed(Esc("[1;31m") + "\x01\xdb" + Esc("[0m") + "\r\n");     // glyphs in bright red
    FeedLines(24);                                              // all three scroll off
    ASSERT_EQ(window.History().Count(), 3);
    const struct {
        int index;
        std::size_t kept; // cells kept: none of the default blanks that end a row
        std::string chars;
        std::uint8_t attr0, attr79;
    } rows[] = {
        {0, kScreenColumns, "ab", 0x17, 0x17},
        {1, 5, "plain", 0x07, 0x07},
        {2, 2, "\x01\xdb", 0x0C, 0x07},
    };
    window.WMVScroll(ScrollRequest::Top, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(window.History().Row(row.index).size(), row.kept);
        EXPECT_EQ(Shown(row.index), row.chars);
        EXPECT_EQ(window.ShownAttrs(row.index)[0], row.attr0);
        EXPECT_EQ(window.ShownAttrs(row.index)[79], row.attr79);
        EXPECT_EQ(window.ShownChars(row.index)[79], ' ');
    }
    EXPECT_EQ(window.History().Row(0)[79].bg, ScreenCell::kPaletteColour | 1);
    EXPECT_EQ(window.History().Row(2)[0].ch, U'\u263a');
}

TEST_F(ScrollbackTest, CopyShowsTheBlankGlyphAsABlankOnTheScreenAndInTheHistory) {
    Feed(std::string("a\0b\0\0\r\n", 7));
    window.SelectCells(Cell(0, 0), Cell(79, 0));
    EXPECT_EQ(window.SelectedText(), U"a b") << "no blanks at the end";
    FeedLines(24); // the row into the history, the selection with it
    ASSERT_TRUE(window.HasSelection());
    EXPECT_EQ(window.SelectedText(), U"a b");
    EXPECT_EQ(window.ShownChars(0)[1], 'i') << "the live screen: line 0";
    window.ScrollView(1);
    EXPECT_EQ(window.ShownChars(0)[1], 0) << "the glyph kept as it was";
}

} // namespace
