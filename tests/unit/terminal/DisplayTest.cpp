// Painting by runs, the colour table, glyph pixels, the caret and the size limits.
#include "TerminalFixture.h"
#include "support/FreshPicture.h"
#include <random>

namespace {
using Kind = HostCall::Kind;

// Drives the window through the fake host and reads back two things: the log of drawing calls and
// the pixels on the surface. The literal coordinates in these tests assume cells of 8 by 16
// pixels.
class DisplayTest : public TerminalFixture {
protected:
    // Repaints rect and returns the TextOut runs of that paint.
    std::vector<HostCall> Repaint(const TRect& rect) {
        // The log is emptied first so that the result holds no runs from earlier paints.
        // InvalidateRect marks the area and UpdateWindow then makes the window paint it before
        // returning.
        host.ClearCalls();
        host.InvalidateRect(&rect, false);
        host.UpdateWindow();
        return host.CallsOf(Kind::TextOut);
    }
    // Right and bottom are exclusive, as in Win32 rectangles: row 3 covers y 48 to 63 and x 0 to
    // 639.
    TRect RowRect(int row) const { return {0, row * 16, 640, row * 16 + 16}; }
    Pixel PixelOf(int r, int g, int b) const { return PixelFromColor(RGB(r, g, b)); }
};

TEST_F(DisplayTest, ColorTableHasThePcTextModeColours) {
    // In the index, bit 0 is blue, bit 1 green, bit 2 red and bit 3 the bright half. So 4 is dark
    // red and 12 bright red, while 7 and 8 are the two greys.
    const int expected[16][3] = {{0, 0, 0},    {0, 0, 65},    {0, 65, 0},    {0, 65, 65},
                                 {65, 0, 0},   {65, 0, 65},   {65, 65, 0},   {161, 161, 161},
                                 {65, 65, 65}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                 {255, 0, 0},  {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ColorTable[i], RGB(expected[i][0], expected[i][1], expected[i][2])) << i;
}

TEST_F(DisplayTest, UniformRowIsOneRun) {
    auto runs = Repaint(RowRect(3));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].a, 80);
    EXPECT_EQ(runs[0].rect.left, 0);
    EXPECT_EQ(runs[0].rect.top, 48);
    EXPECT_EQ(runs[0].foreground, RGB(161, 161, 161));
    EXPECT_EQ(runs[0].background, RGB(0, 0, 0));
}

TEST_F(DisplayTest, AttributeChangingAtEveryCellNeedsOneRunPerCell) {
    // The attribute equals the column number, so no two neighbours match and no run can be longer
    // than one cell. Writing straight into the buffer draws nothing; the Repaint below does.
    for (int c = 0; c < kScreenColumns; ++c)
        window.ScreenAttrs[5][c] = std::uint8_t(c);
    auto runs = Repaint(RowRect(5));
    ASSERT_EQ(runs.size(), 80u);
    for (int c = 0; c < kScreenColumns; ++c) {
        EXPECT_EQ(runs[c].rect.left, c * 8);
        // The low four bits choose the foreground and the high bits the background: column 30 is
        // 0x1E, colour 14 on colour 1.
        EXPECT_EQ(runs[c].foreground, ColorTable[c & 15]);
        EXPECT_EQ(runs[c].background, ColorTable[c >> 4]);
    }
}

TEST_F(DisplayTest, RunsSplitWhereTheAttributeChanges) {
    Feed("ab" + Esc("[31m") + "cde" + Esc("[0m") + "f");
    auto runs = Repaint(RowRect(0));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[1].text, "cde");
    // Colour 31 of the escape sequence is red, which sits at index 4 of the table, not 1.
    EXPECT_EQ(runs[1].foreground, ColorTable[4]);
    EXPECT_EQ(runs[1].rect.left, 16);
    EXPECT_EQ(runs[2].text.substr(0, 1), "f");
    // The f stands in column 5 and has the same attribute as the blanks after it, so the last run
    // takes all 80 - 5 = 75 remaining cells.
    EXPECT_EQ(runs[2].a, 75);
}

