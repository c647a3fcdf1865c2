#pragma once
#include <cstdint>
#include <vector>

// The picture of one character as coverage: for each pixel of its cell (two cells side by side
// for a wide character) how much of it the character inks, 0 (none) to 255 (all). Painting fills
// the cell with the background and blends the foreground in by this much.
struct AlphaGlyph {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, rows top to bottom
    bool blank = true;                  // no coverage anywhere: painting it is a fill
    // Names the glyph's coverage for what caches the glyph drawn in colours: glyphs of one
    // stamp have the same coverage (a copy keeps it). Given at the first Stamp(), once the glyph
    // is made; 0 until then.
    mutable std::uint64_t stamp = 0;

    std::uint64_t Stamp() const {
        static std::uint64_t last = 0;
        if (stamp == 0) stamp = ++last;
        return stamp;
    }

    std::uint8_t At(int x, int y) const {
        return coverage[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    const std::uint8_t* Row(int y) const {
        return coverage.data() + std::size_t(y) * std::size_t(width);
    }
    // Sets blank from the coverage.
    void MeasureBlank() {
        blank = true;
        for (std::uint8_t value : coverage)
            if (value != 0) {
                blank = false;
                return;
            }
    }
};

// The size of one cell of a scalable font, in pixels: every character takes one cell, or two
// for a wide one. ascent is the distance from the top of the cell to the baseline.
struct CellMetrics {
    int width = 0;
    int height = 0;
    int ascent = 0;
    bool operator==(const CellMetrics&) const = default;
};

// Characters of any code point drawn at a chosen size into coverage masks of whole cells, for
// an emulation whose screen is not the bitmap font's. Glyphs are made on first use and kept
// until the size changes, so painting a cell costs a lookup and a blend.
class GlyphSource {
public:
    static constexpr int kDefaultPixelSize = 16; // the font's size at zoom 1
    // Sizes a font is drawn at: below the least nothing is legible; the largest keeps a glyph
    // cache of a full screen within a few megabytes.
    static constexpr int kMinPixelSize = 6;
    static constexpr int kMaxPixelSize = 256;

    virtual ~GlyphSource() = default;

    // The cell at the current size and zoom.
    virtual CellMetrics Cell() const = 0;

    // The glyph of ch with the combining mark (0: none) drawn over it, in bold and / or italic,
    // one cell wide or (wide) two. The reference stays valid until the size or zoom changes.
    virtual const AlphaGlyph& Glyph(char32_t ch, char16_t mark, bool bold, bool italic,
                                    bool wide) = 0;

    // The font's size in pixels at zoom 1, and the zoom, a whole factor of 1 or more: glyphs
    // are drawn at their product (kept within the limits above). A change drops every glyph
    // made so far; the cell changes with it.
    void SetPixelSize(int pixels) { Resize(pixels, zoom_); }
    void SetZoom(int factor) { Resize(pixelSize_, factor); }
    int PixelSize() const { return pixelSize_; }
    int Zoom() const { return zoom_; }
    // The size glyphs are drawn at.
    int DrawnPixelSize() const {
        const int size = pixelSize_ * zoom_;
        return size < kMinPixelSize ? kMinPixelSize : size > kMaxPixelSize ? kMaxPixelSize : size;
    }

protected:
    // The drawn size changed: drop the glyphs and measure the cell again.
    virtual void Resized() = 0;

private:
    void Resize(int pixels, int factor) {
        pixels = pixels < kMinPixelSize ? kMinPixelSize : pixels;
        factor = factor < 1 ? 1 : factor;
        if (pixels == pixelSize_ && factor == zoom_) return;
        pixelSize_ = pixels;
        zoom_ = factor;
        Resized();
    }

    int pixelSize_ = kDefaultPixelSize;
    int zoom_ = 1;
};
