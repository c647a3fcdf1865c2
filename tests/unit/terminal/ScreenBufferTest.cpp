// Writing, clearing, line feed and batching of the screen buffer.
#include "TerminalFixture.h"

namespace {
using Kind = HostCall::Kind;

class ScreenBufferTest : public TerminalFixture {};

TEST_F(ScreenBufferTest, ResetLeavesBlankLightGreyScreenWithCursorHome) {
    for (int r = 0; r < kScreenRows; ++r) {
        EXPECT_EQ(Row(r), std::string(80, ' '));
        // Each row has room for a byte past its 80 columns, and a reset leaves it 0, not a space.
        EXPECT_EQ(window.ScreenChars[r][kScreenColumns], 0) << "column 80 of a cleared row";
        for (int c = 0; c < kScreenColumns; ++c)
            ASSERT_EQ(Attr(c, r), 7);
    }
    EXPECT_EQ(window.CurX, 0);
    EXPECT_EQ(window.CurY, 0);
    EXPECT_EQ(window.TextAttr, 7);
    EXPECT_EQ(window.BusyCount, 0);
}

TEST_F(ScreenBufferTest, NoWrapPastTheLastColumn) {
    // Column 80 is a legal cursor position, one past the last cell. Printable bytes arriving there
    // are dropped and do not start row 1.
    Write(std::string(80, 'a'));
    EXPECT_EQ(window.CurX, 80);
    Write("b");
    EXPECT_EQ(window.CurX, 80);
    EXPECT_EQ(Row(0), std::string(80, 'a'));
    EXPECT_EQ(Text(1), "");
    // The backspace steps from 80 to 79 and blanks the last 'a', so 'c' lands in the last cell.
    Write("\bc");
    EXPECT_EQ(Row(0), std::string(79, 'a') + "c") << "BS from column 80 lands on 79";
}

struct CursorCase {
    // Also becomes the test's name, so it must be unique and made of letters and digits.
    const char* name;
    int startColumn;
    int startRow;
    std::string bytes;
    int column;
    int row;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const CursorCase& c, std::ostream* out) {
    *out << c.name;
}

class CursorMoves : public TerminalFixture, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorMoves, EndWhereExpected) {
    const CursorCase& c = GetParam();
    window.GotoXY(std::int16_t(c.startColumn), std::int16_t(c.startRow));
    Write(c.bytes);
    EXPECT_EQ(window.CurX, c.column);
    EXPECT_EQ(window.CurY, c.row);
}

