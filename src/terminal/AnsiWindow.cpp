// The screen buffer: the planes, the cursor and colours, the write, clear and line-feed
// operations, and the batching of repaints.
#include "terminal/AnsiWindow.h"
#include <cstring>

namespace {
constexpr std::uint8_t kBlank = ' ';
// The default beep of MessageBeep.
constexpr unsigned kDefaultBeep = 0;
} // namespace

TAnsiWindow::TAnsiWindow(Host& host, ReplySink& replies, const MapScreens& maps)
    : TWindow(host), replies_(replies), maps_(maps), view_(host, host, *this) {
    std::memset(ScreenChars, kBlank, sizeof ScreenChars);
    // Attribute 0 gives unwritten cells the same foreground and background, unlike cells blanked
    // later, which take TextAttr.
    std::memset(ScreenAttrs, 0, sizeof ScreenAttrs);
    view_.SetScreen(screen_);
}

TRect TAnsiWindow::CellRect(int column, int row) const {
    const int left = column * CharWidth;
    const int top = row * CharHeight;
    return {left, top, left + CharWidth, top + CharHeight};
}

void TAnsiWindow::SetForeground(std::int16_t colour) {
    Foreground = colour;
    UpdateAttr();
}

void TAnsiWindow::SetBackground(std::int16_t colour) {
    Background = colour;
    UpdateAttr();
}

void TAnsiWindow::UpdateAttr() {
    TextAttr = MakeAttr(Foreground, Background);
}

void TAnsiWindow::BeginBusy() {
    ++BusyCount;
}

// The count can already be 0 here, when ResetBusy ran inside a batch. Without the test the
// unsigned count would wrap to 65535 and UpdateIfIdle would stop painting.
void TAnsiWindow::EndBusy() {
    if (BusyCount > 0) --BusyCount;
}

void TAnsiWindow::ResetBusy() {
    BusyCount = 0;
}

// Batches nest: WriteString inside AnsiBuf raises the count to 2, and its own EndBusy leaves 1, so
// this returns early. The screen is painted once, when the outermost batch ends.
void TAnsiWindow::UpdateIfIdle() {
    if (BusyCount > 0) return;
    InvalidateWritten();
    host_.UpdateWindow();
}

// The end column is exclusive: a run over columns 5 to 7 has writtenEnd_ 8 and, with cells 8
// pixels wide, covers pixels 40 to 64.
void TAnsiWindow::InvalidateWritten() {
    if (writtenRow_ < 0) return;
    const TRect cells{writtenBegin_ * CharWidth, writtenRow_ * CharHeight, writtenEnd_ * CharWidth,
                      (writtenRow_ + 1) * CharHeight};
    writtenRow_ = -1;
    host_.InvalidateRect(&cells, false);
}

void TAnsiWindow::WriteChar(std::uint8_t byte) {
    switch (byte) {
    case 7: host_.MessageBeep(kDefaultBeep); break;
    case 8: Backspace(); break;
    case 9: Tab(); break;
    case 10: LineFeed(); break;
    case 11: GotoXY(0, 0); break;
    case 12:
        // Set before clearing, because the blanks take TextAttr: with attribute 0x1E the screen is
        // filled with 0x0E. The foreground is kept.
        SetBackground(0);
        ClearScreen();
        break;
    case 13: CurX = 0; break;
    default:
        // No automatic wrap: past the last column the byte is dropped.
        if (CurX < kScreenColumns) {
            BeforeChange(CurY, CurY);
            ScreenChars[CurY][CurX] = byte;
            ScreenAttrs[CurY][CurX] = TextAttr;
            // The cell is invalidated with the run it continues, before anything is painted.
            if (CurY != writtenRow_ || CurX != writtenEnd_) {
                InvalidateWritten();
                writtenRow_ = CurY;
                writtenBegin_ = CurX;
            }
            writtenEnd_ = CurX + 1;
            ++CurX;
        }
        break;
    }
    UpdateIfIdle();
}

void TAnsiWindow::WriteString(const ShortString& text) {
    BeginBusy();
    for (std::uint8_t i = 0; i < text.Length; ++i)
        WriteChar(text.Chars[i]);
    EndBusy();
    UpdateIfIdle();
}

void TAnsiWindow::WriteBuf(std::int16_t count, const std::uint8_t* bytes) {
    BeginBusy();
    for (std::int16_t i = 0; i < count; ++i)
        WriteChar(bytes[i]);
    EndBusy();
    UpdateIfIdle();
}