TEST_F(DisplayTest, PartOfACellRepaintsTheWholeCell) {
    // x 12 to 13 lies in column 1 and y 20 to 23 in row 1, so the rectangle grows outwards to that
    // cell's edges.
    auto runs = Repaint({12, 20, 14, 24});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rect, (TRect{8, 16, 16, 32}));
    // Pixels 7 and 8 fall in columns 0 and 1, pixels 15 and 16 in rows 0 and 1. A run never spans
    // rows, so the four cells give two runs of two.
    runs = Repaint({7, 15, 9, 17}); // touches four cells
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].rect, (TRect{0, 0, 16, 16}));
    EXPECT_EQ(runs[1].rect, (TRect{0, 16, 16, 32}));
}

TEST_F(DisplayTest, Attribute1EIsYellowOnDarkBlue) {
    // Glyph 219 is the full block, which covers its cell with the foreground; the blank beside it
    // shows the background alone. Together they test both halves of the attribute.
    window.ScreenChars[2][3] = 219;
    window.ScreenAttrs[2][3] = 0x1E;
    window.ScreenChars[2][4] = ' ';
    window.ScreenAttrs[2][4] = 0x1E;
    Repaint(RowRect(2));
    const Surface& s = host.GetSurface();
    for (int y = 32; y < 48; ++y) {
        for (int x = 24; x < 32; ++x)
            ASSERT_EQ(s.At(x, y), PixelOf(255, 255, 0)) << x << "," << y;
        for (int x = 32; x < 40; ++x)
            ASSERT_EQ(s.At(x, y), PixelOf(0, 0, 65)) << x << "," << y;
    }
}

TEST(DisplayGlyphs, BytesAreDrawnAsTheirFontGlyphs) {
    FakeHost host; // the console font where it is installed
    MemoryLine line;
    TermState state;
    MapScreens maps;
    LineReplies replies(line, state.PortId);
    TAnsiWindow window(host, replies, maps);
    host.Attach(&window);
    window.ResetTerminal();
    const std::uint8_t codes[] = {0, 27, 219, 'A', 0xC9};
    // WriteBuf draws control codes as glyphs, so 27 takes a cell of its own here and does not open
    // an escape sequence.
    window.WriteBuf(std::int16_t(sizeof codes), codes);
    const TerminalFont& font = host.Font();
    const Surface& s = host.GetSurface();
    const Pixel ink = PixelFromColor(ColorTable[7]), paper = PixelFromColor(ColorTable[0]);
    // Byte i lands in column i of row 0, so its glyph starts at x = i * font.Width(). Sizes come
    // from the font because this host may not use 8 by 16 cells.
    for (int i = 0; i < int(sizeof codes); ++i)
        for (int y = 0; y < font.Height(); ++y)
            for (int x = 0; x < font.Width(); ++x)
                ASSERT_EQ(s.At(i * font.Width() + x, y), font.Ink(codes[i], x, y) ? ink : paper)
                    << "code " << int(codes[i]) << " at " << x << "," << y;
}

TEST_F(DisplayTest, CaretIsAnUnderlineOnTheBaselineOfTheCursorCell) {
    window.GotoXY(3, 4);
    const auto& caret = host.Caret();
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.width, window.CharWidth);
    EXPECT_EQ(caret.height, 2);
    EXPECT_EQ(caret.x, 3 * window.CharWidth);
    // The caret hangs from the baseline, CharAscent pixels below the top of row 4, and not from
    // the bottom of the cell.
    EXPECT_EQ(caret.y, 4 * window.CharHeight + window.CharAscent);
}

TEST_F(DisplayTest, ScrollKeepsPixelsInStepWithTheBuffer) {
    // With a blue background, a row exposed by scrolling and left black would show up as differing
    // pixels.
    Feed(Esc("[44m"));
    // The 25th line feed comes on the bottom row and scrolls once, which pushes A out and leaves B
    // in row 0.
    for (int r = 0; r < kScreenRows; ++r)
        Feed(std::string(1, char('A' + r)) + "\r\n");
    // Every cell's pixels must match a fresh paint of the buffer.
    EXPECT_EQ(DifferentCellPixels(host.GetSurface(), FreshPicture(window, host.Font()), 8, 16), 0);
    EXPECT_EQ(Text(0), "B");
}

