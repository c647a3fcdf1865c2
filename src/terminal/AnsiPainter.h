#pragma once
#include "platform/Color.h"
#include "terminal/ScreenPainter.h"
#include <cstdint>
#include <vector>

// The ANSI terminal's picture: the cells in the bitmap font the device context has selected,
// each run of cells of one attribute one TextOut, its colours from the 16 of a palette. A
// selected cell (reverse) shows its colours swapped, grey where the two are one.
class AnsiPainter : public ScreenPainter {
public:
    // The size of a cell in pixels (the font's, at the zoom); nothing is painted until it is set.
    void SetCell(int width, int height) {
        cellWidth_ = width;
        cellHeight_ = height;
    }
    // The 16 colours of the attribute nibbles.
    void SetColours(const COLORREF* colours) { colours_ = colours; }

    void PaintCells(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty) override;

private:
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    const COLORREF* colours_ = nullptr;
    std::vector<std::uint8_t> glyphs_;
};
