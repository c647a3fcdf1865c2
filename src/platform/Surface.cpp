#include "platform/Surface.h"
#include "platform/TerminalFont.h"
#include <algorithm>
#include <cstring>

void Surface::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(std::size_t(width_) * std::size_t(height_), PixelFromColor(RGB(0, 0, 0)));
}

void Surface::Fill(const TRect& rect, Pixel colour) {
    const TRect area = IntersectRect(rect, Bounds());
    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
        std::fill(row + area.left, row + area.right, colour);
    }
}

void Surface::Scroll(const TRect& rect, int dx, int dy) {
    const TRect area = IntersectRect(rect, Bounds());
    if (area.IsEmpty()) return;
    const TRect target =
        IntersectRect({area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, area);
    if (target.IsEmpty()) return;
    const int width = target.Width();
    const std::size_t stride = std::size_t(width_);
    auto copyRow = [&](int y) {
        Pixel* to = pixels_.data() + std::size_t(y) * stride + target.left;
        const Pixel* from = pixels_.data() + std::size_t(y - dy) * stride + (target.left - dx);
        std::memmove(to, from, std::size_t(width) * sizeof(Pixel));
    };
    // Copy in the order that never reads a row already overwritten.
    if (dy <= 0) {
        for (int y = target.top; y < target.bottom; ++y)
            copyRow(y);
    } else {
        for (int y = target.bottom - 1; y >= target.top; --y)
            copyRow(y);
    }
}

void Surface::DrawGlyphs(int x, int y, const TerminalFont& font, const std::uint8_t* codes,
                         int count, Pixel foreground, Pixel background, const TRect& clip) {
    const int cellWidth = font.Width();
    const int cellHeight = font.Height();
    if (cellWidth <= 0 || count <= 0) return;
    const TRect area =
        IntersectRect(IntersectRect({x, y, x + count * cellWidth, y + cellHeight}, clip), Bounds());
    if (area.IsEmpty()) return;
    const int firstCell = (area.left - x) / cellWidth;
    const int endCell = (area.right - x + cellWidth - 1) / cellWidth;
    const Pixel colours[2] = {background, foreground};
    for (int py = area.top; py < area.bottom; ++py) {
        Pixel* row = pixels_.data() + std::size_t(py) * std::size_t(width_);
        const int glyphRow = (py - y) * cellWidth;
        for (int cell = firstCell; cell < endCell; ++cell) {
            const std::uint8_t* bits = font.Glyph(codes[cell]) + glyphRow;
            const int cellLeft = x + cell * cellWidth;
            const int from = std::max(cellLeft, area.left);
            const int to = std::min(cellLeft + cellWidth, area.right);
            for (int px = from; px < to; ++px)
                row[px] = colours[bits[px - cellLeft]];
        }
    }
}
