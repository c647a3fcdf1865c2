#pragma once
#include "platform/DesktopHost.h"
#include "platform/DeviceContext.h"
#include "platform/GlyphSource.h"
#include "platform/PaintHost.h"
#include "terminal/CellHistory.h"
#include "terminal/ScreenView.h"
#include "terminal/VtEmulation.h"
#include "terminal/VtPainter.h"
#include <cstdint>
#include <string>

// The VT terminal as the main window shows it: the emulation, sized to the window in cells of
// the scalable font, the rows the host's bytes changed invalidated, painted with the scalable
// font, the bell passed on and the title the host sets shown in the caption.
class VtTerminal : private VtEvents, private ScreenViewClient {
public:
    // The window's size in cells stays within these: a row of a prompt at the least.
    static constexpr int kMinColumns = 20;
    static constexpr int kMinRows = 5;

    // Paints through paint; the bell and the scroll bar are the desktop's.
    VtTerminal(PaintHost& paint, DesktopHost& desktop, GlyphSource& glyphs, ReplySink& replies,
               int columns, int rows);
    // The host's title leaves the caption with the terminal.
    ~VtTerminal();
    VtTerminal(const VtTerminal&) = delete;
    VtTerminal& operator=(const VtTerminal&) = delete;

    VtEmulation& Emulation() { return emulation_; }
    const VtScreen& Screen() const { return emulation_.Screen(); }

    // The host's bytes (or local echo): carried out, and what they changed is invalidated.
    void HostBytes(const std::uint8_t* bytes, int count);
    // Sizes the screen to the most whole cells that fit client pixels; true when the size in
    // cells changed (the whole window is invalidated then).
    bool Fit(const TRect& client);
    // The character set both ways.
    void SetCharset(Charset charset) { emulation_.SetCharset(charset); }

    CellMetrics Cell() const { return glyphs_.Cell(); }
    // The cell under client pixel point, kept on the screen.
    void CellAt(TPoint point, int& row, int& column) const;
    // The pixels of the whole screen (from the top left of the client area).
    TRect ScreenPixels() const;

    void Paint(DeviceContext& dc, const TRect& rect);

    // The blinking cursor and text: each call moves them to their other phase (the window's
    // blink timer calls it). The host's output shows the cursor again at once, so a cursor that
    // moves is never lost in its dark phase.
    void Blink();

    // The window gained or lost the keyboard focus: without it the block cursor is an outline,
    // and a host that asked is told.
    void Focus(bool focused);

    // Whether the host may set the clipboard and the primary selection (OSC 52); off at first.
    void AllowHostClipboard(bool allowed) { hostClipboard_ = allowed; }

    // What the window shows of the screen: the history of rows scrolled off the top, the view
    // into it and the selection.
    ScreenView& View() { return view_; }
    const ScreenView& View() const { return view_; }

    // The history of rows scrolled off the top, up to rows of them (0: none, and no scroll
    // bar), and the view into it: the scroll bar, the wheel and Shift+Page Up/Down move it; the
    // host's output and a typed key bring the live screen back.
    void SetHistoryLimit(int rows) { view_.SetHistoryLimit(rows); }
    const CellHistory& History() const { return view_.History(); }
    void Scroll(ScrollRequest request, int position) { view_.Scroll(request, position); }
    void ReturnToLive() { view_.ReturnToLive(); }
    int ViewOffset() const { return view_.Offset(); }

    // The selection: the cells from the one under pixel from to the one under pixel to (client
    // pixels of the view), in reading order, shown in reverse; it may reach back into the
    // history. The host's output takes it away.
    void Select(TPoint from, TPoint to) { view_.SelectCells(from, to); }
    void ClearSelection() { view_.ClearSelection(); }
    bool HasSelection() const { return view_.HasSelection(); }
    // The selected text, the rows joined by U+000A without their trailing blanks (a row that
    // went on by a wrap joins the next whole); empty without a selection.
    std::u32string SelectedText() const { return view_.SelectedText(); }
    // Row row of the view as one byte a cell: ASCII characters as they are, anything else 0
    // (so a word to pick is made of ASCII only).
    std::string ShownAscii(int row) const;

private:
    void Bell() override;
    void Title(const std::u32string& title) override;
    void ClipboardText(const std::u32string& text, bool clipboard, bool primary) override;
    // Invalidates the rows the emulation changed and the cursor's old and new cell.
    void InvalidateChanges();
    TRect RowPixels(int row) const;
    // The view's cells are the scalable font's.
    TPoint CellPixels() const override;

    PaintHost& paint_;
    DesktopHost& desktop_;
    GlyphSource& glyphs_;
    ScreenView view_; // before the emulation, which hands its history rows
    VtEmulation emulation_;
    VtPainter painter_;
    int cursorRow_ = 0;
    bool cursorShown_ = true;
    bool reverseVideo_ = false;
    bool cursorPhase_ = true; // the blinking cursor's bright phase
    bool textPhase_ = true;   // blinking text's
    bool hostClipboard_ = false;
};
