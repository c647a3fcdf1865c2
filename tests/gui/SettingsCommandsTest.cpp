// The settings commands chosen from the real menu, on the real serial driver: the dialogs run
// with ModalActive set, and their follow-ups happen on real lines (the port reopened on a
// pseudo-terminal, a port held elsewhere reported, the modem fixture dialed, the current
// directory moved and restored).
#include "DialogHelpers.h"
#include "GuiFixture.h"
#include "lines/serial/TermiosComm.h"
#include "platform/FileSystem.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/DirectoryDialog.h"
#include "support/ModemProcess.h"
#include "support/ModemSettings.h"
#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <cctype>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace gui {
namespace {

// Acts on the modal widgets as they open, one step per widget, in order: what the user does in
// each dialog and message box. Steps run from a timer, inside the modal loops.
class ModalSteps {
public:
    ModalSteps() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
        GuardAgainstStuckDialog(&timer_);
    }
    template <class Widget> void Then(std::function<void(Widget&)> act) {
        steps_.push_back([act](QWidget* modal) {
            auto* widget = qobject_cast<Widget*>(modal);
            if (widget) act(*widget);
            return widget != nullptr;
        });
    }
    bool Done() const { return steps_.empty(); }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_ || steps_.empty() || !modal->isVisible()) return;
        if (steps_.front()(modal)) {
            last_ = modal;
            steps_.pop_front();
        }
    }

    QTimer timer_;
    std::deque<std::function<bool(QWidget*)>> steps_;
    QPointer<QWidget> last_; // cleared when it goes, so a new dialog at its address counts
};

// A pseudo-terminal whose slave stands for a serial device.
struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) device = ptsname(master);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    speed_t Speed() const {
        termios settings{};
        tcgetattr(master, &settings); // a master reports its slave's settings
        return cfgetospeed(&settings);
    }
    int master = -1;
    std::string device;
};

// The main window on the Qt host over the termios driver, COM1 and COM2 on pseudo-terminals,
// at 2400 baud on COM1, no port open yet.
class SettingsCommandsGuiTest : public ::testing::Test {
protected:
    SettingsCommandsGuiTest() {
        UseCom1(records.Settings.Comm);
        comm.SetDevicePath(1, com1.device);
        comm.SetDevicePath(2, com2.device);
        host.Attach(&window);
        host.Show();
        WaitUntil([this] { return host.Window().isVisible(); });
    }
    ~SettingsCommandsGuiTest() override {
        window.CanClose();
        host.Attach(nullptr);
        host.Window().hide();
    }
    // The command chosen from the menu, as a click on its item; returns when it is done.
    void Choose(unsigned id) {
        host.Window().CommandAction(id)->trigger();
        Settle();
    }

    Pty com1, com2;
    TempDir files;
    ProgramRecords records = RecordsWithMapFile(files);
    TermState& state = records.State;
    QtHost host{FakeHost::TestFont(), MainMenu()};
    TermiosComm comm;
    TTermWindow window{host, comm, records};
    ModalSteps steps;
};

struct CommandCase {
    unsigned id;
    const char* caption;
};
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.caption;
}

class ModalCommandTest : public SettingsCommandsGuiTest,
                         public ::testing::WithParamInterface<CommandCase> {
protected:
    CurrentDirectoryGuard keep;
};

TEST_P(ModalCommandTest, ModalActiveWhileItsDialogIsOpenAndClearedAfter) {
    QString caption;
    bool modalWhileOpen = false;
    steps.Then<QDialog>([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        modalWhileOpen = state.ModalActive;
        dialog.reject();
    });
    Choose(GetParam().id);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(caption, GetParam().caption);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
    EXPECT_LT(state.PortId, 0) << "Cancel opens no port";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ModalCommandTest,
    ::testing::Values(CommandCase{MenuId::Communications, "Communications Settings"},
                      CommandCase{MenuId::CurrentDirectory, "Current Directory Settings"},
                      CommandCase{MenuId::Keys, "Key Settings"},
                      CommandCase{MenuId::Modem, "Modem Settings"},
                      CommandCase{MenuId::Dial, "Dialing Directory"}),
    [](const auto& info) {
        std::string name = info.param.caption;
        std::erase(name, ' ');
        return name;
    });

TEST_F(SettingsCommandsGuiTest, CommunicationsOkOpensThePortWithTheClickedSettings) {
    steps.Then<ResourceDialog>([](ResourceDialog& dialog) {
        Button(dialog, 205)->click(); // 9600
        Button(dialog, 600)->click(); // Echo
        Press(dialog, IDOK);
    });
    Choose(MenuId::Communications);
    ASSERT_TRUE(steps.Done());
    ASSERT_GE(state.PortId, 0);
    EXPECT_EQ(com1.Speed(), B9600);
    EXPECT_EQ(records.Settings.Comm.Baud9600, 1);
    EXPECT_EQ(records.Settings.Comm.Baud2400, 0);
    // The echo is on at once: a typed character is shown as well as sent.
    window.WMChar('q');
    EXPECT_EQ(window.ScreenChars[0][0], 'q');
}

