// The shared painting machinery: surface scrolling and glyph clipping, the invalid region, and
// the fake host's virtual clock.
#include "platform/fake/FakeHost.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
constexpr Pixel kRed = PixelFromColor(RGB(255, 0, 0));
constexpr Pixel kBlue = PixelFromColor(RGB(0, 0, 255));
constexpr Pixel kBlack = PixelFromColor(RGB(0, 0, 0));

TEST(Surface, ScrollMovesPixelsWithinTheRectangleOnly) {
    Surface s(4, 6);
    for (int y = 0; y < 6; ++y)
        s.Fill({0, y, 4, y + 1}, PixelFromColor(RGB(y, 0, 0)));
    s.Scroll({0, 0, 4, 5}, 0, -2);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(s.At(1, y), PixelFromColor(RGB(y + 2, 0, 0)));
    EXPECT_EQ(s.At(1, 5), PixelFromColor(RGB(5, 0, 0))) << "outside the rectangle untouched";
    s.Scroll({0, 0, 4, 6}, 0, 3);
    EXPECT_EQ(s.At(0, 3), PixelFromColor(RGB(2, 0, 0)));
}

TEST(Surface, PartialWidthScrollLeavesTheRestOfEachRow) {
    Surface s(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            s.Fill({x, y, x + 1, y + 1}, PixelFromColor(RGB(x, y, 0)));
    s.Scroll({1, 0, 3, 4}, 0, -1);
    EXPECT_EQ(s.At(1, 0), PixelFromColor(RGB(1, 1, 0)));
    EXPECT_EQ(s.At(2, 2), PixelFromColor(RGB(2, 3, 0)));
    EXPECT_EQ(s.At(0, 0), PixelFromColor(RGB(0, 0, 0))) << "left of the rectangle";
    EXPECT_EQ(s.At(3, 0), PixelFromColor(RGB(3, 0, 0))) << "right of the rectangle";
    s.Scroll({0, 0, 4, 4}, 1, 0);
    EXPECT_EQ(s.At(1, 3), PixelFromColor(RGB(0, 3, 0)));
}

// Whole-width scrolls of every band by every distance, with rows kept above, below or both (the
// ring turns when few are kept, with their rows copied straight or through spare rows, and moves
// pixels when many are): rows outside the band keep their pixels, rows the band's pixels move to
// show them, and a scroll after a turned ring starts from where the last one left the picture.
TEST(Surface, WholeWidthScrollsMoveTheBandAndKeepTheRowsOutside) {
    constexpr int kWidth = 3, kHeight = 12;
    for (int top = 0; top <= 4; ++top)
        for (int bottom = kHeight - 4; bottom <= kHeight; ++bottom)
            for (int dy = -(bottom - top - 1); dy < bottom - top; ++dy) {
                if (dy == 0) continue;
                Surface s(kWidth, kHeight);
                s.Scroll({0, 0, kWidth, kHeight - 1}, 0, -5); // start from a turned ring
                auto colour = [](int x, int y) { return PixelFromColor(RGB(x, y, 7)); };
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        s.Fill({x, y, x + 1, y + 1}, colour(x, y));
                s.Scroll({0, top, kWidth, bottom}, 0, dy);
                for (int y = 0; y < kHeight; ++y) {
                    const bool outside = y < top || y >= bottom;
                    const bool moved = !outside && y - dy >= top && y - dy < bottom;
                    if (!outside && !moved) continue; // uncovered: the caller repaints it
                    for (int x = 0; x < kWidth; ++x)
                        ASSERT_EQ(s.At(x, y), colour(x, outside ? y : y - dy))
                            << "band " << top << "-" << bottom << " by " << dy << ", row " << y;
                }
            }
}

TEST(Surface, RowsAfterRingScrollsComeInAtMostTwoContiguousSlices) {
    Surface s(2, 8);
    for (int y = 0; y < 8; ++y)
        s.Fill({0, y, 2, y + 1}, PixelFromColor(RGB(y, 0, 0)));
    s.Scroll({0, 0, 2, 7}, 0, -3); // all but the bottom row: the ring turns
    Surface::Slice slices[2];
    const int count = s.Slices(0, 8, slices);
    ASSERT_GE(count, 1);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(slices[i].top, y);
        for (int row = slices[i].top; row < slices[i].bottom; ++row, ++y)
            EXPECT_EQ(slices[i].firstRow + (row - slices[i].top) * 2, s.Row(row));
    }
    EXPECT_EQ(y, 8);
    EXPECT_EQ(s.At(0, 0), PixelFromColor(RGB(3, 0, 0)));
    EXPECT_EQ(s.At(1, 3), PixelFromColor(RGB(6, 0, 0)));
    EXPECT_EQ(s.At(0, 7), PixelFromColor(RGB(7, 0, 0))) << "the row outside stays";
}

