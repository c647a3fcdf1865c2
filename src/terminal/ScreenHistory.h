#pragma once
#include "terminal/ScreenGeometry.h"
#include <cstdint>
#include <vector>

// The rows that scrolled off the top of the screen, oldest first, characters and attributes,
// up to a limit: when it is full the oldest row goes. Every row that ever entered has a number
// that stays its own (the first row pushed is 0), so a place in the history survives rows
// arriving and leaving.
class ScreenHistory {
public:
    // The default and the largest limit, in rows.
    static constexpr int kDefaultLimit = 10000;
    static constexpr int kLargestLimit = 100000;

    // Keeps at most rows rows (0: none); the oldest go when there are more. Clamped to
    // 0..kLargestLimit.
    void SetLimit(int rows);
    int Limit() const { return limit_; }
    // The rows kept now.
    int Count() const { return count_; }
    // The number of the oldest row kept (rows before it have gone).
    std::int64_t FirstNumber() const { return pushed_ - count_; }
    // The number the next row pushed gets.
    std::int64_t EndNumber() const { return pushed_; }

    // Adds a row of kScreenColumns characters and attributes at the end.
    void Push(const std::uint8_t* chars, const std::uint8_t* attrs);
    // Row index 0..Count()-1, 0 the oldest kept.
    const std::uint8_t* Chars(int index) const { return &rows_[Slot(index) * kRowBytes]; }
    const std::uint8_t* Attrs(int index) const {
        return &rows_[Slot(index) * kRowBytes + kScreenColumns];
    }

private:
    // A row is its characters, then its attributes: one stretch of memory a push.
    static constexpr std::size_t kRowBytes = 2 * kScreenColumns;
    std::size_t Slot(int index) const {
        const int slot = first_ + index;
        return std::size_t(slot < limit_ ? slot : slot - limit_);
    }

    int limit_ = 0;
    int count_ = 0;
    int first_ = 0; // slot of the oldest row
    std::int64_t pushed_ = 0;
    std::vector<std::uint8_t> rows_; // grows a row at a time up to limit_ rows
};
