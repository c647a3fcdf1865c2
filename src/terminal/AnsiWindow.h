#pragma once
#include "common/PString.h"
#include "platform/Host.h"
#include "platform/Window.h"
#include "terminal/AnsiPainter.h"
#include "terminal/AnsiScreen.h"
#include "terminal/MapScreens.h"
#include "terminal/ReplySink.h"
#include "terminal/ScreenGeometry.h"
#include "terminal/ScreenView.h"
#include <array>
#include <cstdint>
#include <string>

// The two bytes the terminal answers to ESC 255, identifying itself to the host service:
// "K" "V" for KVTW.
inline constexpr std::array<std::uint8_t, 2> IdentificationAnswer = {'K', 'V'};

// The 16 colours of the attribute nibbles, in PC text-mode order.
extern const COLORREF ColorTable[16];
// The VGA text-mode colours in the same order, where the dark colours are readable on black.
extern const COLORREF VgaColorTable[16];

// The terminal window: an 80 x 25 screen of characters and attributes in memory, the escape
// interpreter that turns the host's bytes into screen operations, and the window's picture of
// it (painting, font metrics, caret, size limits). Its answers to the host go to a reply sink.
// The planes are offered as a ScreenModel (Model()), and what the window shows of them, the
// history, view and selection, is a ScreenView over that model (View()).
class TAnsiWindow : public TWindow, private ScreenViewClient {
public:
    TAnsiWindow(Host& host, ReplySink& replies, const MapScreens& maps);

    // Fields, in this order.
    std::uint8_t ScreenChars[kPlaneRows][kPlaneColumns];
    std::uint8_t ScreenAttrs[kPlaneRows][kPlaneColumns];
    std::int16_t CurX = 0; // 0..80; 80 is past the last column
    std::int16_t CurY = 0; // 0..24
    std::int16_t CharWidth = 0;
    std::int16_t CharHeight = 0;
    std::int16_t CharAscent = 0;
    std::int16_t Foreground = 7;
    std::int16_t Background = 0;
    std::uint8_t TextAttr = 7; // always MakeAttr(Foreground, Background)
    HFONT SavedFont = nullptr;
    std::uint16_t BusyCount = 0;
    std::int16_t DefaultForeground = 7;
    std::int16_t DefaultBackground = 0;
    ShortString EscBuffer;      // pending escape sequence, starting with ESC; empty: none
    std::int16_t SavedRow = -1; // cursor saved by ESC[s; -1: none
    std::int16_t SavedCol = -1;
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;

    static std::uint8_t MakeAttr(std::int16_t foreground, std::int16_t background) {
        return std::uint8_t(background * 16 + foreground);
    }
    static int AttrForeground(std::uint8_t attr) { return attr & 0x0F; }
    static int AttrBackground(std::uint8_t attr) { return attr >> 4; }

    // Framework operations answered here.
    const char* GetClassName() override { return "ANSIWIN"; }
    void GetWindowClass(WindowClass& windowClass) override;
    void Paint(DeviceContext& dc, const TRect& paintRect) override;
    // The 80 x 25 cells: Paint draws each cell it touches whole, glyph and background.
    TRect OpaquePaintArea() override;
    void WMGetMinMaxInfo(MinMaxInfo& info) override;
    // The scroll bar, wheel and Shift+Page keys move the view through the history.
    void WMVScroll(ScrollRequest request, int position) override;
    // A drag selects the cells from where it began to where it is; the selection becomes the
    // primary selection when the button is let go.
    void WMLButtonDrag(TPoint anchor, TPoint point, bool done) override;

    // Own virtual operations, in slot order.
    virtual void UpdateIfIdle();
    virtual void BeginBusy();
    virtual void EndBusy();
    virtual void ResetBusy();
    virtual void WriteChar(std::uint8_t byte);
    virtual void WriteString(const ShortString& text);
    virtual void WriteBuf(std::int16_t count, const std::uint8_t* bytes);
    virtual void ClearScreen();
    virtual void ClearToCursorRow();
    virtual void ClearFromCursorRow();
    virtual void ClearToEol();
    virtual void LineFeed();
    virtual void Backspace();
    virtual void Tab();
    virtual void GotoXY(std::int16_t column, std::int16_t row);
    virtual void SetForeground(std::int16_t colour);
    virtual void SetBackground(std::int16_t colour);
    virtual void UpdateAttr();
    virtual void AnsiChar(std::uint8_t byte);
    virtual void AnsiString(const ShortString& text);
    virtual void AnsiBuf(std::uint16_t count, const std::uint8_t* bytes);
    virtual std::int16_t GetParam(std::uint8_t finalByte);