TEST_F(DisplayTest, EveryBatchLeavesThePictureOfItsCells) {
    // Batches of text, colours, blanks, scrolls, cursor moves, clears and backspaces, drawn over
    // what earlier batches drew (the same glyphs in other colours, blanks over blanks in other
    // foregrounds, the same row again after a scroll): after each, the window shows exactly what
    // a paint of its cells from nothing shows.
    const std::vector<std::string> pieces = {"abc",
                                             "Hello, world",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\b",
                                             "\t",
                                             "   ",
                                             "\xdb\xdb",
                                             " x ",
                                             std::string(85, 'w'),
                                             Esc("[K"),
                                             Esc("[2J"),
                                             Esc("[H"),
                                             Esc("[J"),
                                             Esc("[1J"),
                                             Esc("[0m"),
                                             Esc("[1m"),
                                             Esc("[7m"),
                                             Esc("[5m"),
                                             Esc("[12;70H"),
                                             Esc("[25;1H"),
                                             Esc("[A"),
                                             Esc("[3C"),
                                             Esc("[31m"),
                                             Esc("[42m"),
                                             Esc("[37;40m"),
                                             Esc("[s"),
                                             Esc("[u"),
                                             std::string("\x00\x1b\xff", 3),
                                             "\x0b",
                                             "\x0c"};
    // The fixed seed replays the same batches on every run. The standard fixes the output of
    // mt19937, and plain % avoids distributions, whose results differ between libraries.
    std::mt19937 random(13);
    for (int batch = 0; batch < 300; ++batch) {
        std::string bytes;
        while (bytes.size() < 200)
            bytes += pieces[random() % pieces.size()];
        bytes.resize(std::min<std::size_t>(bytes.size(), 511));
        Feed(bytes);
        // Changing the palette halfway puts cells drawn in the earlier colours under test: the
        // comparison that follows covers the whole window, not just what this batch touched.
        if (batch == 150) window.UseVgaColours(true);
        // ASSERT ends the test at the first batch that differs, since later batches draw over the
        // same picture.
        ASSERT_EQ(DifferentCellPixels(host.GetSurface(), FreshPicture(window, host.Font()), 8, 16),
                  0)
            << "after batch " << batch;
    }
}

TEST_F(DisplayTest, SizeLimitsAreExactly80By25CellsPlusFrame) {
    MinMaxInfo info{};
    // A preset value shows that the handler leaves this field alone while it fills in the two
    // maximum sizes.
    info.MinTrackSize = {100, 50};
    window.WMGetMinMaxInfo(info);
    // The 640 by 400 client area gains 4 pixels on each side and another 40 in height: 648 by 448.
    const TPoint expected{80 * 8 + 2 * 4, 25 * 16 + 2 * 4 + 20 + 20};
    EXPECT_EQ(info.MaxSize, expected);
    EXPECT_EQ(info.MaxTrackSize, expected);
    EXPECT_EQ(info.MinTrackSize, (TPoint{100, 50})) << "the system's minimum stays";
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, 640, 400}));
    host.SetClientSize(5000, 5000);
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, 640, 400})) << "never larger";
}

TEST(DisplayMetrics, FollowTheFontInUse) {
    // A cell size unlike 8 by 16 exposes any fixed number in the window: the client area must
    // become 80 * 10 by 25 * 20. There is no ResetTerminal, so the metrics have to be in place
    // once Attach returns.
    FakeHost host(TerminalFont(10, 20, 15));
    MemoryLine line;
    TermState state;
    MapScreens maps;
    LineReplies replies(line, state.PortId);
    TAnsiWindow window(host, replies, maps);
    host.Attach(&window);
    EXPECT_EQ(window.CharWidth, 10);
    EXPECT_EQ(window.CharHeight, 20);
    EXPECT_EQ(window.CharAscent, 15);
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, 800, 500}));
}

TEST_F(DisplayTest, WindowClass) {
    WindowClass wc;
    window.GetWindowClass(wc);
    EXPECT_STREQ(wc.ClassName, "ANSIWIN");
    EXPECT_STREQ(window.GetClassName(), "ANSIWIN");
    // As with the Win32 class styles, these two ask for a full repaint when the width or height
    // changes.
    EXPECT_EQ(wc.Style, WindowClass::kHRedraw | WindowClass::kVRedraw);
    EXPECT_STREQ(wc.IconName, "KVTWICON0");
    EXPECT_EQ(wc.Background, WindowClass::Brush::Black);
    EXPECT_EQ(wc.MouseCursor, WindowClass::Cursor::Arrow);
}
} // namespace
