#pragma once
#include "platform/Host.h"
#include "platform/Surface.h"
#include "platform/TerminalFont.h"

// The painting half of a host, shared by the fake and the Qt host: the invalid region, painting
// it into the surface through the window's Paint, and scrolling the surface's pixels.
//
// The invalid region is kept as its bounding rectangle, as the window system hands it to Paint;
// the erased part likewise, filled black (the class brush) before Paint runs.
class SurfaceHost : public Host {
public:
    explicit SurfaceHost(TerminalFont font);

    void Attach(TWindow* window) override;
    void InvalidateRect(const TRect* rect, bool erase) override;
    void UpdateWindow() override;
    void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) override;
    TRect GetClientRect() override { return client_; }
    HFONT GetOemFixedFont() override { return &font_; }
    void GetTextMetrics(HFONT font, TEXTMETRIC& metrics) override;
    int SetZoom(int factor) override;
    int GetZoom() override { return zoom_; }
    // As far as the font allows (a host with a screen bounds it by the screen too).
    int LargestZoomFitting(TPoint clientAtOne) override;
    void SizeLimitsChanged(TPoint preferredClient) override;

    // The client area's size, never beyond the surface (the largest window); the window hears
    // of a change (WMSize).
    void SetClientSize(int width, int height);
    // Asks the window its size limits again and sizes the surface to the largest client area
    // they allow; the client area is kept within it. Returns the limits.
    MinMaxInfo QuerySizeLimits();
    // The largest client area the last size limits allow.
    TPoint MaxClientSize() const { return maxClient_; }

    const Surface& GetSurface() const { return surface_; }
    // The font as painted: the one given, scaled by the zoom.
    const TerminalFont& Font() const { return font_; }
    TWindow* AttachedWindow() const { return window_; }
    const TRect& InvalidBounds() const { return invalid_; }

protected:
    // After pixels of the surface changed (painted or scrolled): the Qt host shows them.
    virtual void SurfaceChanged(const TRect& rect) { (void)rect; }
    // Every TextOut of a paint goes here when set (the fake host records runs).
    void SetTextOutObserver(TextOutObserver* observer) { observer_ = observer; }

private:
    TerminalFont baseFont_; // as given; font_ is it scaled by zoom_
    int zoom_ = 1;
    TerminalFont font_;
    Surface surface_;
    TRect client_;
    TPoint maxClient_;
    TRect invalid_;
    TRect erase_;
    TWindow* window_ = nullptr;
    TextOutObserver* observer_ = nullptr;
};
