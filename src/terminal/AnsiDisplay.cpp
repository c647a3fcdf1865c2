// The terminal window on the screen: window class, font metrics and size limits, painting (through
// the ANSI painter), and the caret.
#include "terminal/AnsiWindow.h"
#include <vector>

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
    // The view: the live screen, or rows of the history above it, the selection reversed.
    painter_.SetCell(CharWidth, CharHeight);
    painter_.SetColours(colours_);
    painter_.PaintCells(dc, view_.Shown(), paintRect);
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
    host_.SetCaretPos(CurX * CharWidth, (CurY + view_.Offset()) * CharHeight + CharAscent);
    host_.ShowCaret();
}

void TAnsiWindow::ViewMoved() {
    // The caret stays on the cursor's cell, wherever the view puts it (below the view: unseen).
    host_.SetCaretPos(CurX * CharWidth, (CurY + view_.Offset()) * CharHeight + CharAscent);
}

void TAnsiWindow::WMVScroll(ScrollRequest request, int position) {
    view_.Scroll(request, position);
}

void TAnsiWindow::WMLButtonDrag(TPoint anchor, TPoint point, bool done) {
    view_.Drag(anchor, point, done);
}

void TAnsiWindow::ShownHistoryRow(int row) const {
    const CellHistory& history = view_.History();
    const std::vector<ScreenCell> kept = history.Row(history.Count() - view_.Offset() + row);
    // A row is kept without the blanks of the default colours that ended it.
    const ScreenCell blank{};
    for (int column = 0; column < kPlaneColumns; ++column) {
        const ScreenCell& cell =
            std::size_t(column) < kept.size() ? kept[std::size_t(column)] : blank;
        shownChars_[row][column] = AnsiCell::Glyph(cell);
        shownAttrs_[row][column] = AnsiCell::Attr(cell);
    }
}

const std::uint8_t* TAnsiWindow::ShownChars(int row) const {
    if (row >= view_.Offset()) return ScreenChars[row - view_.Offset()];
    ShownHistoryRow(row);
    return shownChars_[row];
}

const std::uint8_t* TAnsiWindow::ShownAttrs(int row) const {
    if (row >= view_.Offset()) return ScreenAttrs[row - view_.Offset()];
    ShownHistoryRow(row);
    return shownAttrs_[row];
}
