#include "terminal/ScreenHistory.h"
#include <algorithm>
#include <cstring>

void ScreenHistory::SetLimit(int rows) {
    rows = std::clamp(rows, 0, kLargestLimit);
    if (rows == limit_) return;
    // Kept in order, the newest rows that fit.
    const int keep = std::min(count_, rows);
    std::vector<std::uint8_t> kept(std::size_t(keep) * kRowBytes);
    for (int i = 0; i < keep; ++i)
        std::memcpy(&kept[std::size_t(i) * kRowBytes], Chars(count_ - keep + i), kRowBytes);
    rows_ = std::move(kept);
    limit_ = rows;
    count_ = keep;
    first_ = 0;
}

void ScreenHistory::Push(const std::uint8_t* chars, const std::uint8_t* attrs) {
    ++pushed_;
    if (limit_ == 0) return;
    std::uint8_t* row;
    if (count_ < limit_) {
        // Still growing: the rows lie in order from slot 0.
        rows_.resize(rows_.size() + kRowBytes);
        row = &rows_[std::size_t(count_) * kRowBytes];
        ++count_;
    } else {
        // Full: the newest takes the oldest's slot.
        row = &rows_[std::size_t(first_) * kRowBytes];
        first_ = first_ + 1 < limit_ ? first_ + 1 : 0;
    }
    std::memcpy(row, chars, kScreenColumns);
    std::memcpy(row + kScreenColumns, attrs, kScreenColumns);
}
