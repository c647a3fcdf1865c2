/*
 * Keeps the picture of a terminal as a grid of cells, main and alternate, and applies printing,
 * cursor movement, erasing, scrolling and mode changes to whichever grid is active. Logical rows
 * reach their cells through an order table, so a scroll permutes row numbers and leaves the
 * surviving cells in place. Edits mark rows in a damage list and scrolls add up in one record,
 * both emptied by TakeDamage. Cursor, pen, margins and modes are shared by the two grids.
 * Main-screen rows pushed off the top go to the sink, if there is one.
 */
#include "terminal/VtScreen.h"

#include <algorithm>

namespace {
// The DEC special graphics set over 0x5F..0x7E: blank, diamond, checkerboard, the control
// pictures HT FF CR LF, degree, plus-minus, NL VT, the box corners and lines, scan lines,
// less/greater-or-equal, pi, not-equal, pound, centred dot.
constexpr char32_t kDecGraphics[32] = {
    U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};
} // namespace

VtScreen::VtScreen(int columns, int rows, ScrolledOffSink* sink)
    : columns_(std::clamp(columns, kMinColumns, kMaxColumns)),
      rows_(std::clamp(rows, kMinRows, kMaxRows)), sink_(sink) {
    // Both buffers are allocated up front at the same size, so switching screens later just flips
    // a flag. Damage starts at 1 for the whole screen, which makes the first drawing a full one.
    Allocate(main_, columns_, rows_);
    Allocate(alternateBuffer_, columns_, rows_);
    damage_.assign(std::size_t(rows_), 1);
    bottom_ = rows_ - 1;
    ResetTabStops();
}

void VtScreen::Allocate(Buffer& buffer, int columns, int rows) {
    buffer.cells.assign(std::size_t(columns) * std::size_t(rows), ScreenCell{});
    buffer.wrapped.assign(std::size_t(rows), 0);
    buffer.order.resize(std::size_t(rows));
    // Row r starts in slot r. From then on order[r] names the slot that holds logical row r: its
    // cells begin at slot * columns, and wrapped is indexed by slot too, so both follow a row when
    // the order is rotated.
    for (int r = 0; r < rows; ++r)
        buffer.order[std::size_t(r)] = r;
}

// While a wrap is pending the column reported is still the last one, because column_ does not move
// past the right edge.
ScreenCursor VtScreen::Cursor() const {
    ScreenCursor cursor;
    cursor.row = row_;
    cursor.column = column_;
    cursor.visible = cursorVisible_;
    cursor.style = cursorStyle_;
    cursor.blinking = cursorBlinking_;
    return cursor;
}

void VtScreen::TakeDamage() {
    std::fill(damage_.begin(), damage_.end(), 0);
    scrolled_ = {};
}

// Folds a scroll of rows from..to into the one pending scroll, positive count meaning upwards.
// Three scrolls by 1 of rows 0..23 leave {0, 23, 3} and damage on rows 21..23. A single region can
// be recorded, so a scroll of a different one is not added: its rows are marked damaged and the
// earlier record stays valid for the rest.
void VtScreen::CountScroll(int from, int to, int count) {
    const int height = to - from + 1;
    if (scrolled_.count != 0 && (scrolled_.from != from || scrolled_.to != to)) {
        TouchRows(from, to);
        return;
    }
    const int total = scrolled_.count + count;
    if (total == 0 || total >= height || -total >= height) {
        // Back where it was, or nothing of the old picture left: the rows are drawn afresh.
        scrolled_ = {};
        TouchRows(from, to);
        return;
    }
    scrolled_ = {from, to, total};
    // The damage moves with the rows; the rows that came in are blank, and damaged.
    if (count > 0) {
        // The loop runs upwards because row r takes the mark of row r + count, which must still be
        // unchanged when it is read; scrolling down needs the opposite direction for the same
        // reason.
        for (int r = from; r <= to; ++r)
            damage_[std::size_t(r)] = r + count <= to ? damage_[std::size_t(r + count)] : 1;
    } else {
        for (int r = to; r >= from; --r)
            damage_[std::size_t(r)] = r + count >= from ? damage_[std::size_t(r + count)] : 1;
    }
}

