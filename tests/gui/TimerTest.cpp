// The window's timers on Qt's event loop: they fire inside message boxes, coalesce when the
// program is busy, restart when set again.
#include "GuiFixture.h"
#include <QAbstractButton>
#include <chrono>
#include <thread>

namespace gui {
namespace {

class TimerTest : public GuiTest {
protected:
    void SetUp() override { GuardAgainstStuckDialog(&host.Window()); }
    // Clicks OK of the open message box as soon as the event loop runs again.
    void CloseMessageBoxSoon() {
        QTimer::singleShot(0, &host.Window(), [this] {
            if (QMessageBox* box = OpenMessageBox()) {
                caption = box->windowTitle().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
    }
    std::string caption;
};

TEST_F(TimerTest, TimersKeepFiringWhileAMessageBoxIsOpen) {
    host.SetTimer(2, 1);
    host.KillTimer(2); // killed: never fires
    host.KillTimer(4); // was never set: nothing happens
    host.SetTimer(3, 10);
    host.SetTimer(3, 600000); // set again: the new interval counts from now
    window.onTimer = [this](unsigned id) {
        if (id == 1 && window.Count(1) == 3) CloseMessageBoxSoon();
    };
    host.SetTimer(1, 50);
    const int answer = host.MessageBox("Message", "KVTW 1.01", MB_OK | MB_ICONEXCLAMATION);
    host.KillTimer(1);

    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(caption, "KVTW 1.01");
    EXPECT_GE(window.Count(1), 3);
    EXPECT_EQ(window.Count(2), 0);
    EXPECT_EQ(window.Count(3), 0);
    EXPECT_EQ(window.Count(4), 0);
}

TEST_F(TimerTest, AHandlerThatOpensABoxSeesItsTimerFireInsideIt) {
    int nested = 0;
    bool inBox = false;
    window.onTimer = [&](unsigned id) {
        if (id != 2) return;
        if (!inBox) {
            inBox = true;
            host.MessageBox("Busy", "KVTW 1.01", MB_OK);
            host.KillTimer(2);
        } else if (++nested == 2) {
            host.KillTimer(2);
            CloseMessageBoxSoon();
        }
    };
    host.SetTimer(2, 20);
    EXPECT_TRUE(WaitUntil([&] { return inBox && !OpenMessageBox(); }));
    EXPECT_EQ(nested, 2) << "the timer fired again while its own handler's box was open";
}

TEST_F(TimerTest, ATimerDueManyTimesOverWhileBusyFiresOnce) {
    host.SetTimer(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // busy for many periods
    QApplication::processEvents();
    host.KillTimer(1);
    EXPECT_EQ(window.Count(1), 1);
}

} // namespace
} // namespace gui
