// The terminal window on the screen: window class, font metrics and size limits, painting by
// runs of equal attribute, and the caret.
#include "terminal/AnsiWindow.h"
#include <utility>

const COLORREF ColorTable[16] = {
    RGB(0, 0, 0),    RGB(0, 0, 65),    RGB(0, 65, 0),    RGB(0, 65, 65),
    RGB(65, 0, 0),   RGB(65, 0, 65),   RGB(65, 65, 0),   RGB(161, 161, 161),
    RGB(65, 65, 65), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),  RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};

const COLORREF VgaColorTable[16] = {
    RGB(0, 0, 0),     RGB(0, 0, 170),    RGB(0, 170, 0),    RGB(0, 170, 170),
    RGB(170, 0, 0),   RGB(170, 0, 170),  RGB(170, 85, 0),   RGB(170, 170, 170),
    RGB(85, 85, 85),  RGB(85, 85, 255),  RGB(85, 255, 85),  RGB(85, 255, 255),
    RGB(255, 85, 85), RGB(255, 85, 255), RGB(255, 255, 85), RGB(255, 255, 255),
};

namespace {
constexpr int kCaretHeight = 2;
} // namespace

void TAnsiWindow::GetWindowClass(WindowClass& windowClass) {
    TWindow::GetWindowClass(windowClass);
    windowClass.Style = WindowClass::kHRedraw | WindowClass::kVRedraw;
    windowClass.IconName = "KVTWICON0";
    windowClass.MouseCursor = WindowClass::Cursor::Arrow;
    windowClass.Background = WindowClass::Brush::Black;
}

void TAnsiWindow::WMGetMinMaxInfo(MinMaxInfo& info) {
    TEXTMETRIC metrics;
    host_.GetTextMetrics(host_.GetOemFixedFont(), metrics);
    CharWidth = std::int16_t(metrics.tmMaxCharWidth);
    CharHeight = std::int16_t(metrics.tmHeight + metrics.tmExternalLeading);
    CharAscent = std::int16_t(metrics.tmAscent);

    // The scroll bar of the history, while there is one, lies beside the cells.
    const int width = kScreenColumns * CharWidth +
                      2 * host_.GetSystemMetrics(SystemMetric::CxFrame) +
                      host_.GetSystemMetrics(SystemMetric::CxVScroll);
    const int height = kScreenRows * CharHeight +
                       2 * host_.GetSystemMetrics(SystemMetric::CyFrame) +
                       host_.GetSystemMetrics(SystemMetric::CyCaption) +
                       host_.GetSystemMetrics(SystemMetric::CyMenu);
    info.MaxSize = {width, height};
    info.MaxTrackSize = {width, height};
}

void TAnsiWindow::Paint(DeviceContext& dc, const TRect& paintRect) {
    SavedFont = dc.SelectObject(host_.GetOemFixedFont());
    if (CharWidth > 0 && CharHeight > 0) {
        const int firstRow = paintRect.top / CharHeight;
        int endRow = (paintRect.bottom + CharHeight - 1) / CharHeight;
        const int firstColumn = paintRect.left / CharWidth;
        int endColumn = (paintRect.right + CharWidth - 1) / CharWidth;
        if (endRow > kScreenRows) endRow = kScreenRows;
        if (endColumn > kScreenColumns) endColumn = kScreenColumns;
        for (int row = firstRow; row < endRow; ++row) {
            // The view shows the live screen, or rows of the history above it.
            const std::uint8_t* chars = ShownChars(row);
            const std::uint8_t* attrs = ShownAttrs(row);
            // Selected cells show inverted: their colours swapped.
            int selectedFirst = 0, selectedEnd = 0;
            SelectedColumns(ShownNumber(row), selectedFirst, selectedEnd);
            int start = firstColumn;
            while (start < endColumn) {
                const std::uint8_t attr = attrs[start];
                const bool selected = start >= selectedFirst && start < selectedEnd;
                int end = start + 1;
                while (end < endColumn && attrs[end] == attr &&
                       (end >= selectedFirst && end < selectedEnd) == selected)
                    ++end;
                int foreground = AttrForeground(attr), background = AttrBackground(attr);
                if (selected) {
                    std::swap(foreground, background);
                    // Cells whose two colours are one (a screen never written) show as grey.
                    if (foreground == background) foreground = 0, background = 7;
                }
                dc.SetTextColor(colours_[foreground]);
                dc.SetBkColor(colours_[background]);
                dc.TextOut(start * CharWidth, row * CharHeight, &chars[start], end - start);
                start = end;
            }
        }
    }
    dc.SelectObject(SavedFont);
}

TRect TAnsiWindow::OpaquePaintArea() {
    return {0, 0, kScreenColumns * CharWidth, kScreenRows * CharHeight};
}

void TAnsiWindow::UseVgaColours(bool vga) {
    const COLORREF* colours = vga ? VgaColorTable : ColorTable;
    if (colours == colours_) return;
    colours_ = colours;
    InvalidateWritten();
    host_.InvalidateRect(nullptr, false);
    host_.UpdateWindow();
}

void TAnsiWindow::PlaceCaret() {
    // A zoomed cell gets a caret as much thicker as its glyphs are.
    host_.CreateCaret(CharWidth, kCaretHeight * host_.GetZoom());
    // While the view is back in the history the cursor's cell lies lower, or below the view.
    host_.SetCaretPos(CurX * CharWidth, (CurY + viewOffset_) * CharHeight + CharAscent);
    host_.ShowCaret();
}
