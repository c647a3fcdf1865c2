#pragma once
#include "platform/DeviceContext.h"
#include "platform/Geometry.h"
#include <cstdint>
#include <string>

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

// The window system's virtual-key codes of the keys that type no letter or digit.
namespace VirtualKey {
inline constexpr unsigned kBackspace = 0x08;
inline constexpr unsigned kTab = 0x09;
inline constexpr unsigned kEnter = 0x0D;
inline constexpr unsigned kShift = 0x10;
inline constexpr unsigned kControl = 0x11;
inline constexpr unsigned kAlt = 0x12;
inline constexpr unsigned kPause = 0x13;
inline constexpr unsigned kCapsLock = 0x14;
inline constexpr unsigned kEscape = 0x1B;
inline constexpr unsigned kSpace = 0x20;
inline constexpr unsigned kPageUp = 0x21;
inline constexpr unsigned kPageDown = 0x22;
inline constexpr unsigned kEnd = 0x23;
inline constexpr unsigned kHome = 0x24;
inline constexpr unsigned kLeft = 0x25;
inline constexpr unsigned kUp = 0x26;
inline constexpr unsigned kRight = 0x27;
inline constexpr unsigned kDown = 0x28;
inline constexpr unsigned kInsert = 0x2D;
inline constexpr unsigned kDelete = 0x2E;
inline constexpr unsigned kF1 = 0x70; // F2..F12 follow on, to 0x7B

// Shift, Ctrl, Alt and Caps Lock pressed alone: they change what the next key types and are no
// typed key themselves.
constexpr bool IsModifier(unsigned virtualKey) {
    return virtualKey == kShift || virtualKey == kControl || virtualKey == kAlt ||
           virtualKey == kCapsLock;
}
} // namespace VirtualKey

// What the mouse did over the client area, for a window that may hand it to the host.
struct MouseEvent {
    enum class Kind { Press, Release, Move, WheelUp, WheelDown };
    enum Button { kNone = -1, kLeft = 0, kMiddle = 1, kRight = 2 };
    Kind kind = Kind::Move;
    int button = kNone;      // the button pressed or let go (Press, Release)
    bool buttonHeld = false; // a button is down during a Move
    int heldButton = kNone;  // which, the first of them
    TPoint point;            // client pixels
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A key pressed, as the keyboard gives it: which key, the modifiers held with it, and the text
// it types.
struct KeyEvent {
    // The window system's virtual-key code: letters and digits as their upper-case ASCII code
    // (the keypad's digits too), the others as in VirtualKey; 0 for the keys it has no code for
    // (the keypad's operators among them: they are known by their text).
    unsigned virtualKey = 0;
    unsigned scanCode = 0; // the PC scan code of a function key (F1 is kScanCodeF1); 0 otherwise
    bool repeat = false;   // the keyboard's auto-repeat
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool keypad = false; // a key of the numeric keypad
    // The characters the key types, as the keyboard gives them (Ctrl+A may come as U+0001 or as
    // "a"); almost always one, empty for none. The cursor and editing keys type none.
    std::u32string text;

    bool operator==(const KeyEvent&) const = default;
};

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
    // The client area changed size (pixels), by the user or the window system.
    virtual void WMSize(int width, int height) {
        (void)width;
        (void)height;
    }
    virtual void WMSetFocus() {}
    // The window lost the keyboard focus to another window (not to its own menu or a popup).
    virtual void WMKillFocus() {}
    virtual void WMTimer(unsigned id) { (void)id; }
    virtual void WMChar(std::uint8_t character) { (void)character; }
    virtual void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) {
        (void)virtualKey;
        (void)scanCode;
        (void)repeat;
    }
    // A key was pressed. Returns false to leave it to the window system (the menu's mnemonics
    // and shortcuts), true when the window took it. By default: Alt combinations are left to
    // the window system; Shift alone with Page Up or Page Down scrolls (WMVScroll) and with
    // Insert pastes (WMPaste); every other key gives WMKeyDown, then WMChar for each character
    // it types that code page 437 has (with Ctrl, a letter or @ [ \ ] ^ _ as its control
    // character).
    virtual bool WMKey(const KeyEvent& key);
    // Every mouse press, release, move and wheel notch comes here first; true when the window
    // took it (a host that reads the mouse), false for the usual handling (clicks, drags, the
    // wheel's scrolling, the middle button's paste). By default false.
    virtual bool WMMouse(const MouseEvent& mouse) {
        (void)mouse;
        return false;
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
