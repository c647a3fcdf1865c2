// The menu bar as the program builds it, its run-time changes and the commands it sends.
#include "GuiFixture.h"
#include "app/MenuResource.h"
#include "app/TermApp.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace gui {
namespace {

// One line per menu item, indented under its popup: "text id", "-" for a separator, a "*"
// after a checked item, "grayed" after a disabled one.
void Describe(const QList<QAction*>& actions, const std::string& indent,
              std::vector<std::string>& lines) {
    // Walks depth first: a popup's own line comes before its items, and each level adds two
    // spaces. Xmodem, inside Protocol inside File Transfer, therefore reads "    &Xmodem 641".
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + action->text().toStdString();
        // The command id is kept in the action's data. A popup sends no command, so its line
        // carries the text alone.
        if (!action->menu()) line += " " + std::to_string(action->data().toUInt());
        // The suffixes come in a fixed order, the mark before the graying; an item with both would
        // end in "* grayed". The expected lists rely on this.
        if (action->isChecked()) line += " *";
        if (!action->isEnabled()) line += " grayed";
        lines.push_back(line);
        if (action->menu()) Describe(action->menu()->actions(), indent + "  ", lines);
    }
}

// The result is a plain snapshot, so two of them can be compared to show that a call left the
// whole menu alone.
std::vector<std::string> MenuOf(QtHost& host) {
    std::vector<std::string> lines;
    Describe(host.Window().menuBar()->actions(), "", lines);
    return lines;
}

// Runs the program's own TTermApp on the Qt host, so the menu is seen as start-up leaves it,
// including the changes made at run time.
class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest() {
        // The records are replaced before InitMainWindow, so that the main window is set up with
        // the test's records in place.
        app.Records = RecordsWithMapFile(files);
        app.InitMainWindow();
        host.Show();
        WaitUntil([this] { return host.Window().isVisible(); });
    }
    ~MainMenuTest() override { host.Window().hide(); }

    // The order of these members matters: app is given host and line, so it is declared after them
    // and destroyed before them. The directory with the map file goes last of all.
    TempDir files;
    QtHost host{FakeHost::TestFont(), MainMenu()};
    MemoryLine line;
    TTermApp app{host, line};
};

