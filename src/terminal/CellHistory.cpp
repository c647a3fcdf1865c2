#include "terminal/CellHistory.h"
#include <algorithm>

void CellHistory::SetLimit(int rows) {
    rows = std::clamp(rows, 0, kLargestLimit);
    if (rows == limit_) return;
    // The newest rows stay, in order, from slot 0.
    const int keep = std::min(count_, rows);
    std::vector<std::vector<ScreenCell>> kept;
    std::vector<std::uint8_t> keptWrapped;
    kept.reserve(std::size_t(keep));
    for (int i = count_ - keep; i < count_; ++i) {
        kept.push_back(std::move(rows_[Slot(i)]));
        keptWrapped.push_back(wrapped_[Slot(i)]);
    }
    rows_ = std::move(kept);
    wrapped_ = std::move(keptWrapped);
    limit_ = rows;
    count_ = keep;
    first_ = 0;
}

void CellHistory::ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) {
    if (limit_ == 0) {
        ++pushed_;
        return;
    }
    int length = columns;
    const ScreenCell blank{};
    while (length > 0 && cells[length - 1] == blank)
        --length;
    std::size_t slot;
    if (count_ < limit_) {
        if (rows_.size() < std::size_t(limit_) && Slot(count_) == rows_.size()) {
            rows_.emplace_back();
            wrapped_.push_back(0);
        }
        slot = Slot(count_);
        ++count_;
    } else {
        // Full: the oldest row's storage takes the new one.
        slot = Slot(0);
        first_ = first_ + 1 == limit_ ? 0 : first_ + 1;
    }
    rows_[slot].assign(cells, cells + length);
    wrapped_[slot] = wrapped ? 1 : 0;
    ++pushed_;
}

void CellHistory::ClearHistory() {
    // The rows keep their numbers: those on the screen stay where they are.
    rows_.clear();
    wrapped_.clear();
    count_ = 0;
    first_ = 0;
}

HistoryView::HistoryView(const ScreenModel& screen, const CellHistory& history, int offset,
                         const Selection& selection)
    : screen_(screen), history_(history), offset_(std::clamp(offset, 0, history.Count())),
      selection_(selection) {}

namespace {
// The columns [first, end) of row number that a selection covers (first == end: none).
void SelectedColumns(const HistoryView::Selection& selection, std::int64_t number, int columns,
                     int& first, int& end) {
    first = end = 0;
    if (!selection.active) return;
    bool fromFirst =
        selection.fromRow < selection.toRow ||
        (selection.fromRow == selection.toRow && selection.fromColumn <= selection.toColumn);
    const std::int64_t topRow = fromFirst ? selection.fromRow : selection.toRow;
    const int topColumn = fromFirst ? selection.fromColumn : selection.toColumn;
    const std::int64_t bottomRow = fromFirst ? selection.toRow : selection.fromRow;
    const int bottomColumn = fromFirst ? selection.toColumn : selection.fromColumn;
    if (number < topRow || number > bottomRow) return;
    first = number == topRow ? topColumn : 0;
    end = number == bottomRow ? bottomColumn + 1 : columns;
    first = std::clamp(first, 0, columns);
    end = std::clamp(end, first, columns);
}
} // namespace

const ScreenCell* HistoryView::Row(int row) const {
    const std::int64_t number = history_.EndNumber() - offset_ + row;
    int first = 0, end = 0;
    SelectedColumns(selection_, number, Columns(), first, end);
    if (row >= offset_ && first == end) return screen_.Row(row - offset_);
    if (rows_.size() < std::size_t(Rows())) rows_.resize(std::size_t(Rows()));
    std::vector<ScreenCell>& shown = rows_[std::size_t(row)];
    if (row >= offset_) {
        const ScreenCell* cells = screen_.Row(row - offset_);
        shown.assign(cells, cells + Columns());
    } else {
        FillFromHistory(row, shown);
    }
    for (int c = first; c < end; ++c)
        shown[std::size_t(c)].attrs ^= ScreenCell::kReverse;
    return shown.data();
}

void HistoryView::FillFromHistory(int row, std::vector<ScreenCell>& padded) const {
    const std::vector<ScreenCell>& kept = history_.Row(history_.Count() - offset_ + row);
    padded.assign(std::size_t(Columns()), ScreenCell{});
    const std::size_t take = std::min(kept.size(), padded.size());
    std::copy_n(kept.begin(), take, padded.begin());
    // A wide character cut by the right edge goes.
    if (take > 0 && (padded[take - 1].attrs & ScreenCell::kWide) != 0 && take == padded.size())
        padded[take - 1] = ScreenCell{};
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

std::u32string SelectedText(const ScreenModel& screen, const CellHistory& history,
                            const HistoryView::Selection& selection,
                            const std::vector<bool>& screenRowWrapped) {
    std::u32string text;
    if (!selection.active) return text;
    const std::int64_t firstKept = history.FirstNumber();
    const std::int64_t top = std::max(std::min(selection.fromRow, selection.toRow), firstKept);
    const std::int64_t bottom = std::min(std::max(selection.fromRow, selection.toRow),
                                         history.EndNumber() + screen.Rows() - 1);
    for (std::int64_t number = top; number <= bottom; ++number) {
        const ScreenCell* cells = nullptr;
        int columns = 0;
        bool wrapped = false;
        if (number < history.EndNumber()) {
            const std::vector<ScreenCell>& row = history.Row(int(number - firstKept));
            cells = row.data();
            columns = int(row.size());
            wrapped = history.Wrapped(int(number - firstKept));
        } else {
            const int r = int(number - history.EndNumber());
            cells = screen.Row(r);
            columns = screen.Columns();
            wrapped = std::size_t(r) < screenRowWrapped.size() && screenRowWrapped[std::size_t(r)];
        }
        int first = 0, end = 0;
        SelectedColumns(selection, number, std::max(columns, screen.Columns()), first, end);
        end = std::min(end, columns);
        std::u32string line;
        for (int c = first; c < end; ++c) {
            if ((cells[c].attrs & ScreenCell::kWideTail) != 0) continue;
            // A cell of code point 0 shows a blank.
            line += cells[c].ch == 0 ? U' ' : cells[c].ch;
            if (cells[c].mark != 0) line += char32_t(cells[c].mark);
        }
        if (!wrapped || number == bottom) {
            while (!line.empty() && line.back() == U' ')
                line.pop_back();
        }
        text += line;
        if (number != bottom && !wrapped) text += U'\n';
    }
    return text;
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
