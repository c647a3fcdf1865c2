#include "terminal/VtTerminal.h"

#include <algorithm>

VtTerminal::VtTerminal(Host& host, GlyphSource& glyphs, ReplySink& replies, int columns, int rows)
    : host_(host), glyphs_(glyphs), view_(host, *this),
      emulation_(columns, rows, replies, this, &view_.History()) {
    view_.SetScreen(emulation_.Screen());
}

TPoint VtTerminal::CellPixels() const {
    const CellMetrics cell = glyphs_.Cell();
    return {cell.width, cell.height};
}

std::string VtTerminal::ShownAscii(int row) const {
    const HistoryView view(Screen(), view_.History(), view_.Offset());
    const ScreenCell* cells = view.Row(std::clamp(row, 0, Screen().Rows() - 1));
    std::string bytes(std::size_t(Screen().Columns()), '\0');
    for (int c = 0; c < Screen().Columns(); ++c)
        if (cells[c].ch < 0x80 && cells[c].mark == 0) bytes[std::size_t(c)] = char(cells[c].ch);
    return bytes;
}

void VtTerminal::HostBytes(const std::uint8_t* bytes, int count) {
    if (count <= 0) return;
    view_.ReturnToLive();
    view_.ClearSelection();
    emulation_.Feed(bytes, std::size_t(count));
    InvalidateChanges();
    view_.UpdateScrollBar();
}

TRect VtTerminal::RowPixels(int row) const {
    const CellMetrics cell = glyphs_.Cell();
    return {0, row * cell.height, Screen().Columns() * cell.width, (row + 1) * cell.height};
}

TRect VtTerminal::ScreenPixels() const {
    const CellMetrics cell = glyphs_.Cell();
    return {0, 0, Screen().Columns() * cell.width, Screen().Rows() * cell.height};
}

void VtTerminal::InvalidateChanges() {
    VtScreen& screen = emulation_.Screen();
    const ScreenCursor cursor = screen.Cursor();
    if (reverseVideo_ != emulation_.ReverseVideo()) {
        // Every cell shows its colours the other way round.
        reverseVideo_ = emulation_.ReverseVideo();
        host_.InvalidateRect(nullptr, false);
    }
    // The cursor is drawn with its row: the row it left shows it no more.
    if (cursorRow_ != cursor.row || cursorShown_ != cursor.visible) {
        if (cursorRow_ < screen.Rows()) {
            const TRect old = RowPixels(cursorRow_);
            host_.InvalidateRect(&old, false);
        }
        const TRect now = RowPixels(cursor.row);
        host_.InvalidateRect(&now, false);
        cursorRow_ = cursor.row;
        cursorShown_ = cursor.visible;
    }
    for (int row = 0; row < screen.Rows(); ++row) {
        if (!screen.Damaged(row)) continue;
        // Damaged rows next to each other are one rectangle.
        int end = row + 1;
        while (end < screen.Rows() && screen.Damaged(end))
            ++end;
        TRect rect = RowPixels(row);
        rect.bottom = RowPixels(end - 1).bottom;
        host_.InvalidateRect(&rect, false);
        row = end;
    }
    // The cursor's own row, where the cursor moved along it.
    const TRect cursorRow = RowPixels(cursor.row);
    host_.InvalidateRect(&cursorRow, false);
    screen.TakeDamage();
}

bool VtTerminal::Fit(const TRect& client) {
    const CellMetrics cell = glyphs_.Cell();
    if (cell.width <= 0 || cell.height <= 0) return false;
    const int columns = std::max(kMinColumns, client.Width() / cell.width);
    const int rows = std::max(kMinRows, client.Height() / cell.height);
    VtScreen& screen = emulation_.Screen();
    if (columns == screen.Columns() && rows == screen.Rows()) return false;
    emulation_.Resize(columns, rows);
    screen.TakeDamage();
    view_.UpdateScrollBar();
    cursorRow_ = screen.CursorRow();
    host_.InvalidateRect(nullptr, true);
    return true;
}

void VtTerminal::CellAt(TPoint point, int& row, int& column) const {
    const CellMetrics cell = glyphs_.Cell();
    row = cell.height > 0 ? std::clamp(point.y / cell.height, 0, Screen().Rows() - 1) : 0;
    column = cell.width > 0 ? std::clamp(point.x / cell.width, 0, Screen().Columns() - 1) : 0;
}

void VtTerminal::Bell() {
    host_.MessageBeep(0);
}

void VtTerminal::Paint(DeviceContext& dc, const TRect& rect) {
    painter_.Options().reverseVideo = emulation_.ReverseVideo();
    if (view_.Offset() == 0 && !view_.HasSelection()) {
        painter_.Paint(dc, Screen(), rect, glyphs_);
        return;
    }
    painter_.Paint(dc, view_.Shown(), rect, glyphs_);
}