TEST(Surface, GlyphsAreClippedToTheClipRectangle) {
    TerminalFont font(2, 2, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            font.SetPixel('#', x, y, true);
    Surface s(8, 4);
    const std::uint8_t text[] = {'#', ' ', '#'};
    s.DrawGlyphs(1, 1, font, text, 3, kRed, kBlue, {2, 0, 6, 4});
    EXPECT_EQ(s.At(1, 1), kBlack) << "left of the clip";
    EXPECT_EQ(s.At(2, 1), kRed);
    EXPECT_EQ(s.At(3, 2), kBlue);
    EXPECT_EQ(s.At(5, 2), kRed);
    EXPECT_EQ(s.At(6, 1), kBlack) << "right of the clip";
}

// Whether pixel x, y of glyph code is ink in the fonts below: a scatter that differs from glyph
// to glyph and row to row, glyph 0 blank and glyph 255 solid.
bool PatternInk(int code, int x, int y) {
    if (code == 0 || code == 255) return code == 255;
    const std::uint32_t h = std::uint32_t(code * 7919 + y * 104729 + x * 1299709) * 2654435761u;
    return int(h >> 13 & 3) < code % 3 + 1;
}

// Paints every glyph in a run from x, y clipped to clip, as the plain per-pixel rule says, into
// a copy of the surface's pixels.
std::vector<Pixel> ReferenceGlyphs(const Surface& s, int x, int y, int width, int height,
                                   const std::uint8_t* codes, int count, Pixel foreground,
                                   Pixel background, const TRect& clip) {
    std::vector<Pixel> image;
    for (int py = 0; py < s.Height(); ++py)
        for (int px = 0; px < s.Width(); ++px) {
            const bool inside = px >= x && px < x + count * width && py >= y && py < y + height &&
                                px >= clip.left && px < clip.right && py >= clip.top &&
                                py < clip.bottom;
            const int cell = inside ? (px - x) / width : 0;
            image.push_back(!inside                                             ? s.At(px, py)
                            : PatternInk(codes[cell], (px - x) % width, py - y) ? foreground
                                                                                : background);
        }
    return image;
}

TEST(Surface, GlyphsPaintTheFontsPixelsForEveryGlyphColourPairAndCut) {
    // The sixteen colours of the terminal's table, as the surface gets them.
    const COLORREF palette[16] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    // Every code once, the blank and the solid glyph away from the ends that the clip cuts.
    std::uint8_t codes[256];
    for (int cell = 0; cell < 256; ++cell)
        codes[cell] = std::uint8_t(cell + 37);
    // The console font's width with every colour pair; other widths, up to the largest, with a
    // few pairs (the same colours, and two that differ in every bit).
    const int widths[] = {8, 1, 3, 9, 16, 17, 31, 32};
    for (const int width : widths) {
        const int height = 7;
        TerminalFont font(width, height, 5);
        for (int code = 0; code < 256; ++code)
            for (int gy = 0; gy < height; ++gy)
                for (int gx = 0; gx < width; ++gx)
                    font.SetPixel(std::uint8_t(code), gx, gy, PatternInk(code, gx, gy));
        const int runWidth = 256 * width;
        Surface s(runWidth + 9, height + 8);
        // Each cut: where the run starts and the clip, at odd places: one cutting a cell at each
        // end and a row at top and bottom, one inside a single cell, one where the run starts
        // left of the surface.
        const struct {
            int x, y;
            TRect clip;
        } cuts[] = {
            {3, 5, {3 + width / 2 + 1, 6, 3 + runWidth - width / 2 - 1, 5 + height - 1}},
            {5, 1, {5 + 10 * width + 1, 0, 5 + 11 * width - 1, 100}},
            {-width - width / 2 - 1, 3, {-100, -100, 10000, 10000}},
        };
        std::vector<std::pair<Pixel, Pixel>> pairs;
        for (int f = 0; f < 16; ++f)
            for (int b = 0; b < 16; ++b)
                if (width == 8 || (f == b && f % 5 == 0) || f + b == 15)
                    pairs.push_back({PixelFromColor(palette[f]), PixelFromColor(palette[b])});
        for (const auto& cut : cuts) {
            for (const auto& [foreground, background] : pairs) {
                // The ring turned, so rows wrap in storage; every pixel then set apart.
                s.Scroll({0, 0, s.Width(), s.Height() - 1}, 0, -3);
                for (int py = 0; py < s.Height(); ++py)
                    s.Fill({0, py, s.Width(), py + 1}, PixelFromColor(RGB(1, 2, py)));
                const std::vector<Pixel> expected = ReferenceGlyphs(
                    s, cut.x, cut.y, width, height, codes, 256, foreground, background, cut.clip);
                s.DrawGlyphs(cut.x, cut.y, font, codes, 256, foreground, background, cut.clip);
                int wrong = 0, firstX = -1, firstY = -1;
                for (int py = 0; py < s.Height(); ++py)
                    for (int px = 0; px < s.Width(); ++px)
                        if (s.At(px, py) != expected[std::size_t(py * s.Width() + px)] &&
                            wrong++ == 0)
                            firstX = px, firstY = py;
                ASSERT_EQ(wrong, 0)
                    << "width " << width << ", run at " << cut.x << "," << cut.y << ", colours "
                    << std::hex << foreground << " on " << background << std::dec << ": first at "
                    << firstX << "," << firstY;
            }
        }
    }
}

// A run drawn where the same run, or something else, was drawn before, after every kind of
// change to those pixels in between: it shows exactly what it shows on a surface it is the first
// thing drawn on. (Cells that already show the run are left alone, so what they show must be
// known exactly.)
TEST(Surface, ARunDrawnAgainShowsItselfWhateverHappenedSince) {
    constexpr Pixel kGreen = PixelFromColor(RGB(0, 255, 0));
    constexpr int kCell = 4, kWidth = 48, kHeight = 16;
    TerminalFont font(kCell, kCell, 3);
    for (int code = 0; code < 256; ++code)
        for (int gy = 0; gy < kCell; ++gy)
            for (int gx = 0; gx < kCell; ++gx)
                if (code != ' ')
                    font.SetPixel(std::uint8_t(code), gx, gy, PatternInk(code, gx, gy));
    const std::uint8_t run[] = {'A', 'B', ' ', ' ', 'C', 0xDB, 'B', ' '};
    const std::uint8_t other[] = {'x', ' ', 'y', 'z', 'A', 'B'};
    constexpr int kCount = int(sizeof run);
    const TRect all{0, 0, kWidth, kHeight};
    struct Case {
        const char* name;
        int firstY, againY; // where the run is drawn first and again
        std::function<void(Surface&, TerminalFont&)> change;
    };
    const Case cases[] = {
        {"nothing", 4, 4, [](Surface&, TerminalFont&) {}},
        {"a fill in one cell", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.Fill({9, 5, 11, 6}, kGreen);
         }},
        {"a fill of the band", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.Fill({0, 4, kWidth, 8}, kBlue);
         }},
        {"a scroll of part of the width", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.Scroll({0, 0, 20, kHeight}, -2, 0);
         }},
        {"a scroll of every row but the band", 12, 12,
         [&](Surface& s, TerminalFont&) {
             s.Scroll({0, 0, kWidth, 12}, 0, -4);
         }},
        {"a scroll moving the row below up", 12, 8,
         [&](Surface& s, TerminalFont&) {
             s.Scroll({0, 0, kWidth, 12}, 0, -4);
         }},
        {"a scroll moving something else up", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.DrawGlyphs(4, 8, font, other, 6, kRed, kBlack, all);
             s.Scroll({0, 0, kWidth, 12}, 0, -4);
         }},
        {"a scroll by part of a cell", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.Scroll({0, 0, kWidth, 12}, 0, -3);
         }},
        {"a scroll down with rows kept above", 4, 8,
         [&](Surface& s, TerminalFont&) {
             s.Scroll({0, 4, kWidth, kHeight}, 0, 4);
         }},
        {"another run over half the band", 4, 4,
         [&](Surface& s, TerminalFont&) { s.DrawGlyphs(4, 6, font, other, 6, kRed, kBlack, all); }},
        {"another run on another grid", 4, 4,
         [&](Surface& s, TerminalFont&) { s.DrawGlyphs(6, 4, font, other, 6, kRed, kBlack, all); }},
        {"the run in other colours, its top half", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.DrawGlyphs(4, 4, font, run, kCount, kGreen, kBlack, {0, 0, kWidth, 6});
         }},
        {"the run in other colours, its first cell cut", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.DrawGlyphs(4, 4, font, run, kCount, kGreen, kBlack, {6, 0, kWidth, kHeight});
         }},
        {"the run in other colours", 4, 4,
         [&](Surface& s, TerminalFont&) {
             s.DrawGlyphs(4, 4, font, run, kCount, kBlue, kRed, all);
         }},
        {"a glyph of the font", 4, 4,
         [](Surface&, TerminalFont& f) { f.SetPixel('B', 1, 1, !f.Ink('B', 1, 1)); }},
        {"a new size", 4, 4, [](Surface& s, TerminalFont&) { s.Resize(kWidth, kHeight); }},
    };
    for (const Case& c : cases) {
        TerminalFont used = font;
        Surface s(kWidth, kHeight);
        s.Scroll({0, 0, kWidth, kHeight - 4}, 0, -7); // the ring starts turned
        s.DrawGlyphs(4, c.firstY, used, run, kCount, kRed, kBlue, all);
        c.change(s, used);
        s.DrawGlyphs(4, c.againY, used, run, kCount, kRed, kBlue, all);
        Surface fresh(kWidth, kHeight);
        fresh.DrawGlyphs(4, c.againY, used, run, kCount, kRed, kBlue, all);
        int wrong = 0;
        for (int y = c.againY; y < c.againY + kCell; ++y)
            for (int x = 4; x < 4 + kCount * kCell; ++x)
                wrong += s.At(x, y) != fresh.At(x, y);
        EXPECT_EQ(wrong, 0) << "after " << c.name;
    }
}

