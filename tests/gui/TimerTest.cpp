// The window's timers on Qt's event loop: they fire inside message boxes, coalesce when the
// program is busy, restart when set again.
#include "GuiFixture.h"
#include <QAbstractButton>
#include <chrono>
#include <thread>
#include <unistd.h>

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

// A pipe stands in for a port: the wake watches its read end.
class WakeTest : public TimerTest {
protected:
    void SetUp() override {
        TimerTest::SetUp();
        ASSERT_EQ(pipe(ends), 0);
    }
    void TearDown() override {
        host.KillTimer(3);
        host.WakeTimerOnInput(3, -1);
        for (int& end : ends)
            if (end >= 0) close(end);
    }
    void Arrive() { ASSERT_EQ(write(ends[1], "x", 1), 1); }
    // What is waiting is read, as a step would.
    void Take() {
        char byte;
        ASSERT_EQ(read(ends[0], &byte, 1), 1);
    }
    int ends[2] = {-1, -1};
};

TEST_F(WakeTest, InputFiresTheTimerAtOnceAndOnlyOncePerWake) {
    host.SetTimer(3, 600000);
    host.WakeTimerOnInput(3, ends[0]);
    QApplication::processEvents();
    EXPECT_EQ(window.Count(3), 0) << "nothing has arrived";

    Arrive();
    EXPECT_TRUE(WaitUntil([&] { return window.Count(3) == 1; }));
    Take();
    Arrive(); // the wake was used up: this waits for the timer's own interval
    QApplication::processEvents();
    EXPECT_EQ(window.Count(3), 1);

    host.WakeTimerOnInput(3, ends[0]); // given again, it sees what already waits
    EXPECT_TRUE(WaitUntil([&] { return window.Count(3) == 2; }));
    Take();

    host.WakeTimerOnInput(3, ends[0]);
    host.KillTimer(3); // a killed timer is not woken
    Arrive();
    QApplication::processEvents();
    EXPECT_EQ(window.Count(3), 2);
}

TEST_F(WakeTest, AHandleThatHungUpWakesNothing) {
    host.SetTimer(3, 600000);
    host.WakeTimerOnInput(3, ends[0]);
    close(ends[1]);
    ends[1] = -1;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(window.Count(3), 0);
}

} // namespace
} // namespace gui
