// The view of a screen and its history: scrolling back, the scroll bar, and the selection of
// cells for copying.
#include "terminal/ScreenView.h"
#include <algorithm>
#include <vector>

void ScreenView::SetHistoryLimit(int rows) {
    history_.SetLimit(rows);
    offset_ = std::min(offset_, history_.Count());
    // Shown whatever was shown before: another terminal may have had the bar meanwhile.
    bar_ = {};
    UpdateScrollBar();
    paint_.InvalidateRect(nullptr, false);
}

void ScreenView::UpdateScrollBar() {
    BarShown shown{-1, 0, 0};
    if (barWanted_ && history_.Limit() > 0)
        shown = {history_.Count(), history_.Count() - offset_, screen_->Rows()};
    if (shown == bar_) return;
    bar_ = shown;
    desktop_.SetScrollBar(shown.maximum, shown.position, shown.page);
}

void ScreenView::ShowScrollBar(bool shown) {
    barWanted_ = shown;
    UpdateScrollBar();
}

void ScreenView::ScrollBy(int rows) {
    const int offset = std::clamp(offset_ + rows, 0, history_.Count());
    if (offset == offset_) return;
    offset_ = offset;
    UpdateScrollBar();
    client_.ViewMoved();
    paint_.InvalidateRect(nullptr, false);
    paint_.UpdateWindow();
}

void ScreenView::Scroll(ScrollRequest request, int position) {
    ScrollBy(ScrolledOffset(request, position, offset_, history_.Count(), screen_->Rows()) -
             offset_);
}

void ScreenView::LeaveForChange(int fromRow, int toRow) {
    if (selection_.active) {
        const std::int64_t first = std::min(selection_.fromRow, selection_.toRow);
        const std::int64_t last = std::max(selection_.fromRow, selection_.toRow);
        const std::int64_t live = history_.EndNumber();
        if (last >= live + fromRow && first <= live + toRow) ClearSelection();
    }
    ReturnToLive();
}

ScreenView::CellPlace ScreenView::CellAt(TPoint point) const {
    const TPoint cell = client_.CellPixels();
    if (cell.x <= 0 || cell.y <= 0) return {ShownNumber(0), 0};
    const int row = std::clamp(point.y / cell.y, 0, screen_->Rows() - 1);
    // Left of the first cell and right of the last count as the row's ends.
    const int column = point.x < 0 ? 0 : std::min(point.x / cell.x, screen_->Columns() - 1);
    return {ShownNumber(point.y < 0 ? 0 : row), column};
}

void ScreenView::SelectCells(TPoint from, TPoint to) {
    Select(CellAt(from), CellAt(to));
}

void ScreenView::Select(CellPlace from, CellPlace to) {
    selection_ = {true, from.number, from.column, to.number, to.column};
    paint_.InvalidateRect(nullptr, false);
    paint_.UpdateWindow();
}

void ScreenView::ClearSelection() {
    if (!selection_.active) return;
    selection_.active = false;
    paint_.InvalidateRect(nullptr, false);
}

void ScreenView::Drag(TPoint anchor, TPoint point, bool done) {
    // The cell the drag began on is taken once: the view may move under the drag (the wheel,
    // or dragging past the top or bottom, which scrolls a row a move).
    if (!dragging_) {
        dragAnchor_ = CellAt(anchor);
        dragging_ = true;
    }
    if (point.y < 0)
        ScrollBy(1);
    else if (point.y >= screen_->Rows() * client_.CellPixels().y)
        ScrollBy(-1);
    Select(dragAnchor_, CellAt(point));
    if (!done) return;
    dragging_ = false;
    desktop_.SetClipboardText(SelectedText(), true);
}

std::u32string ScreenView::SelectedText() const {
    std::vector<bool> wrapped(std::size_t(screen_->Rows()));
    for (int row = 0; row < screen_->Rows(); ++row)
        wrapped[std::size_t(row)] = screen_->Wrapped(row);
    return ::SelectedText(*screen_, history_, selection_, wrapped);
}
