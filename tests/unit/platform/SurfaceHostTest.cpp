// The shared painting machinery: surface scrolling and glyph clipping, the invalid region, and
// the fake host's virtual clock.
#include "platform/fake/FakeHost.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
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
