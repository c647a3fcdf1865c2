#pragma once
#include "terminal/ScreenModel.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The screen of the VT emulation: any size, rows of cells, and the operations the host's
// control sequences carry out on it, as a VT220/xterm does them (the sequences themselves are
// read elsewhere). Nothing here does I/O.
//
// The cursor wraps as xterm's does: a character written in the last column leaves the cursor
// there with the wrap pending, and the next character goes to the start of the next row (with
// autowrap on). A character two cells wide takes its cell and the next; one that does not fit
// in the last column wraps first. A combining mark joins the character before it. Erasing fills
// with the current background colour.
//
// Rows that scroll off the top of the main screen, when the scrolling region starts at the top,
// go to the sink; nothing of the alternate screen does.
class VtScreen : public ScreenModel {
public:
    static constexpr int kMinColumns = 2;
    static constexpr int kMinRows = 1;
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxRows = 500;

    // The character sets a G set can hold: US ASCII, the DEC special graphics (line drawing),
    // and the UK set (# is the pound sign).
    enum class GraphicSet : std::uint8_t { Ascii, DecGraphics, Uk };

    VtScreen(int columns, int rows, ScrolledOffSink* sink = nullptr);

    // ScreenModel
    int Columns() const override { return columns_; }
    int Rows() const override { return rows_; }
    const ScreenCell* Row(int row) const override { return &Active().cells[Slot(row)]; }
    ScreenCursor Cursor() const override;
    bool Damaged(int row) const override { return damage_[std::size_t(row)] != 0; }
    // Clears the damage and the counted scroll: the picture has caught up.
    void TakeDamage() override;
    // Rows from..to (inclusive) of the picture moved up by count rows (down when negative)
    // since the damage was last taken, count 0 for none: the painter moves those pixels once,
    // and the rows damaged (in the rows' new places) are the rest. Scrolls of one region add
    // up; a scroll of another region, or one beyond the region's height, damages its rows.
    struct RowScroll {
        int from = 0;
        int to = -1;
        int count = 0;
    };
    const RowScroll& Scrolled() const { return scrolled_; }
    // Whether row went on into the next one by a wrap.
    bool Wrapped(int row) const override {
        return Active().wrapped[std::size_t(Active().order[std::size_t(row)])] != 0;
    }

    // Changes the size; what does not fit is cut (no reflow), new cells are blank. Clamped to
    // the limits above. The scrolling region becomes the whole screen.
    void Resize(int columns, int rows);

    // Text. Print writes one character of width 1 or 2, or (width 0) joins a mark to the last.
    void Print(char32_t ch, int width);
    // Prints n bytes of ASCII (0x20..0x7E), each as Print(byte, 1) would, a row's worth at a
    // time where nothing needs the general path (no pending wrap, insert mode or translating
    // character set).
    void PrintAscii(const std::uint8_t* bytes, std::size_t n);
    // Writes the last character printed count more times (REP).
    void Repeat(int count);

    // The pen: colours and attributes of what is written and erased from now on.
    ScreenCell& Pen() { return pen_; }

    // Cursor motion. Rows and columns from 0; with origin mode, rows count from the top of the
    // scrolling region and stay inside it.
    void MoveTo(int row, int column);
    void MoveToColumn(int column);
    void MoveToRow(int row);
    // Moves within the screen, or within the scrolling region when the cursor is inside it
    // (rows); negative is up / left.
    void MoveRows(int count);
    void MoveColumns(int count);
    void CarriageReturn();
    void Backspace();
    // Down a row, scrolling the region up at its bottom (IND, LF); with newline mode, LF also
    // returns the carriage (LineFeed does, Index never).
    void Index();
    void LineFeed();
    void ReverseIndex();
    void NextLine() {
        CarriageReturn();
        Index();
    }
    // Tab stops: count stops forward (negative: back).
    void Tab(int count);
    void SetTabStop();
    void ClearTabStop();
    void ClearAllTabStops();

    // Erasing: 0 from the cursor on, 1 up to the cursor, 2 all (3: the history, for the screen).
    void EraseInDisplay(int mode);
    void EraseInLine(int mode);
    // DECSED, DECSEL: the same, but cells written with kProtected (DECSCA) stay.
    void SelectiveEraseInDisplay(int mode);
    void SelectiveEraseInLine(int mode);
    void EraseCharacters(int count);
    // Lines and characters: inside the scrolling region / on the cursor's row.
    void InsertLines(int count);
    void DeleteLines(int count);
    void InsertCharacters(int count);
    void DeleteCharacters(int count);
    // The scrolling region moves up (SU) or down (SD) by count rows.
    void ScrollUp(int count);
    void ScrollDown(int count);
    // DECSTBM: rows top..bottom from 0, inclusive; an empty or bad region is the whole screen.
    // The cursor goes home.
    void SetScrollingRegion(int top, int bottom);
    int RegionTop() const { return top_; }
    int RegionBottom() const { return bottom_; }