void VtScreen::TouchRows(int from, int to) {
    for (int r = std::max(from, 0); r <= std::min(to, rows_ - 1); ++r)
        damage_[std::size_t(r)] = 1;
}

// An erased cell takes the pen's background but none of its other attributes, so erasing after a
// background colour was set paints that colour.
ScreenCell VtScreen::Blank() const {
    ScreenCell blank;
    blank.bg = pen_.bg;
    return blank;
}

void VtScreen::ResetTabStops() {
    tabStops_.assign(std::size_t(columns_), 0);
    // Stops fall on columns 8, 16, 24 and so on, counted from 0. Column 0 has none; a backward tab
    // ends there because it is the edge.
    for (int c = 8; c < columns_; c += 8)
        tabStops_[std::size_t(c)] = 1;
}

void VtScreen::Resize(int columns, int rows) {
    columns = std::clamp(columns, kMinColumns, kMaxColumns);
    rows = std::clamp(rows, kMinRows, kMaxRows);
    if (columns == columns_ && rows == rows_) return;
    // columns_, rows_ and the order tables must keep their old values throughout this loop, since
    // the source offsets are computed from them; the members change after both buffers are copied.
    // The new buffer starts with its order table back at the identity.
    for (Buffer* buffer : {&main_, &alternateBuffer_}) {
        Buffer resized;
        Allocate(resized, columns, rows);
        const int keep = std::min(rows, rows_);
        // Rows are kept from the top, as xterm cuts the bottom; the cursor row stays on screen
        // by moving the top rows off (into the history, for the main screen) when it would not.
        const int drop = (buffer == &Active() && row_ >= rows) ? row_ - rows + 1 : 0;
        // Going from 24 to 10 rows with the cursor on row 20 gives a drop of 11: rows 0..10 leave,
        // rows 11..20 become 0..9 and the cursor ends on row 9. A buffer that is not active has a
        // drop of 0 and loses rows at the bottom.
        for (int r = 0; r < drop; ++r) {
            const ScreenCell* cells =
                &buffer->cells[std::size_t(buffer->order[std::size_t(r)]) * std::size_t(columns_)];
            if (sink_ != nullptr && buffer == &main_)
                sink_->ScrolledOff(cells, columns_,
                                   buffer->wrapped[std::size_t(buffer->order[std::size_t(r)])]);
        }
        for (int r = 0; r < std::min(keep, rows_ - drop); ++r) {
            const int slot = buffer->order[std::size_t(r + drop)];
            const ScreenCell* from = &buffer->cells[std::size_t(slot) * std::size_t(columns_)];
            ScreenCell* to = &resized.cells[std::size_t(r) * std::size_t(columns)];
            std::copy_n(from, std::min(columns, columns_), to);
            // A wide character cut in half by the new right edge goes.
            if (columns < columns_ && (to[columns - 1].attrs & ScreenCell::kWide) != 0)
                to[columns - 1] = ScreenCell{};
            resized.wrapped[std::size_t(r)] = buffer->wrapped[std::size_t(slot)];
        }
        if (buffer == &Active()) row_ -= drop;
        *buffer = std::move(resized);
    }
    columns_ = columns;
    rows_ = rows;
    // Old damage marks and the recorded scroll refer to row numbers of the former size, so both
    // are discarded and the whole screen is drawn again. The margins go back to the full screen
    // for the same reason.
    damage_.assign(std::size_t(rows_), 1);
    scrolled_ = {};
    top_ = 0;
    bottom_ = rows_ - 1;
    row_ = std::clamp(row_, 0, rows_ - 1);
    column_ = std::clamp(column_, 0, columns_ - 1);
    wrapPending_ = false;
    for (SavedCursor* saved : {&saved_, &savedAlternate_}) {
        saved->row = std::clamp(saved->row, 0, rows_ - 1);
        saved->column = std::clamp(saved->column, 0, columns_ - 1);
    }
    ResetTabStops();
}

