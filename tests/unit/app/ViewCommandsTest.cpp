// The View menu's commands: zoom (cells, size limits, painting, caret, word pick) and the palette.
#include "support/MainWindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Checks zoom and palette on a fake host whose surface can be read pixel by pixel. Feed hands
// bytes straight to the terminal's parser, so only the word pick test, which sends what it picks,
// opens a port. A command has to change the host, the window and the stored settings together, and
// the tests compare all three. Limits and At only read results back.
class ViewCommandsTest : public MainWindowTest {
protected:
    void Feed(const std::string& bytes) {
        // The length is passed as 16 bits, so bytes must hold at most 65535 characters; the cast
        // would drop the rest of a larger size.
        window.AnsiBuf(std::uint16_t(bytes.size()),
                       reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    MinMaxInfo Limits() {
        MinMaxInfo info{};
        window.WMGetMinMaxInfo(info);
        return info;
    }
    Pixel At(int x, int y) const { return host.GetSurface().At(x, y); }
};

TEST_F(ViewCommandsTest, ZoomScalesTheCellsAndTheSizeLimitsByWholeFactors) {
    StartWindow();
    struct Step {
        unsigned command;
        int zoom; // what the command leaves
    };
    // Each step starts from the zoom the one before it left. The repeated 4 shows the upper stop,
    // ZoomOut at 1 the lower one, and ZoomNormal goes from 3 straight to 1.
    const Step steps[] = {
        {MenuId::ZoomIn, 2},  {MenuId::ZoomIn, 3},  {MenuId::ZoomIn, 4},
        {MenuId::ZoomIn, 4},  {MenuId::ZoomOut, 3}, {MenuId::ZoomNormal, 1},
        {MenuId::ZoomOut, 1}, {MenuId::ZoomIn, 2},  {MenuId::ZoomNormal, 1},
    };
    // The fake host's frame is 4 pixels each side, its caption and menu 20 pixels each.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.command) + " to " + std::to_string(step.zoom));
        window.WMCommand(step.command);
        EXPECT_EQ(host.GetZoom(), step.zoom);
        EXPECT_EQ(records.Settings.View.Zoom, step.zoom) << "kept for Save Settings";
        EXPECT_EQ(window.CharWidth, 8 * step.zoom);
        EXPECT_EQ(window.CharHeight, 16 * step.zoom);
        const MinMaxInfo limits = Limits();
        // The frame, caption and menu do not scale. At zoom 2 the window is 1280 + 8 by 800 + 48,
        // that is 1288 by 848, while the client area is 1280 by 800.
        const TPoint largest{80 * 8 * step.zoom + 8, 25 * 16 * step.zoom + 48};
        EXPECT_EQ(limits.MaxTrackSize, largest);
        EXPECT_EQ(limits.MaxSize, largest);
        EXPECT_EQ(host.MaxClientSize(), (TPoint{640 * step.zoom, 400 * step.zoom}));
        EXPECT_EQ(host.GetSurface().Width(), 640 * step.zoom);
        EXPECT_EQ(host.GetSurface().Height(), 400 * step.zoom);
    }
}

TEST_F(ViewCommandsTest, TheProfilesZoomAndPaletteApplyAtStart) {
    records.Settings.View.Zoom = 3;
    records.Settings.View.VgaColours = 1;
    StartWindow();
    EXPECT_EQ(host.GetZoom(), 3);
    EXPECT_EQ(window.CharWidth, 24);
    EXPECT_TRUE(window.UsesVgaColours());
    EXPECT_EQ(host.MenuChecked(MenuId::VgaColours), true);
}

TEST_F(ViewCommandsTest, AZoomedScreenIsTheNormalOneWithEveryPixelABlock) {
    StartWindow();
    Feed("\x1b[1;33;44mKVTW\x1b[0m plain \x1b[31mred\r\n\x1b[7m inverse ");
    host.UpdateWindow();
    // A copy, not a reference: the host's own surface is repainted at the new size below, and this
    // one has to keep the picture at zoom 1.
    const Surface normal = host.GetSurface();
    for (int zoom : {2, 4}) {
        SCOPED_TRACE(zoom);
        host.SetZoom(zoom);
        host.UpdateWindow();
        // The first two rows of cells, where the text is, and a blank cell beyond it.
        for (int y = 0; y < 2 * 16 * zoom; ++y)
            for (int x = 0; x < 20 * 8 * zoom; ++x)
                ASSERT_EQ(At(x, y), normal.At(x / zoom, y / zoom)) << x << "," << y;
    }
}

TEST_F(ViewCommandsTest, CaretAndWordPickFollowTheZoomedCells) {
    StartWindow();
    OpenPort();
    Feed("say hello world");
    window.GotoXY(5, 6);
    window.WMCommand(MenuId::ZoomIn);
    const FakeHost::CaretState& caret = host.Caret();
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.x, 5 * 16);
    // At zoom 2 a cell is 16 by 32, so row 6 starts at 192 and the caret at 216. The offset 24 is
    // 12 doubled.
    EXPECT_EQ(caret.y, 6 * 32 + 24) << "on the scaled baseline";
    EXPECT_EQ(caret.width, 16);
    EXPECT_EQ(caret.height, 4) << "as much thicker as the glyphs";

