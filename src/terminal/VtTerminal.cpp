/*
 * Runs the host's bytes through the emulation, turns the resulting screen changes into scrolled
 * and invalidated pixel areas, and draws the cells when a paint is asked for. HostBytes drives the
 * first half: the emulation updates the screen, then the counted scroll and damage are read and
 * taken. Paint works later from the screen or the history view, so the two halves share only state
 * such as the blink phases. The cursor's last known row and visibility are kept here, because a
 * moved cursor needs its old row redrawn as well.
 */
#include "terminal/VtTerminal.h"

#include <algorithm>

VtTerminal::VtTerminal(PaintHost& paint, DesktopHost& desktop, GlyphSource& glyphs,
                       ReplySink& replies, int columns, int rows)
    : paint_(paint), desktop_(desktop), glyphs_(glyphs), view_(paint, desktop, *this),
      emulation_(columns, rows, replies, this, &view_.History()) {
    // Done in the body because the screen belongs to the emulation, which is built after the view;
    // the emulation in turn needs the view's history.
    view_.SetScreen(emulation_.Screen());
}

VtTerminal::~VtTerminal() {
    desktop_.SetHostTitle(nullptr);
}

TPoint VtTerminal::CellPixels() const {
    const CellMetrics cell = glyphs_.Cell();
    return {cell.width, cell.height};
}

// Reads through the view's offset, so a row scrolled back into sight gives its history text. Cells
// that fail the test keep their zero byte, so index and column agree: a, é, b gives 'a', 0, 'b'.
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
    // Has to come before the invalidation below, whose rectangles count rows of the live screen
    // and match the window only at offset 0.
    view_.ReturnToLive();
    view_.ClearSelection();
    cursorPhase_ = true; // the cursor's row is drawn again below
    emulation_.Feed(bytes, std::size_t(count));
    InvalidateChanges();
    // Comes after the feed, which may have added rows to the history.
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
    // Rows the host scrolled move on the picture once, however many times they scrolled; what
    // else changed is damaged in the rows' new places. The cursor drawn on a moved row moved
    // with it.
    if (const VtScreen::RowScroll scroll = screen.Scrolled(); scroll.count != 0) {
        const CellMetrics cell = glyphs_.Cell();
        TRect band = RowPixels(scroll.from);
        band.bottom = RowPixels(scroll.to).bottom;
        // A positive count is upward and window y grows downward, hence the minus: 3 rows of 16
        // pixels move by -48.
        paint_.ScrollWindow(0, -scroll.count * cell.height, &band, nullptr);
        // With rows 0 to 23 scrolled by 1, a cursor drawn on row 23 is now on 22, and that row
        // gets redrawn if the cursor is elsewhere. A cursor drawn on row 0 would land on -1,
        // outside the band, so its row is left alone.
        if (cursorRow_ >= scroll.from && cursorRow_ <= scroll.to &&
            cursorRow_ - scroll.count >= scroll.from && cursorRow_ - scroll.count <= scroll.to)
            cursorRow_ -= scroll.count;
    }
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
        // Row end is undamaged or past the screen, so the loop's increment may skip it: damage on
        // 3, 4 and 5 resumes at 7.
        row = end;
    }
    // The cursor's own row, where the cursor moved along it.
    const TRect cursorRow = RowPixels(cursor.row);
    paint_.InvalidateRect(&cursorRow, false);
    // Last, since the steps above read the scroll and damage; left in place, they would move the
    // same pixels again next time.
    screen.TakeDamage();
}

bool VtTerminal::Fit(const TRect& client) {
    const CellMetrics cell = glyphs_.Cell();
    if (cell.width <= 0 || cell.height <= 0) return false;
    // Division drops a partial cell: 805 pixels at 8 a cell give 100 columns. A window 100 pixels
    // wide gives 12, raised to 20.
    const int columns = std::max(kMinColumns, client.Width() / cell.width);
    const int rows = std::max(kMinRows, client.Height() / cell.height);
    VtScreen& screen = emulation_.Screen();
    if (columns == screen.Columns() && rows == screen.Rows()) return false;
    emulation_.Resize(columns, rows);
    // The whole window is invalidated below, so row damage and any counted scroll have nothing
    // left to add.
    screen.TakeDamage();
    view_.UpdateScrollBar();
    cursorRow_ = screen.CursorRow();
    paint_.InvalidateRect(nullptr, true);
    return true;
}

void VtTerminal::CellAt(TPoint point, int& row, int& column) const {
    const CellMetrics cell = glyphs_.Cell();
    // Points outside the window go to the nearest edge cell, and a cell size of zero gives 0
    // instead of a division by zero.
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

void VtTerminal::Focus(bool focused) {
    // An unchanged focus stops here, so the emulation hears of each change once.
    if (focused == painter_.Options().focused) return;
    painter_.Options().focused = focused;
    emulation_.FocusChanged(focused);
    const TRect rect = RowPixels(Screen().Cursor().row);
    paint_.InvalidateRect(&rect, false);
}

void VtTerminal::Blink() {
    textPhase_ = !textPhase_;
    const ScreenCursor cursor = Screen().Cursor();
    const bool cursorBlinks = cursor.visible && cursor.blinking;
    // A cursor that is steady or hidden is held in the bright phase, because Paint passes this
    // phase on for steady cursors too.
    cursorPhase_ = cursorBlinks ? !cursorPhase_ : true;
    if (cursorBlinks && view_.Offset() == 0) {
        const TRect rect = RowPixels(cursor.row);
        paint_.InvalidateRect(&rect, false);
    }
    // The rows of the view with blinking cells in them.
    const HistoryView view(Screen(), view_.History(), view_.Offset());
    for (int row = 0; row < Screen().Rows(); ++row) {
        const ScreenCell* cells = view.Row(row);
        for (int c = 0; c < Screen().Columns(); ++c)
            if (cells[c].attrs & ScreenCell::kBlink) {
                const TRect rect = RowPixels(row);
                paint_.InvalidateRect(&rect, false);
                // One blinking cell is enough, as the rectangle covers the whole row.
                break;
            }
    }
}

void VtTerminal::Paint(DeviceContext& dc, const TRect& rect) {
    // These options are refreshed at each paint because their sources change between paints; the
    // focus option is written directly by Focus.
    painter_.Options().reverseVideo = emulation_.ReverseVideo();
    painter_.Options().cursorShown = cursorPhase_;
    painter_.Options().blinkShown = textPhase_;
    painter_.SetGlyphs(&glyphs_);
    // The live screen straight, when nothing of the history or a selection is in view.
    if (view_.Offset() == 0 && !view_.HasSelection()) {
        painter_.PaintCells(dc, Screen(), rect);
        return;
    }
    painter_.PaintCells(dc, view_.Shown(), rect);
}
