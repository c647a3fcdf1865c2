/*
 * Turns a grid of screen cells into drawing calls on a device context. Paint cuts the dirty
 * rectangle to the clip box, converts it to a range of cells, draws those row by row and then
 * fills the margin beyond the grid. For each cell drawn it takes the box from CellRect and the
 * colours from ResolveColours, while the line positions from DecorationsOf are worked out once per
 * call. The helpers are pure functions of their arguments; palette, options and cursor come
 * together in Paint. Rectangles have exclusive right and bottom edges throughout, in pixels as in
 * cells.
 */
#include "terminal/VtPainter.h"
#include "platform/DeviceContext.h"
#include <algorithm>

namespace {

// Bold brightens the first eight palette colours to the next eight.
constexpr int kBrightOffset = 8;

// The kind bits pick the reading of the rest. A palette index is masked to 8 bits, so it cannot
// run past the 256 entries. A true colour holds red in bits 16-23, green in 8-15 and blue in 0-7:
// 0xFF8000 gives RGB(255, 128, 0).
COLORREF ColourOf(std::uint32_t colour, COLORREF byDefault, const VtPalette& palette) {
    switch (colour & ScreenCell::kColourKind) {
    case ScreenCell::kPaletteColour: return palette.colours[colour & 0xFF];
    case ScreenCell::kRgbColour:
        return RGB(std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour));
    default: return byDefault;
    }
}

// Each channel is halved on its own and rounded down, so 205 becomes 102.
COLORREF Halved(COLORREF colour) {
    return RGB(GetRValue(colour) / 2, GetGValue(colour) / 2, GetBValue(colour) / 2);
}

// Rounds up for a positive divisor. Integer division already cuts towards zero, which is up for
// negative values: 17 by 8 gives 3, -9 by 8 gives -1.
int CeilDiv(int value, int by) {
    return value <= 0 ? value / by : (value + by - 1) / by;
}