// Maps a character through the set that shifted_ selects. With DEC graphics 'q' (0x71) is entry
// 0x71 - 0x5F = 18, the horizontal line U+2500; characters outside 0x5F..0x7E pass unchanged.
char32_t VtScreen::Translate(char32_t ch) const {
    switch (charsets_[std::size_t(shifted_)]) {
    case GraphicSet::Ascii: return ch;
    case GraphicSet::DecGraphics: return ch >= 0x5F && ch <= 0x7E ? kDecGraphics[ch - 0x5F] : ch;
    case GraphicSet::Uk: return ch == U'#' ? U'\u00A3' : ch;
    }
    return ch;
}

// Blanks the partner of a wide character's half at column, so that overwriting this cell leaves no
// lone half behind. The cell at column itself is not changed: the caller is expected to replace or
// move it.
void VtScreen::BreakWide(ScreenCell* cells, int column) {
    if ((cells[column].attrs & ScreenCell::kWideTail) != 0 && column > 0) {
        cells[column - 1] = Blank();
    }
    if ((cells[column].attrs & ScreenCell::kWide) != 0 && column + 1 < columns_) {
        cells[column + 1] = Blank();
    }
}

// A character that fills the last column does not wrap at once: the cursor stays there with
// wrapPending_ set, and the next printed character does the wrap. A full line followed by a
// carriage return and line feed therefore produces no empty row.
void VtScreen::Print(char32_t ch, int width) {
    if (width <= 0) {
        // A mark joins the character before the cursor (the cursor's own when the wrap is
        // pending, since that one was written last).
        int column = wrapPending_ ? column_ : column_ - 1;
        if (column < 0) return;
        ScreenCell* cells = RowCells(row_);
        if ((cells[column].attrs & ScreenCell::kWideTail) != 0 && column > 0) --column;
        // A cell has room for one mark of 16 bits: the first one stays, and later ones or those
        // above 0xFFFF are dropped. On a wide character the mark goes to the left half, which
        // holds the character.
        if (cells[column].mark == 0 && ch <= 0xFFFF) cells[column].mark = char16_t(ch);
        Touch(row_);
        return;
    }
    width = width >= 2 && columns_ >= 2 ? 2 : 1;
    ch = Translate(ch);
    // A wide character also wraps when a single column is left, since its halves must share a row;
    // the unused last cell is blanked. With auto wrap off it is moved back to the last two columns
    // instead.
    if (wrapPending_ || (width == 2 && column_ == columns_ - 1)) {
        if (autoWrap_) {
            if (width == 2 && !wrapPending_) BlankCells(row_, column_, columns_);
            // The flag is set before Index, which may scroll this row: it then travels with the
            // row's slot, and reaches the sink if the row leaves the screen.
            SetWrapped(row_, true);
            CarriageReturn();
            Index();
        } else if (width == 2) {
            column_ = columns_ - 2;
        }
        wrapPending_ = false;
    }
    ScreenCell* cells = RowCells(row_);
    if (insert_) {
        // What stands from the cursor on moves right; what passes the margin is lost.
        const int move = columns_ - column_ - width;
        // A wide character the cursor stands in the right half of goes whole, before its half
        // would move away from it.
        if ((cells[column_].attrs & ScreenCell::kWideTail) != 0) {
            BreakWide(cells, column_);
            cells[column_] = Blank();
        }
        if (move > 0) {
            // The cells from columns_ - width on are about to be lost. With 80 columns and width 1
            // that is cell 79: if it is a right half, its left half in 78 is blanked here, or it
            // would move into 79 alone.
            BreakWide(cells, columns_ - width);
            std::copy_backward(cells + column_, cells + column_ + move, cells + columns_);
        }
    }
    BreakWide(cells, column_);
    if (width == 2) BreakWide(cells, column_ + 1);
    ScreenCell cell = pen_;
    cell.ch = ch;
    cell.mark = 0;
    cell.attrs = std::uint16_t(pen_.attrs & ~(ScreenCell::kWide | ScreenCell::kWideTail));
    // The right half repeats the pen's colours and attributes with a space as its character, and
    // differs from the left half by its flag. BreakWide relies on the two flags to find the
    // partner.
    if (width == 2) {
        cell.attrs |= ScreenCell::kWide;
        cells[column_] = cell;
        cell.attrs = std::uint16_t((cell.attrs & ~ScreenCell::kWide) | ScreenCell::kWideTail);
        cell.ch = U' ';
        cells[column_ + 1] = cell;
    } else {
        cells[column_] = cell;
    }
    Touch(row_);
    // What is remembered is the translated character, so Repeat must not translate it again.
    last_ = ch;
    lastWidth_ = width;
    // With 80 columns, a narrow character in 79 or a wide one in 78 and 79 both leave the cursor
    // on 79. The wrap becomes pending only with auto wrap on; otherwise the next character
    // overwrites the last column.
    if (column_ + width >= columns_) {
        column_ = columns_ - 1;
        wrapPending_ = autoWrap_;
    } else {
        column_ += width;
    }
}

