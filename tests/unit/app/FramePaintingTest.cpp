// Painting by frames: the host's bytes are only interpreted as they come, UpdateWindow and the
// line feeds' scrolls are counted, and a frame brings the picture up to date at once. Whatever
// the stream and wherever the frames fall, the picture after a frame is exactly a fresh paint
// of the window's cells, in both emulations, at every zoom and in both palettes.
#include "app/TermWindow.h"
#include "link/ReceivePoll.h"
#include "platform/DeviceContext.h"
#include "support/MainWindowTest.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
std::string Esc(const std::string& rest) {
    return "\x1b" + rest;
}

// Pieces of streams for each emulation: text, colours, blanks, scrolls (one line and many),
// cursor moves, clears, edits; for VT also regions, wide characters and the alternate screen.
const std::vector<std::string> kAnsiPieces = {"abc",
                                              "Hello, world",
                                              "\r\n",
                                              "\n",
                                              "\n\n\n\n\n\n",
                                              "\r",
                                              "\b",
                                              "\t",
                                              "   ",
                                              "\xdb\xdb",
                                              std::string(85, 'w'),
                                              Esc("[K"),
                                              Esc("[2J"),
                                              Esc("[H"),
                                              Esc("[J"),
                                              Esc("[1J"),
                                              Esc("[0m"),
                                              Esc("[1m"),
                                              Esc("[7m"),
                                              Esc("[5m"),
                                              Esc("[12;70H"),
                                              Esc("[25;1H"),
                                              Esc("[A"),
                                              Esc("[3C"),
                                              Esc("[31m"),
                                              Esc("[42m"),
                                              Esc("[37;40m"),
                                              Esc("[s"),
                                              Esc("[u"),
                                              "\x0b",
                                              "\x0c"};
const std::vector<std::string> kVtPieces = {"abc",
                                            "Hello, world",
                                            "\r\n",
                                            "\n",
                                            "\n\n\n\n\n\n\n\n",
                                            "\r",
                                            "\b",
                                            "\t",
                                            "\xe6\x97\xa5\xe6\x9c\xac",
                                            "\xe2\x94\x80\xe2\x96\x88",
                                            std::string(85, 'w'),
                                            Esc("[K"),
                                            Esc("[2J"),
                                            Esc("[H"),
                                            Esc("[J"),
                                            Esc("[0m"),
                                            Esc("[1m"),
                                            Esc("[7m"),
                                            Esc("[4m"),
                                            Esc("[9m"),
                                            Esc("[38;5;202m"),
                                            Esc("[48;2;10;80;200m"),
                                            Esc("[12;70H"),
                                            Esc("[24;1H"),
                                            Esc("[A"),
                                            Esc("[3C"),
                                            Esc("[5;15r"),
                                            Esc("[r"),
                                            Esc("[2S"),
                                            Esc("[T"),
                                            Esc("[3L"),
                                            Esc("[2M"),
                                            Esc("[4@"),
                                            Esc("[2P"),
                                            Esc("[?1049h"),
                                            Esc("[?1049l"),
                                            Esc("[?25l"),
                                            Esc("[?25h"),
                                            Esc("[?5h"),
                                            Esc("[?5l"),
                                            Esc("M"),
                                            Esc("D")};

class FramePaintingTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    FramePaintingTest() {
        StartWindow();
        if (GetParam()) window.WMCommand(MenuId::EmulationVt);
        host.SetFramePainting(true);
    }
    void Receive(const std::string& bytes) {
        line.PeerSend(bytes);
        host.Advance(ReceivePoller::kPollIntervalMs);
    }
    // The pixels of the client area where the picture after a frame differs from the window's
    // cells painted afresh into a surface of their own.
    int FrameDifferences() {
        host.PaintFrame();
        const Surface& framed = host.GetSurface();
        const TRect client = host.GetClientRect();
        Surface fresh(framed.Width(), framed.Height());
        DeviceContext dc(fresh, host.GetOemFixedFont(), client);
        window.Paint(dc, client);
        int different = 0;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x)
                different += framed.At(x, y) != fresh.At(x, y);
        return different;
    }
};

TEST_P(FramePaintingTest, ThePictureAfterEveryFrameIsAFreshPaintOfTheCells) {
    const std::vector<std::string>& pieces = GetParam() ? kVtPieces : kAnsiPieces;
    std::mt19937 random(29);
    for (int zoom = 1; zoom <= 4; ++zoom) {
        for (const bool vga : {false, true}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + (vga ? ", VGA colours" : ""));
            if (window.UsesVgaColours() != vga) window.WMCommand(MenuId::VgaColours);
            for (int poll = 0; poll < 120; ++poll) {
                std::string bytes;
                // A few bytes (a line or two scrolling in), or a batch's worth and more.
                const std::size_t size = random() % 2 ? 1 + random() % 30 : 50 + random() % 1500;
                while (bytes.size() < size)
                    bytes += pieces[random() % pieces.size()];
                Receive(bytes);
                // Frames fall anywhere: after some polls, or only after several.
                if (random() % 3 == 0) {
                    ASSERT_EQ(FrameDifferences(), 0) << "after poll " << poll;
                }
            }
            ASSERT_EQ(FrameDifferences(), 0);
        }
        window.WMCommand(MenuId::ZoomIn);
    }
}

TEST_P(FramePaintingTest, PollsPaintNothingUntilTheFrame) {
    host.PaintFrame();
    const Surface before = host.GetSurface();
    Receive("first line\r\n" + std::string(40, '\n') + "last line");
    const Surface& now = host.GetSurface();
    const TRect client = host.GetClientRect();
    int changed = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            changed += now.At(x, y) != before.At(x, y);
    EXPECT_EQ(changed, 0) << "the picture waits for the frame";
    EXPECT_TRUE(host.FramePending());
    EXPECT_EQ(FrameDifferences(), 0);
    EXPECT_FALSE(host.FramePending());
}

TEST_P(FramePaintingTest, AScrollCarriesWhatWasWrittenBeforeItInOneFrame) {
    // Text written far from the cursor, then the screen scrolled under it in the same frame
    // (twice, so the scrolls add up): the text is drawn where the scrolls put it.
    const std::string scroll = GetParam() ? Esc("[S") : Esc("[25;1H") + "\n";
    Receive(Esc("[2J") + Esc("[25;1H") + "bottom");
    ASSERT_EQ(FrameDifferences(), 0);
    for (int round = 0; round < 3; ++round) {
        Receive(Esc("[6;1Hhello ") + std::to_string(round) + Esc("[25;1H") + scroll + scroll);
        ASSERT_EQ(FrameDifferences(), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(BothEmulations, FramePaintingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Vt") : std::string("Ansi");
                         });
} // namespace
