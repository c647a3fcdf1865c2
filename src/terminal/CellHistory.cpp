/*
 * Keeps rows of cells that leave the top of a screen in a ring of packed byte buffers, and shows
 * or copies them together with the live screen. A row arrives in ScrolledOff, loses its trailing
 * blanks and is packed into a slot; Row unpacks it again by its age. The running count of rows
 * pushed ties the parts together: HistoryView and SelectedText turn it into row numbers that stay
 * valid while the ring turns. ScrolledOffset works out how far back a view should stand.
 */
#include "terminal/CellHistory.h"
#include <algorithm>
#include <cstring>

void CellHistory::SetLimit(int rows) {
    rows = std::clamp(rows, 0, kLargestLimit);
    if (rows == limit_) return;
    // The newest rows stay, in order, from slot 0.
    const int keep = std::min(count_, rows);
    std::vector<PackedRow> kept;
    std::vector<std::uint8_t> keptWrapped;
    kept.reserve(std::size_t(keep));
    // Slot still depends on the old limit_ and first_, so the rows are moved out before either
    // changes. With 5 rows and a new limit of 2, indexes 3 and 4 are kept.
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
        // The row is counted even when none are kept, so that EndNumber still gives the number of
        // the screen's top row.
        ++pushed_;
        return;
    }
    int length = std::min(columns, 0xFFFF); // a packed row counts its cells in 16 bits
    const ScreenCell blank{};
    // A row of nothing but blanks ends at length 0 and is still stored, as a header alone, so it
    // keeps its place among the rows.
    while (length > 0 && cells[length - 1] == blank)
        --length;
    std::size_t slot;
    if (count_ < limit_) {
        // first_ leaves 0 only once the ring is full, so while it fills, the next slot is the one
        // just past the end of rows_ and both vectors grow together.
        if (rows_.size() < std::size_t(limit_) && Slot(count_) == rows_.size()) {
            rows_.emplace_back();
            wrapped_.push_back(0);
        }
        slot = Slot(count_);
        ++count_;
    } else {
        // Full: the oldest row's storage takes the new one.
        slot = Slot(0);
        // With a limit of 3 and first_ at 0, the new row overwrites slot 0 and first_ becomes 1;
        // index 2, the newest, then wraps round to slot 0.
        first_ = first_ + 1 == limit_ ? 0 : first_ + 1;
    }
    Pack(cells, length, rows_[slot]);
    wrapped_[slot] = wrapped ? 1 : 0;
    ++pushed_;
}

namespace {
// The layout of a packed row: a header, the runs, the characters, the marks.
struct PackedHeader {
    std::uint16_t length;   // cells
    std::uint16_t runs;     // runs of cells of one look
    std::uint16_t marks;    // cells with a combining mark
    std::uint16_t wideCode; // 1: the characters take four bytes each, 0: two
};
struct PackedRun {
    std::uint32_t fg;
    std::uint32_t bg;
    std::uint16_t attrs;
    std::uint16_t start; // the run's first cell; it goes on to the next run's
};
struct PackedMark {
    std::uint16_t column;
    char16_t mark;
};
// Pack adds up the buffer size from these sizes, and Put and Take step by them, so padding in a
// struct would end up in every stored row.
static_assert(sizeof(PackedHeader) == 8 && sizeof(PackedRun) == 12 && sizeof(PackedMark) == 4);

// Character and mark are left out, so a run goes on while only the text changes.
bool SameLook(const ScreenCell& a, const ScreenCell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.attrs == b.attrs;
}

// Put and Take copy through memcpy because the buffer holds plain bytes, not objects of these
// types; each moves the pointer past what it handled, so the order of calls is the layout.
template <typename T> void Put(std::uint8_t*& at, const T& value) {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}
template <typename T> T Take(const std::uint8_t*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}
} // namespace

// A first pass counts runs and marks so the buffer can be sized exactly before anything is
// written. Three narrow cells in two looks with one mark take 8 + 2*12 + 3*2 + 4 = 42 bytes. The
// later passes must use the same conditions as the count, or they would write past the end.
void CellHistory::Pack(const ScreenCell* cells, int length, PackedRow& packed) {
    PackedHeader header{std::uint16_t(length), 0, 0, 0};
    for (int c = 0; c < length; ++c) {
        if (c == 0 || !SameLook(cells[c], cells[c - 1])) ++header.runs;
        if (cells[c].mark != 0) ++header.marks;
        // One such character makes the whole row use four bytes per cell, which keeps the
        // characters at a fixed width.
        if (cells[c].ch > 0xFFFF) header.wideCode = 1;
    }
    const std::size_t codeBytes = header.wideCode ? 4 : 2;
    const std::size_t size = sizeof header + header.runs * sizeof(PackedRun) +
                             std::size_t(length) * codeBytes + header.marks * sizeof(PackedMark);
    // Storage taken over from an older row is kept unless it is far larger than this one needs.
    if (packed.capacity() > 2 * size + 64) PackedRow().swap(packed);
    packed.resize(size);
    std::uint8_t* at = packed.data();
    Put(at, header);
    for (int c = 0; c < length; ++c)
        if (c == 0 || !SameLook(cells[c], cells[c - 1]))
            Put(at, PackedRun{cells[c].fg, cells[c].bg, cells[c].attrs, std::uint16_t(c)});
    for (int c = 0; c < length; ++c) {
        if (header.wideCode)
            Put(at, std::uint32_t(cells[c].ch));
        else
            Put(at, std::uint16_t(cells[c].ch));
    }
    for (int c = 0; c < length; ++c)
        if (cells[c].mark != 0) Put(at, PackedMark{std::uint16_t(c), cells[c].mark});
}