    // Default colours, blank screen, cursor home, no batch open.
    void ResetScreen();
    // ResetScreen, and the interpreter to ground state with no saved cursor and no flags.
    void ResetTerminal();

    // Paints with VgaColorTable instead of ColorTable; a change repaints the whole screen at
    // once.
    void UseVgaColours(bool vga);
    bool UsesVgaColours() const { return colours_ == VgaColorTable; }

    // The screen as cells, and what the window shows of it: the history of the rows that
    // scrolled off the top, the view back into it and the selection.
    const ScreenModel& Model() const { return screen_; }
    ScreenModel& Model() { return screen_; }
    ScreenView& View() { return view_; }
    const ScreenView& View() const { return view_; }

    // The history: the rows that scrolled off the top, up to a limit of rows (0: none, and no
    // scroll bar). The 80 x 25 screen above and everything the host's bytes do act on the live
    // screen; the view shows it, or rows further back.
    void SetHistoryLimit(int rows) { view_.SetHistoryLimit(rows); }
    const CellHistory& History() const { return view_.History(); }
    // How many rows the view is back from the live screen (0: it shows the live screen).
    int ViewOffset() const { return view_.Offset(); }
    // Moves the view rows rows further back (negative: towards the live screen), within the
    // history.
    void ScrollView(int rows) { view_.ScrollBy(rows); }
    void ReturnToLive() { view_.ReturnToLive(); }
    // What row 0..kLastRow of the view shows: a row of the history while the view is back.
    // A history row's bytes stay valid until the next call for the same row.
    const std::uint8_t* ShownChars(int row) const;
    const std::uint8_t* ShownAttrs(int row) const;

    // The selection: the cells from one to another in reading order, in the history or on the
    // screen, shown inverted. It stays on its text as the screen scrolls, and goes when the
    // host writes over a row of it.
    bool HasSelection() const { return view_.HasSelection(); }
    void ClearSelection() { view_.ClearSelection(); }
    // Selects from the cell under pixel from to the cell under pixel to (client pixels of the
    // view), both included.
    void SelectCells(TPoint from, TPoint to) { view_.SelectCells(from, to); }
    // The selected text, each cell as the character its glyph shows, the rows joined by
    // U+000A with the blanks at their ends left out; empty without a selection.
    std::u32string SelectedText() const { return view_.SelectedText(); }

protected:
    // The caret on the cursor cell: an underline CharWidth wide, 2 pixels high (times the zoom),
    // on the baseline.
    void PlaceCaret();
    // The rectangle of cell (column, row) in client pixels.
    TRect CellRect(int column, int row) const;

private:
    // Invalidates the cells written since the last call, if any: one rectangle, since the
    // characters of a run are written one after another along one row.
    void InvalidateWritten();
    void BlankCells(int row, int fromColumn, int toColumn);
    void BlankRows(int fromRow, int toRow);
    void WritePendingAsText(std::uint8_t extra);
    void WritePendingAsText();
    // Acts on a control sequence's final letter; its parameters are in EscBuffer.
    void ControlSequence(std::uint8_t finalByte);
    void SelectGraphicRendition(std::uint8_t finalByte);
    // ESC [ 6 n: the cursor position report; any other parameter shows the sequence as text.
    void DeviceStatusReport(std::uint8_t finalByte);
    void ShowMapScreen(int number);

    // Before the host's bytes change rows fromRow..toRow of the screen: they are damaged, the
    // view returns to the live screen, and a selection over those rows goes.
    void BeforeChange(int fromRow, int toRow) {
        screen_.Damage(fromRow, toRow);
        view_.BeforeChange(fromRow, toRow);
    }
    // The view asks for the cells' size and says when it moved (the caret follows it).
    TPoint CellPixels() const override { return {CharWidth, CharHeight}; }
    void ViewMoved() override;
    // A history row the view shows, as the planes' bytes.
    void ShownHistoryRow(int row) const;

    ReplySink& replies_;
    const MapScreens& maps_;
    const COLORREF* colours_ = ColorTable;
    AnsiPainter painter_;
    AnsiScreen screen_{ScreenChars, ScreenAttrs, CurX, CurY};
    ScreenView view_;
    // The bytes of the history rows the view shows, row by row as ShownChars makes them.
    mutable std::uint8_t shownChars_[kScreenRows][kPlaneColumns];
    mutable std::uint8_t shownAttrs_[kScreenRows][kPlaneColumns];
    // Cells written but not invalidated yet: columns [writtenBegin_, writtenEnd_) of row
    // writtenRow_ (-1: none). A character next to them joins them; anything else, a line feed
    // and the end of a batch invalidate them first.
    int writtenRow_ = -1;
    int writtenBegin_ = 0;
    int writtenEnd_ = 0;
};
