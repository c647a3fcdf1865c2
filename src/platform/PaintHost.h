#pragma once
#include "platform/DeviceContext.h"
#include "platform/Geometry.h"

class GlyphSource;

// System metrics the size limits are computed from.
// CxVScroll: the width of the vertical scroll bar while one is shown, 0 otherwise.
enum class SystemMetric { CxFrame, CyFrame, CyCaption, CyMenu, CxVScroll };

// The host's client area as a terminal paints it: the invalid region, painting and scrolling,
// the fonts and their metrics, the zoom, the caret and the window's size limits.
class PaintHost {
public:
    virtual ~PaintHost() = default;

    // Adds rect (nullptr: the whole client area) to the invalid region. With erase, that area is
    // filled with the class background before it is painted.
    virtual void InvalidateRect(const TRect* rect, bool erase) = 0;
    // Paints the invalid region now, through the window's Paint, if there is one. A host that
    // paints by frames (below) brings it to the next frame instead.
    virtual void UpdateWindow() = 0;
    // Moves the pixels of rect (nullptr: the client area) by dx, dy and invalidates the part it
    // uncovers.
    virtual void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) = 0;
    // Whether the host paints by frames: UpdateWindow and ScrollWindow are then counted, and the
    // picture is brought up to date once a frame (at the display's rate, and at once when the
    // output settles). Painting costs nothing per batch then.
    virtual bool PaintsByFrames() const { return false; }
    // All the output there is has been taken for now (the line went quiet): what it changed is
    // shown at once rather than at the next frame, so a key's echo is seen without waiting.
    virtual void OutputSettled() {}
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
    // The largest factor SetZoom would take for a window whose client area is clientAtOne at
    // zoom 1 and grows with the zoom: as far as the font allows, and the window, with its frame,
    // menu and bars, still fits the screen's free area. A host without a screen or zoom says 1.
    virtual int LargestZoomFitting(TPoint clientAtOne) {
        (void)clientAtOne;
        return 1;
    }
    // The scalable monospace font an emulation of any screen size paints with (any code point,
    // bold and italic, cells of the font's own size), at the host's zoom; nullptr for a host
    // without one. The host owns it.
    virtual GlyphSource* ScalableGlyphs() { return nullptr; }

    // The caret: one per window; creating it replaces the old one, hidden.
    virtual void CreateCaret(int width, int height) = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void ShowCaret() = 0;
    virtual void DestroyCaret() = 0;

    // The window's size limits changed (WMGetMinMaxInfo answers otherwise now): the host asks
    // them again. With preferredClient not zero the client area takes that size, as far as the
    // limits and the screen allow (also as the first size, before the window shows), and then
    // follows the window as the user sizes it; with zero it is the largest the limits allow,
    // as at first.
    virtual void SizeLimitsChanged(TPoint preferredClient) { (void)preferredClient; }
};
