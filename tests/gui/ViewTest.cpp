// The View menu on the real Qt host: its shortcut keys, the zoomed picture on the screen (sharp at
// any device pixel ratio), and clicks, caret and progress display at a zoom.
#include "GuiFixture.h"
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <set>

namespace gui {
namespace {

// Each test feeds bytes or replays commands on the fixture's window, then compares widget sizes
// and painted pixels with whole cells: 8 by 16 pixels at normal zoom, 16 by 32 at zoom 2. Layout
// and painting go through the event loop, so Settle has to run between a change and its
// measurement.
class ViewTest : public GuiTest {
protected:
    // The window's own command, past the recording.
    void Zoom(unsigned command) {
        window.TTermWindow::WMCommand(command);
        Settle();
    }
    // The screen as Qt paints it onto a device of the given pixel ratio.
    QImage Rendered(qreal ratio) {
        const QSize logical = Terminal().size();
        QImage image(QSize(int(logical.width() * ratio), int(logical.height() * ratio)),
                     QImage::Format_RGB32);
        // With the ratio set, render paints in logical coordinates and the image holds ratio times
        // as many pixels each way.
        image.setDevicePixelRatio(ratio);
        // Magenta is not among ScreenColours, so a pixel the widget leaves unpainted fails the
        // colour check.
        image.fill(Qt::magenta);
        Terminal().render(&image);
        return image;
    }
    // The colours the screen may show: black and the three fed below.
    static std::set<QRgb> ScreenColours() {
        return {qRgb(0, 0, 0), qRgb(255, 255, 0), qRgb(0, 0, 65), qRgb(161, 161, 161)};
    }
    void FeedText() {
        host.DestroyCaret();
        // Bold yellow on blue, then default grey on black, then the solid block and three shades,
        // whose fine dots would show blending first. The text fills 19 cells, within the 20
        // columns that the pixel loops scan.
        Feed("\x1b[1;33;44mKVTW zoom\x1b[0m text \xdb\xb0\xb1\xb2");
    }
};

TEST_F(ViewTest, ControlKeysChooseTheViewCommandsAndPlainOnesAreTyped) {
    struct Case {
        int key;
        const char* text;
        unsigned command;
    };
    const Case cases[] = {{Qt::Key_Equal, "=", MenuId::ZoomIn},
                          {Qt::Key_Minus, "-", MenuId::ZoomOut},
                          {Qt::Key_0, "0", MenuId::ZoomNormal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.commands.clear();
        window.chars.clear();
        Key(c.key, Qt::ControlModifier, c.text);
        EXPECT_EQ(window.commands, std::vector<unsigned>{c.command});
        EXPECT_TRUE(window.chars.empty()) << "a shortcut types nothing";
        window.commands.clear();
        Key(c.key, Qt::NoModifier, c.text);
        EXPECT_TRUE(window.commands.empty());
        EXPECT_EQ(window.chars, std::vector<std::uint8_t>{std::uint8_t(c.text[0])});
        // A shortcut must not move the focus away, or the next key would miss the terminal.
        EXPECT_TRUE(Terminal().hasFocus());
    }
}

TEST_F(ViewTest, TheZoomedWindowShowsAllItsCellsEachPixelAnEvenBlock) {
    FeedText();
    Zoom(MenuId::ZoomIn);
    ASSERT_EQ(host.GetZoom(), 2);
    // availableGeometry has to hold the window with its frame, while size() leaves the frame out,
    // hence the subtraction.
    const QSize frame = host.Window().frameGeometry().size() - host.Window().size();
    const QSize room = host.Window().screen()->availableGeometry().size() - frame;
    const QSize grown = QSize(80 * 16 + host.GetSystemMetrics(SystemMetric::CxVScroll),
                              25 * 32 + host.Window().menuBar()->height())
                            .boundedTo(room);
    EXPECT_EQ(host.Window().size(), grown) << "grown to the zoomed cells, as the screen allows";
    host.Window().resize(5000, 4000);
    Settle();
    EXPECT_EQ(Terminal().size(), QSize(80 * 16, 25 * 32)) << "and never beyond them";
    // Maximised on a screen smaller than the zoomed cells, the screen sets the bound.
    host.Window().showMaximized();
    Settle();
    EXPECT_LE(Terminal().width(), 80 * 16);
    EXPECT_LE(Terminal().height(), 25 * 32);
    EXPECT_EQ(host.GetClientRect(), (TRect{0, 0, Terminal().width(), Terminal().height()}));

    host.DestroyCaret(); // placed again on the zoomed cells
    Settle();
    const QImage image = Grab();
    const std::set<QRgb> colours = ScreenColours();
    // Steps through the top left pixel of each 2 by 2 block and compares the other three with it,
    // over one zoomed text row and 20 columns.
    for (int y = 0; y < 32; y += 2)
        for (int x = 0; x < 20 * 16; x += 2) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(colours.count(pixel)) << x << "," << y;
            ASSERT_EQ(image.pixel(x + 1, y), pixel) << x << "," << y;
            ASSERT_EQ(image.pixel(x, y + 1), pixel) << x << "," << y;
            ASSERT_EQ(image.pixel(x + 1, y + 1), pixel) << x << "," << y;
        }
    EXPECT_EQ(QColor(image.pixel(3, 20)).name(), "#000041") << "a row of the blue background";
}

// On a 1920 x 1080 screen the 8 x 16 cells fit twice their size (1280 x 800) but not three times
// (1920 x 1200): Zoom In stops at two and is grayed there, so no row is ever out of view.
TEST_F(ViewTest, TheZoomStopsWhereTheWholeScreenNoLongerFits) {
    ASSERT_EQ(host.Window().screen()->availableGeometry().size(), QSize(1920, 1080));
    QAction* zoomIn = host.Window().CommandAction(MenuId::ZoomIn);
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_TRUE(zoomIn->isEnabled());
    for (int i = 0; i < 3; ++i)
        Zoom(MenuId::ZoomIn);
    EXPECT_EQ(host.GetZoom(), 2);
    EXPECT_FALSE(zoomIn->isEnabled()) << "what does not fit is grayed";
    EXPECT_EQ(Terminal().size(), QSize(80 * 16, 25 * 32)) << "every cell in view";
    EXPECT_LE(host.Window().frameGeometry().height(), 1080);
    Zoom(MenuId::ZoomOut);
    EXPECT_EQ(host.GetZoom(), 1);
    EXPECT_TRUE(zoomIn->isEnabled());
}

TEST_F(ViewTest, HighDensityScreensGetWholeDevicePixelsNeverBlendedOnes) {
    FeedText();
    const std::set<QRgb> colours = ScreenColours();
    const QImage surface = Grab();
    for (qreal ratio : {2.0, 3.0, 1.5}) {
        SCOPED_TRACE(ratio);
        const QImage image = Rendered(ratio);
        // At 1.5 device pixels do not divide evenly among logical ones, so only the colours are
        // checked. At 3, device pixels 0 to 2 must all equal surface pixel 0.
        const bool whole = ratio == int(ratio);
        for (int y = 0; y < int(32 * ratio); ++y)
            for (int x = 0; x < int(20 * 8 * ratio); ++x) {
                ASSERT_TRUE(colours.count(image.pixel(x, y))) << "blended at " << x << "," << y;
                if (whole) {
                    ASSERT_EQ(image.pixel(x, y), surface.pixel(int(x / ratio), int(y / ratio)))
                        << x << "," << y;
                }
            }
    }
}

TEST_F(ViewTest, ClicksAndTheCaretLandOnTheZoomedCells) {
    Feed("say hello world");
    Zoom(MenuId::ZoomIn);
    // x is 179 and y is 20: column 11 of row 0, the "o" of "world". Taken as unzoomed pixels, they
    // would give column 22 of row 1, which is empty.
    Click(Terminal(), Qt::LeftButton, QPointF(11 * 16 + 3, 20));
    ASSERT_EQ(window.leftClicks.size(), 1u);
    // Drops whatever was sent before, so that the next TakeSent returns only what the click sends.
    line.TakeSent();
    state.MouseEnabled = true;
    // The recorded click is replayed into the window's own handler, so the position under test is
    // the one the host delivered.
    window.TTermWindow::WMLButtonDown(window.leftClicks[0]);
    EXPECT_EQ(line.TakeSent(), "world") << "the word under the pointer, in zoomed pixels";

    window.GotoXY(5, 6);
    Settle();
    const TerminalWidget::Caret& caret = Terminal().CaretState();
    EXPECT_TRUE(caret.visible);
    // Column 5, row 6 starts at x 80, y 192; the caret lies CharAscent below that, one zoomed cell
    // wide.
    EXPECT_EQ(caret.rect, QRect(5 * 16, 6 * 32 + window.CharAscent, 16, 4));
    EXPECT_EQ(window.CharAscent, 2 * FakeHost::TestFont().Ascent());
}

TEST_F(ViewTest, TheProgressDisplayLeavesTheZoomedCellsTheirRows) {
    Zoom(MenuId::ZoomIn);
    host.Window().resize(5000, 4000); // larger than the screen allows at first
    Settle();
    host.ShowProgress(40, "40 % of 1000 bytes");
    Settle();
    ASSERT_NE(host.ProgressBar(), nullptr);
    EXPECT_TRUE(host.ProgressBar()->isVisible());
    // The bar must take its height from outside the terminal, or the 25 rows would no longer fit.
    EXPECT_EQ(Terminal().size(), QSize(80 * 16, 25 * 32));
    Zoom(MenuId::ZoomNormal);
    EXPECT_EQ(Terminal().size(), QSize(80 * 8, 25 * 16));
    host.ShowProgress(0, nullptr);
    Settle();
    EXPECT_EQ(Terminal().size(), QSize(80 * 8, 25 * 16));
    // 640 by 400 is 80 by 25 normal cells. The height adds only the menu bar, so the space the
    // progress bar used must have been given back.
    EXPECT_EQ(host.Window().size(), QSize(640 + host.GetSystemMetrics(SystemMetric::CxVScroll),
                                          400 + host.Window().menuBar()->height()));
}

} // namespace
} // namespace gui
