// The main window and the terminal widget on a client of their own, with no Qt host behind
// them: what they ask of the client, and what they hand the window it names.
#include "platform/qt/WidgetClient.h"
#include "platform/Surface.h"
#include "platform/fake/FakeHost.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/TerminalWidget.h"
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace gui {
namespace {

// Each test puts a TerminalWidget or MainWindow on a StubClient, drives it through Qt and reads
// back what was recorded. Input travels from the widget to the window that EventWindow() names,
// where ListeningWindow stores it; pixels travel the other way, from the client's surface to the
// widget. Tests that show or resize a widget call Settle() before reading the client's counters,
// because Qt may deliver such events through its queue. gtest builds a new fixture for each test,
// so records start empty.
constexpr unsigned kCommand = 40;
constexpr MenuEntry kFileItems[] = {{MenuEntry::Kind::Command, kCommand, "&Go", {}}};
constexpr MenuEntry kMenu[] = {{MenuEntry::Kind::Popup, 0, "&File", kFileItems}};

// The alpha byte is FF in both colours because QImage::pixel() on a Format_RGB32 image returns
// opaque values, and the tests compare them whole.
constexpr Pixel kShown = 0xFF102030u;   // what the surface holds at first
constexpr Pixel kPainted = 0xFF405060u; // what the window's Paint puts there

// A window that records what reaches it.
class ListeningWindow : public TWindow {
public:
    using TWindow::TWindow;
    bool CanClose() override {
        // Counted before the answer is given, so a refused close can be told from one that never
        // asked.
        ++closeRequests;
        return allowClose;
    }
    bool WMKey(const KeyEvent& key) override {
        keys.push_back(key.text);
        return true;
    }
    void WMCommand(unsigned id) override { commands.push_back(id); }
    void WMVScroll(ScrollRequest request, int position) override {
        if (request == ScrollRequest::ToPosition) positions.push_back(position);
    }

    bool allowClose = false;
    int closeRequests = 0;
    std::vector<std::u32string> keys;
    std::vector<unsigned> commands;
    std::vector<int> positions;
};

// A client whose window paints the whole invalid surface in one colour.
class StubClient : public WidgetClient {
public:
    StubClient() : surface(64, 32) { surface.Fill({0, 0, 64, 32}, kShown); }

    TWindow* EventWindow() const override { return window; }
    const Surface& ShownSurface() const override { return surface; }
    bool HasInvalid() const override { return invalid; }
    void PaintInvalid() override {
        ++paints;
        surface.Fill({0, 0, surface.Width(), surface.Height()}, kPainted);
        // HasInvalid() answers false from here until a test sets the flag again.
        invalid = false;
    }
    TRect ClientArea() override { return {0, 0, surface.Width(), surface.Height()}; }
    void ClientResized(int width, int height) override { sizes.emplace_back(width, height); }
    void FrameResized() override { ++frameResizes; }
    void PictureDue() override { ++pictures; }

    TWindow* window = nullptr;
    Surface surface;
    bool invalid = false;
    int paints = 0;
    int frameResizes = 0;
    int pictures = 0;
    std::vector<std::pair<int, int>> sizes;
};

// Repeats the pass so that events posted while others are handled get their turn too. It does not
// wait for timers that are not yet due.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class WidgetClientTest : public ::testing::Test {
protected:
    FakeHost host{FakeHost::TestFont()};
    // Built from host, so it must be declared after it.
    ListeningWindow window{host};
    StubClient client;
};

TEST_F(WidgetClientTest, APaintShowsTheSurfaceAfterTheWindowPaintedWhatItInvalidated) {
    struct Case {
        bool invalid;
        int paints;
        Pixel shown;
    };
    // With nothing invalid the surface keeps kShown and paints stays 0; with something invalid one
    // PaintInvalid() must run before the copy, giving 1 and kPainted.
    for (const Case& c : {Case{false, 0, kShown}, Case{true, 1, kPainted}}) {
        SCOPED_TRACE(c.invalid);
        StubClient fresh;
        fresh.invalid = c.invalid;
        TerminalWidget widget(fresh);
        widget.resize(64, 32);
        // grab() renders the widget without showing it. The pixels checked below, (0, 0) and (63,
        // 31), are opposite corners of the 64 x 32 picture.
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(fresh.paints, c.paints);
        EXPECT_EQ(image.pixel(0, 0), c.shown);
        EXPECT_EQ(image.pixel(63, 31), c.shown);
    }
}

TEST_F(WidgetClientTest, AnUpdateAsksForThePictureBeforeItIsPainted) {
    TerminalWidget widget(client);
    widget.resize(64, 32);
    widget.show();
    Settle();
    // Showing the widget may already have asked for pictures, so only the difference counts.
    const int before = client.pictures;
    widget.RequestUpdate(QRect(0, 0, 8, 8));
    Settle();
    EXPECT_EQ(client.pictures, before + 1);
}

TEST_F(WidgetClientTest, EachNewSizeOfTheWidgetIsReported) {
    TerminalWidget widget(client);
    // Both sizes tried below, 320 x 200 and 100 x 50, fit within this limit.
    widget.SetLargestSize({400, 300});
    widget.resize(64, 32);
    widget.show();
    Settle();
    for (const auto& [width, height] : {std::pair{320, 200}, std::pair{100, 50}}) {
        widget.resize(width, height);
        Settle();
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // reported.
        ASSERT_FALSE(client.sizes.empty());
        EXPECT_EQ(client.sizes.back(), std::pair(width, height));
    }
}

TEST_F(WidgetClientTest, KeysGoToTheClientsWindowWhileItNamesOne) {
    for (const bool attached : {true, false}) {
        SCOPED_TRACE(attached);
        window.keys.clear();
        client.window = attached ? &window : nullptr;
        TerminalWidget widget(client);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        // sendEvent() delivers before it returns, so no Settle() is needed.
        QApplication::sendEvent(&widget, &press);
        EXPECT_EQ(window.keys,
                  attached ? std::vector<std::u32string>{U"a"} : std::vector<std::u32string>{});
    }
}

TEST_F(WidgetClientTest, TheMainWindowHandsCommandsScrollingAndClosingToTheClientsWindow) {
    client.window = &window;
    MainWindow main(client, kMenu);
    main.show();
    Settle();

    ASSERT_NE(main.CommandAction(kCommand), nullptr);
    main.CommandAction(kCommand)->trigger();
    EXPECT_EQ(window.commands, std::vector<unsigned>{kCommand});

    // QScrollBar clamps its value to the range, so the range comes first; 7 lies within 0 to 10
    // and must arrive exactly once.
    main.ScrollBar().setRange(0, 10);
    main.ScrollBar().setValue(7);
    EXPECT_EQ(window.positions, std::vector<int>{7});

    EXPECT_FALSE(main.close()) << "the window said no";
    EXPECT_EQ(window.closeRequests, 1);
    window.allowClose = true;
    EXPECT_TRUE(main.close());
    // The second close asks the window again, so the earlier refusal was not remembered.
    EXPECT_EQ(window.closeRequests, 2);
}

TEST_F(WidgetClientTest, ANewSizeOfTheMainWindowIsReported) {
    MainWindow main(client, kMenu);
    main.show();
    Settle();
    const int before = client.frameResizes;
    // Growing from the current size guarantees a real change, whatever size the window was shown
    // at.
    main.resize(main.width() + 40, main.height() + 20);
    Settle();
    EXPECT_GT(client.frameResizes, before);
}

} // namespace
} // namespace gui