// The range excludes toColumn. Blanks take the current colours, so a clear paints the area in the
// background now set.
void TAnsiWindow::BlankCells(int row, int fromColumn, int toColumn) {
    for (int column = fromColumn; column < toColumn; ++column) {
        ScreenChars[row][column] = kBlank;
        ScreenAttrs[row][column] = TextAttr;
    }
}

void TAnsiWindow::BlankRows(int fromRow, int toRow) {
    BeforeChange(fromRow, toRow);
    for (int row = fromRow; row <= toRow; ++row) {
        BlankCells(row, 0, kScreenColumns);
        // This byte lies just past the 80 visible cells; BlankCells stops before it.
        ScreenChars[row][kScreenColumns] = 0;
    }
    host_.InvalidateRect(nullptr, false);
}

void TAnsiWindow::ClearScreen() {
    BlankRows(0, kLastRow);
    GotoXY(0, 0);
}

// Clears whole rows, the cursor's included, whatever its column: on row 4, rows 0 to 4 go blank.
// The cursor does not move.
void TAnsiWindow::ClearToCursorRow() {
    BlankRows(0, CurY);
}

void TAnsiWindow::ClearFromCursorRow() {
    BlankRows(CurY, kLastRow);
}

void TAnsiWindow::ClearToEol() {
    BeforeChange(CurY, CurY);
    BlankCells(CurY, CurX, kScreenColumns);
    ScreenChars[CurY][kScreenColumns] = 0;
    const TRect strip{CurX * CharWidth, CurY * CharHeight, kScreenColumns * CharWidth,
                      (CurY + 1) * CharHeight};
    host_.InvalidateRect(&strip, false);
}

// Also returns the cursor to column 0. The view must be live first, since the scroll below moves
// the pixels on display, which have to be those of the live screen.
void TAnsiWindow::LineFeed() {
    ReturnToLive();
    // The pixels about to be scrolled must be current, even inside a batch.
    InvalidateWritten();
    host_.UpdateWindow();
    CurX = 0;
    ++CurY;
    if (CurY <= kLastRow) return;

    // Reached only from the last row: CurY went from 24 to 25 and is put back to 24 once the
    // pixels have moved. The history is given row 0 before the planes shift, because Row reads
    // them as they stand and would otherwise deliver the old row 1.
    const TRect client = host_.GetClientRect();
    TRect scrolled = client;
    scrolled.bottom -= CharHeight;
    host_.ScrollWindow(0, -CharHeight, &scrolled, nullptr);
    CurY = kLastRow;
    // The top row goes to the history; the selection keeps to its text, which moves up.
    view_.History().ScrolledOff(screen_.Row(0), kScreenColumns, false);
    view_.UpdateScrollBar();
    // The planes' rows lie one after the other: rows 1 to kLastRow move up in one go.
    std::memmove(ScreenChars[0], ScreenChars[1], std::size_t(kLastRow) * kPlaneColumns);
    std::memmove(ScreenAttrs[0], ScreenAttrs[1], std::size_t(kLastRow) * kPlaneColumns);
    BlankCells(kLastRow, 0, kScreenColumns);
    screen_.DamageAll();
    const TRect band{client.left, client.bottom - CharHeight, client.right, client.bottom};
    host_.InvalidateRect(&band, false);
    host_.UpdateWindow();
}

// Erases as it moves. From column 80, past the end, it goes to 79 and blanks the last cell; at
// column 0 it does nothing and does not go up a row.
void TAnsiWindow::Backspace() {
    if (CurX <= 0) return;
    BeforeChange(CurY, CurY);
    --CurX;
    ScreenChars[CurY][CurX] = kBlank;
    ScreenAttrs[CurY][CurX] = TextAttr;
    const TRect cell = CellRect(CurX, CurY);
    host_.InvalidateRect(&cell, true);
}

void TAnsiWindow::Tab() {
    constexpr int kTabWidth = 8;
    int column = CurX;
    // Steps at least once, so a cursor already on a stop moves to the next: 8 goes to 16, and 5
    // goes to 8.
    do {
        ++column;
    } while (column % kTabWidth != 0);
    if (column > kLastColumn) column = kLastColumn; // 79 stands in for the stop at 80
    GotoXY(std::int16_t(column), CurY);
}

void TAnsiWindow::GotoXY(std::int16_t column, std::int16_t row) {
    CurX = column;
    CurY = row;
    PlaceCaret();
}

// The order matters: UpdateAttr must follow the colours and precede ClearScreen, which fills the
// cells with TextAttr, here 0 * 16 + 7 = 7. ClearScreen also homes the cursor.
void TAnsiWindow::ResetScreen() {
    DefaultForeground = 7;
    DefaultBackground = 0;
    Foreground = 7;
    Background = 0;
    ResetBusy();
    UpdateAttr();
    ClearScreen();
}
