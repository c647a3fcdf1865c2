#pragma once
#include "platform/fake/FakeHost.h"
#include "terminal/AnsiWindow.h"
#include <cstring>

// The picture of window's cells painted from nothing: a second window on a new fake host with
// font, holding the same characters, attributes and colour table, painted whole once. What the
// window's own paints, scrolls and batches have left on its surface must be exactly this.
inline Surface FreshPicture(const TAnsiWindow& window, const TerminalFont& font) {
    struct NoReplies : ReplySink {
        void SendReply(const std::uint8_t*, int) override {}
    } replies;
    MapScreens maps;
    FakeHost host{font};
    TAnsiWindow fresh(host, replies, maps);
    host.Attach(&fresh);
    fresh.ResetTerminal();
    std::memcpy(fresh.ScreenChars, window.ScreenChars, sizeof fresh.ScreenChars);
    std::memcpy(fresh.ScreenAttrs, window.ScreenAttrs, sizeof fresh.ScreenAttrs);
    fresh.UseVgaColours(window.UsesVgaColours());
    host.InvalidateRect(nullptr, false);
    host.UpdateWindow();
    host.Attach(nullptr);
    return host.GetSurface();
}

// The pixels of the 80 x 25 cells of cellWidth x cellHeight where a and b differ.
inline int DifferentCellPixels(const Surface& a, const Surface& b, int cellWidth, int cellHeight) {
    int different = 0;
    for (int y = 0; y < kScreenRows * cellHeight; ++y)
        for (int x = 0; x < kScreenColumns * cellWidth; ++x)
            different += a.At(x, y) != b.At(x, y);
    return different;
}
