// Painting a VT screen in a scalable font: colours resolved, wide characters, the lines over a
// cell, the cursor's shapes and the margin, on the test glyph source (8 x 16 cells, ascent 12;
// a character is a box of ink over columns 1-6 and rows 2-11, a space is blank).
#include "terminal/VtPainter.h"
#include "platform/DeviceContext.h"
#include "platform/Surface.h"
#include "platform/fake/BoxGlyphs.h"
#include "terminal/VtScreen.h"
#include <gtest/gtest.h>

namespace {

// Tests VtPainter first through its static functions, which turn cell colours and pixel areas into
// results without drawing, and then by painting and reading pixels back. In the VtPainting
// fixture, Write puts characters on the screen with a given pen, Paint draws the screen through a
// clipped device context, and At returns the colour of one pixel within a cell. The surface starts
// in a colour that no painted pixel is expected to have, so an untouched pixel can be told from a
// painted one. Nothing is drawn until Paint is called, so changes to the screen or the options
// need another Paint.
constexpr std::uint32_t Palette(int index) {
    return ScreenCell::kPaletteColour | std::uint32_t(index);
}
// Red is in the high byte, so Rgb(1, 2, 3) carries 0x010203. A COLORREF has red in the low byte,
// so the two forms cannot be exchanged. Components must be 0 to 255, or they run into their
// neighbours and the colour kind.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return ScreenCell::kRgbColour | std::uint32_t(r << 16 | g << 8 | b);
}

const VtPalette kXterm = VtPalette::Xterm();
// The default foreground and background; reverse video exchanges them.
const COLORREF kGrey = RGB(229, 229, 229), kBlack = RGB(0, 0, 0);

struct ColourCase {
    const char* what;
    std::uint32_t fg, bg;
    std::uint16_t attrs;
    bool reverseVideo;
    COLORREF foreground, background;
};

TEST(VtPainterColours, ResolveAsXtermShowsThem) {
    using C = ScreenCell;
    // The cube entry is index 16 + 36 * 5 + 6 * 2 + 1 = 209, red step 5, green 2 and blue 1,
    // giving 255, 135, 95. The grey ramp climbs by 10 from 8 at 232 to 238 at 255. Dim halves the
    // foreground alone and rounds down, 101 to 50. Reverse comes before invisible, so a cell with
    // both is filled with its original foreground. Reverse video swaps only default colours, and a
    // reversed cell swaps them back.
    const ColourCase cases[] = {
        {"defaults", C::kDefaultColour, C::kDefaultColour, 0, false, kGrey, kBlack},
        {"palette", Palette(1), Palette(4), 0, false, RGB(205, 0, 0), RGB(0, 0, 238)},
        {"bright", Palette(12), Palette(8), 0, false, RGB(92, 92, 255), RGB(127, 127, 127)},
        {"cube", Palette(16 + 36 * 5 + 6 * 2 + 1), Palette(16), 0, false, RGB(255, 135, 95),
         kBlack},
        {"grey ramp", Palette(232), Palette(255), 0, false, RGB(8, 8, 8), RGB(238, 238, 238)},
        {"true colour", Rgb(1, 2, 3), Rgb(250, 128, 7), 0, false, RGB(1, 2, 3), RGB(250, 128, 7)},
        {"bold brightens 0-7", Palette(1), Palette(1), C::kBold, false, RGB(255, 0, 0),
         RGB(205, 0, 0)},
        {"bold leaves 8-255", Palette(9), C::kDefaultColour, C::kBold, false, RGB(255, 0, 0),
         kBlack},
        {"bold leaves the default", C::kDefaultColour, C::kDefaultColour, C::kBold, false, kGrey,
         kBlack},
        {"bold leaves true colour", Rgb(1, 2, 3), C::kDefaultColour, C::kBold, false, RGB(1, 2, 3),
         kBlack},
        {"dim halves", Rgb(200, 101, 50), Rgb(9, 9, 9), C::kDim, false, RGB(100, 50, 25),
         RGB(9, 9, 9)},
        {"reverse", Palette(2), Palette(5), C::kReverse, false, RGB(205, 0, 205), RGB(0, 205, 0)},
        {"invisible", Palette(2), Palette(5), C::kInvisible, false, RGB(205, 0, 205),
         RGB(205, 0, 205)},
        {"reverse then invisible", Palette(2), Palette(5), C::kReverse | C::kInvisible, false,
         RGB(0, 205, 0), RGB(0, 205, 0)},
        {"reverse video", C::kDefaultColour, C::kDefaultColour, 0, true, kBlack, kGrey},
        {"reverse video keeps colours", Palette(1), C::kDefaultColour, 0, true, RGB(205, 0, 0),
         kGrey},
        {"reverse in reverse video", C::kDefaultColour, C::kDefaultColour, C::kReverse, true, kGrey,
         kBlack},
    };
    for (const ColourCase& c : cases) {
        ScreenCell cell;
        cell.fg = c.fg;
        cell.bg = c.bg;
        cell.attrs = c.attrs;
        EXPECT_EQ(VtPainter::ResolveColours(cell, kXterm, c.reverseVideo),
                  (VtPainter::Colours{c.foreground, c.background}))
            << c.what;
    }
}

