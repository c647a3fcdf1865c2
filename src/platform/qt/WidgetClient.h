#pragma once
#include "platform/Geometry.h"

class Surface;
class TWindow;

// What the main window and its terminal widget ask of the host behind them: the window their
// events go to, the pixels the terminal shows, painting what the window invalidated, and word
// of a new size. The Qt host implements it; the widgets know only this.
class WidgetClient {
public:
    virtual ~WidgetClient() = default;

    // The window that takes keys, the mouse, the focus, scroll requests and menu commands, and
    // is asked before the main window closes; nullptr while none is attached.
    virtual TWindow* EventWindow() const = 0;
    // The pixels the terminal widget shows.
    virtual const Surface& ShownSurface() const = 0;
    // Whether the window has invalidated something not yet painted into the surface.
    virtual bool HasInvalid() const = 0;
    // Paints what the window invalidated into the surface now, through the window's Paint; the
    // pixels that change come back to the widget as SurfaceChanged.
    virtual void PaintInvalid() = 0;
    // The client area as the window knows it: the widget's size, never beyond the surface.
    virtual TRect ClientArea() = 0;
    // The terminal widget has a new size.
    virtual void ClientResized(int width, int height) = 0;
    // The main window has a new size (its menu bar may have wrapped or unwrapped): the window's
    // size limits are asked again.
    virtual void FrameResized() = 0;
    // A picture of the terminal is about to be painted: what waits to show with it (the scroll
    // bar's new values) goes now.
    virtual void PictureDue() = 0;
};