// Rounds down for a positive divisor. Plain division would put pixel -1 in cell 0; this gives -1,
// and -9 by 8 gives -2.
int FloorDiv(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

VtPalette VtPalette::Xterm() {
    static constexpr COLORREF kSixteen[16] = {
        RGB(0, 0, 0),       RGB(205, 0, 0),   RGB(0, 205, 0),   RGB(205, 205, 0),
        RGB(0, 0, 238),     RGB(205, 0, 205), RGB(0, 205, 205), RGB(229, 229, 229),
        RGB(127, 127, 127), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(92, 92, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
    };
    static constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    VtPalette palette;
    for (int i = 0; i < 16; ++i)
        palette.colours[std::size_t(i)] = kSixteen[i];
    // The three divisions undo index = 16 + 36 red + 6 green + blue. For colour 208, i is 192: 192
    // / 36 = 5, 192 / 6 % 6 = 2 and 192 % 6 = 0, which is RGB(255, 135, 0).
    for (int i = 0; i < 216; ++i)
        palette.colours[std::size_t(16 + i)] =
            RGB(kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]);
    for (int i = 0; i < 24; ++i) {
        const std::uint8_t grey = std::uint8_t(8 + 10 * i);
        palette.colours[std::size_t(232 + i)] = RGB(grey, grey, grey);
    }
    // Read from the table, so this must follow the loop that fills the first sixteen entries.
    palette.foreground = palette.colours[7];
    palette.background = palette.colours[0];
    return palette;
}

VtPainter::Colours VtPainter::ResolveColours(const ScreenCell& cell, const VtPalette& palette,
                                             bool reverseVideo) {
    // Reverse video exchanges just the defaults; a cell with a palette or true colour of its own
    // keeps it.
    const COLORREF defaultForeground = reverseVideo ? palette.background : palette.foreground;
    const COLORREF defaultBackground = reverseVideo ? palette.foreground : palette.background;
    std::uint32_t fg = cell.fg;
    // Done on the index, before the lookup: palette colour 1 becomes 9, while 8 and above, true
    // colours and the default foreground stay as they are. The background is not brightened.
    if ((cell.attrs & ScreenCell::kBold) &&
        (fg & ScreenCell::kColourKind) == ScreenCell::kPaletteColour && (fg & 0xFF) < kBrightOffset)
        fg += kBrightOffset;
    Colours colours{ColourOf(fg, defaultForeground, palette),
                    ColourOf(cell.bg, defaultBackground, palette)};
    // The order of these three matters. Dim acts before the exchange, so a dim and reversed cell
    // gets a halved background. Invisible comes last, so it hides the text against the background
    // that is finally shown.
    if (cell.attrs & ScreenCell::kDim) colours.foreground = Halved(colours.foreground);
    if (cell.attrs & ScreenCell::kReverse) std::swap(colours.foreground, colours.background);
    if (cell.attrs & ScreenCell::kInvisible) colours.foreground = colours.background;
    return colours;
}

TRect VtPainter::CellRect(const CellMetrics& cell, int row, int column, int columns) {
    return {column * cell.width, row * cell.height, (column + columns) * cell.width,
            (row + 1) * cell.height};
}

TRect VtPainter::PixelsOfRow(const CellMetrics& cell, const ScreenModel& screen, int row) {
    return CellRect(cell, row, 0, screen.Columns());
}

// Left and top round down, right and bottom round up, so a partly covered cell counts. With cells
// 8 wide, pixels 5 to 17 give columns 0 to 3, that is 0, 1 and 2.
TRect VtPainter::CellsOfPixels(const CellMetrics& cell, const TRect& pixels) {
    if (cell.width <= 0 || cell.height <= 0 || pixels.IsEmpty()) return {};
    return {FloorDiv(pixels.left, cell.width), FloorDiv(pixels.top, cell.height),
            CeilDiv(pixels.right, cell.width), CeilDiv(pixels.bottom, cell.height)};
}

TPoint VtPainter::GridSize(const CellMetrics& cell, int clientWidth, int clientHeight) {
    if (cell.width <= 0 || cell.height <= 0) return {1, 1};
    return {std::max(1, clientWidth / cell.width), std::max(1, clientHeight / cell.height)};
}

// All positions scale with the font. A cell 32 high with ascent 26 has thickness 2, the underline
// at 28 and the strike at 26 - 7 - 1 = 18. The inner max keeps the upper bound of clamp from
// falling below its lower bound.
VtPainter::Decorations VtPainter::DecorationsOf(const CellMetrics& cell) {
    Decorations lines{};
    lines.thickness = std::max(1, cell.height / 16);
    const int t = lines.thickness;
    // Just below the baseline, as far as the cell has room.
    lines.underline = std::clamp(cell.ascent + t, 0, std::max(0, cell.height - t));
    // A line, a gap and a line need three thicknesses, so the pair is moved up where the single
    // underline would still fit. In the 32 high cell above, the lines lie at 26 and 30.
    lines.doubleUnderline[0] = std::clamp(cell.ascent + t, 0, std::max(0, cell.height - 3 * t));
    lines.doubleUnderline[1] = lines.doubleUnderline[0] + 2 * t;
    // Through the middle of the lower-case letters.
    lines.strike = std::max(0, cell.ascent - cell.ascent * 3 / 10 - t / 2);
    return lines;
}

void VtPainter::Paint(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty,
                      GlyphSource& glyphs) const {
    const CellMetrics cell = glyphs.Cell();
    const TRect area = IntersectRect(dirty, dc.ClipBox());
    if (area.IsEmpty() || cell.width <= 0 || cell.height <= 0) return;
    const int columns = screen.Columns(), rows = screen.Rows();
    const TRect cells = CellsOfPixels(cell, area);
    // The touched cells may reach outside the grid, so they are cut to it before any row is
    // indexed.
    const int firstRow = std::max(cells.top, 0), endRow = std::min(cells.bottom, rows);
    const int firstColumn = std::max(cells.left, 0), endColumn = std::min(cells.right, columns);
    const Decorations lines = DecorationsOf(cell);
    const COLORREF margin = options_.reverseVideo ? palette_.foreground : palette_.background;

    ScreenCursor cursor = screen.Cursor();
    // The position is checked here because the test below indexes the row with it.
    const bool cursorDrawn = cursor.visible && options_.cursorShown && cursor.row >= 0 &&
                             cursor.row < rows && cursor.column >= 0 && cursor.column < columns;
    if (cursorDrawn && cursor.column > 0 &&
        (screen.Row(cursor.row)[cursor.column].attrs & ScreenCell::kWideTail) &&
        (screen.Row(cursor.row)[cursor.column - 1].attrs & ScreenCell::kWide))
        --cursor.column; // on the right half of a wide character: the whole character

    for (int row = firstRow; row < endRow; ++row) {
        const ScreenCell* line = screen.Row(row);
        int column = firstColumn;
        // A wide character whose right half is the first cell is drawn from its left half.
        if (column > 0 && (line[column].attrs & ScreenCell::kWideTail) &&
            (line[column - 1].attrs & ScreenCell::kWide))
            --column;
        for (; column < endColumn; ++column) {
            const ScreenCell& at = line[column];
            // A wide character in the last column has no room for its right half and is drawn as a
            // single cell.
            const bool wide = (at.attrs & ScreenCell::kWide) && column + 1 < columns;
            const int span = wide ? 2 : 1;
            const TRect box = CellRect(cell, row, column, span);
            Colours colours = ResolveColours(at, palette_, options_.reverseVideo);
            // A wide character's right half is skipped by the loop, so a cursor there matches only
            // because it was moved to the left half above.
            const bool isCursor = cursorDrawn && row == cursor.row && column == cursor.column;
            // A focused block cursor is just this exchange, made before the colours are set so
            // that glyph and lines follow it.
            if (isCursor && cursor.style == ScreenCursor::Style::Block && options_.focused)
                std::swap(colours.foreground, colours.background);
            const bool hidden = (at.attrs & ScreenCell::kBlink) && !options_.blinkShown;
            const bool tail = at.attrs & ScreenCell::kWideTail;
            dc.SetTextColor(colours.foreground);
            dc.SetBkColor(colours.background);
            if (hidden || tail) {
                // A right half alone (its left half overwritten) shows as blank.
                dc.FillRect(box, colours.background);
            } else {
                dc.DrawGlyph(box.left, box.top,
                             glyphs.Glyph(at.ch == 0 ? U' ' : at.ch, at.mark,
                                          at.attrs & ScreenCell::kBold,
                                          at.attrs & ScreenCell::kItalic, wide));
                // Runs across the whole box, so a wide character is underlined or struck through
                // over both its cells.
                auto rule = [&](int y) {
                    dc.FillRect({box.left, box.top + y, box.right, box.top + y + lines.thickness},
                                colours.foreground);
                };
                // With both underline attributes set, the double one wins.
                if (at.attrs & ScreenCell::kDoubleUnderline) {
                    rule(lines.doubleUnderline[0]);
                    rule(lines.doubleUnderline[1]);
                } else if (at.attrs & ScreenCell::kUnderline) {
                    rule(lines.underline);
                }
                if (at.attrs & ScreenCell::kStrike) rule(lines.strike);
            }
            // Comes after the glyph so that the cursor lies on top, and outside the branch above
            // so that it also shows on hidden blinking cells.
            if (isCursor) {
                // The cursor is drawn in the cell's own foreground colour.
                const COLORREF ink = colours.foreground;
                switch (cursor.style) {
                case ScreenCursor::Style::Block:
                    // With focus the exchanged colours already show the block; without it, four
                    // edges one pixel thick form the outline.
                    if (!options_.focused) {
                        dc.FillRect({box.left, box.top, box.right, box.top + 1}, ink);
                        dc.FillRect({box.left, box.bottom - 1, box.right, box.bottom}, ink);
                        dc.FillRect({box.left, box.top, box.left + 1, box.bottom}, ink);
                        dc.FillRect({box.right - 1, box.top, box.right, box.bottom}, ink);
                    }
                    break;
                case ScreenCursor::Style::Underline: {
                    // At least 2 pixels, so it stays visible in small fonts: a height of 16 gives
                    // 2, 24 gives 3.
                    const int height = std::max(2, cell.height / 8);
                    dc.FillRect({box.left, box.bottom - height, box.right, box.bottom}, ink);
                    break;
                }
                case ScreenCursor::Style::Bar: {
                    const int width = std::max(2, cell.width / 6);
                    dc.FillRect({box.left, box.top, box.left + width, box.bottom}, ink);
                    break;
                }
                }
            }
            // Together with the loop's own step this passes over the right half, which would
            // otherwise be painted blank over the glyph.
            if (wide) ++column;
        }
    }

    // Beyond the grid: right of it, then below it.
    const int gridRight = columns * cell.width, gridBottom = rows * cell.height;
    // The right-hand strip stops at the grid's bottom, and the corner belongs to the strip below,
    // which spans the full width of the area. With 80 columns of 8 pixels, an area reaching to 645
    // gets a strip from 640 to 645.
    if (area.right > gridRight)
        dc.FillRect({std::max(area.left, gridRight), area.top, area.right,
                     std::min(area.bottom, gridBottom)},
                    margin);
    if (area.bottom > gridBottom)
        dc.FillRect({area.left, std::max(area.top, gridBottom), area.right, area.bottom}, margin);
}