TEST(VtPainterGrid, CellsAndPixels) {
    const CellMetrics cell{8, 16, 12};
    // Row comes before column in the arguments, while the rectangle is left, top, right, bottom
    // with the last two exclusive: column 3 starts at 3 * 8 = 24 and row 2 at 2 * 16 = 32.
    EXPECT_EQ(VtPainter::CellRect(cell, 2, 3), (TRect{24, 32, 32, 48}));
    EXPECT_EQ(VtPainter::CellRect(cell, 0, 1, 2), (TRect{8, 0, 24, 16}));
    // Cells touched in part count whole: pixel columns 9 to 16 reach cells 1 and 2, so the right
    // edge is 3. The next check, on exact cell borders, must not take in a neighbour.
    EXPECT_EQ(VtPainter::CellsOfPixels(cell, {9, 15, 17, 16}), (TRect{1, 0, 3, 1}));
    EXPECT_EQ(VtPainter::CellsOfPixels(cell, {8, 16, 16, 32}), (TRect{1, 1, 2, 2}));
    // Only whole cells count: 647 / 8 leaves 7 pixels over and gives 80 columns. An area smaller
    // than one cell still gives a grid of 1 by 1.
    EXPECT_EQ(VtPainter::GridSize(cell, 647, 400), (TPoint{80, 25}));
    EXPECT_EQ(VtPainter::GridSize(cell, 3, 3), (TPoint{1, 1}));
    VtScreen screen(10, 4);
    EXPECT_EQ(VtPainter::PixelsOfRow(cell, screen, 3), (TRect{0, 48, 80, 64}));
}

// A screen painted on a surface a little larger than its grid.
class VtPainting : public ::testing::Test {
protected:
    static constexpr int kColumns = 6, kRows = 3;
    // The grid covers 48 x 48 pixels of a 53 x 55 surface, leaving a margin 5 wide at the right
    // and 7 high at the bottom.
    VtPainting() : screen_(kColumns, kRows), surface_(kColumns * 8 + 5, kRows * 16 + 7) {
        surface_.Fill(surface_.Bounds(), PixelFromColor(RGB(1, 1, 1)));
        // Hidden so that the cursor's cell does not disturb the pixel checks; the cursor tests
        // turn it on again.
        screen_.SetCursorVisible(false);
    }