// A tab goes to the next multiple of 8 but stops at 79: 71 gives 72, while 72 would give 80 and is
// held at 79. From 80 it even moves back to 79. A line feed also returns to column 0, which is why
// CR LF and LF alone end alike.
INSTANTIATE_TEST_SUITE_P(Table, CursorMoves,
                         ::testing::Values(CursorCase{"TabFromZero", 0, 3, "\t", 8, 3},
                                           CursorCase{"TabFromStop", 8, 3, "\t", 16, 3},
                                           CursorCase{"TabFrom71", 71, 3, "\t", 72, 3},
                                           CursorCase{"TabFrom72", 72, 3, "\t", 79, 3},
                                           CursorCase{"TabFrom79", 79, 3, "\t", 79, 3},
                                           CursorCase{"TabFrom80", 80, 3, "\t", 79, 3},
                                           CursorCase{"BackspaceAtZero", 0, 3, "\b", 0, 3},
                                           CursorCase{"BackspaceAt80", 80, 3, "\b", 79, 3},
                                           CursorCase{"CarriageReturnKeepsRow", 40, 3, "\r", 0, 3},
                                           CursorCase{"LineFeedAlone", 40, 3, "\n", 0, 4},
                                           CursorCase{"CrLfSameAsLf", 40, 3, "\r\n", 0, 4},
                                           CursorCase{"LineFeedOnRow23", 5, 23, "\n", 0, 24},
                                           CursorCase{"LineFeedOnRow24Stays", 5, 24, "\n", 0, 24},
                                           CursorCase{"VerticalTabHomes", 40, 12, "\v", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, BackspaceBlanksWithCurrentAttributeAndErases) {
    Write("xy");
    // Both letters were written with attribute 7. The erased cell must take the attribute current
    // at the backspace, 1 * 16 + 7 = 0x17.
    window.SetBackground(1);
    // Drops the calls made by writing "xy", so that the one invalidation counted below is the
    // backspace's.
    host.ClearCalls();
    Write("\b");
    EXPECT_EQ(Text(0), "x");
    EXPECT_EQ(Attr(1, 0), 0x17);
    auto invalidations = host.CallsOf(Kind::InvalidateRect);
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_TRUE(invalidations[0].flag) << "backspace invalidates with erase";
    EXPECT_EQ(invalidations[0].rect, (TRect{8, 0, 16, 16}));
}

TEST_F(ScreenBufferTest, VerticalTabClearsNothing) {
    Write("hello\v");
    EXPECT_EQ(Text(0), "hello");
}

TEST_F(ScreenBufferTest, FormFeedClearsToBlackAndKeepsForeground) {
    Write("text");
    window.SetForeground(14);
    window.SetBackground(4);
    // The background returns to black before the cells are filled, so they get 0 * 16 + 14 = 0x0E
    // and not 0x4E.
    Write("\f");
    EXPECT_EQ(window.Background, 0);
    EXPECT_EQ(window.Foreground, 14);
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(Attr(10, 10), 0x0E);
    EXPECT_EQ(window.CurX, 0);
    EXPECT_EQ(window.CurY, 0);
}

TEST_F(ScreenBufferTest, ControlAndHighBytesOtherThanActionsAreGlyphs) {
    // The length is given because the string starts with a zero byte, which would otherwise end it
    // at once. The escape byte is stored as a glyph here like the others.
    Write(std::string("\x00\x1b\xff\x7f", 4));
    EXPECT_EQ(Row(0).substr(0, 4), std::string("\x00\x1b\xff\x7f", 4));
    EXPECT_EQ(window.CurX, 4);
}

TEST_F(ScreenBufferTest, BellBeepsOnlyAndMovesNothing) {
    Write("\a");
    EXPECT_EQ(host.CountOf(Kind::MessageBeep), 1u);
    EXPECT_EQ(host.CallsOf(Kind::MessageBeep)[0].a, 0);
    EXPECT_EQ(window.CurX, 0);
}

TEST_F(ScreenBufferTest, ScrollMovesRowsUpAndBlanksBottomWithCurrentAttribute) {
    // Marks rows 0 to 24 with 'A' to 'Y', one letter each and no line feed, so nothing scrolls
    // while the screen is being filled.
    for (int r = 0; r < kScreenRows; ++r) {
        window.GotoXY(0, std::int16_t(r));
        Write(std::string(1, char('A' + r)));
    }
    window.GotoXY(0, 24);
    window.SetBackground(1);
    host.ClearCalls();
    Write("\n");
    // After one scroll row 0 shows what row 1 held and row 23 what row 24 held; the 'A' is gone.
    EXPECT_EQ(Text(0), "B");
    EXPECT_EQ(Text(23), "Y");
    EXPECT_EQ(Text(24), "");
    for (int c = 0; c < kScreenColumns; ++c)
        ASSERT_EQ(Attr(c, 24), 0x17);

    // Pixels first made current, then the client less one row moved up one row, then the
    // uncovered bottom band painted.
    const auto& calls = host.Calls();
    // Stops the test here if calls are lacking, before the list is indexed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::UpdateWindow);
    auto scrolls = host.CallsOf(Kind::ScrollWindow);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].rect, (TRect{0, 0, 640, 400 - 16}));
    EXPECT_EQ(scrolls[0].a, 0);
    EXPECT_EQ(scrolls[0].b, -16);
    auto invalidations = host.CallsOf(Kind::InvalidateRect);
    ASSERT_FALSE(invalidations.empty());
    EXPECT_EQ(invalidations.back().rect, (TRect{0, 384, 640, 400}));
    EXPECT_FALSE(invalidations.back().flag);
    EXPECT_EQ(calls.back().kind, Kind::UpdateWindow);
}

