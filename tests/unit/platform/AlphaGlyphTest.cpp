// Glyphs of a scalable font on the surface: blending by coverage, clipping, and what the surface
// forgets of the bitmap cells under them; the box-drawing characters and blocks drawn on the
// cell grid; the test glyph source.
#include "platform/BoxDrawing.h"
#include "platform/DeviceContext.h"
#include "platform/Surface.h"
#include "platform/fake/BoxGlyphs.h"
#include "platform/fake/FakeHost.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Also the colour of a pixel that nothing has drawn on: the tests compare against it to show that
// a drawing stayed within its bounds, so they rely on a new Surface starting out black.
constexpr Pixel kBlack = PixelFromColor(RGB(0, 0, 0));

// The coverage is one byte per pixel, row after row, so the caller must pass width * height of
// them. MeasureBlank comes last because the glyph has to have its size and its coverage by then.
AlphaGlyph GlyphOf(int width, int height, std::vector<std::uint8_t> coverage) {
    AlphaGlyph glyph;
    glyph.width = width;
    glyph.height = height;
    glyph.coverage = std::move(coverage);
    glyph.MeasureBlank();
    return glyph;
}

struct BlendCase {
    std::uint8_t coverage;
    COLORREF foreground, background, expected;
};

// Each channel is (foreground * coverage + background * (255 - coverage)) / 255, rounded. At
// coverage 191 the red of 200 over 0 is 149.8 and must give 150, where cutting off the fraction
// would give 149. Coverage 0 and 255 have to return the background and the foreground exactly.
TEST(AlphaGlyph, BlendsTheForegroundInByCoverageRoundedToNearest) {
    const BlendCase cases[] = {
        {0, RGB(255, 255, 255), RGB(10, 20, 30), RGB(10, 20, 30)},
        {255, RGB(255, 255, 255), RGB(10, 20, 30), RGB(255, 255, 255)},
        {128, RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)},
        {64, RGB(255, 0, 100), RGB(0, 255, 0), RGB(64, 191, 25)},
        {191, RGB(200, 100, 0), RGB(0, 100, 200), RGB(150, 100, 50)},
        {1, RGB(255, 255, 255), RGB(0, 0, 0), RGB(1, 1, 1)},
        {254, RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 1, 1)},
    };
    for (const BlendCase& c : cases) {
        // Three pixels wide with the glyph in the middle one, so that a write too far to either
        // side shows.
        Surface surface(3, 1);
        const AlphaGlyph glyph = GlyphOf(1, 1, {c.coverage});
        surface.DrawAlphaGlyph(1, 0, glyph, PixelFromColor(c.foreground),
                               PixelFromColor(c.background), surface.Bounds());
        EXPECT_EQ(surface.At(1, 0), PixelFromColor(c.expected)) << "coverage " << int(c.coverage);
        EXPECT_EQ(surface.At(0, 0), kBlack) << "outside the glyph";
        EXPECT_EQ(surface.At(2, 0), kBlack) << "outside the glyph";
    }
}