std::vector<ScreenCell> CellHistory::Unpack(const PackedRow& packed) {
    const std::uint8_t* at = packed.data();
    const auto header = Take<PackedHeader>(at);
    std::vector<ScreenCell> cells(header.length);
    const std::uint8_t* const runs = at;
    // The characters start after the last run, so at skips there while the runs are read through a
    // pointer of their own.
    at += header.runs * sizeof(PackedRun);
    for (std::uint16_t r = 0; r < header.runs; ++r) {
        const std::uint8_t* place = runs + r * sizeof(PackedRun);
        const auto run = Take<PackedRun>(place);
        std::uint16_t end = header.length;
        if (r + 1 < header.runs) {
            // The first Take left place at the following run, whose start is where this one ends;
            // the last run ends at the row's length.
            const auto next = Take<PackedRun>(place);
            end = next.start;
        }
        for (std::uint16_t c = run.start; c < end; ++c) {
            cells[c].fg = run.fg;
            cells[c].bg = run.bg;
            cells[c].attrs = run.attrs;
        }
    }
    for (ScreenCell& cell : cells)
        cell.ch = header.wideCode ? char32_t(Take<std::uint32_t>(at)) : Take<std::uint16_t>(at);
    for (std::uint16_t m = 0; m < header.marks; ++m) {
        const auto mark = Take<PackedMark>(at);
        cells[mark.column].mark = mark.mark;
    }
    return cells;
}

std::vector<ScreenCell> CellHistory::Row(int index) const {
    return Unpack(rows_[Slot(index)]);
}

void CellHistory::ClearHistory() {
    // The rows keep their numbers: those on the screen stay where they are.
    rows_.clear();
    wrapped_.clear();
    count_ = 0;
    // With first_ at 0 and rows_ empty, the next row pushed is appended at slot 0 again.
    first_ = 0;
}

// The screen and the history are held by reference and must outlive the view; the selection is
// copied. Clamping the offset to the rows kept stops FillFromHistory from asking for an index
// below 0.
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
    // The ends are put in reading order first. Dragging from row 5, column 10 back to row 3,
    // column 4 covers row 3 from column 4 on, all of row 4, and columns 0 to 10 of row 5.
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
    // With 100 rows pushed and an offset of 3, view row 0 is number 97 and view row 3 is number
    // 100, the screen's top row.
    const std::int64_t number = history_.EndNumber() - offset_ + row;
    int first = 0, end = 0;
    SelectedColumns(selection_, number, Columns(), first, end);
    // An unselected screen row is handed out directly; the others are built in a buffer for that
    // view row, which is overwritten when the row is built again.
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
    // With 50 rows kept and an offset of 3, view row 0 reads index 47.
    const std::vector<ScreenCell> kept = history_.Row(history_.Count() - offset_ + row);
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
    // On a 24-row screen with an offset of 3, a cursor on row 22 would land on row 25, so it is
    // hidden and held at row 23.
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
    // Rows that have left the history are cut from the selection; if all of it has gone, top
    // passes bottom and the text is empty.
    const std::int64_t top = std::max(std::min(selection.fromRow, selection.toRow), firstKept);
    const std::int64_t bottom = std::min(std::max(selection.fromRow, selection.toRow),
                                         history.EndNumber() + screen.Rows() - 1);
    // Declared outside the loop because cells points into it after the branch that fills it.
    std::vector<ScreenCell> row;
    for (std::int64_t number = top; number <= bottom; ++number) {
        const ScreenCell* cells = nullptr;
        int columns = 0;
        bool wrapped = false;
        if (number < history.EndNumber()) {
            row = history.Row(int(number - firstKept));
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
        // A kept row may be shorter than the selection: starting at column 40 in a row of 5 cells
        // gives an end before first, and the loop adds nothing.
        end = std::min(end, columns);
        std::u32string line;
        for (int c = first; c < end; ++c) {
            // The second half of a wide character would otherwise add a character of its own.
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

// The offset counts rows back from the newest, so scrolling up raises it; the final clamp lets
// each case overshoot.
int ScrolledOffset(ScrollRequest request, int position, int offset, int count, int page) {
    constexpr int kLineStep = 3; // rows a wheel notch or a click on the bar's arrow moves
    switch (request) {
    case ScrollRequest::LineUp: offset += kLineStep; break;
    case ScrollRequest::LineDown: offset -= kLineStep; break;
    // A page of 24 moves 23 rows, leaving one in common; the minimum of 1 keeps a tiny page
    // moving.
    case ScrollRequest::PageUp: offset += std::max(page - 1, 1); break;
    case ScrollRequest::PageDown: offset -= std::max(page - 1, 1); break;
    case ScrollRequest::Top: offset = count; break;
    case ScrollRequest::Bottom: offset = 0; break;
    // The position counts from the oldest row, the opposite way: position 30 of 100 rows is offset
    // 70.
    case ScrollRequest::ToPosition: offset = count - position; break;
    }
    return std::clamp(offset, 0, count);
}
