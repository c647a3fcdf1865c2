// What the terminal widget shows: the surface's colours, the caret on top, and the size limits
// the window keeps to.
#include "GuiFixture.h"
#include <QColor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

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

// What the window has shown on the screen, as opposed to what the widget would paint now.
QImage OnScreen(QWidget& widget) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(widget.window()->winId());
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return shot.copy(QRect(at, widget.size())).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(TerminalWidgetTest, EverythingOneBatchChangesReachesTheScreen) {
    // Cells far apart, written one by one in one batch (their bounds grow every way), a caret
    // that moves, a scroll, and a second batch that changes only a corner: each time the screen
    // shows exactly what the surface holds.
    const std::string batches[] = {
        "\x1b[13;40H\x1b[41mA\x1b[1;1HB\x1b[25;80H\x1b[42mC\x1b[2;79HD\x1b[24;2HE\x1b[0m",
        "\x1b[25;1H\x1b[44mline\r\nnext\x1b[0m",
        "\x1b[1;80H\x1b[43mZ\x1b[0m\x1b[10;10H",
    };
    for (const std::string& batch : batches) {
        Feed(batch);
        // The screen gets at most a picture a frame: a batch right after another one shows
        // when the frame ends.
        QElapsedTimer frame;
        frame.start();
        while (frame.elapsed() < 3 * 8)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        Settle();
        const QImage shown = OnScreen(Terminal());
        const QImage painted = Grab();
        ASSERT_EQ(shown.size(), painted.size());
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                wrong += shown.pixel(x, y) != painted.pixel(x, y);
        EXPECT_EQ(wrong, 0) << "after " << batch.size() << " bytes";
    }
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
    EXPECT_EQ(host.Window().size(), full + QSize(host.GetSystemMetrics(SystemMetric::CxVScroll),
                                                 host.Window().menuBar()->height()))
        << "the window holds the menu bar, the cells and the scroll bar, nothing more";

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