// A window that records what it is asked to paint and which timers fire when.
class Recorder : public TWindow {
public:
    explicit Recorder(Host& host) : TWindow(host) {}
    void Paint(DeviceContext&, const TRect& rect) override { painted.push_back(rect); }
    void WMGetMinMaxInfo(MinMaxInfo& info) override { info.MaxTrackSize = {100 + 8, 50 + 48}; }
    void WMTimer(unsigned id) override {
        fired.push_back({id, static_cast<FakeHost&>(host_).Now()});
        if (onTimer) onTimer(id);
    }
    std::vector<TRect> painted;
    std::vector<std::pair<unsigned, std::uint64_t>> fired;
    std::function<void(unsigned)> onTimer;
};

class FakeHostTest : public ::testing::Test {
protected:
    FakeHostTest() { host.Attach(&window); }
    FakeHost host{FakeHost::TestFont()};
    Recorder window{host};
};

TEST_F(FakeHostTest, PaintsTheBoundingBoxOfTheInvalidRegionOnce) {
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, 100, 50}));
    host.UpdateWindow();
    window.painted.clear();
    const TRect a{0, 0, 8, 16}, b{40, 16, 48, 32};
    host.InvalidateRect(&a, false);
    host.InvalidateRect(&b, false);
    host.UpdateWindow();
    host.UpdateWindow();
    ASSERT_EQ(window.painted.size(), 1u);
    EXPECT_EQ(window.painted[0], (TRect{0, 0, 48, 32}));
}

