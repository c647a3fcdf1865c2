// The view of a screen and its history, whichever emulation's screen it shows: the scroll bar,
// the selection against the host's changes, and the text copied.
#include "terminal/ScreenView.h"
#include "platform/fake/FakeHost.h"
#include "terminal/VtScreen.h"
#include <gtest/gtest.h>
#include <string>

namespace {
constexpr int kWidth = 10, kHeight = 20; // a cell's pixels

class ScreenViewTest : public ::testing::Test, public ScreenViewClient {
protected:
    ScreenViewTest() {
        view.SetScreen(screen);
        view.SetHistoryLimit(10);
        // "row 0".."row 6": three rows scroll off, "row 3".."row 6" stay on the screen.
        for (int i = 0; i < 7; ++i) {
            if (i > 0) {
                screen.CarriageReturn();
                screen.LineFeed();
            }
            for (char c : "row " + std::to_string(i))
                screen.Print(char32_t(c), 1);
        }
    }
    TPoint CellPixels() const override { return {kWidth, kHeight}; }
    void ViewMoved() override { ++moves; }
    static TPoint At(int column, int row) { return {column * kWidth + 2, row * kHeight + 3}; }

    FakeHost host{FakeHost::TestFont()};
    ScreenView view{host, host, *this};
    VtScreen screen{10, 4, &view.History()};
    int moves = 0;
};

TEST_F(ScreenViewTest, TheScrollBarShowsTheHistoryAndTheViewsPlaceInIt) {
    ASSERT_EQ(view.History().Count(), 3);
    view.UpdateScrollBar();
    EXPECT_EQ(host.ScrollBar().maximum, 3);
    EXPECT_EQ(host.ScrollBar().position, 3);
    EXPECT_EQ(host.ScrollBar().page, 4);
    view.Scroll(ScrollRequest::PageUp, 0);
    EXPECT_EQ(view.Offset(), 3);
    EXPECT_EQ(host.ScrollBar().position, 0);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(view.Shown().Row(0)[4].ch, U'0') << "row 0, from the history";
    view.Scroll(ScrollRequest::PageUp, 0);
    EXPECT_EQ(moves, 1) << "at the top already: no move";
    view.SetHistoryLimit(0);
    EXPECT_EQ(view.Offset(), 0);
    EXPECT_LT(host.ScrollBar().maximum, 0) << "no history, no bar";
}

TEST_F(ScreenViewTest, TheHostsChangesTakeAwayASelectionOverTheRowsTheyChange) {
    const struct {
        const char* name;
        int back;                 // rows the view is back when selecting
        int fromRow, toRow;       // rows of the view selected, column 0 to column 2
        int changeFrom, changeTo; // rows of the screen the host changes
        bool kept;
    } cases[] = {
        {"a row above", 0, 1, 2, 0, 0, true},
        {"a row below", 0, 1, 1, 3, 3, true},
        {"the last row of it", 0, 1, 2, 2, 3, false},
        {"selected backwards", 0, 2, 1, 1, 1, false},
        {"in the history", 3, 0, 2, 0, 3, true},
        {"from the history onto the screen", 2, 1, 2, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.ReturnToLive();
        view.ScrollBy(c.back);
        view.SelectCells(At(0, c.fromRow), At(2, c.toRow));
        ASSERT_TRUE(view.HasSelection());
        const std::u32string text = view.SelectedText();
        view.BeforeChange(c.changeFrom, c.changeTo);
        EXPECT_EQ(view.Offset(), 0) << "the live screen shows, where the change is";
        EXPECT_EQ(view.HasSelection(), c.kept);
        if (c.kept) {
            EXPECT_EQ(view.SelectedText(), text) << "on the same text";
        }
        view.ClearSelection();
    }
}

TEST_F(ScreenViewTest, CopyGivesTheRowsTextReachingIntoTheHistory) {
    view.ScrollBy(1);                     // "row 2" on the view's top row
    view.SelectCells(At(4, 0), At(2, 2)); // from its "2" to "row" of "row 4"
    EXPECT_EQ(view.SelectedText(), U"2\nrow 3\nrow");
    view.SelectCells(At(9, 3), At(-5, -5)); // beyond the ends: the ends
    EXPECT_EQ(view.SelectedText(), U"row 2\nrow 3\nrow 4\nrow 5");
    view.ClearSelection();
    EXPECT_EQ(view.SelectedText(), U"");
}

} // namespace