TEST_F(SettingsCommandsGuiTest, CommunicationsOkOnAPortHeldElsewhereKeepsTheChoice) {
    const int held = open(com2.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0) << "another program's lock on COM2";
    QString message;
    bool modalAtMessage = false;
    std::vector<int> checkedAfter;
    steps.Then<ResourceDialog>([](ResourceDialog& dialog) {
        Button(dialog, 102)->click();
        Press(dialog, IDOK);
    });
    steps.Then<QMessageBox>([&](QMessageBox& box) {
        message = box.text();
        modalAtMessage = state.ModalActive;
        box.button(QMessageBox::Ok)->click();
    });
    Choose(MenuId::Communications);
    ASSERT_TRUE(steps.Done());
    EXPECT_EQ(message.toStdString(), "Device already open: COM2 (" + com2.device + ")");
    EXPECT_TRUE(modalAtMessage) << "reported while the command still runs";
    EXPECT_LT(state.PortId, 0);

    // The dialog opens again on the choice made.
    steps.Then<ResourceDialog>([&](ResourceDialog& dialog) {
        for (int id = 101; id <= 104; ++id)
            if (Button(dialog, id)->isChecked()) checkedAfter.push_back(id);
        Press(dialog, IDCANCEL);
    });
    Choose(MenuId::Communications);
    EXPECT_EQ(checkedAfter, std::vector<int>{102});
    EXPECT_EQ(records.Settings.Comm.Port2, 1);
    close(held);
}

TEST_F(SettingsCommandsGuiTest, DialOkWithEntriesThreeAndSixDialsThreeOneSecondLater) {
    TempDir place;
    ModemProcess modem(KVTW_MODEM_FIXTURE, place, {});
    ASSERT_FALSE(modem.Device().empty()) << "the fixture did not start";
    comm.SetDevicePath(1, place / "modem");
    UseDialingDirectory(records.Settings);
    window.SetupWindow(); // opens COM1 and starts the receive poll
    ASSERT_GE(state.PortId, 0);

    QElapsedTimer sinceOk;
    steps.Then<ResourceDialog>([&](ResourceDialog& dialog) {
        Button(dialog, 103)->click();
        Button(dialog, 106)->click();
        sinceOk.start();
        Press(dialog, IDOK);
    });
    Choose(MenuId::Dial);
    ASSERT_TRUE(steps.Done());
    EXPECT_EQ(records.Settings.Directory.Selected[2], 1);
    EXPECT_EQ(records.Settings.Directory.Selected[5], 1);
    const auto dialed = [&] {
        return ReadAll(place / "modem.log").find("ATDT333\r") != std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(dialed));
    EXPECT_GE(sinceOk.elapsed(), 1000) << "not before the redial timer's second";
    EXPECT_TRUE(state.Dialing);
    EXPECT_EQ(ReadAll(place / "modem.log").find("ATDT666"), std::string::npos);
}

// The current directory dialog: "start" and "sub" beside each other, the dialog opened in
// "start".
class CurrentDirectoryGuiTest : public SettingsCommandsGuiTest {
protected:
    CurrentDirectoryGuiTest() {
        std::filesystem::create_directories(place / "start");
        std::filesystem::create_directories(place / "sub");
        std::filesystem::create_directories(place / "typed");
        top = std::filesystem::canonical(place.Path()).string();
        start = top + "/start";
        sub = top + "/sub";
        SetCurrentDirectory(start.c_str());
    }
    static QAbstractButton* OkButton(QFileDialog& dialog) {
        auto* box = dialog.findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
        return nullptr;
    }

    CurrentDirectoryGuard keep;
    TempDir place;
    std::string top, start, sub;
};

TEST_F(CurrentDirectoryGuiTest, AMoveIsCurrentAtOnceAndCancelGoesBack) {
    std::string whileOpen;
    steps.Then<QFileDialog>([&](QFileDialog& dialog) {
        dialog.findChild<QToolButton*>("toParentButton")->click(); // the user goes up
        whileOpen = GetCurrentDirectory();
        dialog.reject();
    });
    Choose(MenuId::CurrentDirectory);
    ASSERT_TRUE(steps.Done());
    EXPECT_EQ(whileOpen, top);
    EXPECT_EQ(GetCurrentDirectory(), start);
}

// OK ends the dialog at once whatever its name field holds, and the directory reached stays.
class CurrentDirectoryOkTest : public CurrentDirectoryGuiTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(CurrentDirectoryOkTest, StaysWhereTheDialogWentNotAtATypedName) {
    bool okEnabled = false;
    steps.Then<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(sub));
        dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(top) + GetParam());
        okEnabled = OkButton(dialog)->isEnabled();
        OkButton(dialog)->click();
    });
    Choose(MenuId::CurrentDirectory);
    ASSERT_TRUE(steps.Done());
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(GetCurrentDirectory(), sub);
}

// Named by the words typed, run together: "/no such directory" as NoSuchDirectory.
INSTANTIATE_TEST_SUITE_P(Settings, CurrentDirectoryOkTest,
                         ::testing::Values("/typed", "/no such directory", ""),
                         [](const auto& info) {
                             std::string name;
                             bool wordStart = true;
                             for (const char* p = info.param; *p; ++p) {
                                 const unsigned char c = *p;
                                 if (!std::isalnum(c)) {
                                     wordStart = true;
                                 } else {
                                     name += wordStart ? char(std::toupper(c)) : char(c);
                                     wordStart = false;
                                 }
                             }
                             return name.empty() ? std::string("Nothing") : name;
                         });

} // namespace
} // namespace gui
