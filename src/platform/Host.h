#pragma once
#include "platform/DesktopHost.h"
#include "platform/DialogHost.h"
#include "platform/PaintHost.h"
#include "platform/TimerHost.h"
#include "platform/Window.h"

// The window system as the program sees it, for its one main window. The fake host and the Qt
// host implement the whole of it; a component is handed only the parts it uses: the timers and
// clock (TimerHost), the client area's painting and caret (PaintHost), the modal windows
// (DialogHost) and what the desktop shows around the window (DesktopHost). What is left here
// puts the window on the host, and only the program's start-up does that.
class Host : public TimerHost, public PaintHost, public DialogHost, public DesktopHost {
public:
    ~Host() override = default;

    // Shows the main window on the screen (after its set-up).
    virtual void ShowWindow() = 0;

    // Makes window the one that receives paint, timer, input and command events, and asks it
    // its size limits (WMGetMinMaxInfo), which the host keeps to; the host asks again whenever
    // the window's size may change.
    virtual void Attach(TWindow* window) = 0;
};
