#pragma once
#include "platform/Window.h"
#include "terminal/ScreenModel.h"
#include <cstdint>
#include <vector>

// The rows that scrolled off the top of a screen of cells, oldest first, up to a limit: when it
// is full the oldest row goes. A row keeps the width it had (a window made narrower or wider
// later shows it cut or padded) and no trailing blanks of the default colours.
class CellHistory : public ScrolledOffSink {
public:
    // Keeps at most rows rows (0: none); the oldest go when there are more.
    void SetLimit(int rows);
    int Limit() const { return limit_; }
    int Count() const { return count_; }

    void ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) override;
    void ClearHistory() override;

    // Row index 0..Count()-1, 0 the oldest kept.
    const std::vector<ScreenCell>& Row(int index) const { return rows_[Slot(index)]; }

private:
    std::size_t Slot(int index) const {
        const int slot = first_ + index;
        return std::size_t(slot < limit_ ? slot : slot - limit_);
    }

    int limit_ = 0;
    int count_ = 0;
    int first_ = 0;
    std::vector<std::vector<ScreenCell>> rows_; // grows a row at a time up to limit_
};

// A screen shown offset rows back into its history: the top offset rows are the newest rows
// of the history, the rest the screen's top rows. The cursor shows only where its row is in
// view.
class HistoryView : public ScreenModel {
public:
    HistoryView(const ScreenModel& screen, const CellHistory& history, int offset);

    int Columns() const override { return screen_.Columns(); }
    int Rows() const override { return screen_.Rows(); }
    const ScreenCell* Row(int row) const override;
    ScreenCursor Cursor() const override;
    bool Damaged(int) const override { return true; }
    void TakeDamage() override {}

private:
    const ScreenModel& screen_;
    const CellHistory& history_;
    int offset_;
    mutable std::vector<ScreenCell> padded_; // a history row made as wide as the screen
    mutable std::vector<std::vector<ScreenCell>> rows_;
};

// Where a scroll request (the bar, the wheel, Shift+Page Up) takes a view offset rows back,
// given how many rows the history has and a page of rows.
int ScrolledOffset(ScrollRequest request, int position, int offset, int count, int page);
