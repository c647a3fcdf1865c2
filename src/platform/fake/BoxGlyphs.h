#pragma once
#include "platform/GlyphSource.h"
#include <cstdint>
#include <unordered_map>

// A glyph source for tests whose pictures are known exactly. At a drawn size of s pixels the
// cell is s / 2 wide, s high, with the baseline at 3s / 4 (8 x 16, ascent 12 at the default
// size). The null character, the space and the no-break space are blank; every other character
// is a box of full coverage over the rows from 2 to the baseline and the columns from 1 to one
// before the right edge (of both cells for a wide one). Bold widens it to the left edge, italic
// raises its top to row 1, a combining mark inks row 0 too.
class BoxGlyphs : public GlyphSource {
public:
    BoxGlyphs() { Resized(); }

    CellMetrics Cell() const override { return cell_; }

    const AlphaGlyph& Glyph(char32_t ch, char16_t mark, bool bold, bool italic,
                            bool wide) override {
        const std::uint64_t key = std::uint64_t(ch) | std::uint64_t(mark) << 21 |
                                  std::uint64_t(bold) << 37 | std::uint64_t(italic) << 38 |
                                  std::uint64_t(wide) << 39;
        auto [place, made] = glyphs_.try_emplace(key);
        AlphaGlyph& glyph = place->second;
        if (!made) return glyph;
        ++glyphsMade_;
        glyph.width = cell_.width * (wide ? 2 : 1);
        glyph.height = cell_.height;
        glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
        auto fill = [&](int left, int top, int right, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    glyph.coverage[std::size_t(y * glyph.width + x)] = 255;
        };
        if (ch != 0 && ch != U' ' && ch != 0xA0)
            fill(bold ? 0 : 1, italic ? 1 : 2, glyph.width - 1, cell_.ascent);
        if (mark != 0) fill(0, 0, glyph.width, 1);
        glyph.MeasureBlank();
        return glyph;
    }

    // How many glyphs were drawn (each once until the size changes).
    int GlyphsMade() const { return glyphsMade_; }

protected:
    void Resized() override {
        const int size = DrawnPixelSize();
        cell_ = {size / 2, size, size * 3 / 4};
        glyphs_.clear();
    }

private:
    CellMetrics cell_;
    std::unordered_map<std::uint64_t, AlphaGlyph> glyphs_;
    int glyphsMade_ = 0;
};
