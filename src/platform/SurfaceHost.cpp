#include "platform/SurfaceHost.h"
#include "platform/GlyphSource.h"
#include <algorithm>
#include <cstdlib>

// font_ copies baseFont_, not the moved-from parameter, which relies on baseFont_ being declared
// first.
SurfaceHost::SurfaceHost(TerminalFont font) : baseFont_(std::move(font)), font_(baseFont_) {}

int SurfaceHost::SetZoom(int factor) {
    const int largest = LargestScale(baseFont_, kMaxZoom);
    factor = largest < 1 ? 1 : std::clamp(factor, 1, largest);
    if (factor == zoom_) return zoom_;
    zoom_ = factor;
    // Scaled from baseFont_ each time: going from zoom 2 to 3 gives three times the given font,
    // not six.
    font_ = ScaledFont(baseFont_, factor);
    // The window measures the new cells in its size limits; the surface takes the new largest
    // size and everything is painted again.
    QuerySizeLimits();
    // Needed because QuerySizeLimits invalidates nothing when the largest client area comes out
    // unchanged.
    InvalidateRect(nullptr, true);
    return zoom_;
}

int SurfaceHost::LargestZoomFitting(TPoint clientAtOne) {
    (void)clientAtOne;
    return std::max(1, LargestScale(baseFont_, kMaxZoom));
}

void SurfaceHost::Attach(TWindow* window) {
    window_ = window;
    if (window_) QuerySizeLimits();
}

MinMaxInfo SurfaceHost::QuerySizeLimits() {
    MinMaxInfo info{};
    if (!window_) return info;
    window_->WMGetMinMaxInfo(info);
    const int frameX =
        2 * GetSystemMetrics(SystemMetric::CxFrame) + GetSystemMetrics(SystemMetric::CxVScroll);
    const int frameY = 2 * GetSystemMetrics(SystemMetric::CyFrame) +
                       GetSystemMetrics(SystemMetric::CyCaption) +
                       GetSystemMetrics(SystemMetric::CyMenu);
    const TPoint largest{info.MaxTrackSize.x - frameX, info.MaxTrackSize.y - frameY};
    if (largest.x > 0 && largest.y > 0 && !(largest == maxClient_)) {
        maxClient_ = largest;
        const int oldWidth = client_.Width(), oldHeight = client_.Height();
        surface_.Resize(largest.x, largest.y);
        DropPendingScroll(); // a new picture: nothing of the old is left to move
        // A new window takes the largest size; an existing one keeps its size within the limit.
        if (oldWidth == 0 || oldHeight == 0)
            SetClientSize(largest.x, largest.y);
        else
            SetClientSize(oldWidth, oldHeight);
        InvalidateRect(nullptr, true);
    }
    return info;
}

void SurfaceHost::SizeLimitsChanged(TPoint preferredClient) {
    QuerySizeLimits();
    if (preferredClient.x > 0 && preferredClient.y > 0) {
        SetClientSize(preferredClient.x, preferredClient.y);
        InvalidateRect(nullptr, true);
    }
}

void SurfaceHost::SetClientSize(int width, int height) {
    const TRect before = client_;
    client_ = IntersectRect({0, 0, width, height}, surface_.Bounds());
    if (window_ && !(client_ == before)) window_->WMSize(client_.Width(), client_.Height());
}

void SurfaceHost::InvalidateRect(const TRect* rect, bool erase) {
    TRect area = IntersectRect(rect ? *rect : client_, client_);
    invalid_ = UnionRect(invalid_, area);
    if (erase) erase_ = UnionRect(erase_, area);
}

void SurfaceHost::UpdateWindow() {
    if (framePainting_) {
        if (!invalid_.IsEmpty()) FrameWanted(invalid_);
        return;
    }
    PaintFrame();
}

void SurfaceHost::SetFramePainting(bool on) {
    if (on == framePainting_) return;
    framePainting_ = on;
    if (!on) PaintFrame();
}

void SurfaceHost::PaintFrame() {
    scrolledSinceFrame_ = false;
    ApplyPendingScroll();
    PaintInvalid();
}

