// What the terminal widget shows: the surface's colours, the caret on top, and the size limits
// the window keeps to.
#include "GuiFixture.h"
#include <QColor>
#include <QMenuBar>

namespace gui {
namespace {

std::string Rgb(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

class TerminalWidgetTest : public GuiTest {
protected:
    int CellWidth() const { return window.CharWidth; }
    int CellHeight() const { return window.CharHeight; }
};

TEST_F(TerminalWidgetTest, AttributeColoursReachTheScreen) {
    host.DestroyCaret();
    Feed("\x1b[1;33;44m\xdb \x1b[0m");
    ASSERT_EQ(window.ScreenAttrs[0][0], 0x1E);
    const QImage image = Grab();
    const int middle = CellHeight() / 2;
    EXPECT_EQ(Rgb(image, 0, middle), "255,255,0") << "full block in yellow";
    EXPECT_EQ(Rgb(image, CellWidth() - 1, CellHeight() - 1), "255,255,0");
    EXPECT_EQ(Rgb(image, CellWidth(), middle), "0,0,65") << "blank on dark blue";
    EXPECT_EQ(Rgb(image, 2 * CellWidth() - 1, 0), "0,0,65");
    EXPECT_EQ(Rgb(image, 2 * CellWidth(), middle), "0,0,0") << "the rest is still black";
}

TEST_F(TerminalWidgetTest, ScrolledLinesMoveOnTheScreen) {
    host.DestroyCaret();
    Feed("\x1b[2;1H\xdb"); // a grey block on row 1
    Feed("\x1b[25;1H\n");  // a line feed on the last row scrolls
    host.DestroyCaret();
    Settle();
    const QImage image = Grab();
    EXPECT_EQ(Rgb(image, 0, 0), "161,161,161") << "the block moved up to row 0";
    EXPECT_EQ(Rgb(image, 0, CellHeight()), "0,0,0");
}

TEST_F(TerminalWidgetTest, CaretIsTwoPixelsOnTheBaselineWhileItExists) {
    Feed("\x1b[4;6H"); // row 3, column 5: GotoXY creates and shows the caret
    ASSERT_TRUE(Terminal().CaretState().visible);
    const int left = window.CurX * CellWidth();
    const int top = window.CurY * CellHeight() + window.CharAscent;
    QImage image = Grab();
    for (int x : {left, left + CellWidth() - 1}) {
        EXPECT_NE(Rgb(image, x, top), "0,0,0") << x;
        EXPECT_NE(Rgb(image, x, top + 1), "0,0,0") << x;
        EXPECT_EQ(Rgb(image, x, top - 1), "0,0,0") << "above the caret";
        EXPECT_EQ(Rgb(image, x, top + 2), "0,0,0") << "below the caret";
    }
    EXPECT_EQ(Rgb(image, left - 1, top), "0,0,0") << "left of the cell";
    EXPECT_EQ(Rgb(image, left + CellWidth(), top), "0,0,0") << "right of the cell";

    host.DestroyCaret();
    Settle();
    image = Grab();
    EXPECT_EQ(Rgb(image, left, top), "0,0,0");
    EXPECT_EQ(Rgb(image, left, top + 1), "0,0,0");
}

TEST_F(TerminalWidgetTest, CaretShowsOnALightBackgroundToo) {
    Feed("\x1b[47m\x1b[2J\x1b[1;1H"); // grey background everywhere, caret on the top left cell
    const QImage image = Grab();
    const int top = window.CharAscent;
    EXPECT_EQ(Rgb(image, 0, top - 1), "161,161,161");
    EXPECT_NE(Rgb(image, 0, top), "161,161,161");
}

TEST_F(TerminalWidgetTest, FirstSizeIsTheWholeScreenOfCells) {
    const QSize full(80 * CellWidth(), 25 * CellHeight());
    EXPECT_EQ(Terminal().size(), full);
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, full.width(), full.height()}));
}

TEST_F(TerminalWidgetTest, WindowNeverGrowsBeyondTheScreenOfCells) {
    const QSize full(80 * CellWidth(), 25 * CellHeight());
    host.Window().resize(4000, 3000);
    Settle();
    EXPECT_EQ(Terminal().size(), full);
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, full.width(), full.height()}));
    EXPECT_EQ(host.Window().size(), full + QSize(0, host.Window().menuBar()->height()))
        << "the window holds the menu bar and the cells, nothing more";

    host.Window().resize(300, 200);
    Settle();
    const QSize small = Terminal().size();
    EXPECT_LT(small.width(), full.width());
    EXPECT_LT(small.height(), full.height());
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, small.width(), small.height()}));

    host.Window().showMaximized();
    Settle();
    EXPECT_EQ(Terminal().size(), full) << "maximised: exactly 80 x 25 cells";
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, full.width(), full.height()}));
}

TEST_F(TerminalWidgetTest, GrowingTheWindowRepaintsTheCellsItUncovers) {
    host.DestroyCaret();
    host.Window().resize(300, 200);
    Settle();
    Feed("\x1b[25;80H\x1b[44m\xdb"); // bottom right cell, outside the small window
    host.DestroyCaret();
    host.Window().resize(4000, 3000);
    Settle();
    const QImage image = Grab();
    EXPECT_EQ(Rgb(image, 80 * CellWidth() - 1, 25 * CellHeight() - 1), "161,161,161");
}

} // namespace
} // namespace gui
