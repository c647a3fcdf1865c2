#pragma once
#include "platform/DeviceContext.h"
#include "platform/DialogResource.h"
#include "platform/Geometry.h"
#include "platform/Window.h"
#include <cstddef>
#include <cstdint>
#include <string>

class GlyphSource;

// Message-box styles and answers.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONHAND = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Help viewer commands.
inline constexpr unsigned HELP_QUIT = 2;  // the program no longer needs the help file
inline constexpr unsigned HELP_INDEX = 3; // show the help file at its index

// System metrics the size limits are computed from.
// CxVScroll: the width of the vertical scroll bar while one is shown, 0 otherwise.
enum class SystemMetric { CxFrame, CyFrame, CyCaption, CyMenu, CxVScroll };

// The window system as the program sees it, for its one main window: timers, painting, caret,
// caption, menu and message boxes. The fake host and the Qt host implement it.
class Host {
public:
    virtual ~Host() = default;

    // Shows the main window on the screen (after its set-up).
    virtual void ShowWindow() = 0;

    // Makes window the one that receives paint, timer, input and command events, and asks it
    // its size limits (WMGetMinMaxInfo), which the host keeps to; the host asks again whenever
    // the window's size may change.
    virtual void Attach(TWindow* window) = 0;

    // Timers by id. Setting a timer that is set restarts its interval; a timer that comes due
    // while the program is busy fires once; killing a timer that is not set does nothing.
    virtual void SetTimer(unsigned id, unsigned intervalMs) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // Wakes timer id early, once: the host fires it as soon as handle (a port's
    // CommDriver::GetCommHandle) has received bytes waiting, instead of waiting for its interval.
    // A firing (early or on time) and KillTimer use the wake up; give it again for the next.
    // A negative handle, or one that has hung up, wakes nothing: the timer fires on time. A host
    // without the means ignores this.
    virtual void WakeTimerOnInput(unsigned id, int handle) {
        (void)id;
        (void)handle;
    }
    // Milliseconds since some moment of the host's, for measuring spans; wraps around.
    virtual std::uint32_t GetTickCount() = 0;