// Writes single-width characters in runs, with the same result as calling Print for each byte. For
// 100 bytes from column 0 of 80, the run covers 79 cells, Print takes the 80th and sets the
// pending wrap, Print takes the 81st and wraps, and a second run writes the remaining 19.
void VtScreen::PrintAscii(const std::uint8_t* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // Cells the run can fill before the last column, whose character may leave the wrap
        // pending: that one, and every character the loop does not cover, goes through Print.
        const std::size_t room = std::size_t(columns_ - 1 - column_);
        const std::size_t count = std::min(room, n - i);
        if (count == 0 || wrapPending_ || insert_ ||
            charsets_[std::size_t(shifted_)] != GraphicSet::Ascii) {
            Print(bytes[i++], 1);
            continue;
        }
        ScreenCell* cells = RowCells(row_);
        const int first = column_, last = column_ + int(count) - 1;
        ScreenCell cell = pen_;
        cell.mark = 0;
        cell.attrs = std::uint16_t(pen_.attrs & ~(ScreenCell::kWide | ScreenCell::kWideTail));
        // Halves of wide characters under the run are rare: without them the cells are stored
        // straight.
        std::uint16_t halves = 0;
        for (int c = first; c <= last; ++c)
            halves |= cells[c].attrs;
        if ((halves & (ScreenCell::kWide | ScreenCell::kWideTail)) == 0) {
            for (int c = first; c <= last; ++c) {
                cell.ch = bytes[i++];
                cells[c] = cell;
            }
        } else {
            for (int c = first; c <= last; ++c) {
                // As Print does, cell by cell: a half of a wide character written over blanks
                // the other half, even one the run has just written (a right half left alone
                // by an earlier edit blanks the character before it).
                BreakWide(cells, c);
                cell.ch = bytes[i++];
                cells[c] = cell;
            }
        }
        Touch(row_);
        last_ = cells[last].ch;
        lastWidth_ = 1;
        column_ = last + 1;
    }
}

void VtScreen::Repeat(int count) {
    if (last_ == 0) return;
    // No more than fill the screen: a bigger count changes nothing further.
    count = std::min(count, columns_ * rows_);
    const char32_t ch = last_;
    const GraphicSet charset = charsets_[std::size_t(shifted_)];
    // Only the selected set is swapped for the duration of the loop and put back afterwards, so a
    // designation made by the host survives.
    charsets_[std::size_t(shifted_)] = GraphicSet::Ascii; // already translated
    for (int i = 0; i < count; ++i)
        Print(ch, lastWidth_);
    charsets_[std::size_t(shifted_)] = charset;
}