    // Paints dirty; the device context clips to clip, the whole surface unless given, as the
    // host's clips to the area it paints.
    void Paint(TRect dirty = {0, 0, 1000, 1000}, TRect clip = {0, 0, 1000, 1000}) {
        // Dirty and clip are separate so that a test can show which of them held the drawing back.
        // Dirty goes to the painter uncut, so it may reach far beyond the grid.
        DeviceContext dc(surface_, nullptr, IntersectRect(clip, surface_.Bounds()));
        painter_.Paint(dc, screen_, dirty, glyphs_);
    }
    // A pixel of cell (row, column), x and y within the cell.
    COLORREF At(int row, int column, int x, int y) const {
        // Assumes cells of 8 x 16. Row kRows or column kColumns reads the margin, as long as the
        // pixel is still on the surface.
        const Pixel pixel = surface_.At(column * 8 + x, row * 16 + y);
        return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
    }
    void Write(const char32_t* text, std::uint32_t fg = ScreenCell::kDefaultColour,
               std::uint32_t bg = ScreenCell::kDefaultColour, std::uint16_t attrs = 0) {
        // The pen keeps these values after the call, and printing goes on from the cursor, so
        // successive calls fill successive cells.
        screen_.Pen().fg = fg;
        screen_.Pen().bg = bg;
        screen_.Pen().attrs = attrs;
        for (; *text; ++text)
            screen_.Print(*text, 1);
    }

    VtScreen screen_;
    Surface surface_;
    BoxGlyphs glyphs_;
    VtPainter painter_;
};

TEST_F(VtPainting, ACellShowsItsGlyphInItsColours) {
    Write(U"A", Palette(1), Palette(4));
    Write(U"B ", ScreenCell::kDefaultColour, ScreenCell::kDefaultColour, ScreenCell::kBold);
    Paint();
    EXPECT_EQ(At(0, 0, 0, 0), RGB(0, 0, 238)) << "background";
    EXPECT_EQ(At(0, 0, 0, 5), RGB(0, 0, 238)) << "left of the box";
    EXPECT_EQ(At(0, 0, 1, 2), RGB(205, 0, 0)) << "ink";
    EXPECT_EQ(At(0, 0, 6, 11), RGB(205, 0, 0)) << "ink";
    EXPECT_EQ(At(0, 0, 3, 12), RGB(0, 0, 238)) << "below the baseline";
    EXPECT_EQ(At(0, 1, 0, 5), kGrey) << "bold glyph (the box reaches the left edge)";
    EXPECT_EQ(At(0, 1, 7, 5), kBlack);
    EXPECT_EQ(At(0, 2, 3, 5), kBlack) << "a space";
    // A cell nothing was written to is still painted, in the default background.
    EXPECT_EQ(At(2, 5, 3, 5), kBlack) << "never written";
}

TEST_F(VtPainting, TheMarginBeyondTheGridTakesTheDefaultBackground) {
    painter_.Options().reverseVideo = true;
    Paint();
    EXPECT_EQ(At(0, kColumns, 2, 3), kGrey) << "right of the grid";
    EXPECT_EQ(At(kRows, 2, 2, 3), kGrey) << "below the grid";
    // Pixel 6 * 8 + 4 = 52 across and 3 * 16 + 6 = 54 down, the last one of the surface.
    EXPECT_EQ(At(kRows, kColumns, 4, 6), kGrey) << "the corner";
    EXPECT_EQ(At(1, 1, 3, 5), kGrey) << "blank cells in reverse video";
}

TEST_F(VtPainting, OnlyTheDirtyCellsArePainted) {
    Write(U"AB");
    // A single pixel, at 9,0, inside the second cell. The clip is the whole surface here, so it is
    // the painter that must keep to the touched cell.
    Paint({9, 0, 10, 1});
    EXPECT_EQ(At(0, 0, 3, 5), RGB(1, 1, 1)) << "outside the dirty rectangle";
    EXPECT_EQ(At(0, 1, 3, 5), kGrey) << "the whole cell it touches";
    EXPECT_EQ(At(1, 1, 3, 5), RGB(1, 1, 1));
}

