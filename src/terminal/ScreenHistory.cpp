#include "terminal/ScreenHistory.h"
#include <algorithm>
#include <cstring>

void ScreenHistory::SetLimit(int rows) {
    rows = std::clamp(rows, 0, kLargestLimit);
    if (rows == limit_) return;
    // Kept in order, the newest rows that fit.
    const int keep = std::min(count_, rows);
    std::vector<std::uint8_t> chars(std::size_t(keep) * kScreenColumns);
    std::vector<std::uint8_t> attrs(chars.size());
    for (int i = 0; i < keep; ++i) {
        const int from = count_ - keep + i;
        std::memcpy(&chars[std::size_t(i) * kScreenColumns], Chars(from), kScreenColumns);
        std::memcpy(&attrs[std::size_t(i) * kScreenColumns], Attrs(from), kScreenColumns);
    }
    chars_ = std::move(chars);
    attrs_ = std::move(attrs);
    limit_ = rows;
    count_ = keep;
    first_ = 0;
}

void ScreenHistory::Push(const std::uint8_t* chars, const std::uint8_t* attrs) {
    ++pushed_;
    if (limit_ == 0) return;
    if (count_ < limit_) {
        // Still growing: the rows lie in order from slot 0.
        chars_.insert(chars_.end(), chars, chars + kScreenColumns);
        attrs_.insert(attrs_.end(), attrs, attrs + kScreenColumns);
        ++count_;
        return;
    }
    // Full: the newest takes the oldest's slot.
    const std::size_t at = std::size_t(first_) * kScreenColumns;
    std::memcpy(&chars_[at], chars, kScreenColumns);
    std::memcpy(&attrs_[at], attrs, kScreenColumns);
    first_ = (first_ + 1) % limit_;
}
