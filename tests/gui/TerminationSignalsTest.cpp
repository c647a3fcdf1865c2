// SIGTERM, SIGINT and SIGHUP while boxes are open: the boxes close, the code that showed them
// runs out, then the main window closes through its consent and the main loop ends. Before
// the main loop (a box at start) the boxes close and the main loop is not entered.
#include "platform/qt/TerminationSignals.h"
#include "GuiFixture.h"
#include <csignal>

namespace gui {
namespace {

// What a command shows while the signal comes.
enum class Boxes {
    HelpFileMissing, // the help viewer's own box, which has no parent window
    Message,         // a message box of the program, on the main window
    Nested,          // a box opened from within another box's loop
    OneAfterAnother, // a second box after the first one closes
    Question,        // a Yes/No question: closing it answers No
};

struct SignalCase {
    const char* name;
    int signal;
    Boxes boxes;
};
void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminationSignalsTest : public GuiTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    // Raises the signal from within the loop of the box that is about to show, once it shows.
    void SignalInTheNextBox(int signal) {
        QTimer::singleShot(0, &host.Window(), [this, signal] {
            if (QApplication::activeModalWidget()) ++boxesSeenOpen;
            std::raise(signal);
        });
    }
    // Ends whatever is still open after a long while, so a failure shows and does not hang.
    void Guard() {
        QTimer::singleShot(10000, &host.Window(), [this] {
            guardFired = true;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            QCoreApplication::quit();
        });
    }
    void ShowBoxes(Boxes boxes, int signal) {
        const std::string missing = files / "missing.HLP";
        switch (boxes) {
        case Boxes::HelpFileMissing:
            SignalInTheNextBox(signal);
            host.WinHelp(missing.c_str(), HELP_INDEX);
            break;
        case Boxes::Message:
            SignalInTheNextBox(signal);
            answers.push_back(host.MessageBox("first", "KVTW 1.01", MB_OK));
            break;
        case Boxes::Nested:
            QTimer::singleShot(0, &host.Window(), [this, signal] {
                SignalInTheNextBox(signal);
                answers.push_back(host.MessageBox("inner", "KVTW 1.01", MB_OK));
            });
            answers.push_back(host.MessageBox("outer", "KVTW 1.01", MB_OK));
            break;
        case Boxes::OneAfterAnother:
            SignalInTheNextBox(signal);
            answers.push_back(host.MessageBox("first", "KVTW 1.01", MB_OK));
            answers.push_back(host.MessageBox("second", "KVTW 1.01", MB_OKCANCEL));
            break;
        case Boxes::Question:
            SignalInTheNextBox(signal);
            answers.push_back(host.MessageBox("Go on?", "KVTW 1.01", MB_YESNO));
            break;
        }
    }

    int boxesSeenOpen = 0;
    bool guardFired = false;
    std::vector<int> answers;
};

TEST_P(TerminationSignalsTest, InTheMainLoopTheBoxesCloseThenTheWindow) {
    const SignalCase& c = GetParam();
    TerminationSignals termination(&host.Window());
    bool commandDone = false;
    int closeRequestsWhenDone = -1;
    QTimer::singleShot(0, &host.Window(), [&] {
        ShowBoxes(c.boxes, c.signal);
        commandDone = true;
        closeRequestsWhenDone = window.closeRequests;
    });
    Guard();
    EXPECT_EQ(termination.Exec(), 0);

    EXPECT_FALSE(guardFired) << "the program ended only by the watchdog";
    EXPECT_EQ(boxesSeenOpen, 1);
    EXPECT_TRUE(commandDone);
    EXPECT_EQ(closeRequestsWhenDone, 0) << "the window closes after the command has run out";
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(termination.Requested());
    EXPECT_FALSE(host.Window().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.boxes == Boxes::OneAfterAnother) {
        EXPECT_EQ(answers, (std::vector<int>{IDOK, IDCANCEL})) << "the second box closed too";
    }
    if (c.boxes == Boxes::Question) {
        EXPECT_EQ(answers, std::vector<int>{IDNO});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminationSignalsTest,
    ::testing::Values(SignalCase{"TermDuringHelpBox", SIGTERM, Boxes::HelpFileMissing},
                      SignalCase{"IntDuringHelpBox", SIGINT, Boxes::HelpFileMissing},
                      SignalCase{"HupDuringHelpBox", SIGHUP, Boxes::HelpFileMissing},
                      SignalCase{"TermDuringMessage", SIGTERM, Boxes::Message},
                      SignalCase{"TermDuringNestedBoxes", SIGTERM, Boxes::Nested},
                      SignalCase{"TermBeforeAnotherBox", SIGTERM, Boxes::OneAfterAnother},
                      SignalCase{"TermDuringQuestion", SIGTERM, Boxes::Question}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminationSignalsTest, BeforeTheMainLoopTheBoxesCloseAndTheLoopIsNotEntered) {
    TerminationSignals termination(&host.Window());
    Guard();
    SignalInTheNextBox(SIGTERM);
    EXPECT_EQ(host.MessageBox("at start", "KVTW 1.01", MB_OK), IDOK);
    EXPECT_TRUE(termination.Requested());
    EXPECT_EQ(window.closeRequests, 0) << "the start goes on to its end first";
    // The start shows another box: it closes by itself.
    EXPECT_EQ(host.MessageBox("later at start", "KVTW 1.01", MB_OKCANCEL), IDCANCEL);
    EXPECT_FALSE(guardFired);

    EXPECT_EQ(termination.Exec(), 0);
    EXPECT_EQ(boxesSeenOpen, 1);
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_FALSE(host.Window().isVisible());
    EXPECT_FALSE(guardFired);
}

TEST_F(TerminationSignalsTest, WithoutABoxTheWindowClosesAtOnce) {
    TerminationSignals termination(&host.Window());
    QTimer::singleShot(0, &host.Window(), [] { std::raise(SIGTERM); });
    Guard();
    EXPECT_EQ(termination.Exec(), 0);
    EXPECT_FALSE(guardFired);
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_FALSE(host.Window().isVisible());
}

} // namespace
} // namespace gui
