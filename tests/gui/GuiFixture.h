#pragma once
// The real Qt host with a main window that records the messages it gets, shown on the
// platform the tests run on (offscreen under CTest).
#include "DialogHelpers.h"
#include "app/MenuResource.h"
#include "app/TermWindow.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/TerminalWidget.h"
#include "support/ProgramFiles.h"
#include "support/TempDir.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Qt's own hook for synthetic key input (what QtTest drives): the event travels the whole way
// a real key does, shortcut map and focus chain included.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text,
                                    bool autoRepeat, ushort count);

namespace gui {

struct KeyDown {
    unsigned virtualKey;
    unsigned scanCode;
    bool repeat;
    bool operator==(const KeyDown&) const = default;
};

// The main window, recording its input, timer and command messages. Paint, caret and size
// limits are the terminal window's own.
class RecordingWindow : public TTermWindow {
public:
    using TTermWindow::TTermWindow;

    bool CanClose() override {
        ++closeRequests;
        return allowClose;
    }
    void WMSetFocus() override {
        ++focusCount;
        TTermWindow::WMSetFocus();
    }
    void WMTimer(unsigned id) override {
        timers.push_back(id);
        if (onTimer) onTimer(id);
    }
    bool WMKey(const KeyEvent& key) override {
        keys.push_back(key);
        return TTermWindow::WMKey(key);
    }
    void WMChar(std::uint8_t character) override { chars.push_back(character); }
    void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) override {
        keyDowns.push_back({virtualKey, scanCode, repeat});
    }
    void WMLButtonDown(TPoint point) override { leftClicks.push_back(point); }
    void WMRButtonDown(TPoint point) override { rightClicks.push_back(point); }
    void WMCommand(unsigned id) override { commands.push_back(id); }

    int Count(unsigned timerId) const {
        int n = 0;
        for (unsigned id : timers)
            n += id == timerId;
        return n;
    }

    std::vector<KeyEvent> keys;
    std::vector<std::uint8_t> chars;
    std::vector<KeyDown> keyDowns;
    std::vector<TPoint> leftClicks, rightClicks;
    std::vector<unsigned> timers, commands;
    std::function<void(unsigned)> onTimer;
    int focusCount = 0;
    int closeRequests = 0;
    bool allowClose = true;
};

// Lets the event loop run until condition holds; gives up after a generous bound, so that a
// failure shows as a failed expectation rather than a hang.
inline bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A press and release of button at the widget's point at, as the mouse sends them, after the
// pointer moved there.
inline void Click(QWidget& widget, Qt::MouseButton button, QPointF at) {
    const QPointF global = widget.mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

class GuiTest : public ::testing::Test {
protected:
    GuiTest() {
        host.Attach(&window);
        window.SetupWindow();
        for (unsigned id = 1; id <= HostTimers::kMaxTimerId; ++id)
            host.KillTimer(id); // tests set their own
        host.Show();
        WaitUntil([this] { return host.Window().isVisible() && QApplication::activeWindow(); });
        Settle();
    }
    ~GuiTest() override {
        host.Attach(nullptr);
        host.Window().hide();
    }

    TerminalWidget& Terminal() { return host.Terminal(); }
    QImage Grab() { return Terminal().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void Feed(const std::string& bytes) {
        window.AnsiBuf(std::uint16_t(bytes.size()),
                       reinterpret_cast<const std::uint8_t*>(bytes.data()));
        Settle();
    }
    // A key pressed and released on the main window, as the keyboard would.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
             bool repeat = false) {
        QWindow* handle = host.Window().windowHandle();
        qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text, repeat, 1);
        qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text, repeat, 1);
        Settle();
    }

    QtHost host{FakeHost::TestFont(), MainMenu()};
    MemoryLine line;
    // A map file beside the "program", so set-up finds one and shows no message box.
    TempDir files;
    ProgramRecords records = RecordsWithMapFile(files);
    TermState& state = records.State;
    RecordingWindow window{host, line, records};
};

} // namespace gui