TEST_F(FakeHostTest, ScrollInvalidatesTheUncoveredBandWithErase) {
    host.UpdateWindow();
    host.ClearCalls();
    const TRect area{0, 0, 100, 34};
    host.ScrollWindow(0, -16, &area, nullptr);
    host.UpdateWindow();
    auto invalidations = host.CallsOf(HostCall::Kind::InvalidateRect);
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].rect, (TRect{0, 18, 100, 34}));
    EXPECT_TRUE(invalidations[0].flag);
}

TEST_F(FakeHostTest, TimersFireInTimeOrderAndRestartWhenSetAgain) {
    host.SetTimer(1, 50);
    host.SetTimer(2, 1000);
    host.Advance(120);
    host.SetTimer(1, 50); // restarts: next at 170
    host.Advance(1000);
    ASSERT_GE(window.fired.size(), 4u);
    EXPECT_EQ(window.fired[0], (std::pair<unsigned, std::uint64_t>{1, 50}));
    EXPECT_EQ(window.fired[1], (std::pair<unsigned, std::uint64_t>{1, 100}));
    EXPECT_EQ(window.fired[2], (std::pair<unsigned, std::uint64_t>{1, 170}));
    const auto second = std::find_if(window.fired.begin(), window.fired.end(),
                                     [](const auto& f) { return f.first == 2; });
    ASSERT_NE(second, window.fired.end());
    EXPECT_EQ(second->second, 1000u);
    EXPECT_EQ(host.Now(), 1120u);
}