TEST_F(VtPainting, AWideCharacterCoversTwoCellsAndIsDrawnFromEitherHalf) {
    screen_.Pen().fg = Palette(2);
    screen_.Print(U'中', 2);
    // The painter meets only the tail cell, which has to lead it back to the character in the cell
    // before. The box spans pixels 1 to 14 of the 16, so in the right half it starts at the edge
    // and ends at pixel 6.
    Paint({8, 0, 16, 16}, {8, 0, 16, 16}); // only the right half
    EXPECT_EQ(At(0, 1, 0, 5), RGB(0, 205, 0)) << "the box runs on across the right half";
    EXPECT_EQ(At(0, 1, 6, 5), RGB(0, 205, 0));
    EXPECT_EQ(At(0, 1, 7, 5), kBlack) << "the box ends a column before the right edge";
    EXPECT_EQ(At(0, 0, 3, 5), RGB(1, 1, 1)) << "the left half is outside the clip";
    Paint();
    EXPECT_EQ(At(0, 0, 1, 5), RGB(0, 205, 0));
    EXPECT_EQ(At(0, 0, 7, 5), RGB(0, 205, 0)) << "no gap between the halves";
}

TEST_F(VtPainting, LinesOverTheCell) {
    using C = ScreenCell;
    // Spaces have no ink, so a pixel in the foreground colour can only come from a line.
    Write(U" ", C::kDefaultColour, C::kDefaultColour, C::kUnderline);
    Write(U" ", C::kDefaultColour, C::kDefaultColour, C::kDoubleUnderline);
    Write(U" ", C::kDefaultColour, C::kDefaultColour, C::kStrike);
    Write(U" ", Palette(1), C::kDefaultColour, C::kUnderline | C::kInvisible);
    Paint();
    const VtPainter::Decorations lines = VtPainter::DecorationsOf(glyphs_.Cell());
    // These stop the test on a mismatch, since the loop below relies on the same rows.
    ASSERT_EQ(lines.thickness, 1);
    ASSERT_EQ(lines.underline, 13);
    ASSERT_EQ(lines.doubleUnderline[0], 13);
    ASSERT_EQ(lines.doubleUnderline[1], 15);
    ASSERT_EQ(lines.strike, 9);
    // Row by row down the cell: which rows of each cell are inked.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(At(0, 0, 4, y), y == 13 ? kGrey : kBlack) << "underline, row " << y;
        // Lines run from edge to edge, so that those of neighbouring cells join up.
        EXPECT_EQ(At(0, 0, 0, y), At(0, 0, 7, y)) << "the whole width, row " << y;
        EXPECT_EQ(At(0, 1, 4, y), y == 13 || y == 15 ? kGrey : kBlack) << "double, row " << y;
        EXPECT_EQ(At(0, 2, 4, y), y == 9 ? kGrey : kBlack) << "strike, row " << y;
        EXPECT_EQ(At(0, 3, 4, y), kBlack) << "invisible, row " << y;
    }
}

TEST_F(VtPainting, BlinkingTextHidesInTheDarkPhase) {
    Write(U"A", Palette(1), Palette(4), ScreenCell::kBlink | ScreenCell::kUnderline);
    painter_.Options().blinkShown = false;
    Paint();
    EXPECT_EQ(At(0, 0, 3, 5), RGB(0, 0, 238));
    // Row 13 is where the underline would be: it goes dark together with the glyph.
    EXPECT_EQ(At(0, 0, 3, 13), RGB(0, 0, 238));
    painter_.Options().blinkShown = true;
    Paint();
    EXPECT_EQ(At(0, 0, 3, 5), RGB(205, 0, 0));
}

struct CursorCase {
    const char* what;
    ScreenCursor::Style style;
    // The screen's own cursor mode, the blink phase and the window's focus. The cursor is drawn
    // only when the first two are both true; without focus a block becomes an outline.
    bool visible, shown, focused;
    // The pixels checked in the cursor's cell (column 1 of row 1, a space in palette 1 on
    // palette 4): (x, y) and its colour.
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[4];
};