TEST_F(ScreenBufferTest, LineFeedUpdatesEvenInsideABatch) {
    // The open batch holds back the update that Write would cause at its end, so the one counted
    // is the line feed's.
    window.BeginBusy();
    Write("a\nb");
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 1u) << "only the line feed's own update";
    window.EndBusy();
}

TEST_F(ScreenBufferTest, BatchingSuppressesUpdatesUntilTheOutermostEnds) {
    window.BeginBusy();
    window.BeginBusy();
    // Two begins and one end leave the count at 1, so neither WriteChar nor UpdateIfIdle may paint
    // yet.
    window.EndBusy();
    window.WriteChar('x');
    window.UpdateIfIdle();
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 0u);
    window.EndBusy();
    window.UpdateIfIdle();
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 1u);
    // One end more than there were begins; a count below 0 would upset the next batch.
    window.EndBusy();
    EXPECT_EQ(window.BusyCount, 0) << "EndBusy at 0 stays 0";
}

TEST_F(ScreenBufferTest, WriteCharOutsideABatchPaintsAtOnce) {
    window.WriteChar('x');
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 1u);
    auto invalidations = host.CallsOf(Kind::InvalidateRect);
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].rect, (TRect{0, 0, 8, 16}));
    EXPECT_FALSE(invalidations[0].flag);
}

TEST_F(ScreenBufferTest, WriteBufOfNothingStillUpdates) {
    // A length of zero or less reads nothing from the buffer, so null is fine, yet each call still
    // makes its one update.
    window.WriteBuf(0, nullptr);
    window.WriteBuf(-5, nullptr);
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 2u);
    EXPECT_EQ(window.CurX, 0);
}

TEST_F(ScreenBufferTest, WriteBufIsOneBatch) {
    Write("abc");
    EXPECT_EQ(host.CountOf(Kind::UpdateWindow), 1u);
    // The three cells, invalidated together as the run they form.
    const auto invalidated = host.CallsOf(Kind::InvalidateRect);
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_EQ(invalidated[0].rect, (TRect{0, 0, 24, 16}));
    EXPECT_FALSE(invalidated[0].flag);
}

TEST_F(ScreenBufferTest, WrittenCellsAreInvalidatedBeforeAnythingPaintsOrScrolls) {
    // A run broken by a tab is two runs; a line feed invalidates what is pending before it
    // paints and scrolls, so the cells are painted where they were written.
    window.GotoXY(5, 24);
    host.ClearCalls();
    // On the bottom row "ab" fills columns 5 and 6, the tab goes from 7 to 8, and "cd" fills 8 and
    // 9. The line feed then scrolls, and "e" lands in column 0 of the new row 24.
    Write("ab\tcd\ne");
    std::vector<HostCall> calls;
    // Keeps only the calls whose order matters here, so caret or other calls in between do not
    // disturb the comparison.
    for (const HostCall& call : host.Calls())
        if (call.kind == Kind::InvalidateRect || call.kind == Kind::UpdateWindow ||
            call.kind == Kind::ScrollWindow)
            calls.push_back(call);
    const std::vector<std::pair<Kind, TRect>> expected = {
        {Kind::InvalidateRect, {40, 384, 56, 400}}, // "ab" at columns 5 and 6
        {Kind::InvalidateRect, {64, 384, 80, 400}}, // "cd" at the tab stop
        {Kind::UpdateWindow, {}},                   // the line feed paints, then scrolls
        {Kind::ScrollWindow, {0, 0, 640, 384}},
        {Kind::InvalidateRect, {0, 368, 640, 384}}, // what the scroll uncovered
        {Kind::InvalidateRect, {0, 384, 640, 400}}, // the new bottom row
        {Kind::UpdateWindow, {}},
        {Kind::InvalidateRect, {0, 384, 8, 400}}, // "e", at the end of the batch
        {Kind::UpdateWindow, {}},
    };
    // The loop below indexes both lists together, so unequal lengths must end the test first.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].first) << i;
        // UpdateWindow has no rectangle to compare; its entries in the table are empty.
        if (calls[i].kind != Kind::UpdateWindow) {
            EXPECT_EQ(calls[i].rect, expected[i].second) << i;
        }
    }
    EXPECT_EQ(Text(23), "     ab cd");
    EXPECT_EQ(Text(24), "e");
}

