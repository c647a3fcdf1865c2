// The view of the screen and its history: scrolling back, the scroll bar, and the selection of
// cells for copying.
#include "platform/TerminalFont.h"
#include "terminal/AnsiWindow.h"
#include "terminal/CellHistory.h"
#include <algorithm>

namespace {
bool Before(std::int64_t numberA, int columnA, std::int64_t numberB, int columnB) {
    return numberA < numberB || (numberA == numberB && columnA < columnB);
}
} // namespace

void TAnsiWindow::SetHistoryLimit(int rows) {
    const bool hadBar = history_.Limit() > 0;
    history_.SetLimit(rows);
    viewOffset_ = std::min(viewOffset_, history_.Count());
    if (history_.Limit() > 0)
        UpdateScrollBar();
    else if (hadBar)
        host_.SetScrollBar(-1, 0, 0);
    host_.InvalidateRect(nullptr, false);
}

void TAnsiWindow::UpdateScrollBar() {
    if (history_.Limit() == 0) return;
    host_.SetScrollBar(history_.Count(), history_.Count() - viewOffset_, kScreenRows);
}

void TAnsiWindow::ScrollView(int rows) {
    const int offset = std::clamp(viewOffset_ + rows, 0, history_.Count());
    if (offset == viewOffset_) return;
    viewOffset_ = offset;
    UpdateScrollBar();
    // The caret stays on the cursor's cell, wherever the view puts it (below the view: unseen).
    host_.SetCaretPos(CurX * CharWidth, (CurY + viewOffset_) * CharHeight + CharAscent);
    host_.InvalidateRect(nullptr, false);
    host_.UpdateWindow();
}

void TAnsiWindow::WMVScroll(ScrollRequest request, int position) {
    ScrollView(ScrolledOffset(request, position, viewOffset_, history_.Count(), kScreenRows) -
               viewOffset_);
}

const std::uint8_t* TAnsiWindow::ShownChars(int row) const {
    if (row < viewOffset_) return history_.Chars(history_.Count() - viewOffset_ + row);
    return ScreenChars[row - viewOffset_];
}

const std::uint8_t* TAnsiWindow::ShownAttrs(int row) const {
    if (row < viewOffset_) return history_.Attrs(history_.Count() - viewOffset_ + row);
    return ScreenAttrs[row - viewOffset_];
}

void TAnsiWindow::LeaveForChange(int fromRow, int toRow) {
    if (selection_.active) {
        const std::int64_t first = std::min(selection_.from.number, selection_.to.number);
        const std::int64_t last = std::max(selection_.from.number, selection_.to.number);
        const std::int64_t live = history_.EndNumber();
        if (last >= live + fromRow && first <= live + toRow) ClearSelection();
    }
    ReturnToLive();
}

TAnsiWindow::CellPlace TAnsiWindow::CellAt(TPoint point) const {
    if (CharWidth <= 0 || CharHeight <= 0) return {ShownNumber(0), 0};
    const int row = std::clamp(point.y / CharHeight, 0, kLastRow);
    // Left of the first cell and right of the last count as the row's ends.
    const int column = point.x < 0 ? 0 : std::min(point.x / CharWidth, kLastColumn);
    return {ShownNumber(point.y < 0 ? 0 : row), column};
}

void TAnsiWindow::SelectCells(TPoint from, TPoint to) {
    Select(CellAt(from), CellAt(to));
}

void TAnsiWindow::Select(CellPlace from, CellPlace to) {
    selection_ = {true, from, to};
    host_.InvalidateRect(nullptr, false);
    host_.UpdateWindow();
}

void TAnsiWindow::ClearSelection() {
    if (!selection_.active) return;
    selection_.active = false;
    host_.InvalidateRect(nullptr, false);
}

void TAnsiWindow::WMLButtonDrag(TPoint anchor, TPoint point, bool done) {
    // The cell the drag began on is taken once: the view may move under the drag (the wheel,
    // or dragging past the top or bottom, which scrolls a row a move).
    if (!dragging_) {
        selectionAnchor_ = CellAt(anchor);
        dragging_ = true;
    }
    if (point.y < 0)
        ScrollView(1);
    else if (point.y >= kScreenRows * CharHeight)
        ScrollView(-1);
    Select(selectionAnchor_, CellAt(point));
    if (!done) return;
    dragging_ = false;
    host_.SetClipboardText(SelectedText(), true);
}

void TAnsiWindow::SelectedColumns(std::int64_t number, int& first, int& end) const {
    first = end = 0;
    if (!selection_.active) return;
    CellPlace start = selection_.from, stop = selection_.to;
    if (Before(stop.number, stop.column, start.number, start.column)) std::swap(start, stop);
    if (number < start.number || number > stop.number) return;
    first = number == start.number ? start.column : 0;
    end = number == stop.number ? stop.column + 1 : kScreenColumns;
}

std::u32string TAnsiWindow::SelectedText() const {
    std::u32string text;
    if (!selection_.active) return text;
    const std::int64_t firstNumber =
        std::max(std::min(selection_.from.number, selection_.to.number), history_.FirstNumber());
    const std::int64_t lastNumber = std::max(selection_.from.number, selection_.to.number);
    const std::int64_t live = history_.EndNumber();
    for (std::int64_t number = firstNumber; number <= lastNumber; ++number) {
        if (number - live > kLastRow) break;
        const std::uint8_t* chars = number < live
                                        ? history_.Chars(int(number - history_.FirstNumber()))
                                        : ScreenChars[number - live];
        int first = 0, end = 0;
        SelectedColumns(number, first, end);
        // The blanks that end the row are the screen's, not the text's.
        while (end > first && (chars[end - 1] == ' ' || chars[end - 1] == 0))
            --end;
        if (number != firstNumber) text += U'\n';
        for (int column = first; column < end; ++column)
            text += chars[column] == 0 ? U' ' : kCp437ToUnicode[chars[column]];
    }
    return text;
}