TEST_F(MainMenuTest, MenuBarHoldsTheProgramsMenuInOrder) {
    // The tab inside a text separates the label from its shortcut. ANSI is the checked terminal
    // here, which is why the sizes and the other VT items below it are grayed.
    const std::vector<std::string> expected = {
        "&Settings",
        "  &Communications... 110",
        "  Current &Directory... 120",
        "  &Keys... 130",
        "  &Modem... 140",
        "  Serial &Ports... 160",
        "  -",
        "  &Save Settings 150",
        "  -",
        "  &ANSI Keys 730",
        "  &History Size... 170",
        "&Directory",
        "  &Dial... 210",
        "  -",
        "  &Save Directory 220",
        "&Mouse [on] 300",
        "&Port [on] 400",
        "&Clear Screen 500",
        "&File Transfer",
        "  &Abort 610",
        "  -",
        "  &Download... 620",
        "  &Upload... 630",
        "  -",
        "  &Protocol",
        "    &Xmodem 641",
        "    &Ymodem 642 *",
        "    &Zmodem 643",
        "  -",
        "  Start &ZMODEM by Itself 650",
        "&Edit",
        "  &Copy\tCtrl+Shift+C 760",
        "  &Paste\tCtrl+Shift+V 761",
        "  Cancel Pa&ste\tEsc 762 grayed",
        "  -",
        "  Send &Break 740",
        "  -",
        "  Start &Log... 750",
        "&View",
        "  Zoom &In\tCtrl+= 710",
        "  Zoom &Out\tCtrl+- 711",
        "  &Normal Size\tCtrl+0 712",
        "  -",
        "  &VGA Colours 720",
        "  Scroll &Bar 721",
        "  -",
        "  &Terminal",
        "    &ANSI (80 x 25) 770 *",
        "    &VT / xterm 771",
        "    -",
        "    &UTF-8 780 *",
        "    &Latin-1 781",
        "    Code Page 43&7 782",
        "    -",
        "    80 x 2&4 790 grayed",
        "    80 x 2&5 791 grayed",
        "    132 x 24 792 grayed",
        "    80 x 43 793 grayed",
        "    80 x 50 794 grayed",
        "    132 x 50 795 grayed",
        "    -",
        "    &Font Size... 800 grayed",
        "    &Host May Set the Clipboard 801 grayed",
        "&Help",
        "  &Index 910",
        "  -",
        "  &About 920",
    };
    EXPECT_EQ(MenuOf(host), expected);
    // A grayed title would already spoil the comparison above; this loop names the one at fault.
    for (QAction* action : host.Window().menuBar()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(MainMenuTest, WindowIsTitledWithTheProgramCaption) {
    EXPECT_EQ(host.Window().windowTitle().toStdString(), "KVTW 1.01");
}

// A note (a log running) and the far end's title stay after the caption, whatever the caption
// becomes.
TEST_F(MainMenuTest, ATitleNoteAndTheHostsTitleFollowEveryCaption) {
    // The note is appended as it stands, so it brings its own " - ". The host's title further down
    // is passed bare and gets its separator from the host.
    host.SetTitleNote(" - logging to /tmp/x.log");
    EXPECT_EQ(host.Window().windowTitle().toStdString(), "KVTW 1.01 - logging to /tmp/x.log");
    // The caption, the host's title and the note are held apart: replacing the caption must not
    // lose the note.
    host.SetWindowText("Downloading: a.bin");
    EXPECT_EQ(host.Window().windowTitle().toStdString(),
              "Downloading: a.bin - logging to /tmp/x.log");
    host.SetTitleNote("");
    EXPECT_EQ(host.Window().windowTitle().toStdString(), "Downloading: a.bin");
    // The far end's title sits between the two.
    host.SetHostTitle("root@board: ~");
    // The note is set after the host's title this time and still ends up behind it, so the order
    // is fixed by the kind of part, not by the order of the calls.
    host.SetTitleNote(" - logging to /tmp/x.log");
    EXPECT_EQ(host.Window().windowTitle().toStdString(),
              "Downloading: a.bin - root@board: ~ - logging to /tmp/x.log");
    // A null title takes its separator away too, leaving no doubled " - " before the note.
    host.SetHostTitle(nullptr);
    EXPECT_EQ(host.Window().windowTitle().toStdString(),
              "Downloading: a.bin - logging to /tmp/x.log");
}

TEST_F(MainMenuTest, MouseCommandFromTheMenuChangesItsText) {
    // The pointer is fetched once and used after both commands, so the text has to change on the
    // same QAction; an item replaced by a new one would leave it dangling.
    QAction* mouse = host.Window().CommandAction(MenuId::Mouse);
    ASSERT_NE(mouse, nullptr);
    mouse->trigger();
    EXPECT_EQ(mouse->text().toStdString(), "&Mouse [off]");
    EXPECT_FALSE(app.Records.State.MouseEnabled);
    mouse->trigger();
    EXPECT_EQ(mouse->text().toStdString(), "&Mouse [on]");
}

// Here the commands are recorded in window.commands, so a test sees what the menu sends and can
// move the marks itself.
class MenuCommandTest : public GuiTest {};

TEST_F(MenuCommandTest, ChoosingAnItemLeavesItsCheckMarkToTheProgram) {
    QAction* ymodem = host.Window().CommandAction(MenuId::Ymodem);
    QAction* xmodem = host.Window().CommandAction(MenuId::Xmodem);
    // Qt flips a checkable action's mark when it is triggered. Ymodem starts out checked, so it
    // would end unchecked here if that flip were left standing.
    ymodem->trigger();
    xmodem->trigger();
    // Exactly one command per choice: putting a mark back must not send another.
    EXPECT_EQ(window.commands, (std::vector<unsigned>{MenuId::Ymodem, MenuId::Xmodem}));
    EXPECT_TRUE(ymodem->isChecked()) << "only CheckMenuItem moves check marks";
    EXPECT_FALSE(xmodem->isChecked());

    // Checking one protocol does not uncheck the other; moving the mark takes both calls.
    host.CheckMenuItem(MenuId::Xmodem, true);
    host.CheckMenuItem(MenuId::Ymodem, false);
    EXPECT_TRUE(xmodem->isChecked());
    EXPECT_FALSE(ymodem->isChecked());
}

TEST_F(MenuCommandTest, ItemsAreGrayedAndRenamedById) {
    host.EnableMenuItem(MenuId::Download, false);
    host.ModifyMenu(MenuId::Port, "&Port [off]");
    host.DrawMenuBar();
    EXPECT_FALSE(host.Window().CommandAction(MenuId::Download)->isEnabled());
    EXPECT_TRUE(host.Window().CommandAction(MenuId::Upload)->isEnabled());
    EXPECT_EQ(host.Window().CommandAction(MenuId::Port)->text().toStdString(), "&Port [off]");
    host.EnableMenuItem(MenuId::Download, true);
    EXPECT_TRUE(host.Window().CommandAction(MenuId::Download)->isEnabled());

    // An id the menu does not have changes nothing.
    const std::vector<std::string> before = MenuOf(host);
    // 999 is not an id in the menu. Comparing full snapshots catches a change to any item's text,
    // mark or graying, not just to one picked for the test.
    host.ModifyMenu(999, "nothing");
    host.EnableMenuItem(999, false);
    host.CheckMenuItem(999, true);
    EXPECT_EQ(MenuOf(host), before);
}

TEST_F(MenuCommandTest, AltWithAMnemonicChoosesTheCommandOnTheBar) {
    // Mouse and Clear Screen sit on the bar without a popup, so their mnemonics send the command
    // at once. File Transfer in the next test has a popup, and its mnemonic opens that instead.
    Key(Qt::Key_M, Qt::AltModifier, "m");
    Key(Qt::Key_C, Qt::AltModifier, "c");
    EXPECT_EQ(window.commands, (std::vector<unsigned>{MenuId::Mouse, MenuId::ClearScreen}));
    EXPECT_TRUE(window.chars.empty()) << "Alt combinations type nothing";
}

TEST_F(MenuCommandTest, AltWithAMnemonicOpensItsPopup) {
    Key(Qt::Key_F, Qt::AltModifier, "f");
    // The popup may appear only after more events are processed, hence the wait. It is an ASSERT
    // because the pointer is used right after.
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(popup->title().toStdString(), "&File Transfer");
    // An open popup holds the keyboard and mouse, so it is closed and the events settled before
    // the fixture is torn down.
    popup->close();
    Settle();
}

TEST_F(MenuCommandTest, ClosingAsksTheWindow) {
    window.allowClose = false;
    host.Window().close();
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(host.Window().isVisible()) << "a refusal keeps the window open";

    // The earlier refusal is not remembered: the second close asks again, which brings the count
    // to 2, and this time the window goes.
    window.allowClose = true;
    host.Window().close();
    EXPECT_EQ(window.closeRequests, 2);
    EXPECT_FALSE(host.Window().isVisible());
}

} // namespace
} // namespace gui
