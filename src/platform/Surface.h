#pragma once
#include "platform/Color.h"
#include "platform/Geometry.h"
#include <cstdint>
#include <vector>

class TerminalFont;

// The window's picture: an RGB image the host keeps. Painting draws into it, scrolling moves its
// pixels, and the Qt widget only copies it to the screen.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { Resize(width, height); }

    // New size; the picture becomes black.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    TRect Bounds() const { return {0, 0, width_, height_}; }

    Pixel At(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + x]; }
    const Pixel* Row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const Pixel* Data() const { return pixels_.data(); }

    // Fills the part of rect inside the surface.
    void Fill(const TRect& rect, Pixel colour);
    // Moves the pixels of rect by (dx, dy); what falls outside rect is lost, what is uncovered
    // keeps its old pixels (the caller repaints it).
    void Scroll(const TRect& rect, int dx, int dy);
    // Draws count glyphs from x, y, each cell filled with background and inked with foreground,
    // clipped to clip.
    void DrawGlyphs(int x, int y, const TerminalFont& font, const std::uint8_t* codes, int count,
                    Pixel foreground, Pixel background, const TRect& clip);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};