int VtScreen::ClampRow(int row) const {
    return std::clamp(row, TopLimit(), BottomLimit());
}

// The row counts from TopLimit(), so row 0 is the first row the cursor may be placed on, and the
// sum is clamped to the permitted range. Like the other explicit moves, it cancels a pending wrap.
void VtScreen::MoveTo(int row, int column) {
    row_ = ClampRow(row + TopLimit());
    column_ = std::clamp(column, 0, columns_ - 1);
    wrapPending_ = false;
}

void VtScreen::MoveToColumn(int column) {
    column_ = std::clamp(column, 0, columns_ - 1);
    wrapPending_ = false;
}

void VtScreen::MoveToRow(int row) {
    row_ = ClampRow(row + TopLimit());
    wrapPending_ = false;
}

void VtScreen::MoveRows(int count) {
    // Inside the scrolling region the cursor stops at its margins; outside, at the screen's.
    const bool inside = row_ >= top_ && row_ <= bottom_;
    // With margins 5..10, moving down 20 from row 7 stops at 10, whereas moving up 20 from row 12
    // passes through the region to row 0.
    const int low = inside ? top_ : 0, high = inside ? bottom_ : rows_ - 1;
    row_ = std::clamp(row_ + count, low, high);
    wrapPending_ = false;
}

void VtScreen::MoveColumns(int count) {
    column_ = std::clamp(column_ + count, 0, columns_ - 1);
    wrapPending_ = false;
}

void VtScreen::CarriageReturn() {
    column_ = 0;
    wrapPending_ = false;
}

void VtScreen::Backspace() {
    if (column_ > 0) --column_;
    wrapPending_ = false;
}

// Scrolling happens only on the bottom margin. A cursor below the region moves down to the last
// screen row and then stays, with nothing scrolled. The column is kept, which is why Print calls
// CarriageReturn first.
void VtScreen::Index() {
    if (row_ == bottom_)
        ScrollRows(top_, bottom_, 1);
    else if (row_ < rows_ - 1)
        ++row_;
    wrapPending_ = false;
}

void VtScreen::LineFeed() {
    if (newLine_) column_ = 0;
    Index();
}

void VtScreen::ReverseIndex() {
    if (row_ == top_)
        ScrollRows(top_, bottom_, -1);
    else if (row_ > 0)
        --row_;
    wrapPending_ = false;
}

void VtScreen::Tab(int count) {
    // Forward from the last column with the wrap pending, the cursor stays and the wrap stays
    // pending, as in xterm: the next character goes to the next row.
    if (count > 0 && wrapPending_) return;
    wrapPending_ = false;
    // The inner loop steps before it tests, so a cursor already on a stop goes on to the next one.
    // From column 3 with the default stops, a count of 2 goes to 8 and then 16; without a further
    // stop the cursor ends on the last column.
    for (; count > 0 && column_ < columns_ - 1; --count) {
        do
            ++column_;
        while (column_ < columns_ - 1 && tabStops_[std::size_t(column_)] == 0);
    }
    for (; count < 0 && column_ > 0; ++count) {
        do
            --column_;
        while (column_ > 0 && tabStops_[std::size_t(column_)] == 0);
    }
}

void VtScreen::SetTabStop() {
    tabStops_[std::size_t(column_)] = 1;
}

void VtScreen::ClearTabStop() {
    tabStops_[std::size_t(column_)] = 0;
}

void VtScreen::ClearAllTabStops() {
    std::fill(tabStops_.begin(), tabStops_.end(), 0);
}

// Blanks the half-open range from..to. A wide character lying across either end loses its outer
// half as well. At the screen's edges there is no outer cell, hence the two conditions.
void VtScreen::BlankCells(int row, int from, int to) {
    from = std::clamp(from, 0, columns_);
    to = std::clamp(to, from, columns_);
    if (from == to) return;
    ScreenCell* cells = RowCells(row);
    if (from > 0) BreakWide(cells, from);
    if (to < columns_) BreakWide(cells, to - 1);
    std::fill(cells + from, cells + to, Blank());
    Touch(row);
}

