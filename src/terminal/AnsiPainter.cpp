#include "terminal/AnsiPainter.h"
#include "platform/DeviceContext.h"
#include "terminal/AnsiScreen.h"
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

void AnsiPainter::PaintCells(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty) {
    if (cellWidth_ <= 0 || cellHeight_ <= 0 || colours_ == nullptr) return;
    const int firstRow = dirty.top / cellHeight_;
    const int endRow = std::min((dirty.bottom + cellHeight_ - 1) / cellHeight_, screen.Rows());
    const int firstColumn = dirty.left / cellWidth_;
    const int endColumn = std::min((dirty.right + cellWidth_ - 1) / cellWidth_, screen.Columns());
    // A row's glyphs, kept from paint to paint so that painting allocates nothing.
    if (glyphs_.size() < std::size_t(std::max(screen.Columns(), 0)))
        glyphs_.resize(std::size_t(screen.Columns()));
    std::vector<std::uint8_t>& glyphs = glyphs_;
    for (int row = firstRow; row < endRow; ++row) {
        const ScreenCell* cells = screen.Row(row);
        for (int column = firstColumn; column < endColumn; ++column)
            glyphs[std::size_t(column)] = AnsiCell::Glyph(cells[column]);
        // Runs of cells of one attribute, selected or not, each one TextOut.
        int start = firstColumn;
        while (start < endColumn) {
            const std::uint8_t attr = AnsiCell::Attr(cells[start]);
            const bool selected = (cells[start].attrs & ScreenCell::kReverse) != 0;
            int end = start + 1;
            while (end < endColumn && AnsiCell::Attr(cells[end]) == attr &&
                   ((cells[end].attrs & ScreenCell::kReverse) != 0) == selected)
                ++end;
            int foreground = attr & 0x0F, background = attr >> 4;
            if (selected) {
                // Selected cells show inverted: their colours swapped.
                std::swap(foreground, background);
                // Cells whose two colours are one (a screen never written) show as grey.
                if (foreground == background) foreground = 0, background = 7;
            }
            dc.SetTextColor(colours_[foreground]);
            dc.SetBkColor(colours_[background]);
            dc.TextOut(start * cellWidth_, row * cellHeight_, &glyphs[std::size_t(start)],
                       end - start);
            start = end;
        }
    }
}
