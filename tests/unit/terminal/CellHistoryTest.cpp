// The history of rows of cells and the view back into it.
#include "terminal/CellHistory.h"
#include "terminal/VtScreen.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
std::vector<ScreenCell> Cells(const std::string& text) {
    std::vector<ScreenCell> cells(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        cells[i].ch = char32_t(text[i]);
    return cells;
}

std::string Text(const std::vector<ScreenCell>& cells) {
    std::string text;
    for (const ScreenCell& cell : cells)
        text += char(cell.ch);
    return text;
}

TEST(CellHistoryTest, KeepsTheNewestRowsUpToItsLimitWithoutTrailingBlanks) {
    CellHistory history;
    history.ScrolledOff(Cells("lost").data(), 4, false);
    EXPECT_EQ(history.Count(), 0) << "no limit, no history";
    history.SetLimit(3);
    for (const char* row : {"a   ", "b", "c  c", "d"})
        history.ScrolledOff(Cells(row).data(), int(std::string(row).size()), false);
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(Text(history.Row(0)), "b");
    EXPECT_EQ(Text(history.Row(1)), "c  c");
    EXPECT_EQ(Text(history.Row(2)), "d");
    // A blank in a colour is no trailing blank.
    std::vector<ScreenCell> coloured = Cells("e ");
    coloured[1].bg = ScreenCell::kPaletteColour | 4;
    history.ScrolledOff(coloured.data(), 2, false);
    EXPECT_EQ(history.Row(2).size(), 2u);
    // A smaller limit keeps the newest, in order; ED 3 clears it.
    history.SetLimit(2);
    EXPECT_EQ(Text(history.Row(0)), "d");
    history.ClearHistory();
    EXPECT_EQ(history.Count(), 0);
}

TEST(CellHistoryTest, TheViewShowsHistoryRowsAboveTheScreenAndHidesACursorOutOfView) {
    CellHistory history;
    history.SetLimit(10);
    VtScreen screen(4, 3, &history);
    for (const char* line : {"one", "two", "three", "four"}) {
        for (const char* c = line; *c != 0; ++c)
            screen.Print(char32_t(*c), 1);
        screen.CarriageReturn();
        screen.LineFeed();
    }
    ASSERT_EQ(history.Count(), 3); // one, two, thre(e) scrolled off; "e" and "four" on screen
    const HistoryView view(screen, history, 2);
    EXPECT_EQ(view.Row(0)[0].ch, U't') << "two";
    EXPECT_EQ(view.Row(1)[0].ch, U't') << "thre";
    EXPECT_EQ(view.Row(1)[3].ch, U'e');
    EXPECT_EQ(view.Row(2)[0].ch, screen.Row(0)[0].ch);
    EXPECT_FALSE(view.Cursor().visible) << "the cursor's row is below the view";
    EXPECT_TRUE(HistoryView(screen, history, 0).Cursor().visible);
    // Scroll requests within the history.
    EXPECT_EQ(ScrolledOffset(ScrollRequest::PageUp, 0, 0, 3, 3), 2);
    EXPECT_EQ(ScrolledOffset(ScrollRequest::LineUp, 0, 2, 3, 3), 3);
    EXPECT_EQ(ScrolledOffset(ScrollRequest::ToPosition, 1, 0, 3, 3), 2);
    EXPECT_EQ(ScrolledOffset(ScrollRequest::Bottom, 0, 2, 3, 3), 0);
}

TEST(CellHistoryTest, SelectedTextReachesIntoTheHistoryAndJoinsWrappedRows) {
    CellHistory history;
    history.SetLimit(10);
    VtScreen screen(5, 2, &history);
    for (const char* line : {"old", "abcdefg", "z"}) {
        for (const char* c = line; *c != 0; ++c)
            screen.Print(char32_t(*c), 1);
        screen.CarriageReturn();
        screen.LineFeed();
    }
    // History: "old", "abcde" (wrapped), "fg"; screen: "z" and the row the cursor is on.
    std::vector<bool> wrapped(std::size_t(screen.Rows()));
    for (int r = 0; r < screen.Rows(); ++r)
        wrapped[std::size_t(r)] = screen.Wrapped(r);
    const std::int64_t first = history.EndNumber() - history.Count();
    HistoryView::Selection selection{true, first, 1, history.EndNumber(), 4};
    const std::u32string text = SelectedText(screen, history, selection, wrapped);
    EXPECT_EQ(text, U"ld\nabcdefg\nz") << "the wrapped row joins the next";
    // Selected the other way round, the same text.
    HistoryView::Selection backwards{true, history.EndNumber(), 4, first, 1};
    EXPECT_EQ(SelectedText(screen, history, backwards, wrapped), text);
    EXPECT_EQ(SelectedText(screen, history, HistoryView::Selection{}, wrapped), U"");
}

// Rows are kept packed: every cell comes back as it went in, whatever its character (beyond the
// BMP too), colours, attributes and mark, also in the slot of an older row taken over.
TEST(CellHistoryTest, EveryCellComesBackAsItWentIn) {
    std::mt19937 random(7);
    const auto pick = [&](std::uint32_t n) { return std::uint32_t(random() % n); };
    CellHistory history;
    history.SetLimit(50);
    std::vector<std::vector<ScreenCell>> pushed;
    for (int r = 0; r < 200; ++r) {
        std::vector<ScreenCell> row(pick(140));
        for (ScreenCell& cell : row) {
            // Runs of one look, as text has them, broken now and then.
            if (pick(6) == 0 || &cell == row.data()) {
                cell.fg = pick(3) == 0 ? ScreenCell::kRgbColour | pick(0x1000000)
                                       : ScreenCell::kPaletteColour | pick(256);
                cell.bg = pick(2) ? ScreenCell::kDefaultColour : ScreenCell::kPaletteColour | 4;
                cell.attrs = std::uint16_t(pick(0x1000));
            } else {
                cell.fg = (&cell - 1)->fg, cell.bg = (&cell - 1)->bg,
                cell.attrs = (&cell - 1)->attrs;
            }
            const std::uint32_t kind = pick(10);
            cell.ch = kind == 0   ? char32_t(0x1F600 + pick(80))
                      : kind == 1 ? char32_t(0x4E00 + pick(999))
                                  : char32_t('a' + pick(26));
            cell.mark = pick(8) == 0 ? char16_t(0x0301) : 0;
        }
        if (!row.empty()) row.back().ch = U'x'; // no trailing blank to drop
        history.ScrolledOff(row.data(), int(row.size()), r % 3 == 0);
        pushed.push_back(row);
    }
    ASSERT_EQ(history.Count(), 50);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history.Row(i), pushed[150 + std::size_t(i)]);
        EXPECT_EQ(history.Wrapped(i), (150 + i) % 3 == 0);
    }
}

} // namespace
