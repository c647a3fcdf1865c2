// The VT emulation's font on Qt: DejaVu Sans Mono at the glyph source's size, Qt's fallback for
// what it lacks, and the box-drawing characters drawn on the cell grid.
#include "platform/qt/ScalableGlyphs.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Sums the coverage values from column fromX to the right edge, so a caller can measure part of a
// glyph. A fully covered pixel adds 255, which makes a limit of 255 * 4 mean more ink than four
// solid pixels.
int Ink(const AlphaGlyph& glyph, int fromX = 0) {
    int total = 0;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = fromX; x < glyph.width; ++x)
            total += glyph.At(x, y);
    return total;
}

TEST(ScalableGlyphs, IsDejaVuSansMonoWithCellsOfItsSize) {
    ScalableGlyphSource glyphs;
    EXPECT_EQ(glyphs.Family().toStdString(), "DejaVu Sans Mono");
    const CellMetrics cell = glyphs.Cell();
    EXPECT_GE(cell.width, 8);
    EXPECT_LE(cell.width, 11);
    EXPECT_GT(cell.height, cell.width);
    EXPECT_GT(cell.ascent, cell.height / 2);
    EXPECT_LT(cell.ascent, cell.height);
    // The tolerance is one pixel for each zoom step, for rounding: a cell 9 wide at zoom 1 may be
    // 24 to 30 wide at zoom 3. The base metrics were copied before SetZoom, so they stay those of
    // zoom 1.
    for (int zoom : {2, 3}) {
        glyphs.SetZoom(zoom);
        EXPECT_NEAR(glyphs.Cell().width, zoom * cell.width, zoom) << "zoom " << zoom;
        EXPECT_NEAR(glyphs.Cell().height, zoom * cell.height, zoom) << "zoom " << zoom;
    }
}

TEST(ScalableGlyphs, CharactersHaveInkAndAreKept) {
    ScalableGlyphSource glyphs;
    const CellMetrics cell = glyphs.Cell();
    struct Case {
        char32_t ch;
        bool wide;
    };
    for (const Case c : {Case{U'A', false}, Case{U'中', true}, Case{U'●', false}, Case{U'é', false},
                         Case{U'ж', false}}) {
        const AlphaGlyph& glyph = glyphs.Glyph(c.ch, 0, false, false, c.wide);
        EXPECT_EQ(glyph.width, cell.width * (c.wide ? 2 : 1));
        EXPECT_EQ(glyph.height, cell.height);
        EXPECT_FALSE(glyph.blank) << std::hex << unsigned(c.ch);
        EXPECT_GT(Ink(glyph), 255 * 4) << std::hex << unsigned(c.ch);
        // Comparing addresses, not pixels, shows that a second request returns the stored glyph
        // instead of drawing an equal one.
        EXPECT_EQ(&glyphs.Glyph(c.ch, 0, false, false, c.wide), &glyph) << "kept";
    }
    // Starting at cell.width skips the left cell, so only ink in the right half counts.
    EXPECT_GT(Ink(glyphs.Glyph(U'中', 0, false, false, true), cell.width), 255 * 4)
        << "a wide character reaches into its right cell";
    EXPECT_TRUE(glyphs.Glyph(U' ', 0, false, false, false).blank);
    EXPECT_GT(Ink(glyphs.Glyph(U'A', 0, true, false, false)),
              Ink(glyphs.Glyph(U'A', 0, false, false, false)))
        << "bold is heavier";
    EXPECT_NE(glyphs.Glyph(U'A', 0, false, true, false).coverage,
              glyphs.Glyph(U'A', 0, false, false, false).coverage)
        << "italic differs";
    EXPECT_GT(Ink(glyphs.Glyph(U'e', 0x0301, false, false, false)),
              Ink(glyphs.Glyph(U'e', 0, false, false, false)))
        << "the combining mark is drawn over it";
}

TEST(ScalableGlyphs, BoxDrawingJoinsCellToCellAtEveryZoom) {
    ScalableGlyphSource glyphs;
    for (int zoom : {1, 2, 3}) {
        glyphs.SetZoom(zoom);
        // Metrics and glyphs are fetched again after each SetZoom, since both depend on the zoom.
        const CellMetrics cell = glyphs.Cell();
        const AlphaGlyph& across = glyphs.Glyph(U'─', 0, false, false, false);
        // Each column from the first to the last must be solid on the middle row; a lighter pixel
        // at either edge would show as a gap between neighbouring cells.
        for (int x = 0; x < cell.width; ++x)
            EXPECT_EQ(across.At(x, cell.height / 2), 255) << "zoom " << zoom << " column " << x;
        const AlphaGlyph& upright = glyphs.Glyph(U'│', 0, false, false, false);
        for (int y = 0; y < cell.height; ++y)
            EXPECT_EQ(upright.At(cell.width / 2, y), 255) << "zoom " << zoom << " row " << y;
        const AlphaGlyph& full = glyphs.Glyph(U'█', 0, false, false, false);
        EXPECT_EQ(Ink(full), 255 * cell.width * cell.height) << "zoom " << zoom;
    }
}

} // namespace
