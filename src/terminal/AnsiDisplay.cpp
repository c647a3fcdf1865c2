// The terminal window on the screen: window class, font metrics and size limits, painting by
// runs of equal attribute, and the caret.
#include "terminal/AnsiWindow.h"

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

    const int width =
        kScreenColumns * CharWidth + 2 * host_.GetSystemMetrics(SystemMetric::CxFrame);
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
            int start = firstColumn;
            while (start < endColumn) {
                const std::uint8_t attr = ScreenAttrs[row][start];
                int end = start + 1;
                while (end < endColumn && ScreenAttrs[row][end] == attr)
                    ++end;
                dc.SetTextColor(colours_[AttrForeground(attr)]);
                dc.SetBkColor(colours_[AttrBackground(attr)]);
                dc.TextOut(start * CharWidth, row * CharHeight, &ScreenChars[row][start],
                           end - start);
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
    host_.SetCaretPos(CurX * CharWidth, CurY * CharHeight + CharAscent);
    host_.ShowCaret();
}
