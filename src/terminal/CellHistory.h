#pragma once
#include "platform/Window.h"
#include "terminal/ScreenModel.h"
#include <cstdint>
#include <string>
#include <vector>

// The rows that scrolled off the top of a screen of cells, oldest first, up to a limit: when it
// is full the oldest row goes. A row keeps the width it had (a window made narrower or wider
// later shows it cut or padded) and no trailing blanks of the default colours.
class CellHistory : public ScrolledOffSink {
public:
    // The default and the largest limit, in rows.
    static constexpr int kDefaultLimit = 10000;
    static constexpr int kLargestLimit = 100000;

    // Keeps at most rows rows (0: none); the oldest go when there are more. Clamped to
    // 0..kLargestLimit.
    void SetLimit(int rows);
    int Limit() const { return limit_; }
    int Count() const { return count_; }
    // Every row that scrolled off has a number of its own (the first is 0), kept or not, so a
    // place on the screen or in the history survives rows arriving and leaving: the number the
    // next row gets, and so the number of the screen's top row.
    std::int64_t EndNumber() const { return pushed_; }
    // The number of the oldest row kept (rows before it have gone).
    std::int64_t FirstNumber() const { return pushed_ - count_; }

    void ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) override;
    void ClearHistory() override;

    // Row index 0..Count()-1, 0 the oldest kept, its cells as they were (without the trailing
    // blanks of the default colours).
    std::vector<ScreenCell> Row(int index) const;
    // Whether row index went on into the next row by a wrap.
    bool Wrapped(int index) const { return wrapped_[Slot(index)] != 0; }

private:
    std::size_t Slot(int index) const {
        const int slot = first_ + index;
        return std::size_t(slot < limit_ ? slot : slot - limit_);
    }

    int limit_ = 0;
    int count_ = 0;
    int first_ = 0;
    std::int64_t pushed_ = 0;
    // A row is kept packed, since a long history of wide rows is most of what the terminal
    // holds: its characters two bytes each (four when one is beyond the BMP), its colours and
    // attributes once for each run of cells that share them, and its combining marks apart.
    // See Pack for the layout.
    using PackedRow = std::vector<std::uint8_t>;
    static void Pack(const ScreenCell* cells, int length, PackedRow& packed);
    static std::vector<ScreenCell> Unpack(const PackedRow& packed);

    std::vector<PackedRow> rows_;       // grows a row at a time up to limit_
    std::vector<std::uint8_t> wrapped_; // by slot, as rows_
};

// A screen shown offset rows back into its history: the top offset rows are the newest rows
// of the history, the rest the screen's top rows. The cursor shows only where its row is in
// view.
// Cells from one place to another (row number as CellHistory counts rows, column), both
// included, in reading order whichever end comes first.
struct CellSelection {
    bool active = false;
    std::int64_t fromRow = 0;
    int fromColumn = 0;
    std::int64_t toRow = 0;
    int toColumn = 0;
};

class HistoryView : public ScreenModel {
public:
    // The selection's cells show in reverse.
    using Selection = CellSelection;

    HistoryView(const ScreenModel& screen, const CellHistory& history, int offset,
                const Selection& selection = {});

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
    Selection selection_;
    // A history row made as wide as the screen.
    void FillFromHistory(int row, std::vector<ScreenCell>& padded) const;

    mutable std::vector<std::vector<ScreenCell>> rows_; // the rows shown otherwise than kept
};

// The text of the cells from one place to another (row numbers as CellHistory counts them,
// both ends included), the rows joined by U+000A, each without its trailing blanks; a row that
// went on by a wrap joins the next without a line end. A cell of code point 0 is a blank.
std::u32string SelectedText(const ScreenModel& screen, const CellHistory& history,
                            const HistoryView::Selection& selection,
                            const std::vector<bool>& screenRowWrapped);

// Where a scroll request (the bar, the wheel, Shift+Page Up) takes a view offset rows back,
// given how many rows the history has and a page of rows.
int ScrolledOffset(ScrollRequest request, int position, int offset, int count, int page);