void VtScreen::EraseInDisplay(int mode) {
    switch (mode) {
    case 0:
        EraseInLine(0);
        for (int r = row_ + 1; r < rows_; ++r) {
            BlankCells(r, 0, columns_);
            SetWrapped(r, false);
        }
        break;
    case 1:
        EraseInLine(1);
        for (int r = 0; r < row_; ++r) {
            BlankCells(r, 0, columns_);
            SetWrapped(r, false);
        }
        break;
    case 2:
        for (int r = 0; r < rows_; ++r) {
            BlankCells(r, 0, columns_);
            SetWrapped(r, false);
        }
        break;
    // This mode empties the history and leaves the screen as it is; on the alternate screen it
    // does nothing.
    case 3:
        if (sink_ != nullptr && !alternate_) sink_->ClearHistory();
        break;
    default: break;
    }
}

void VtScreen::EraseInLine(int mode) {
    switch (mode) {
    case 0:
        BlankCells(row_, column_, columns_);
        SetWrapped(row_, false);
        break;
    // The row's wrapped flag is kept here, unlike in the other two modes, because this mode is
    // defined by the row's start and not by its end, where the line continues.
    case 1: BlankCells(row_, 0, column_ + 1); break;
    case 2:
        BlankCells(row_, 0, columns_);
        SetWrapped(row_, false);
        break;
    default: break;
    }
    wrapPending_ = false;
}

void VtScreen::BlankUnprotected(int row, int from, int to) {
    ScreenCell* cells = RowCells(row);
    for (int c = std::clamp(from, 0, columns_); c < std::clamp(to, 0, columns_); ++c) {
        if ((cells[c].attrs & ScreenCell::kProtected) != 0) continue;
        // Both halves of a wide character carry the same attributes: they go together.
        BreakWide(cells, c);
        cells[c] = Blank();
    }
    Touch(row);
}

void VtScreen::SelectiveEraseInDisplay(int mode) {
    // Other modes must be turned away here: the range computed below would treat them like mode 2
    // and erase the other rows.
    if (mode < 0 || mode > 2) return;
    SelectiveEraseInLine(mode);
    const int from = mode == 0 ? row_ + 1 : 0, to = mode == 1 ? row_ : rows_;
    for (int r = from; r < to; ++r)
        if (r != row_) BlankUnprotected(r, 0, columns_);
}

void VtScreen::SelectiveEraseInLine(int mode) {
    if (mode == 0) BlankUnprotected(row_, column_, columns_);
    if (mode == 1) BlankUnprotected(row_, 0, column_ + 1);
    if (mode == 2) BlankUnprotected(row_, 0, columns_);
    wrapPending_ = false;
}

void VtScreen::EraseCharacters(int count) {
    BlankCells(row_, column_, column_ + std::max(count, 1));
    wrapPending_ = false;
}

// Scrolls rows from..to up for a positive count and down for a negative one, by rotating their
// slots. With order {0, 1, 2, 3}, scrolling rows 1..3 up by 1 gives {0, 2, 3, 1}; row 3 now owns
// the old slot 1, which is then blanked. A count beyond the height is cut to it and clears the
// region.
void VtScreen::ScrollRows(int from, int to, int count) {
    if (from > to) return;
    const int height = to - from + 1;
    Buffer& buffer = Active();
    if (count > 0) {
        count = std::min(count, height);
        CountScroll(from, to, count);
        // Rows are handed over before the rotation, while logical rows 0..count-1 still name them,
        // and from the top down so the history keeps their order. Regions starting lower and the
        // alternate screen add nothing to it.
        if (from == 0 && !alternate_ && sink_ != nullptr) {
            for (int r = 0; r < count; ++r) {
                const int slot = buffer.order[std::size_t(r)];
                sink_->ScrolledOff(&buffer.cells[std::size_t(slot) * std::size_t(columns_)],
                                   columns_, buffer.wrapped[std::size_t(slot)] != 0);
            }
        }
        std::rotate(buffer.order.begin() + from, buffer.order.begin() + from + count,
                    buffer.order.begin() + to + 1);
        for (int r = to - count + 1; r <= to; ++r) {
            BlankCells(r, 0, columns_);
            SetWrapped(r, false);
        }
    } else if (count < 0) {
        count = std::min(-count, height);
        CountScroll(from, to, -count);
        std::rotate(buffer.order.begin() + from, buffer.order.begin() + to + 1 - count,
                    buffer.order.begin() + to + 1);
        for (int r = from; r < from + count; ++r) {
            BlankCells(r, 0, columns_);
            SetWrapped(r, false);
        }
    }
}

