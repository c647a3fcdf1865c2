#pragma once
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/GlyphSource.h"
#include "terminal/ScreenModel.h"
#include "terminal/ScreenPainter.h"
#include <array>

class DeviceContext;

// The colours of the VT screen: the default foreground and background, and the 256 colours a
// cell's palette index names.
struct VtPalette {
    COLORREF foreground = RGB(229, 229, 229);
    COLORREF background = RGB(0, 0, 0);
    std::array<COLORREF, 256> colours{};

    // xterm's: 0-7 black, red, green, yellow, blue, magenta, cyan, white and 8-15 their bright
    // forms; 16-231 the 6 x 6 x 6 colour cube (levels 0, 95, 135, 175, 215, 255; index
    // 16 + 36 red + 6 green + blue); 232-255 the greys 8, 18, ... 238. The defaults are colour
    // 7 on colour 0.
    static VtPalette Xterm();
};

// How the screen shows beyond its cells; the window sets these as its modes and timers go.
struct VtPaintOptions {
    // Reverse video (DECSCNM): the default foreground and background exchanged.
    bool reverseVideo = false;
    // false in the dark phase of a blinking cursor: no cursor is drawn.
    bool cursorShown = true;
    // false in the dark phase of blinking text: cells with blink show only their background.
    bool blinkShown = true;
    // Without the keyboard focus the block cursor is drawn as an outline.
    bool focused = true;
};

// Paints a screen of cells in a scalable font: the grid starts at the top left of the client
// area, each cell the glyph source's cell; what lies right of and below the grid is filled with
// the default background.
class VtPainter : public ScreenPainter {
public:
    // A cell's colours as shown: the default colours (exchanged under reverse video), a palette
    // index or a true colour; bold brightens palette colours 0-7 to 8-15 (as xterm does by
    // default), dim halves the foreground, reverse exchanges the two, invisible shows the
    // foreground in the background colour.
    struct Colours {
        COLORREF foreground;
        COLORREF background;
        bool operator==(const Colours&) const = default;
    };
    static Colours ResolveColours(const ScreenCell& cell, const VtPalette& palette,
                                  bool reverseVideo);

    // The grid. The pixels of columns cells from (row, column); of the whole of row.
    static TRect CellRect(const CellMetrics& cell, int row, int column, int columns = 1);
    static TRect PixelsOfRow(const CellMetrics& cell, const ScreenModel& screen, int row);
    // The cells a pixel rectangle touches, as a rectangle of columns (left, right) and rows
    // (top, bottom), not cut to any screen.
    static TRect CellsOfPixels(const CellMetrics& cell, const TRect& pixels);
    // How many whole columns (x) and rows (y) a client area of the given size holds, at least 1.
    static TPoint GridSize(const CellMetrics& cell, int clientWidth, int clientHeight);

    // Where the lines over a cell lie, as rows of it from its top: underline, the two of a
    // double underline, strike-through; each line thickness rows thick.
    struct Decorations {
        int thickness;
        int underline;
        int doubleUnderline[2];
        int strike;
    };
    static Decorations DecorationsOf(const CellMetrics& cell);

    VtPainter() : palette_(VtPalette::Xterm()) {}
    explicit VtPainter(const VtPalette& palette) : palette_(palette) {}

    VtPalette& Palette() { return palette_; }
    // The glyph source PaintCells draws with (none: it paints nothing).
    void SetGlyphs(GlyphSource* glyphs) { glyphs_ = glyphs; }
    VtPaintOptions& Options() { return options_; }

    // Paints the cells of screen that the dirty rectangle touches (within the device context's
    // clip), the cursor among them, and the margin beyond the grid, with glyphs from glyphs.
    void Paint(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty,
               GlyphSource& glyphs) const;
    // Paint with the glyph source set.
    void PaintCells(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty) override {
        if (glyphs_ != nullptr) Paint(dc, screen, dirty, *glyphs_);
    }

private:
    VtPalette palette_;
    VtPaintOptions options_;
    GlyphSource* glyphs_ = nullptr;
};