    // Adds rect (nullptr: the whole client area) to the invalid region. With erase, that area is
    // filled with the class background before it is painted.
    virtual void InvalidateRect(const TRect* rect, bool erase) = 0;
    // Paints the invalid region now, through the window's Paint, if there is one.
    virtual void UpdateWindow() = 0;
    // Moves the pixels of rect (nullptr: the client area) by dx, dy and invalidates the part it
    // uncovers.
    virtual void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) = 0;
    virtual TRect GetClientRect() = 0;
    // The terminal's fixed-pitch font (the stock OEM font).
    virtual HFONT GetOemFixedFont() = 0;
    // Measures text outside painting: a device context on the window.
    virtual void GetTextMetrics(HFONT font, TEXTMETRIC& metrics) = 0;
    virtual int GetSystemMetrics(SystemMetric metric) = 0;
    // The zoom: the terminal's font scaled by a whole factor, 1 to kMaxZoom (1: as it is), so
    // cells, size limits and painting all grow with it. The host takes the nearest factor the
    // font allows, asks the window its size limits again and repaints everything; returns the
    // factor taken. A host without the means stays at 1.
    static constexpr int kMaxZoom = 4;
    virtual int SetZoom(int factor) {
        (void)factor;
        return 1;
    }
    virtual int GetZoom() { return 1; }
    // The scalable monospace font an emulation of any screen size paints with (any code point,
    // bold and italic, cells of the font's own size), at the host's zoom; nullptr for a host
    // without one. The host owns it.
    virtual GlyphSource* ScalableGlyphs() { return nullptr; }
    virtual void MessageBeep(unsigned type) = 0;

    // The caret: one per window; creating it replaces the old one, hidden.
    virtual void CreateCaret(int width, int height) = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void ShowCaret() = 0;
    virtual void DestroyCaret() = 0;

    virtual void SetWindowText(const char* text) = 0;

    // The menu, by command id.
    virtual void ModifyMenu(unsigned id, const char* text) = 0;
    virtual void EnableMenuItem(unsigned id, bool enabled) = 0;
    virtual void CheckMenuItem(unsigned id, bool checked) = 0;
    virtual void DrawMenuBar() = 0;

    // A modal message box owned by the window; timers keep firing while it is open.
    virtual int MessageBox(const char* text, const char* caption, unsigned style) = 0;

    // The window's size limits changed (WMGetMinMaxInfo answers otherwise now): the host asks
    // them again. With preferredClient not zero the client area takes that size, as far as the
    // limits and the screen allow (also as the first size, before the window shows), and then
    // follows the window as the user sizes it; with zero it is the largest the limits allow,
    // as at first.
    virtual void SizeLimitsChanged(TPoint preferredClient) { (void)preferredClient; }

    // A note the host shows after the caption, whatever the caption is set to from then on
    // ("" or nullptr: none). A host without a caption ignores it.
    virtual void SetTitleNote(const char* note) { (void)note; }
    // The title the far end gave its session (a shell's "user@board: ~"), shown between the
    // caption and the note ("" or nullptr: none). A host without a caption ignores it.
    virtual void SetHostTitle(const char* title) { (void)title; }

    // The vertical scroll bar beside the client area, for a window that keeps more lines than
    // it shows: positions 0..maximum, the thumb at position, page positions a page. A negative
    // maximum takes the bar away (there is none at first). Showing or taking it away changes
    // CxVScroll, and the host asks the window its size limits again. A host without scroll bars
    // ignores it.
    virtual void SetScrollBar(int maximum, int position, int page) {
        (void)maximum;
        (void)position;
        (void)page;
    }

    // The desktop's clipboard, or its primary selection (the text selected last, which the
    // middle button pastes), as Unicode text with lines ended by U+000A. A host without them
    // keeps nothing and gives back "".
    virtual void SetClipboardText(const std::u32string& text, bool primarySelection) {
        (void)text;
        (void)primarySelection;
    }
    virtual std::u32string GetClipboardText(bool primarySelection) {
        (void)primarySelection;
        return {};
    }

    // The mouse cursor over the window; returns the one shown before.
    virtual WindowClass::Cursor SetCursor(WindowClass::Cursor cursor) = 0;

    // Runs the dialog built from resource modally, owned by the window, until the user closes
    // it; returns the id of the button that ended it, IDCANCEL for Escape or the close box.
    // Timers keep firing while it is open.
    // With a transfer record, the record is copied into the controls of resource.transfer
    // before the dialog shows (a check box or radio button takes a 16-bit word, 1 = checked; an
    // edit field of capacity N takes N bytes of zero-terminated text and accepts at most N - 1
    // characters), and the controls are copied back into it when the dialog ends with IDOK;
    // otherwise the record is left as it was. A record whose size is not the one the resource
    // lays out is refused: the dialog is not shown and the answer is IDCANCEL.
    virtual int RunDialog(const DialogResource& resource, void* record = nullptr,
                          std::size_t recordSize = 0) = 0;

    // The file dialog, modal, with the given caption and its file name field preset from path.
    // On OK returns true with the chosen file's full path (in its real letter case) in path.
    // While it is open, each directory the user moves to becomes the current directory.
    virtual bool FileDialog(const char* caption, std::string& path) = 0;

    // The directory dialog, modal, with the given caption, listing the current directory's files
    // that match pattern and, apart, its subdirectories. Each directory the user moves to in it
    // becomes the current directory at once; OK ends it at once, whatever its file name field
    // holds (a directory typed there is not moved to). Returns IDOK or IDCANCEL; the current
    // directory is left where the user went either way.
    virtual int DirDialog(const char* caption, const char* pattern) = 0;

    // The help viewer: HELP_INDEX shows helpFile at its index, HELP_QUIT closes it.
    virtual void WinHelp(const char* helpFile, unsigned command) = 0;

    // A transfer's progress, shown beside the caption while it runs: percent 0..100, or -1 when
    // the whole is not known (the display then only shows that it runs), and a short text
    // (bytes, rate, time left). A null text takes the display away. A host without such a
    // display ignores it.
    virtual void ShowProgress(int percent, const char* text) {
        (void)percent;
        (void)text;
    }
};