void VtScreen::InsertLines(int count) {
    if (row_ < top_ || row_ > bottom_) return;
    ScrollRows(row_, bottom_, -std::max(count, 1));
    column_ = 0;
    wrapPending_ = false;
}

void VtScreen::DeleteLines(int count) {
    if (row_ < top_ || row_ > bottom_) return;
    // Rows deleted inside the screen never go to the history.
    ScrolledOffSink* sink = sink_;
    // With the cursor on row 0 the scroll would start at the top and ScrollRows would report the
    // rows, so the sink is taken away for this one call.
    sink_ = nullptr;
    ScrollRows(row_, bottom_, std::max(count, 1));
    sink_ = sink;
    column_ = 0;
    wrapPending_ = false;
}

void VtScreen::InsertCharacters(int count) {
    count = std::clamp(count, 1, columns_ - column_);
    ScreenCell* cells = RowCells(row_);
    BreakWide(cells, column_);
    BreakWide(cells, columns_ - count);
    // Source and target overlap with the target further right, so the copy has to run from the
    // end; DeleteCharacters moves cells left and copies forwards.
    std::copy_backward(cells + column_, cells + columns_ - count, cells + columns_);
    std::fill(cells + column_, cells + column_ + count, Blank());
    Touch(row_);
    wrapPending_ = false;
}

void VtScreen::DeleteCharacters(int count) {
    count = std::clamp(count, 1, columns_ - column_);
    ScreenCell* cells = RowCells(row_);
    BreakWide(cells, column_);
    // With 80 columns, deleting 5 at column 10 moves cells 15..79 to 10..74 and blanks 75..79. If
    // cell 14 is a left half, its right half in 15 is blanked first, or it would arrive at column
    // 10 alone.
    BreakWide(cells, column_ + count - 1);
    std::copy(cells + column_ + count, cells + columns_, cells + column_);
    std::fill(cells + columns_ - count, cells + columns_, Blank());
    Touch(row_);
    wrapPending_ = false;
}

void VtScreen::ScrollUp(int count) {
    ScrollRows(top_, bottom_, std::max(count, 1));
}

void VtScreen::ScrollDown(int count) {
    ScrollRows(top_, bottom_, -std::max(count, 1));
}

void VtScreen::SetScrollingRegion(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_ - 1);
    if (top >= bottom) {
        // One row or none is no region: the whole screen.
        top = 0;
        bottom = rows_ - 1;
    }
    top_ = top;
    bottom_ = bottom;
    MoveTo(0, 0);
}

void VtScreen::SaveCursor() {
    // Each screen has its own saved cursor, chosen by alternate_ at the moment of the call;
    // UseAlternateScreen depends on this in the order of its steps.
    SavedCursor& saved = alternate_ ? savedAlternate_ : saved_;
    saved.row = row_;
    saved.column = column_;
    saved.pen = pen_;
    saved.origin = origin_;
    saved.wrapPending = wrapPending_;
    saved.charsets = charsets_;
    saved.shifted = shifted_;
}