void SurfaceHost::PaintInvalid() {
    if (invalid_.IsEmpty()) return;
    const TRect area = invalid_;
    invalid_ = {};
    if (!erase_.IsEmpty()) {
        const TRect opaque = window_ ? window_->OpaquePaintArea() : TRect{};
        if (!(IntersectRect(erase_, opaque) == erase_))
            surface_.Fill(erase_, PixelFromColor(RGB(0, 0, 0)));
        erase_ = {};
    }
    if (window_) {
        DeviceContext dc(surface_, &font_, area, observer_);
        window_->Paint(dc, area);
    }
    SurfaceChanged(area);
}

void SurfaceHost::ApplyPendingScroll() {
    const PendingScroll scroll = pendingScroll_;
    pendingScroll_ = {};
    if (scroll.area.IsEmpty() || (scroll.dx == 0 && scroll.dy == 0)) return;
    surface_.Scroll(scroll.area, scroll.dx, scroll.dy);
    SurfaceChanged(scroll.area);
}

void SurfaceHost::ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) {
    TRect area = IntersectRect(rect ? *rect : client_, client_);
    if (clip) area = IntersectRect(area, *clip);
    if (area.IsEmpty()) return;
    if (!framePainting_) {
        surface_.Scroll(area, dx, dy);
        InvalidateScrolled(area, dx, dy);
        SurfaceChanged(area);
        return;
    }
    scrolledSinceFrame_ = true;
    // Scrolls of one area add up (a run of line feeds is one move of the picture). Scrolls of
    // two areas in one frame (a region's and the whole screen's, by turns) are not worth moving
    // pixels for at each turn: both areas are painted afresh at the frame.
    PendingScroll& pending = pendingScroll_;
    if (!pending.area.IsEmpty() && !(pending.area == area)) {
        const TRect both = UnionRect(pending.area, area);
        DropPendingScroll();
        InvalidateRect(&both, true);
        FrameWanted(both);
        return;
    }
    pending.area = area;
    pending.dx += dx;
    pending.dy += dy;
    InvalidateScrolled(area, dx, dy);
    // Scrolled out of sight: nothing of the old picture is left to move.
    if (std::abs(pending.dx) >= area.Width() || std::abs(pending.dy) >= area.Height()) {
        DropPendingScroll();
        InvalidateRect(&area, true);
    }
    FrameWanted(area);
}

void SurfaceHost::InvalidateScrolled(const TRect& area, int dx, int dy) {
    // Pixels still waiting to be painted have moved with the picture: both places get painted.
    if (!invalid_.IsEmpty()) {
        const TRect shifted{invalid_.left + dx, invalid_.top + dy, invalid_.right + dx,
                            invalid_.bottom + dy};
        invalid_ = UnionRect(invalid_, IntersectRect(shifted, client_));
    }
    // So has what is to be erased first, while a frame gathers scrolls.
    if (framePainting_ && !erase_.IsEmpty()) {
        const TRect shifted{erase_.left + dx, erase_.top + dy, erase_.right + dx,
                            erase_.bottom + dy};
        erase_ = UnionRect(erase_, IntersectRect(shifted, client_));
    }
    // The part of area that the moved pixels no longer cover.
    TRect moved{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    TRect kept = IntersectRect(moved, area);
    if (kept.IsEmpty()) {
        InvalidateRect(&area, true);
    } else {
        if (kept.top > area.top) {
            TRect band{area.left, area.top, area.right, kept.top};
            InvalidateRect(&band, true);
        }
        if (kept.bottom < area.bottom) {
            TRect band{area.left, kept.bottom, area.right, area.bottom};
            InvalidateRect(&band, true);
        }
        if (kept.left > area.left) {
            TRect band{area.left, area.top, kept.left, area.bottom};
            InvalidateRect(&band, true);
        }
        if (kept.right < area.right) {
            TRect band{kept.right, area.top, area.right, area.bottom};
            InvalidateRect(&band, true);
        }
    }
}

void SurfaceHost::GetTextMetrics(HFONT font, TEXTMETRIC& metrics) {
    metrics = TextMetricsOf(font ? *font : font_);
}
