#include "terminal/VtTerminal.h"

#include <algorithm>

VtTerminal::VtTerminal(PaintHost& paint, DesktopHost& desktop, GlyphSource& glyphs,
                       ReplySink& replies, int columns, int rows)
    : paint_(paint), desktop_(desktop), glyphs_(glyphs),
      emulation_(columns, rows, replies, this, &history_) {}

VtTerminal::~VtTerminal() {
    desktop_.SetHostTitle(nullptr);
}

void VtTerminal::SetHistoryLimit(int rows) {
    history_.SetLimit(rows);
    viewOffset_ = std::min(viewOffset_, history_.Count());
    UpdateScrollBar();
    paint_.InvalidateRect(nullptr, false);
}

void VtTerminal::UpdateScrollBar() {
    BarShown shown{-1, 0, 0};
    if (history_.Limit() > 0)
        shown = {history_.Count(), history_.Count() - viewOffset_, Screen().Rows()};
    if (shown == bar_) return;
    bar_ = shown;
    desktop_.SetScrollBar(shown.maximum, shown.position, shown.page);
}

void VtTerminal::Scroll(ScrollRequest request, int position) {
    const int offset =
        ScrolledOffset(request, position, viewOffset_, history_.Count(), Screen().Rows());
    if (offset == viewOffset_) return;
    viewOffset_ = offset;
    UpdateScrollBar();
    paint_.InvalidateRect(nullptr, false);
}

void VtTerminal::Select(TPoint from, TPoint to) {
    int fromRow = 0, fromColumn = 0, toRow = 0, toColumn = 0;
    CellAt(from, fromRow, fromColumn);
    CellAt(to, toRow, toColumn);
    const std::int64_t top = history_.EndNumber() - viewOffset_;
    selection_ = {true, top + fromRow, fromColumn, top + toRow, toColumn};
    paint_.InvalidateRect(nullptr, false);
}

void VtTerminal::ClearSelection() {
    if (!selection_.active) return;
    selection_.active = false;
    paint_.InvalidateRect(nullptr, false);
}

std::u32string VtTerminal::SelectedText() const {
    std::vector<bool> wrapped(std::size_t(Screen().Rows()));
    for (int r = 0; r < Screen().Rows(); ++r)
        wrapped[std::size_t(r)] = Screen().Wrapped(r);
    return ::SelectedText(Screen(), history_, selection_, wrapped);
}

std::string VtTerminal::ShownAscii(int row) const {
    const HistoryView view(Screen(), history_, viewOffset_);
    const ScreenCell* cells = view.Row(std::clamp(row, 0, Screen().Rows() - 1));
    std::string bytes(std::size_t(Screen().Columns()), '\0');
    for (int c = 0; c < Screen().Columns(); ++c)
        if (cells[c].ch < 0x80 && cells[c].mark == 0) bytes[std::size_t(c)] = char(cells[c].ch);
    return bytes;
}

void VtTerminal::ReturnToLive() {
    if (viewOffset_ != 0) Scroll(ScrollRequest::Bottom, 0);
}

void VtTerminal::HostBytes(const std::uint8_t* bytes, int count) {
    if (count <= 0) return;
    ReturnToLive();
    ClearSelection();
    cursorPhase_ = true; // the cursor's row is drawn again below
    emulation_.Feed(bytes, std::size_t(count));
    InvalidateChanges();
    UpdateScrollBar();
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
        paint_.InvalidateRect(nullptr, false);
    }
    // The cursor is drawn with its row: the row it left shows it no more.
    if (cursorRow_ != cursor.row || cursorShown_ != cursor.visible) {
        if (cursorRow_ < screen.Rows()) {
            const TRect old = RowPixels(cursorRow_);
            paint_.InvalidateRect(&old, false);
        }
        const TRect now = RowPixels(cursor.row);
        paint_.InvalidateRect(&now, false);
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
        paint_.InvalidateRect(&rect, false);
        row = end;
    }
    // The cursor's own row, where the cursor moved along it.
    const TRect cursorRow = RowPixels(cursor.row);
    paint_.InvalidateRect(&cursorRow, false);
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
    UpdateScrollBar();
    cursorRow_ = screen.CursorRow();
    paint_.InvalidateRect(nullptr, true);
    return true;
}

void VtTerminal::CellAt(TPoint point, int& row, int& column) const {
    const CellMetrics cell = glyphs_.Cell();
    row = cell.height > 0 ? std::clamp(point.y / cell.height, 0, Screen().Rows() - 1) : 0;
    column = cell.width > 0 ? std::clamp(point.x / cell.width, 0, Screen().Columns() - 1) : 0;
}

void VtTerminal::Bell() {
    desktop_.MessageBeep(0);
}

void VtTerminal::Title(const std::u32string& title) {
    std::string text;
    std::uint8_t bytes[4];
    for (char32_t point : title)
        text.append(reinterpret_cast<const char*>(bytes),
                    EncodeCodePoint(point, Charset::Utf8, bytes));
    desktop_.SetHostTitle(text.c_str());
}

void VtTerminal::ClipboardText(const std::u32string& text, bool clipboard, bool primary) {
    if (!hostClipboard_) return;
    if (clipboard) desktop_.SetClipboardText(text, false);
    if (primary) desktop_.SetClipboardText(text, true);
}

void VtTerminal::Blink() {
    textPhase_ = !textPhase_;
    const ScreenCursor cursor = Screen().Cursor();
    const bool cursorBlinks = cursor.visible && cursor.blinking;
    cursorPhase_ = cursorBlinks ? !cursorPhase_ : true;
    if (cursorBlinks && viewOffset_ == 0) {
        const TRect rect = RowPixels(cursor.row);
        paint_.InvalidateRect(&rect, false);
    }
    // The rows of the view with blinking cells in them.
    const HistoryView view(Screen(), history_, viewOffset_);
    for (int row = 0; row < Screen().Rows(); ++row) {
        const ScreenCell* cells = view.Row(row);
        for (int c = 0; c < Screen().Columns(); ++c)
            if (cells[c].attrs & ScreenCell::kBlink) {
                const TRect rect = RowPixels(row);
                paint_.InvalidateRect(&rect, false);
                break;
            }
    }
}

void VtTerminal::Paint(DeviceContext& dc, const TRect& rect) {
    painter_.Options().reverseVideo = emulation_.ReverseVideo();
    painter_.Options().cursorShown = cursorPhase_;
    painter_.Options().blinkShown = textPhase_;
    if (viewOffset_ == 0 && !selection_.active) {
        painter_.Paint(dc, Screen(), rect, glyphs_);
        return;
    }
    const HistoryView view(Screen(), history_, viewOffset_, selection_);
    painter_.Paint(dc, view, rect, glyphs_);
}