TEST_F(VtPainting, TheCursorInEachShape) {
    constexpr COLORREF kInk = RGB(205, 0, 0), kPaper = RGB(0, 0, 238);
    // The probes sit on both sides of each shape's border: the underline takes rows 14 and 15 but
    // not 13, the bar columns 0 and 1 but not 2.
    const CursorCase cases[] = {
        {"block",
         ScreenCursor::Style::Block,
         true,
         true,
         true,
         {{0, 0, kInk}, {7, 15, kInk}, {3, 8, kInk}, {4, 14, kInk}}},
        {"block without focus: an outline",
         ScreenCursor::Style::Block,
         true,
         true,
         false,
         {{0, 0, kInk}, {7, 15, kInk}, {3, 8, kPaper}, {0, 8, kInk}}},
        {"underline",
         ScreenCursor::Style::Underline,
         true,
         true,
         true,
         {{3, 14, kInk}, {7, 15, kInk}, {3, 13, kPaper}, {0, 0, kPaper}}},
        {"bar",
         ScreenCursor::Style::Bar,
         true,
         true,
         true,
         {{0, 0, kInk}, {1, 15, kInk}, {2, 8, kPaper}, {7, 0, kPaper}}},
        {"hidden",
         ScreenCursor::Style::Block,
         false,
         true,
         true,
         {{0, 0, kPaper}, {7, 15, kPaper}, {3, 8, kPaper}, {1, 15, kPaper}}},
        {"dark phase of the blink",
         ScreenCursor::Style::Bar,
         true,
         false,
         true,
         {{0, 0, kPaper}, {1, 15, kPaper}, {3, 8, kPaper}, {7, 15, kPaper}}},
    };
    for (const CursorCase& c : cases) {
        // Clears away the cells, pen and cursor of the case before.
        screen_.FullReset();
        screen_.MoveTo(1, 0);
        // Colours the cells on either side too, so that a cursor spilling out of its own cell
        // shows up in the last two checks.
        Write(U"   ", Palette(1), Palette(4));
        screen_.MoveTo(1, 1);
        screen_.SetCursorStyle(c.style, true);
        screen_.SetCursorVisible(c.visible);
        painter_.Options().cursorShown = c.shown;
        painter_.Options().focused = c.focused;
        Paint();
        for (const auto& probe : c.probes)
            EXPECT_EQ(At(1, 1, probe.x, probe.y), probe.colour)
                << c.what << " at " << probe.x << "," << probe.y;
        EXPECT_EQ(At(1, 0, 3, 8), kPaper) << c.what << ": the cell before";
        EXPECT_EQ(At(1, 2, 0, 15), kPaper) << c.what << ": the cell after";
    }
}

TEST_F(VtPainting, TheBlockCursorInvertsTheGlyphAndCoversAWideCharacter) {
    screen_.Pen().fg = Palette(1);
    screen_.Pen().bg = Palette(4);
    screen_.Print(U'中', 2);
    // The block has to widen to the left as well, over the half the cursor is not on.
    screen_.MoveTo(0, 1); // on its right half
    screen_.SetCursorVisible(true);
    Paint();
    EXPECT_EQ(At(0, 0, 0, 0), RGB(205, 0, 0)) << "the background in the ink's colour";
    EXPECT_EQ(At(0, 0, 3, 5), RGB(0, 0, 238)) << "the glyph in the background's";
    EXPECT_EQ(At(0, 1, 3, 5), RGB(0, 0, 238));
    EXPECT_EQ(At(0, 1, 7, 0), RGB(205, 0, 0));
}

TEST_F(VtPainting, TheGlyphSourceSizeIsTheGrid) {
    glyphs_.SetZoom(2);
    Write(U"A");
    // At zoom 2 a cell is 16 x 32, so the surface is exactly the grid, without a margin. The
    // pixels are then read straight from the surface, as At works in cells of 8 x 16.
    surface_.Resize(kColumns * 16, kRows * 32);
    Paint();
    const Pixel ink = PixelFromColor(kGrey), paper = PixelFromColor(kBlack);
    EXPECT_EQ(surface_.At(1, 4), ink);
    EXPECT_EQ(surface_.At(0, 4), paper);
    // The box's last inked pixel: its side margins stay one pixel wide, while its rows double from
    // 2-11 to 4-23.
    EXPECT_EQ(surface_.At(14, 23), ink);
    EXPECT_EQ(surface_.At(15, 23), paper);
    EXPECT_EQ(surface_.At(2, 24), paper);
    EXPECT_EQ(surface_.At(16 + 2, 4), paper) << "the next cell";
}

} // namespace