    // Empties the line, so that what is read after each click is the picked word alone.
    line.TakeSent();
    // Column 11 ("w" of world) at twice the size: x 176..191, y 0..31.
    window.WMLButtonDown({11 * 16 + 3, 20});
    EXPECT_EQ(line.TakeSent(), "world");
    // x is 95 and y is 31, so 95 / 16 gives column 5 and 31 / 32 gives row 0. One pixel further
    // right or down would be another cell.
    window.WMLButtonDown({5 * 16 + 15, 31}); // the last pixel of "hello"'s second cell
    EXPECT_EQ(line.TakeSent(), "hello");
}

TEST_F(ViewCommandsTest, VgaColoursRepaintTheWholeScreenAtOnce) {
    StartWindow();
    // A full block in blue on black, then a blank on blue, one in every row.
    for (int row = 0; row < 25; ++row)
        Feed("\x1b[" + std::to_string(row + 1) + ";1H\x1b[34m\xdb\x1b[44m \x1b[0m");
    host.UpdateWindow();
    struct Case {
        bool vga;
        COLORREF blue;
    };
    for (const Case& c : {Case{true, RGB(0, 0, 170)}, Case{false, RGB(0, 0, 65)}}) {
        SCOPED_TRACE(c.vga);
        // The same command switches both ways: the first pass turns the VGA colours on, the second
        // turns them off again.
        window.WMCommand(MenuId::VgaColours);
        EXPECT_EQ(window.UsesVgaColours(), c.vga);
        EXPECT_EQ(host.MenuChecked(MenuId::VgaColours), c.vga);
        EXPECT_EQ(records.Settings.View.VgaColours, c.vga ? 1 : 0);
        // No UpdateWindow is called after the command, so an area still waiting to be painted
        // would show up here.
        EXPECT_TRUE(host.InvalidBounds().IsEmpty()) << "painted by the command itself";
        for (int row = 0; row < 25; ++row) {
            // Pixel 3 lies in the full block, pixel 11 in the blank on blue, and pixel 19 in an
            // untouched cell that must stay black under both palettes.
            EXPECT_EQ(At(3, row * 16 + 3), PixelFromColor(c.blue)) << "ink, row " << row;
            EXPECT_EQ(At(8 + 3, row * 16 + 3), PixelFromColor(c.blue)) << "background";
            EXPECT_EQ(At(16 + 3, row * 16 + 3), PixelFromColor(RGB(0, 0, 0)));
        }
    }
}

TEST(VgaColorTable, TheSixteenVgaColoursInTheStandardTablesOrder) {
    // ANSI red (31) and blue (34) land on entries 4 and 1 in both tables.
    EXPECT_EQ(ColorTable[4], RGB(65, 0, 0));
    // ANSI counts red as 1 and blue as 4, while these tables have blue at 1 and red at 4, so bits
    // 0 and 2 of the colour number change places.
    EXPECT_EQ(VgaColorTable[4], RGB(170, 0, 0));
    EXPECT_EQ(VgaColorTable[1], RGB(0, 0, 170));
    EXPECT_EQ(VgaColorTable[6], RGB(170, 85, 0)) << "brown, not dark yellow";
    EXPECT_EQ(VgaColorTable[8], RGB(85, 85, 85));
    EXPECT_EQ(VgaColorTable[15], RGB(255, 255, 255));
}
} // namespace
