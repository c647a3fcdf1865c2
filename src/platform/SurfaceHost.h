#pragma once
#include "platform/Host.h"
#include "platform/Surface.h"
#include "platform/TerminalFont.h"

// The painting half of a host, shared by the fake and the Qt host: the invalid region, painting
// it into the surface through the window's Paint, and scrolling the surface's pixels.
//
// The invalid region is kept as its bounding rectangle, as the window system hands it to Paint;
// the erased part likewise, filled black (the class brush) before Paint runs.
//
// Painting by frames (SetFramePainting): UpdateWindow then paints nothing at once and a scroll
// moves no pixels; both are counted, and PaintFrame brings the surface up to date in one go,
// the scrolls since the last frame moved once and the invalid region painted from the window's
// cells as they are then. What a screen shows is a frame: everything the line brought between
// two of them needs only to be interpreted.
class SurfaceHost : public Host {
public:
    explicit SurfaceHost(TerminalFont font);

    void Attach(TWindow* window) override;
    void InvalidateRect(const TRect* rect, bool erase) override;
    void UpdateWindow() override;
    void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) override;
    bool PaintsByFrames() const override { return framePainting_; }

    // Off at first: every UpdateWindow paints at once. Turning it off paints what is pending.
    void SetFramePainting(bool on);
    // Whether a frame has anything to do: an invalid region or a scroll not yet carried out.
    bool FramePending() const { return !invalid_.IsEmpty() || !pendingScroll_.area.IsEmpty(); }
    // Whether the picture scrolled since the last frame: the frame then changes much of it.
    bool ScrolledSinceFrame() const { return scrolledSinceFrame_; }
    // Brings the surface up to date: the scroll counted since the last frame moves the pixels
    // once, then the invalid region is painted.
    void PaintFrame();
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
    // While painting by frames, rect is to be shown at the next frame (it is invalid, or a
    // counted scroll will move it): the Qt host asks for the frame.
    virtual void FrameWanted(const TRect& rect) { (void)rect; }

private:
    // A scroll counted and not yet carried out: area's pixels move by dx, dy at the frame.
    struct PendingScroll {
        TRect area;
        int dx = 0;
        int dy = 0;
    };
    void PaintInvalid();
    // Moves the pixels of the counted scroll now (nothing is painted).
    void ApplyPendingScroll();
    void DropPendingScroll() { pendingScroll_ = {}; }
    // The invalid (and erased) region after area's pixels moved by dx, dy, and the part of area
    // they uncovered added to it.
    void InvalidateScrolled(const TRect& area, int dx, int dy);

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
    bool framePainting_ = false;
    bool scrolledSinceFrame_ = false;
    PendingScroll pendingScroll_;
};
