/*
 * Keeps the font, colours and clip rectangle that drawing calls share, and passes them to the
 * surface with each call. The setters only change this state, so they affect later output and not
 * what is already drawn. Colours stay COLORREFs here and become pixels at each draw: RGB(255, 0,
 * 0), stored as 0x0000FF, goes out as 0xFFFF0000.
 */
#include "platform/DeviceContext.h"
#include "platform/Surface.h"
#include "platform/TerminalFont.h"

// The surface, font and observer are held by reference or pointer and must outlive the context;
// the clip is copied.
DeviceContext::DeviceContext(Surface& surface, HFONT defaultFont, const TRect& clip,
                             TextOutObserver* observer)
    : surface_(surface), font_(defaultFont), clip_(clip), observer_(observer) {}

HFONT DeviceContext::SelectObject(HFONT font) {
    HFONT previous = font_;
    font_ = font;
    return previous;
}

COLORREF DeviceContext::SetTextColor(COLORREF colour) {
    COLORREF previous = text_;
    text_ = colour;
    return previous;
}

COLORREF DeviceContext::SetBkColor(COLORREF colour) {
    COLORREF previous = background_;
    background_ = colour;
    return previous;
}

void DeviceContext::TextOut(int x, int y, const std::uint8_t* codes, int count) {
    // Runs before the checks below, so the observer also gets runs that draw nothing.
    if (observer_) observer_->OnTextOut(x, y, text_, background_, codes, count);
    if (!font_ || count <= 0) return;
    surface_.DrawGlyphs(x, y, *font_, codes, count, PixelFromColor(text_),
                        PixelFromColor(background_), clip_);
}

void DeviceContext::DrawGlyph(int x, int y, const AlphaGlyph& glyph) {
    surface_.DrawAlphaGlyph(x, y, glyph, PixelFromColor(text_), PixelFromColor(background_), clip_);
}

void DeviceContext::FillRect(const TRect& rect, COLORREF colour) {
    // Clipped here, because Fill is given no clip rectangle.
    const TRect area = IntersectRect(rect, clip_);
    if (!area.IsEmpty()) surface_.Fill(area, PixelFromColor(colour));
}

void DeviceContext::GetTextMetrics(TEXTMETRIC& metrics) const {
    // Without a font all metrics are zero, so check before dividing by them.
    metrics = font_ ? TextMetricsOf(*font_) : TEXTMETRIC{};
}

TEXTMETRIC TextMetricsOf(const TerminalFont& font) {
    TEXTMETRIC metrics;
    metrics.tmHeight = font.Height();
    metrics.tmAscent = font.Ascent();
    metrics.tmDescent = font.Height() - font.Ascent();
    metrics.tmExternalLeading = 0;
    metrics.tmAveCharWidth = font.Width();
    metrics.tmMaxCharWidth = font.Width();
    return metrics;
}