    // DECSC / DECRC: the cursor, pen, origin mode, pending wrap and character sets.
    void SaveCursor();
    void RestoreCursor();

    // G0..G3 and the one shifted in (SO: G1, SI: G0).
    void Designate(int set, GraphicSet charset);
    void ShiftIn(int set) { shifted_ = set & 3; }

    // Modes.
    void SetAutoWrap(bool on);
    void SetOriginMode(bool on);
    void SetInsertMode(bool on) { insert_ = on; }
    void SetNewLineMode(bool on) { newLine_ = on; }
    void SetCursorVisible(bool on) { cursorVisible_ = on; }
    void SetCursorStyle(ScreenCursor::Style style, bool blinking);
    bool AutoWrap() const { return autoWrap_; }
    bool OriginMode() const { return origin_; }
    bool InsertMode() const { return insert_; }
    bool NewLineMode() const { return newLine_; }

    // The alternate screen: 47 switches, 1047 clears it on leaving, 1049 saves the cursor and
    // clears it on entering.
    void UseAlternateScreen(bool on, bool clearOnLeave, bool saveCursor);
    bool OnAlternateScreen() const { return alternate_; }

    // DECALN: the screen full of E, the region whole, the cursor home.
    void AlignmentTest();
    // DECSTR: modes, pen, region and saved cursor to their defaults; the text stays.
    void SoftReset();
    // RIS: everything as new, both screens blank.
    void FullReset();

    // The cursor's place (0-based, with the wrap pending or not).
    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    bool WrapPending() const { return wrapPending_; }

private:
    struct Buffer {
        std::vector<ScreenCell> cells;     // rows_ * columns_, by storage slot
        std::vector<std::uint8_t> wrapped; // per storage row
        std::vector<int> order;            // screen row -> storage row
    };
    struct SavedCursor {
        int row = 0;
        int column = 0;
        ScreenCell pen;
        bool origin = false;
        bool wrapPending = false;
        std::array<GraphicSet, 4> charsets{};
        int shifted = 0;
    };

    const Buffer& Active() const { return alternate_ ? alternateBuffer_ : main_; }
    Buffer& Active() { return alternate_ ? alternateBuffer_ : main_; }
    std::size_t Slot(int row) const {
        return std::size_t(Active().order[std::size_t(row)]) * std::size_t(columns_);
    }
    ScreenCell* RowCells(int row) { return &Active().cells[Slot(row)]; }
    void SetWrapped(int row, bool wrapped) {
        Active().wrapped[std::size_t(Active().order[std::size_t(row)])] = wrapped ? 1 : 0;
    }
    static void Allocate(Buffer& buffer, int columns, int rows);
    ScreenCell Blank() const;
    void Touch(int row) { damage_[std::size_t(row)] = 1; }
    void TouchRows(int from, int to);
    // Fills columns [from, to) of row with blanks, and splits a wide character cut at either
    // end.
    void BlankCells(int row, int from, int to);
    // Blanks the cells of columns [from, to) of row that are not protected.
    void BlankUnprotected(int row, int from, int to);
    // Rows from..to (inclusive) move up (count > 0) or down by count; rows that come in are
    // blank. Rows leaving the top of the main screen go to the sink when from is row 0.
    void ScrollRows(int from, int to, int count);
    // Counts the scroll of rows from..to by count in scrolled_, or damages the rows.
    void CountScroll(int from, int to, int count);
    // Before writing over column of row: a wide character half of it goes whole.
    void BreakWide(ScreenCell* cells, int column);
    char32_t Translate(char32_t ch) const;
    int ClampRow(int row) const;
    int TopLimit() const { return origin_ ? top_ : 0; }
    int BottomLimit() const { return origin_ ? bottom_ : rows_ - 1; }
    void ResetTabStops();

    int columns_;
    int rows_;
    ScrolledOffSink* sink_;
    Buffer main_;
    Buffer alternateBuffer_;
    bool alternate_ = false;
    std::vector<std::uint8_t> damage_;
    RowScroll scrolled_;
    std::vector<std::uint8_t> tabStops_;

    int row_ = 0;
    int column_ = 0;
    bool wrapPending_ = false;
    ScreenCell pen_;
    int top_ = 0;
    int bottom_ = 0;
    bool autoWrap_ = true;
    bool origin_ = false;
    bool insert_ = false;
    bool newLine_ = false;
    bool cursorVisible_ = true;
    ScreenCursor::Style cursorStyle_ = ScreenCursor::Style::Block;
    bool cursorBlinking_ = true;
    std::array<GraphicSet, 4> charsets_{};
    int shifted_ = 0;
    SavedCursor saved_;          // of the main screen
    SavedCursor savedAlternate_; // of the alternate screen
    // The last character printed and its width, for REP; 0: none since the last control.
    char32_t last_ = 0;
    int lastWidth_ = 1;
};
