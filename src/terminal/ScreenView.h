#pragma once
#include "platform/DesktopHost.h"
#include "platform/PaintHost.h"
#include "terminal/CellHistory.h"
#include <cstdint>
#include <string>

// What a view asks of the terminal that shows it.
class ScreenViewClient {
public:
    virtual ~ScreenViewClient() = default;
    // The size of a cell in client pixels: x its width, y its height.
    virtual TPoint CellPixels() const = 0;
    // The view moved to another offset (after the scroll bar shows it, before the view is
    // invalidated and painted): a cursor the host draws follows it here.
    virtual void ViewMoved() {}
};

// What the window shows of one terminal's screen: the history of the rows that scrolled off its
// top (the screen hands them to History(), a ScrolledOffSink), the view that may be some rows
// back into it, the selection of cells for copying, and the scroll bar. The same for any
// emulation and any size of screen: the scroll bar, the wheel, Shift+Page Up/Down, dragging and
// copying go through here.
class ScreenView {
public:
    // Paints through paint; the scroll bar and the primary selection are the desktop's.
    ScreenView(PaintHost& paint, DesktopHost& desktop, ScreenViewClient& client)
        : paint_(paint), desktop_(desktop), client_(client) {}
    ScreenView(const ScreenView&) = delete;
    ScreenView& operator=(const ScreenView&) = delete;

    // The screen the view shows; set before anything else is asked.
    void SetScreen(const ScreenModel& screen) { screen_ = &screen; }
    const ScreenModel& Screen() const { return *screen_; }

    // The history, up to rows rows (0: none, and no scroll bar); the newest rows stay.
    CellHistory& History() { return history_; }
    const CellHistory& History() const { return history_; }
    void SetHistoryLimit(int rows);

    // How many rows the view is back from the live screen (0: it shows the live screen).
    int Offset() const { return offset_; }
    // Moves the view rows rows further back (negative: towards the live screen), within the
    // history, and paints it at once.
    void ScrollBy(int rows);
    // The scroll bar, the wheel and Shift+Page Up/Down.
    void Scroll(ScrollRequest request, int position);
    void ReturnToLive() {
        if (offset_ != 0) ScrollBy(-offset_);
    }
    // Shows the history's size and the view's place on the scroll bar, when they changed.
    void UpdateScrollBar();
    // Whether there is a scroll bar at all (there is at first); without one the wheel and
    // Shift+Page Up/Down still move the view.
    void ShowScrollBar(bool shown);

    // The screen as the view shows it, the selection in reverse.
    HistoryView Shown() const { return HistoryView(*screen_, history_, offset_, selection_); }
    // The number (as the history counts rows) of the row the view shows at row.
    std::int64_t ShownNumber(int row) const { return history_.EndNumber() - offset_ + row; }

    // The selection: the cells from one to another in reading order, in the history or on the
    // screen. It stays on its text as the screen scrolls.
    bool HasSelection() const { return selection_.active; }
    const CellSelection& Selection() const { return selection_; }
    // Selects from the cell under pixel from to the cell under pixel to (client pixels of the
    // view), both included, and paints it at once.
    void SelectCells(TPoint from, TPoint to);
    void ClearSelection();
    // A drag selects from the cell where it began to the one under point; dragging above or
    // below the view scrolls it a row a move. When the button is let go (done) the selection
    // becomes the primary selection.
    void Drag(TPoint anchor, TPoint point, bool done);
    // The selected text: the characters the cells show, the rows joined by U+000A without
    // their trailing blanks (a row that went on by a wrap joins the next whole); empty without
    // a selection.
    std::u32string SelectedText() const;

    // Before the host changes rows fromRow..toRow of the screen: the view returns to the live
    // screen, and a selection over those rows goes.
    void BeforeChange(int fromRow, int toRow) {
        if (offset_ != 0 || selection_.active) LeaveForChange(fromRow, toRow);
    }

private:
    struct CellPlace {
        std::int64_t number; // the row's number
        int column;
    };
    // The cell under pixel point, kept inside the view.
    CellPlace CellAt(TPoint point) const;
    void Select(CellPlace from, CellPlace to);
    void LeaveForChange(int fromRow, int toRow);

    PaintHost& paint_;
    DesktopHost& desktop_;
    ScreenViewClient& client_;
    const ScreenModel* screen_ = nullptr;
    CellHistory history_;
    int offset_ = 0;
    CellSelection selection_;
    bool dragging_ = false;  // a drag is selecting
    CellPlace dragAnchor_{}; // the cell where it began
    struct BarShown {
        int maximum = -2; // nothing shown yet
        int position = 0;
        int page = 0;
        bool operator==(const BarShown&) const = default;
    } bar_;
    bool barWanted_ = true;
};