void VtScreen::RestoreCursor() {
    const SavedCursor& saved = alternate_ ? savedAlternate_ : saved_;
    row_ = std::clamp(saved.row, 0, rows_ - 1);
    column_ = std::clamp(saved.column, 0, columns_ - 1);
    pen_ = saved.pen;
    origin_ = saved.origin;
    // A pending wrap must not come back while auto wrap is off. SetAutoWrap keeps the same rule by
    // clearing the flag when it turns the mode off.
    wrapPending_ = saved.wrapPending && autoWrap_;
    charsets_ = saved.charsets;
    shifted_ = saved.shifted;
}

void VtScreen::Designate(int set, GraphicSet charset) {
    charsets_[std::size_t(set & 3)] = charset;
}

void VtScreen::SetAutoWrap(bool on) {
    autoWrap_ = on;
    if (!on) wrapPending_ = false;
}

void VtScreen::SetOriginMode(bool on) {
    origin_ = on;
    MoveTo(0, 0);
}

void VtScreen::SetCursorStyle(ScreenCursor::Style style, bool blinking) {
    cursorStyle_ = style;
    cursorBlinking_ = blinking;
}

void VtScreen::UseAlternateScreen(bool on, bool clearOnLeave, bool saveCursor) {
    // 1049 saves or restores the cursor (and clears on entering) even on the screen it names,
    // as xterm does: dialog leaves with 1049l twice.
    if (on == alternate_ && !saveCursor) return;
    if (on) {
        // Saving comes before the switch so that, when coming from the main screen, the cursor
        // lands in the main screen's slot; leaving flips the flag before RestoreCursor so the same
        // slot is read.
        if (saveCursor) SaveCursor();
        alternate_ = true;
        if (saveCursor) {
            const ScreenCell pen = pen_;
            // The erase runs after the switch, so it clears the alternate buffer, and with a
            // default pen, so the current background colour does not fill it. The pen is then put
            // back for the text that follows.
            pen_ = ScreenCell{};
            EraseInDisplay(2);
            pen_ = pen;
        }
    } else {
        // Clearing must precede the flag change, or it would erase the main screen.
        if (clearOnLeave && alternate_) EraseInDisplay(2);
        alternate_ = false;
        if (saveCursor) RestoreCursor();
    }
    TouchRows(0, rows_ - 1);
}

void VtScreen::AlignmentTest() {
    top_ = 0;
    bottom_ = rows_ - 1;
    ScreenCell e;
    e.ch = U'E';
    for (int r = 0; r < rows_; ++r) {
        std::fill(RowCells(r), RowCells(r) + columns_, e);
        SetWrapped(r, false);
    }
    TouchRows(0, rows_ - 1);
    origin_ = false;
    MoveTo(0, 0);
}

// Puts modes, margins, pen, character sets and saved cursors back to their defaults, but keeps the
// screen's contents, the cursor position and the tab stops.
void VtScreen::SoftReset() {
    cursorVisible_ = true;
    autoWrap_ = true;
    origin_ = false;
    insert_ = false;
    top_ = 0;
    bottom_ = rows_ - 1;
    pen_ = ScreenCell{};
    charsets_ = {};
    shifted_ = 0;
    wrapPending_ = false;
    saved_ = savedAlternate_ = SavedCursor{};
}

void VtScreen::FullReset() {
    // The main screen is made active first, without restoring a cursor, since the position is set
    // to the origin below. The size stays, and the history is not cleared.
    if (alternate_) UseAlternateScreen(false, false, false);
    SoftReset();
    newLine_ = false;
    cursorStyle_ = ScreenCursor::Style::Block;
    cursorBlinking_ = true;
    Allocate(main_, columns_, rows_);
    Allocate(alternateBuffer_, columns_, rows_);
    ResetTabStops();
    row_ = column_ = 0;
    // Zero means there is no character to repeat, so Repeat does nothing until something is
    // printed.
    last_ = 0;
    TouchRows(0, rows_ - 1);
}
