#include "terminal/CellHistory.h"
#include "terminal/ScreenHistory.h"

#include <algorithm>

void CellHistory::SetLimit(int rows) {
    rows = std::clamp(rows, 0, ScreenHistory::kLargestLimit);
    if (rows == limit_) return;
    // The newest rows stay, in order, from slot 0.
    const int keep = std::min(count_, rows);
    std::vector<std::vector<ScreenCell>> kept;
    kept.reserve(std::size_t(keep));
    for (int i = count_ - keep; i < count_; ++i)
        kept.push_back(std::move(rows_[Slot(i)]));
    rows_ = std::move(kept);
    limit_ = rows;
    count_ = keep;
    first_ = 0;
}

void CellHistory::ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) {
    (void)wrapped;
    if (limit_ == 0) return;
    int length = columns;
    const ScreenCell blank{};
    while (length > 0 && cells[length - 1] == blank)
        --length;
    std::vector<ScreenCell>* row;
    if (count_ < limit_) {
        if (rows_.size() < std::size_t(limit_) && Slot(count_) == rows_.size())
            rows_.emplace_back();
        row = &rows_[Slot(count_)];
        ++count_;
    } else {
        // Full: the oldest row's storage takes the new one.
        row = &rows_[Slot(0)];
        first_ = first_ + 1 == limit_ ? 0 : first_ + 1;
    }
    row->assign(cells, cells + length);
}

void CellHistory::ClearHistory() {
    rows_.clear();
    count_ = 0;
    first_ = 0;
}

HistoryView::HistoryView(const ScreenModel& screen, const CellHistory& history, int offset)
    : screen_(screen), history_(history), offset_(std::clamp(offset, 0, history.Count())) {}

const ScreenCell* HistoryView::Row(int row) const {
    if (row >= offset_) return screen_.Row(row - offset_);
    const std::vector<ScreenCell>& kept = history_.Row(history_.Count() - offset_ + row);
    if (rows_.size() < std::size_t(Rows())) rows_.resize(std::size_t(Rows()));
    std::vector<ScreenCell>& padded = rows_[std::size_t(row)];
    padded.assign(std::size_t(Columns()), ScreenCell{});
    const std::size_t take = std::min(kept.size(), padded.size());
    std::copy_n(kept.begin(), take, padded.begin());
    // A wide character cut by the right edge goes.
    if (take > 0 && (padded[take - 1].attrs & ScreenCell::kWide) != 0 && take == padded.size())
        padded[take - 1] = ScreenCell{};
    return padded.data();
}

ScreenCursor HistoryView::Cursor() const {
    ScreenCursor cursor = screen_.Cursor();
    cursor.row += offset_;
    if (cursor.row >= Rows()) {
        cursor.row = Rows() - 1;
        cursor.visible = false;
    }
    return cursor;
}

int ScrolledOffset(ScrollRequest request, int position, int offset, int count, int page) {
    constexpr int kLineStep = 3; // rows a wheel notch or a click on the bar's arrow moves
    switch (request) {
    case ScrollRequest::LineUp: offset += kLineStep; break;
    case ScrollRequest::LineDown: offset -= kLineStep; break;
    case ScrollRequest::PageUp: offset += std::max(page - 1, 1); break;
    case ScrollRequest::PageDown: offset -= std::max(page - 1, 1); break;
    case ScrollRequest::Top: offset = count; break;
    case ScrollRequest::Bottom: offset = 0; break;
    case ScrollRequest::ToPosition: offset = count - position; break;
    }
    return std::clamp(offset, 0, count);
}
