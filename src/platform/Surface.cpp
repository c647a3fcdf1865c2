#include "platform/Surface.h"
#include "platform/TerminalFont.h"
#include <algorithm>
#include <cstring>

namespace {
// Turning the ring moves no pixels but must put back the rows outside the scrolled rectangle;
// worth it while those are few (a line feed scrolls all but the bottom row).
constexpr int kMaxKeptRowsDivisor = 4;
} // namespace

void Surface::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    origin_ = 0;
    pixels_.assign(std::size_t(width_) * std::size_t(height_), PixelFromColor(RGB(0, 0, 0)));
    spareRows_.assign(std::size_t(width_) * std::size_t(height_ / kMaxKeptRowsDivisor), 0);
}

int Surface::Slices(int top, int bottom, Slice slices[2]) const {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom || width_ <= 0) return 0;
    // Logical rows from height_ - origin_ on wrap round to the start of the storage.
    const int wrap = height_ - origin_;
    if (bottom <= wrap || top >= wrap) {
        slices[0] = {top, bottom, Row(top)};
        return 1;
    }
    slices[0] = {top, wrap, Row(top)};
    slices[1] = {wrap, bottom, Row(wrap)};
    return 2;
}

void Surface::Fill(const TRect& rect, Pixel colour) {
    const TRect area = IntersectRect(rect, Bounds());
    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* row = MutableRow(y);
        std::fill(row + area.left, row + area.right, colour);
    }
}

void Surface::Scroll(const TRect& rect, int dx, int dy) {
    const TRect area = IntersectRect(rect, Bounds());
    if (area.IsEmpty()) return;
    const TRect target =
        IntersectRect({area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, area);
    if (target.IsEmpty()) return;
    const int keptRows = area.top + (height_ - area.bottom);
    if (dx == 0 && area.left == 0 && area.right == width_ &&
        keptRows <= height_ / kMaxKeptRowsDivisor)
        RotateRows(area, dy);
    else
        MovePixels(target, dx, dy);
}

void Surface::RotateRows(const TRect& area, int dy) {
    const std::size_t rowBytes = std::size_t(width_) * sizeof(Pixel);
    // Keep the rows outside area, turn the ring by dy rows, put them back where they were.
    Pixel* spare = spareRows_.data();
    for (int y = 0; y < area.top; ++y, spare += width_)
        std::memcpy(spare, Row(y), rowBytes);
    for (int y = area.bottom; y < height_; ++y, spare += width_)
        std::memcpy(spare, Row(y), rowBytes);
    origin_ = ((origin_ - dy) % height_ + height_) % height_;
    spare = spareRows_.data();
    for (int y = 0; y < area.top; ++y, spare += width_)
        std::memcpy(MutableRow(y), spare, rowBytes);
    for (int y = area.bottom; y < height_; ++y, spare += width_)
        std::memcpy(MutableRow(y), spare, rowBytes);
}

void Surface::MovePixels(const TRect& target, int dx, int dy) {
    const std::size_t bytes = std::size_t(target.Width()) * sizeof(Pixel);
    auto copyRow = [&](int y) {
        std::memmove(MutableRow(y) + target.left, Row(y - dy) + (target.left - dx), bytes);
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
        Pixel* row = MutableRow(py);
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