TEST_F(FakeHostTest, KillingAnUnsetTimerDoesNothingAndHandlersMaySetTimers) {
    host.KillTimer(3);
    window.onTimer = [&](unsigned id) {
        if (id == 1) {
            host.KillTimer(1);
            host.SetTimer(4, 10);
        }
    };
    host.SetTimer(1, 50);
    host.Advance(75);
    EXPECT_FALSE(host.TimerSet(1));
    ASSERT_EQ(window.fired.size(), 3u);
    EXPECT_EQ(window.fired[1], (std::pair<unsigned, std::uint64_t>{4, 60}));
    EXPECT_EQ(window.fired[2], (std::pair<unsigned, std::uint64_t>{4, 70}));
}

TEST_F(FakeHostTest, TimersKeepFiringInsideAScriptedMessageBox) {
    host.SetTimer(1, 50);
    host.ScriptMessageBox([](FakeHost& h) {
        h.Advance(200);
        return IDCANCEL;
    });
    EXPECT_EQ(host.MessageBox("text", "KVTW 1.01", MB_OK | MB_ICONEXCLAMATION), IDCANCEL);
    EXPECT_EQ(window.fired.size(), 4u);
    EXPECT_EQ(host.MessageBox("again", "KVTW 1.01", MB_OK), IDOK) << "unscripted boxes answer OK";
    auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
    EXPECT_EQ(unsigned(boxes[0].a) & MB_ICONMASK, MB_ICONEXCLAMATION);
}
} // namespace

TEST(SurfaceHostZoom, FactorsAreWholeAndWithinWhatTheFontAllows) {
    struct Case {
        int width, height, asked, taken;
    };
    // A glyph row is at most 32 pixels, a glyph at most 64 rows.
    const Case cases[] = {{8, 16, 0, 1},  {8, 16, 3, 3}, {8, 16, 9, 4},
                          {12, 24, 4, 2}, {9, 14, 4, 3}, {32, 32, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " asked " +
                     std::to_string(c.asked));
        FakeHost host{TerminalFont(c.width, c.height, c.height - 4)};
        EXPECT_EQ(host.SetZoom(c.asked), c.taken);
        EXPECT_EQ(host.GetZoom(), c.taken);
        EXPECT_EQ(host.Font().Width(), c.width * c.taken);
        EXPECT_EQ(host.Font().Height(), c.height * c.taken);
        EXPECT_EQ(host.Font().Ascent(), (c.height - 4) * c.taken);
    }
}