// At (2, -1) the 3x3 glyph covers columns 2 to 4 and rows -1 to 1. The clip ends before column 3
// and the surface starts at row 0, which leaves column 2 in rows 0 and 1. Starting above the
// surface also checks that the skipped row of coverage is not taken for the first visible one's
// place.
TEST(AlphaGlyph, IsClippedToTheClipAndTheSurface) {
    Surface surface(4, 4);
    const AlphaGlyph glyph = GlyphOf(3, 3, std::vector<std::uint8_t>(9, 255));
    const Pixel ink = PixelFromColor(RGB(1, 2, 3));
    surface.DrawAlphaGlyph(2, -1, glyph, ink, ink, {0, 0, 3, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.At(x, y), (x == 2 && y < 2) ? ink : kBlack) << x << "," << y;
}

TEST(AlphaGlyph, ABlankGlyphFillsItsCellWithTheBackground) {
    Surface surface(4, 2);
    // Has a size but no coverage bytes, so the cell must be filled from the width and height
    // alone, without reading any coverage.
    AlphaGlyph glyph;
    glyph.width = 2;
    glyph.height = 2;
    const Pixel paper = PixelFromColor(RGB(0, 0, 200));
    surface.DrawAlphaGlyph(1, 0, glyph, PixelFromColor(RGB(255, 0, 0)), paper, surface.Bounds());
    EXPECT_EQ(surface.At(0, 0), kBlack);
    EXPECT_EQ(surface.At(1, 1), paper);
    EXPECT_EQ(surface.At(2, 0), paper);
    EXPECT_EQ(surface.At(3, 1), kBlack);
}

// The bitmap path leaves a cell alone that it knows shows what it draws; a glyph of the
// scalable font drawn over it must make the next bitmap drawing paint it again.
TEST(AlphaGlyph, BitmapCellsUnderItAreDrawnAgainAfterwards) {
    const TerminalFont font = FakeHost::TestFont();
    Surface surface(font.Width() * 4, font.Height() * 2);
    const std::uint8_t codes[] = {'A', 'B', 'C', 'D'};
    const Pixel fg = PixelFromColor(RGB(255, 255, 255)), bg = kBlack;
    surface.DrawGlyphs(0, 0, font, codes, 4, fg, bg, surface.Bounds());
    // A copy of every pixel, since the surface is drawn on again before the comparison.
    const std::vector<Pixel> before(surface.Storage(),
                                    surface.Storage() + surface.Width() * surface.Height());

    BoxGlyphs glyphs;
    const Pixel green = PixelFromColor(RGB(0, 255, 0));
    // Ink and paper are both green, so the second cell turns green whatever the shape of the
    // glyph.
    surface.DrawAlphaGlyph(font.Width(), 0, glyphs.Glyph(U'x', 0, false, false, false), green,
                           green, surface.Bounds());
    // Makes sure the cell really was painted over. Without this the comparison at the end would
    // also hold if the glyph had drawn nothing.
    ASSERT_EQ(surface.At(font.Width() + 1, 1), green);

    // The same call as the first one, with the same codes and colours. If the surface still took
    // the second cell for an intact 'B', it would skip it and the green would stay.
    surface.DrawGlyphs(0, 0, font, codes, 4, fg, bg, surface.Bounds());
    const std::vector<Pixel> after(surface.Storage(),
                                   surface.Storage() + surface.Width() * surface.Height());
    EXPECT_EQ(after, before);
}

// The glyph covers columns 8 to 15 and the clip ends before 12. Pixel (12, 5) would be ink without
// the clip, so finding it black shows that the context passes its clip on. FillRect is held to the
// same limit.
TEST(AlphaGlyph, DeviceContextDrawsInItsColoursWithinItsClip) {
    Surface surface(16, 16);
    DeviceContext dc(surface, nullptr, {0, 0, 12, 16});
    BoxGlyphs glyphs;
    dc.SetTextColor(RGB(255, 0, 0));
    dc.SetBkColor(RGB(0, 0, 255));
    dc.DrawGlyph(8, 0, glyphs.Glyph(U'x', 0, false, false, false));
    EXPECT_EQ(surface.At(8, 0), PixelFromColor(RGB(0, 0, 255))) << "background";
    EXPECT_EQ(surface.At(9, 5), PixelFromColor(RGB(255, 0, 0))) << "ink";
    EXPECT_EQ(surface.At(12, 5), kBlack) << "outside the clip";
    dc.FillRect({0, 15, 16, 16}, RGB(9, 9, 9));
    EXPECT_EQ(surface.At(11, 15), PixelFromColor(RGB(9, 9, 9)));
    EXPECT_EQ(surface.At(12, 15), kBlack) << "outside the clip";
}

// For 'A' in the 8x16 cell the ink is a box over columns 1 to 6 and rows 2 to 11; the pixels
// checked lie on its corners and just outside. Bold, italic and a combining mark each set a pixel
// that the plain box leaves empty or lies outside it, so the variants can be told apart.
TEST(BoxGlyphs, DrawsKnownBoxesAndKeepsThemUntilTheSizeChanges) {
    BoxGlyphs glyphs;
    EXPECT_EQ(glyphs.Cell(), (CellMetrics{8, 16, 12}));
    const AlphaGlyph& a = glyphs.Glyph(U'A', 0, false, false, false);
    // The same address and a count of 1 show that the second request was answered from the kept
    // glyph and did not draw it again.
    EXPECT_EQ(&glyphs.Glyph(U'A', 0, false, false, false), &a) << "kept";
    EXPECT_EQ(glyphs.GlyphsMade(), 1);
    EXPECT_EQ(a.At(0, 5), 0);
    EXPECT_EQ(a.At(1, 2), 255);
    EXPECT_EQ(a.At(6, 11), 255);
    EXPECT_EQ(a.At(7, 11), 0);
    EXPECT_EQ(a.At(3, 12), 0);
    EXPECT_TRUE(glyphs.Glyph(U' ', 0, false, false, false).blank);
    EXPECT_EQ(glyphs.Glyph(U'A', 0, true, false, false).At(0, 5), 255) << "bold";
    EXPECT_EQ(glyphs.Glyph(U'A', 0, false, true, false).At(3, 1), 255) << "italic";
    EXPECT_EQ(glyphs.Glyph(U'e', 0x301, false, false, false).At(0, 0), 255) << "mark";
    const AlphaGlyph& wide = glyphs.Glyph(U'中', 0, false, false, true);
    EXPECT_EQ(wide.width, 16);
    EXPECT_EQ(wide.At(14, 5), 255);

    glyphs.SetZoom(2);
    EXPECT_EQ(glyphs.Cell(), (CellMetrics{16, 32, 24}));
    EXPECT_EQ(glyphs.Glyph(U'A', 0, false, false, false).width, 16);
    // The cell keeps its proportions of 2 to 4 to 3, so a pixel size of 20 gives 20, 40 and 30.
    glyphs.SetPixelSize(20);
    EXPECT_EQ(glyphs.Cell(), (CellMetrics{20, 40, 30}));
}

TEST(BoxGlyphs, TheFakeHostsFollowTheZoom) {
    FakeHost host;
    // ASSERT and not EXPECT, because the next line goes through the pointer.
    ASSERT_NE(host.ScalableGlyphs(), nullptr);
    EXPECT_EQ(host.ScalableGlyphs()->Cell(), (CellMetrics{8, 16, 12}));
    ASSERT_EQ(host.SetZoom(2), 2);
    EXPECT_EQ(host.ScalableGlyphs()->Cell(), (CellMetrics{16, 32, 24}));
}

// ---- Box drawing and blocks ----

struct CellSize {
    int width, height;
};
// Even and odd widths and heights are both here, since a line cannot sit in the exact middle of
// every one of them and rounding could then differ between characters.
constexpr CellSize kCellSizes[] = {{8, 16}, {10, 19}, {9, 17}, {20, 38}, {39, 76}};

// The caller of DrawBoxCharacter sets the size and the function fills in the coverage. A refusal
// is noted with EXPECT, as ASSERT cannot be used in a function that returns a value; the glyph
// then comes back as it is.
AlphaGlyph BoxGlyph(char32_t ch, CellSize size) {
    AlphaGlyph glyph;
    glyph.width = size.width;
    glyph.height = size.height;
    EXPECT_TRUE(DrawBoxCharacter(ch, glyph)) << std::hex << unsigned(ch);
    return glyph;
}

std::vector<std::uint8_t> Column(const AlphaGlyph& glyph, int x) {
    std::vector<std::uint8_t> column;
    for (int y = 0; y < glyph.height; ++y)
        column.push_back(glyph.At(x, y));
    return column;
}

// The bytes of a row lie side by side, so two pointers give the range. Column has to gather its
// bytes one by one.
std::vector<std::uint8_t> RowOf(const AlphaGlyph& glyph, int y) {
    return {glyph.Row(y), glyph.Row(y) + glyph.width};
}

// Characters with the weight of each arm: 0 none, 1 light, 2 heavy, 3 double.
struct Arms {
    char32_t ch;
    int up, down, left, right;
};
constexpr Arms kSample[] = {
    {U'─', 0, 0, 1, 1}, {U'━', 0, 0, 2, 2}, {U'│', 1, 1, 0, 0}, {U'┃', 2, 2, 0, 0},
    {U'┌', 0, 1, 0, 1}, {U'┏', 0, 2, 0, 2}, {U'┐', 0, 1, 1, 0}, {U'┘', 1, 0, 1, 0},
    {U'├', 1, 1, 0, 1}, {U'┤', 1, 1, 1, 0}, {U'┬', 0, 1, 1, 1}, {U'┴', 1, 0, 1, 1},
    {U'┼', 1, 1, 1, 1}, {U'╋', 2, 2, 2, 2}, {U'┿', 1, 1, 2, 2}, {U'╂', 2, 2, 1, 1},
    {U'═', 0, 0, 3, 3}, {U'║', 3, 3, 0, 0}, {U'╔', 0, 3, 0, 3}, {U'╝', 3, 0, 3, 0},
    {U'╬', 3, 3, 3, 3}, {U'╪', 1, 1, 3, 3}, {U'╫', 3, 3, 1, 1}, {U'╒', 0, 1, 0, 3},
    {U'╴', 0, 0, 1, 0}, {U'╸', 0, 0, 2, 0}, {U'╷', 0, 1, 0, 0},
};

// Tries every ordered pair of the sample. Where the facing arms have the same weight, the two
// edges must match byte for byte, so the place and thickness of a line may depend on weight and
// cell size but not on the character. For '─' beside '┐' that is the last column of the one and
// the first of the other. Two sides without an arm are compared as well and must both be the same.
TEST(BoxDrawing, LinesJoinTheNextCellOnEverySideAtEverySize) {
    for (const CellSize size : kCellSizes)
        for (const Arms& a : kSample)
            for (const Arms& b : kSample) {
                const AlphaGlyph left = BoxGlyph(a.ch, size), right = BoxGlyph(b.ch, size);
                if (a.right == b.left) {
                    EXPECT_EQ(Column(left, size.width - 1), Column(right, 0))
                        << std::hex << unsigned(a.ch) << " beside " << unsigned(b.ch) << " at "
                        << std::dec << size.width << "x" << size.height;
                }
                if (a.down == b.up) {
                    EXPECT_EQ(RowOf(left, size.height - 1), RowOf(right, 0))
                        << std::hex << unsigned(a.ch) << " above " << unsigned(b.ch) << " at "
                        << std::dec << size.width << "x" << size.height;
                }
            }
}

TEST(BoxDrawing, AnArmLeavesTheCellOnlyWhereItHasOne) {
    for (const CellSize size : kCellSizes)
        for (const Arms& a : kSample) {
            const AlphaGlyph glyph = BoxGlyph(a.ch, size);
            // Any coverage above 0 counts as ink, so even a faint pixel on an edge without an arm
            // fails the test.
            auto inked = [](const std::vector<std::uint8_t>& edge) {
                for (std::uint8_t value : edge)
                    if (value) return true;
                return false;
            };
            EXPECT_EQ(inked(Column(glyph, 0)), a.left != 0) << std::hex << unsigned(a.ch);
            EXPECT_EQ(inked(Column(glyph, size.width - 1)), a.right != 0)
                << std::hex << unsigned(a.ch);
            EXPECT_EQ(inked(RowOf(glyph, 0)), a.up != 0) << std::hex << unsigned(a.ch);
            EXPECT_EQ(inked(RowOf(glyph, size.height - 1)), a.down != 0)
                << std::hex << unsigned(a.ch);
        }
}

TEST(BoxDrawing, WeightsDifferAndTheDoubleLineIsTwoLines) {
    for (const CellSize size : kCellSizes) {
        // Returns the number of inked pixels and the number of separate runs. A run starts at an
        // inked pixel that is first or follows an empty one: 0, 255, 0, 255 gives 2 and 2. The
        // test for i == 0 has to come first, as it keeps edge[i - 1] from reading before the
        // start.
        auto inkOn = [](const std::vector<std::uint8_t>& edge) {
            int count = 0, runs = 0;
            for (std::size_t i = 0; i < edge.size(); ++i) {
                count += edge[i] != 0;
                runs += edge[i] != 0 && (i == 0 || edge[i - 1] == 0);
            }
            return std::pair{count, runs};
        };
        // The first column cuts across a horizontal line, so its count of inked pixels is the
        // thickness of the line.
        const auto light = inkOn(Column(BoxGlyph(U'─', size), 0));
        const auto heavy = inkOn(Column(BoxGlyph(U'━', size), 0));
        const auto twice = inkOn(Column(BoxGlyph(U'═', size), 0));
        EXPECT_EQ(light.second, 1);
        EXPECT_EQ(heavy.second, 1);
        EXPECT_GT(heavy.first, light.first);
        EXPECT_EQ(twice.second, 2);
        // Each of the two strokes is as thick as the light line, taken together.
        EXPECT_EQ(twice.first, 2 * light.first);
        // The horizontal line runs through the middle row, edge to edge.
        const AlphaGlyph line = BoxGlyph(U'─', size);
        EXPECT_EQ(RowOf(line, size.height / 2), std::vector<std::uint8_t>(size.width, 255));
    }
}

TEST(BoxDrawing, BlocksTileTheCell) {
    // Pairs that together cover every pixel exactly once.
    const std::pair<char32_t, char32_t> halves[] = {
        {U'▀', U'▄'}, {U'▌', U'▐'}, {U'▘', U'▟'}, {U'▝', U'▙'}, {U'▚', U'▞'},
        {U'▖', U'▜'}, {U'▗', U'▛'}, {U'▔', U'▇'}, {U'▕', U'▉'},
    };
    for (const CellSize size : kCellSizes) {
        const AlphaGlyph full = BoxGlyph(U'█', size);
        EXPECT_EQ(full.coverage, std::vector<std::uint8_t>(full.coverage.size(), 255));
        for (const auto& [one, other] : halves) {
            const AlphaGlyph a = BoxGlyph(one, size), b = BoxGlyph(other, size);
            // The sum is made in int, so two full pixels on top of each other give 510 and do not
            // wrap around. A pixel shared in part passes as long as both shares add up to 255.
            for (std::size_t i = 0; i < a.coverage.size(); ++i)
                ASSERT_EQ(a.coverage[i] + b.coverage[i], 255)
                    << std::hex << unsigned(one) << " and " << unsigned(other) << " at pixel "
                    << std::dec << i << " of " << size.width << "x" << size.height;
        }
        // A shade is one even coverage over the whole cell and not a pattern of dots, so
        // neighbouring cells show no seam at any size.
        const std::pair<char32_t, int> shades[] = {{U'░', 64}, {U'▒', 128}, {U'▓', 192}};
        for (const auto& [shade, coverage] : shades)
            EXPECT_EQ(BoxGlyph(shade, size).coverage,
                      std::vector<std::uint8_t>(full.coverage.size(), std::uint8_t(coverage)));
    }
}

// Neighbours of the drawn characters, among them a diagonal, a dashed line and U+24FF, the last
// code before the box-drawing block at U+2500. Besides returning false, the function must leave
// the coverage empty.
TEST(BoxDrawing, OtherCharactersAreLeftToTheFont) {
    for (char32_t ch : {U'A', U'╱', U'┄', U'■', U'\u24FF'}) {
        AlphaGlyph glyph;
        glyph.width = 8;
        glyph.height = 16;
        EXPECT_FALSE(DrawBoxCharacter(ch, glyph)) << std::hex << unsigned(ch);
        EXPECT_TRUE(glyph.coverage.empty());
    }
}

} // namespace
