#pragma once
#include "platform/Color.h"
#include "platform/Geometry.h"
#include <cstdint>

class Surface;
class TerminalFont;
struct AlphaGlyph;

// A font handle, as SelectObject takes and returns it.
using HFONT = const TerminalFont*;

// The text metrics the terminal reads of its font.
struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

// The metrics of a terminal font: every cell the same, no leading.
TEXTMETRIC TextMetricsOf(const TerminalFont& font);

// Sees every TextOut of a device context; the fake host records the runs with it.
class TextOutObserver {
public:
    virtual ~TextOutObserver() = default;
    virtual void OnTextOut(int x, int y, COLORREF text, COLORREF background,
                           const std::uint8_t* codes, int count) = 0;
};

// Drawing into a surface: select a font, set the colours, put out text with an opaque background.
// Output is clipped to the clip rectangle (the area being painted).
class DeviceContext {
public:
    DeviceContext(Surface& surface, HFONT defaultFont, const TRect& clip,
                  TextOutObserver* observer = nullptr);

    // Selects the font and returns the one selected before.
    HFONT SelectObject(HFONT font);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    // Draws count character codes of the selected font from x, y (top left of the first cell).
    void TextOut(int x, int y, const std::uint8_t* codes, int count);
    void GetTextMetrics(TEXTMETRIC& metrics) const;

    // For a scalable font (GlyphSource): draws glyph with its top left at x, y, its rectangle
    // filled with the background colour and inked in the text colour by its coverage.
    void DrawGlyph(int x, int y, const AlphaGlyph& glyph);
    // Fills the part of rect inside the clip rectangle.
    void FillRect(const TRect& rect, COLORREF colour);
    // The clip rectangle: the area being painted.
    const TRect& ClipBox() const { return clip_; }

private:
    Surface& surface_;
    HFONT font_;
    TRect clip_;
    TextOutObserver* observer_;
    COLORREF text_ = RGB(0, 0, 0);
    COLORREF background_ = RGB(255, 255, 255);
};
