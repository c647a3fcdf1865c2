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

    Pixel At(int x, int y) const { return Row(y)[x]; }
    // The pixels of row y, left to right.
    const Pixel* Row(int y) const { return pixels_.data() + StorageOffset(y); }

    // Rows are stored as a ring, so that scrolling whole rows moves no pixels: the rows top to
    // bottom - 1 lie in at most two runs that are contiguous in memory, each with a stride of
    // Width() pixels.
    struct Slice {
        int top;
        int bottom;
        const Pixel* firstRow;
    };
    // Fills slices with the runs of rows [top, bottom) and returns how many there are (0 to 2).
    int Slices(int top, int bottom, Slice slices[2]) const;
    // All Height() stored rows in storage order, Width() pixels apart; a slice's firstRow lies
    // among them. Moves only when the surface is resized, so a view of it can be kept.
    const Pixel* Storage() const { return pixels_.data(); }

    // Fills the part of rect inside the surface.
    void Fill(const TRect& rect, Pixel colour);
    // Moves the pixels of rect by (dx, dy); what falls outside rect is lost. The part of rect
    // that the moved pixels no longer cover holds undefined pixels: the caller repaints it.
    void Scroll(const TRect& rect, int dx, int dy);
    // Draws count glyphs from x, y, each cell filled with background and inked with foreground,
    // clipped to clip.
    void DrawGlyphs(int x, int y, const TerminalFont& font, const std::uint8_t* codes, int count,
                    Pixel foreground, Pixel background, const TRect& clip);

private:
    std::size_t StorageOffset(int y) const {
        int row = origin_ + y;
        if (row >= height_) row -= height_;
        return std::size_t(row) * std::size_t(width_);
    }
    Pixel* MutableRow(int y) { return pixels_.data() + StorageOffset(y); }
    void MovePixels(const TRect& target, int dx, int dy);
    void RotateRows(const TRect& area, int dy);

    int width_ = 0;
    int height_ = 0;
    int origin_ = 0; // the stored row that is row 0
    std::vector<Pixel> pixels_;
    std::vector<Pixel> spareRows_; // rows kept aside while the ring turns
};