TEST_F(ScreenBufferTest, ClearsBlankTheirRowsWithCurrentAttribute) {
    FillScreen('#');
    window.SetBackground(2);
    window.GotoXY(5, 10);
    // Clears from the cursor's own cell onward: column 4 keeps attribute 7, while column 5 gets 2
    // * 16 + 7 = 0x27. The strip runs from 5 * 8 = 40 to 640.
    window.ClearToEol();
    EXPECT_EQ(Row(10), std::string(5, '#') + std::string(75, ' '));
    EXPECT_EQ(Attr(4, 10), 7);
    EXPECT_EQ(Attr(5, 10), 0x27);
    auto strips = host.CallsOf(Kind::InvalidateRect);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].rect, (TRect{40, 160, 640, 176}));

    FillScreen('#');
    // The whole cursor row goes, not just the part up to column 5, along with all the rows above
    // it.
    window.ClearToCursorRow();
    EXPECT_EQ(Text(10), "");
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(Row(11), std::string(80, '#'));

    FillScreen('#');
    // Here too the cursor row is cleared from column 0, then everything down to row 24.
    window.ClearFromCursorRow();
    EXPECT_EQ(Row(9), std::string(80, '#'));
    EXPECT_EQ(Text(10), "");
    EXPECT_EQ(Text(24), "");
    EXPECT_EQ(window.CurX, 5) << "row clears keep the cursor";
    EXPECT_EQ(window.CurY, 10);
}

TEST_F(ScreenBufferTest, ClearToEolAtColumn80BlanksNothing) {
    FillScreen('#');
    // At column 80 no cells remain to the right, so even the last column must keep its character.
    window.GotoXY(80, 3);
    window.ClearToEol();
    EXPECT_EQ(Row(3), std::string(80, '#'));
}

TEST_F(ScreenBufferTest, ClearScreenHomesAndShowsTheCaret) {
    window.GotoXY(40, 12);
    host.ClearCalls();
    window.ClearScreen();
    EXPECT_EQ(window.CurX, 0);
    EXPECT_EQ(window.CurY, 0);
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 0);
    // The caret sits 12 pixels down in the 16 pixel cell, hence 12 for row 0.
    EXPECT_EQ(host.Caret().y, 12);
}

TEST_F(ScreenBufferTest, PrintableBytesDoNotMoveTheCaret) {
    window.GotoXY(3, 4);
    // The cursor moves on, but the caret stays where GotoXY put it, even after the carriage
    // return, line feed and backspace.
    Write("abc\r\n\b");
    EXPECT_EQ(host.Caret().x, 3 * 8);
    EXPECT_EQ(host.Caret().y, 4 * 16 + 12);
}

TEST_F(ScreenBufferTest, AttributeHelpers) {
    EXPECT_EQ(TAnsiWindow::MakeAttr(14, 1), 0x1E);
    // 16 * 16 + 15 is 0x10F; cut to a byte it leaves 0x0F, so a background of 16 acts as black.
    EXPECT_EQ(TAnsiWindow::MakeAttr(15, 16), 0x0F) << "only the low 8 bits";
    EXPECT_EQ(TAnsiWindow::AttrForeground(0x1E), 14);
    EXPECT_EQ(TAnsiWindow::AttrBackground(0x1E), 1);
    window.SetForeground(12);
    window.SetBackground(3);
    // Each setter rebuilds the combined attribute: 3 * 16 + 12 = 0x3C.
    EXPECT_EQ(window.TextAttr, 0x3C);
}
} // namespace
