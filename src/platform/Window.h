#pragma once
#include "platform/DeviceContext.h"
#include "platform/Geometry.h"
#include <cstdint>

class Host;

// The window-class record a window type fills in before its window is made.
struct WindowClass {
    static constexpr unsigned kHRedraw = 1; // repaint all when the width changes
    static constexpr unsigned kVRedraw = 2; // repaint all when the height changes
    enum class Cursor { Arrow, Wait };
    enum class Brush { White, Black };

    const char* ClassName = "";
    unsigned Style = 0;
    const char* IconName = nullptr;
    Cursor MouseCursor = Cursor::Arrow;
    Brush Background = Brush::White;
};

// The size-limit record of the window's size-limit message, in pixels of the whole window.
struct MinMaxInfo {
    TPoint MaxSize;
    TPoint MaxPosition;
    TPoint MinTrackSize;
    TPoint MaxTrackSize;
};

// What the vertical scroll bar, the mouse wheel or Shift+Page Up/Down asks of a window.
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ToPosition };

// Scan codes of the keys the terminal reacts to (F1..F8 are 59..66).
inline constexpr unsigned kScanCodeF1 = 59;

// The framework's window: the operations the framework calls, then the message handlers, in
// this order. A host delivers its events through these; a derived window overrides what it
// answers. Handlers not overridden do nothing.
class TWindow {
public:
    explicit TWindow(Host& host) : host_(host) {}
    virtual ~TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Runs once while the window is being created, before it is shown.
    virtual void SetupWindow() {}
    // Asked before the window closes; false keeps it open.
    virtual bool CanClose() { return true; }
    // Draws the part paintRect of the window.
    virtual void Paint(DeviceContext& dc, const TRect& paintRect) {
        (void)dc;
        (void)paintRect;
    }
    // The part of the client area Paint always covers whole, every pixel opaque; an erase
    // inside it would be painted over and is left out. Empty unless a window says so.
    virtual TRect OpaquePaintArea() { return {}; }
    virtual const char* GetClassName() { return "TWindow"; }
    virtual void GetWindowClass(WindowClass& windowClass) {
        windowClass.ClassName = GetClassName();
    }

    virtual void WMGetMinMaxInfo(MinMaxInfo& info) { (void)info; }
    virtual void WMSetFocus() {}
    virtual void WMTimer(unsigned id) { (void)id; }
    virtual void WMChar(std::uint8_t character) { (void)character; }
    virtual void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) {
        (void)virtualKey;
        (void)scanCode;
        (void)repeat;
    }
    virtual void WMLButtonDown(TPoint point) { (void)point; }
    virtual void WMRButtonDown(TPoint point) { (void)point; }
    // The scroll bar, wheel or keys ask to scroll; position (the bar's new value) only for
    // ToPosition.
    virtual void WMVScroll(ScrollRequest request, int position) {
        (void)request;
        (void)position;
    }
    // The left button, pressed at anchor, was dragged to point (client pixels): each move
    // while it is held, then once more with done set when it is let go. A press let go where
    // it was pressed is no drag: it comes as WMLButtonDown.
    virtual void WMLButtonDrag(TPoint anchor, TPoint point, bool done) {
        (void)anchor;
        (void)point;
        (void)done;
    }
    // Shift+Insert (the clipboard) or the middle button (the primary selection) asks to paste.
    virtual void WMPaste(bool primarySelection) { (void)primarySelection; }
    // A menu command by its id.
    virtual void WMCommand(unsigned id) { (void)id; }

protected:
    // The window system's side of this window: its handle, in effect.
    Host& host_;
};
