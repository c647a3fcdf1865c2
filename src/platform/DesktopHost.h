#pragma once
#include "platform/Window.h"
#include <string>

// What the desktop shows around the client area and shares with other programs: the caption,
// the menu, the mouse cursor, the beep, the clipboard, the scroll bar and the progress display.
class DesktopHost {
public:
    virtual ~DesktopHost() = default;

    virtual void SetWindowText(const char* text) = 0;
    // A note the host shows after the caption, whatever the caption is set to from then on
    // ("" or nullptr: none). A host without a caption ignores it.
    virtual void SetTitleNote(const char* note) { (void)note; }
    // The title the far end gave its session (a shell's "user@board: ~"), shown between the
    // caption and the note ("" or nullptr: none). A host without a caption ignores it.
    virtual void SetHostTitle(const char* title) { (void)title; }

    // The menu, by command id.
    virtual void ModifyMenu(unsigned id, const char* text) = 0;
    virtual void EnableMenuItem(unsigned id, bool enabled) = 0;
    virtual void CheckMenuItem(unsigned id, bool checked) = 0;
    virtual void DrawMenuBar() = 0;

    // The mouse cursor over the window; returns the one shown before.
    virtual WindowClass::Cursor SetCursor(WindowClass::Cursor cursor) = 0;

    virtual void MessageBeep(unsigned type) = 0;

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

    // A transfer's progress, shown beside the caption while it runs: percent 0..100, or -1 when
    // the whole is not known (the display then only shows that it runs), and a short text
    // (bytes, rate, time left). A null text takes the display away. A host without such a
    // display ignores it.
    virtual void ShowProgress(int percent, const char* text) {
        (void)percent;
        (void)text;
    }
};
