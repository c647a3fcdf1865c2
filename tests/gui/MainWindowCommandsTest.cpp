// The main window's own commands chosen from the real menu: mouse output on and off, Clear
// Screen as it shows on the screen, and the menu during a file transfer.
#include "GuiFixture.h"
#include "app/MenuResource.h"
#include "app/TermWindow.h"
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QWheelEvent>

namespace gui {
namespace {

// The background of attribute colour 1 (dark blue).
constexpr QRgb kBlue = qRgb(0, 0, 65);

void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& all) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        all.push_back(action);
        if (action->menu()) CollectActions(action->menu()->actions(), all);
    }
}

// The real main window on the Qt host. Its serial line is a MemoryLine whose far end the test
// plays; set-up opens COM1 on it and starts the receive poll, as the program does. Every
// message box is answered with OK and its text kept, so that no test can hang on one.
class MainWindowCommandsTest : public ::testing::Test {
protected:
    MainWindowCommandsTest() {
        QObject::connect(&boxAnswerer, &QTimer::timeout, [this] {
            QMessageBox* box = OpenMessageBox();
            if (!box) return;
            messages.push_back(box->text().toStdString());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->done(0);
        });
        boxAnswerer.start(20);
        host.Attach(&window);
        window.SetupWindow();
        host.Show();
        WaitUntil([this] { return host.Window().isVisible() && QApplication::activeWindow(); });
        Settle();
    }
    ~MainWindowCommandsTest() override {
        boxAnswerer.stop();
        host.Attach(nullptr);
        host.Window().hide();
    }

    QAction* Item(unsigned id) const { return host.Window().CommandAction(id); }
    // Chooses a command as a click on its menu item does.
    void Choose(unsigned id) {
        QAction* item = Item(id);
        ASSERT_NE(item, nullptr) << id;
        item->trigger();
        Settle();
    }
    // What is grayed while nothing runs: Cancel Paste, as no paste runs.
    // No paste runs, and the VT terminal's sizes wait for the VT terminal.
    const std::vector<std::string> kGrayedAtStart = {
        "Cancel Pa&ste\tEsc", "80 x 2&4",      "80 x 2&5",
        "132 x 24",           "80 x 43",       "80 x 50",
        "132 x 50",           "&Font Size...", "&Host May Set the Clipboard"};
    // The texts of the grayed items and popups of the menu bar.
    std::vector<std::string> GrayedItems() const {
        std::vector<QAction*> all;
        CollectActions(host.Window().menuBar()->actions(), all);
        std::vector<std::string> grayed;
        for (QAction* action : all)
            if (!action->isEnabled()) grayed.push_back(action->text().toStdString());
        return grayed;
    }

    // The far end sends bytes; the receive poll shows them. Waits for the last one to be read.
    void HostSends(const std::string& bytes) {
        ASSERT_EQ(line.PeerSend(bytes), bytes.size());
        ASSERT_TRUE(WaitUntil([this] { return line.QueuedCount() == 0; }));
        Settle();
    }
    // A press and release of button on the middle of a cell; returns what went on the line.
    std::string Click(Qt::MouseButton button, int column, int row) {
        line.ClearSent();
        const QPointF at(column * window.CharWidth + window.CharWidth / 2,
                         row * window.CharHeight + window.CharHeight / 2);
        gui::Click(Terminal(), button, at);
        Settle();
        return line.TakeSent();
    }

    // A key pressed and released on the main window, as the keyboard would; returns what went
    // on the line.
    std::string Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
        line.ClearSent();
        QWindow* handle = host.Window().windowHandle();
        qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text, false, 1);
        qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text, false, 1);
        Settle();
        return line.TakeSent();
    }

    TerminalWidget& Terminal() { return host.Terminal(); }
    QImage Grab() { return Terminal().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect CellArea() const { return {0, 0, 80 * window.CharWidth, 25 * window.CharHeight}; }

    QtHost host{FakeHost::TestFont(), MainMenu()};
    MemoryLine line;
    TempDir files;
    ProgramRecords records = RecordsWithMapFile(files);
    TermState& state = records.State;
    TTermWindow window{host, line, records};
    std::vector<std::string> messages;
    QTimer boxAnswerer;
};

TEST_F(MainWindowCommandsTest, MouseItemSwitchesClicksOffAndOnAgain) {
    HostSends("\x1b[3;11Hhello world"); // "world" in columns 16 to 20 of row 2
    ASSERT_EQ(window.ScreenChars[2][20], 'd');
    struct Stage {
        const char* itemText;
        const char* leftClickSends;
        const char* rightClickSends;
    };
    const Stage stages[] = {
        {"&Mouse [on]", "world", "\r"}, // at start
        {"&Mouse [off]", "", ""},       // after one Mouse command
        {"&Mouse [on]", "world", "\r"}, // after a second
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.itemText);
        if (&stage != &stages[0]) Choose(MenuId::Mouse);
        EXPECT_EQ(Item(MenuId::Mouse)->text().toStdString(), stage.itemText);
        EXPECT_EQ(Click(Qt::LeftButton, 18, 2), stage.leftClickSends);
        EXPECT_EQ(Click(Qt::RightButton, 18, 2), stage.rightClickSends);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowCommandsTest, AnsiKeysItemMakesTheKeysSendTheirSequences) {
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text; // as X gives it
        const char* sent;
    };
    const KeyCase keys[] = {
        {Qt::Key_Up, Qt::NoModifier, "", "\x1b[A"},
        {Qt::Key_Left, Qt::KeypadModifier, "", "\x1b[D"},
        {Qt::Key_Home, Qt::NoModifier, "", "\x1b[H"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", "\x1b[3~"}, // the sequence, not also DEL
        {Qt::Key_PageDown, Qt::NoModifier, "", "\x1b[6~"},
        {Qt::Key_F9, Qt::NoModifier, "", "\x1b[20~"},
        {Qt::Key_F12, Qt::NoModifier, "", "\x1b[24~"},
    };
    EXPECT_FALSE(Item(MenuId::AnsiKeys)->isChecked());
    for (const KeyCase& k : keys)
        EXPECT_EQ(Key(k.key, k.modifiers, k.text), "") << "off: " << k.sent + 1;
    Choose(MenuId::AnsiKeys);
    EXPECT_TRUE(Item(MenuId::AnsiKeys)->isChecked());
    for (const KeyCase& k : keys)
        EXPECT_EQ(Key(k.key, k.modifiers, k.text), k.sent);
    EXPECT_EQ(Key(Qt::Key_A, Qt::NoModifier, "a"), "a") << "typed characters as before";
    Choose(MenuId::AnsiKeys);
    EXPECT_FALSE(Item(MenuId::AnsiKeys)->isChecked());
    EXPECT_EQ(Key(Qt::Key_Up), "");
}

TEST_F(MainWindowCommandsTest, SendBreakItemSendsABreakWhileThePortIsOpen) {
    ASSERT_TRUE(Item(MenuId::SendBreak)->isEnabled());
    Choose(MenuId::SendBreak);
    EXPECT_EQ(line.BreaksSent(), 1);
    Choose(MenuId::Port);
    EXPECT_FALSE(Item(MenuId::SendBreak)->isEnabled()) << "no port: grayed";
    Choose(MenuId::Port);
    EXPECT_TRUE(Item(MenuId::SendBreak)->isEnabled());
    EXPECT_TRUE(messages.empty());
}

// A paste to a host that reads nothing stops on Esc, which is not sent then, or on the menu's
// Cancel Paste; with no paste running Esc goes out as typed.
TEST_F(MainWindowCommandsTest, EscAndCancelPasteStopAPasteTheHostDoesNotRead) {
    QGuiApplication::clipboard()->setText(QString(3000, u'p'));
    EXPECT_FALSE(Item(MenuId::CancelPaste)->isEnabled());
    EXPECT_EQ(Key(Qt::Key_Escape, Qt::NoModifier, "\x1b"), "\x1b") << "no paste: sent";

    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancel Paste");
        line.SetOutputQueued(0);
        const std::string first = Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V");
        ASSERT_FALSE(first.empty()) << "the first bytes go at once";
        line.SetOutputQueued(1000); // the host takes nothing more
        ASSERT_GT(window.Output.PastePending(), 0u);
        EXPECT_TRUE(Item(MenuId::CancelPaste)->isEnabled());

        if (byEsc)
            EXPECT_EQ(Key(Qt::Key_Escape, Qt::NoModifier, "\x1b"), "") << "Esc only cancels";
        else
            Choose(MenuId::CancelPaste);
        EXPECT_EQ(window.Output.PastePending(), 0u);
        EXPECT_FALSE(Item(MenuId::CancelPaste)->isEnabled());
        line.SetOutputQueued(0);
        Settle();
        EXPECT_EQ(line.TakeSent(), "") << "nothing more of the paste";
    }
    EXPECT_EQ(Key(Qt::Key_Escape, Qt::NoModifier, "\x1b"), "\x1b");
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowCommandsTest, TheClickThatBringsTheWindowToTheFrontSendsNothing) {
    HostSends("\x1b[3;11Hhello world"); // "world" in columns 16 to 20 of row 2
    QWidget other;                      // another window of the program, as the help window is
    other.resize(200, 100);
    other.show();
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return WaitUntil([&window] { return QApplication::activeWindow() == &window; });
    };
    const QPointF word(18 * window.CharWidth + 2, 2 * window.CharHeight + 2);
    // Only a press and a release: the pointer was already there when the window came up.
    const auto pressOnly = [&](Qt::MouseButton button) {
        line.ClearSent();
        const QPointF global = Terminal().mapToGlobal(word);
        QMouseEvent press(QEvent::MouseButtonPress, word, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(&Terminal(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, word, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&Terminal(), &release);
        Settle();
        return line.TakeSent();
    };

    ASSERT_TRUE(activate(other));
    EXPECT_EQ(pressOnly(Qt::LeftButton), "") << "a press on the inactive window";
    ASSERT_TRUE(activate(host.Window()));
    EXPECT_EQ(pressOnly(Qt::LeftButton), "world") << "the activation after it takes nothing";

    struct Case {
        const char* name;
        std::function<void()> between; // after the activation, before the press
        Qt::MouseButton button;
        const char* sent;
    };
    const Case cases[] = {
        {"the activating click", [] {}, Qt::LeftButton, ""},
        {"the activating right click", [] {}, Qt::RightButton, ""},
        {"the pointer moved first",
         [&] {
             QMouseEvent move(QEvent::MouseMove, word, Terminal().mapToGlobal(word), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(&Terminal(), &move);
         },
         Qt::LeftButton, "world"},
        {"a key typed first", [&] { Key(Qt::Key_Shift); }, Qt::LeftButton, "world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(other));
        ASSERT_TRUE(activate(host.Window()));
        c.between();
        EXPECT_EQ(pressOnly(c.button), c.sent);
        EXPECT_EQ(pressOnly(Qt::LeftButton), "world") << "the next click picks as before";
    }
    EXPECT_TRUE(messages.empty());
}

class ClearScreenTest : public MainWindowCommandsTest, public ::testing::WithParamInterface<bool> {
protected:
    bool PortOpen() const { return GetParam(); }
    // How many pixels of the cell area, outside caret, are not dark blue; the first one's place.
    int NotBlue(const QImage& image, const QRect& caret, QPoint& first) const {
        int count = 0;
        const QRect area = CellArea();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (caret.contains(x, y) || image.pixel(x, y) == kBlue) continue;
                if (count++ == 0) first = {x, y};
            }
        }
        return count;
    }
};

TEST_P(ClearScreenTest, BlanksEveryCellInTheHostsBlue) {
    // Text in several colours over the screen, ending with a blue background.
    HostSends("\x1b[42mgreen\x1b[12;30H\x1b[41mred\x1b[25;70H\x1b[44mblue text");
    ASSERT_EQ(window.ScreenChars[24][77], 't');
    if (!PortOpen()) {
        Choose(MenuId::Port);
        ASSERT_EQ(state.PortId, -1);
    }
    QPoint first;
    ASSERT_GT(NotBlue(Grab(), {}, first), 0) << "the screen is not all blue before";

    line.ClearSent();
    Choose(MenuId::ClearScreen);

    const TerminalWidget::Caret& caret = Terminal().CaretState();
    QRect caretRect;
    if (PortOpen()) {
        ASSERT_TRUE(caret.visible);
        caretRect = caret.rect;
        EXPECT_EQ(caretRect, QRect(0, window.CharAscent, window.CharWidth, 2))
            << "the caret on the baseline of the top left cell";
    } else {
        EXPECT_FALSE(caret.exists) << "no caret without a port";
    }
    const QImage image = Grab();
    ASSERT_TRUE(image.rect().contains(CellArea()));
    const int notBlue = NotBlue(image, caretRect, first);
    EXPECT_EQ(notBlue, 0) << "first at " << first.x() << "," << first.y();
    for (int y = caretRect.top(); y <= caretRect.bottom(); ++y)
        for (int x = caretRect.left(); x <= caretRect.right(); ++x)
            EXPECT_NE(image.pixel(x, y), kBlue) << "the caret shows at " << x << "," << y;
    EXPECT_EQ(line.Sent(), "") << "nothing goes to the host";
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Port, ClearScreenTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Open" : "Closed"; });

struct TransferCase {
    const char* name;
    unsigned protocol; // the Protocol item chosen first
    unsigned command;  // Download or Upload
    bool fileDialog;   // whether the command asks for a file
};
void PrintTo(const TransferCase& c, std::ostream* out) {
    *out << c.name;
}

class TransferMenuTest : public MainWindowCommandsTest,
                         public ::testing::WithParamInterface<TransferCase> {
protected:
    // Chooses file in place in the file dialog as soon as it opens; a dialog that does not
    // close on that is cancelled, so that the test fails instead of hanging.
    void ChooseInFileDialog(const std::string& file) {
        QTimer::singleShot(0, &host.Window(), [this, file] {
            WaitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialogCaption = dialog->windowTitle().toStdString();
            dialog->setDirectory(QString::fromStdString(place.Path()));
            dialog->selectFile(QString::fromStdString(file));
            QMetaObject::invokeMethod(dialog, "accept");
            if (dialog->isVisible()) dialog->reject();
        });
    }

    CurrentDirectoryGuard keepDirectory; // the file dialog moves the current directory
    TempDir place;
    std::string dialogCaption;
};

TEST_P(TransferMenuTest, DownloadAndUploadAreGrayedUntilAbortEndsTheTransfer) {
    const TransferCase& c = GetParam();
    place.Write("chosen.txt", "the file to send");
    HostSends("text before");
    ASSERT_EQ(window.ScreenChars[0][0], 't');
    Choose(c.protocol);
    ASSERT_EQ(GrayedItems(), kGrayedAtStart);

    // An upload sends the file there; a download is received into a new one.
    if (c.fileDialog) ChooseInFileDialog(c.command == MenuId::Upload ? "chosen.txt" : "new.txt");
    const QSize terminalBefore = host.Terminal().size();
    const QSize windowBefore = host.Window().size();
    Choose(c.command);
    ASSERT_TRUE(state.TransferActive) << "dialog: " << dialogCaption;
    Settle();
    // The progress shows over the bottom of the terminal: the window and the terminal keep
    // their size.
    ASSERT_NE(host.ProgressLabel(), nullptr);
    EXPECT_EQ(host.ProgressLabel()->text().toStdString(),
              c.command == MenuId::Upload ? "waiting for the receiver" : "waiting for the sender");
    EXPECT_TRUE(host.ProgressLabel()->isVisible());
    EXPECT_EQ(host.Terminal().size(), terminalBefore);
    EXPECT_EQ(host.Window().size(), windowBefore);
    const QRect strip = host.ProgressLabel()->parentWidget()->geometry();
    EXPECT_EQ(strip.bottom(), host.Terminal().height() - 1) << "along the terminal's bottom";
    EXPECT_EQ(strip.width(), host.Terminal().width());
    const std::vector<std::string> grayed = {
        "&Download...", "&Upload...", "Cancel Pa&ste\tEsc", "Send &Break",
        "80 x 2&4",     "80 x 2&5",   "132 x 24",           "80 x 43",
        "80 x 50",      "132 x 50",   "&Font Size...",      "&Host May Set the Clipboard"};
    EXPECT_EQ(GrayedItems(), grayed) << "Abort, the protocol items and all others stay enabled";

    // Another command still works and leaves the transfer running.
    Choose(MenuId::ClearScreen);
    EXPECT_EQ(window.ScreenChars[0][0], ' ');
    EXPECT_TRUE(state.TransferActive);
    EXPECT_EQ(GrayedItems(), grayed);

    line.ClearSent();
    Choose(MenuId::Abort);
    // Both sides act on the abort at their next step, whatever the line does.
    ASSERT_TRUE(WaitUntil([this] { return !state.TransferActive; }));
    Settle();
    EXPECT_EQ(host.ProgressLabel(), nullptr) << "the progress goes with the transfer";
    EXPECT_EQ(host.Terminal().size(), terminalBefore);
    EXPECT_EQ(host.Window().size(), windowBefore);
    EXPECT_EQ(GrayedItems(), kGrayedAtStart);
    EXPECT_EQ(host.Window().windowTitle().toStdString(), "KVTW 1.01");
    EXPECT_EQ(messages, std::vector<std::string>{"TRANSFER ABORT: stopped by the user"});
    EXPECT_EQ(line.TakeSent(), "\x18\x18") << "the far end is told with CAN CAN";

    HostSends("back");
    EXPECT_EQ(window.ScreenChars[window.CurY][window.CurX - 1], 'k') << "the terminal goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, TransferMenuTest,
    ::testing::Values(TransferCase{"YmodemUpload", MenuId::Ymodem, MenuId::Upload, true},
                      TransferCase{"XmodemDownload", MenuId::Xmodem, MenuId::Download, true},
                      TransferCase{"YmodemDownload", MenuId::Ymodem, MenuId::Download, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The history, the selection and the clipboard through the real window's mouse, wheel, keys
// and scroll bar.
class HistoryGuiTest : public MainWindowCommandsTest {
protected:
    HistoryGuiTest() {
        std::string rows;
        for (int i = 0; i < 60; ++i)
            rows += "row " + std::to_string(i) + "\r\n";
        HostSends(rows); // 36 rows scroll off: "row 0".."row 35"
    }
    // The pixels of view rows first..first+count-1.
    QImage Rows(const QImage& picture, int first, int count) const {
        return picture.copy(0, first * window.CharHeight, 80 * window.CharWidth,
                            count * window.CharHeight);
    }
    void Wheel(int angle) {
        const QPointF at(100, 100);
        QWheelEvent wheel(at, Terminal().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Terminal(), &wheel);
        Settle();
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at) {
        QMouseEvent event(type, at, Terminal().mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&Terminal(), &event);
        Settle();
    }
    QPointF CellMiddle(int column, int row) const {
        return {column * window.CharWidth + window.CharWidth / 2.0,
                row * window.CharHeight + window.CharHeight / 2.0};
    }
    // Whether bytes arrive on the line, after what already went (already).
    bool SentSoon(const std::string& bytes, std::string already = "") {
        std::string sent = std::move(already);
        const bool arrived = WaitUntil([&] {
            sent += line.TakeSent();
            return sent.size() >= bytes.size();
        });
        EXPECT_EQ(sent, bytes);
        return arrived && sent == bytes;
    }
};

TEST_F(HistoryGuiTest, TheWheelTheKeysAndTheScrollBarShowTheHistory) {
    const QScrollBar& bar = host.Window().ScrollBar();
    // None at first: the window is as wide as the screen's cells.
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(
        host.Window().size(),
        QSize(80 * window.CharWidth, 25 * window.CharHeight + host.Window().menuBar()->height()))
        << "the screen and the menu, as with no profile";
    Choose(MenuId::ScrollBar);
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(host.Window().width(), 80 * window.CharWidth + bar.width());
    // A growing history moves the bar a few times a second.
    EXPECT_TRUE(WaitUntil([&] { return bar.maximum() == 36 && bar.value() == 36; }))
        << bar.maximum() << " " << bar.value();
    EXPECT_EQ(bar.geometry().left(), Terminal().geometry().right() + 1) << "beside the cells";
    const QImage live = Grab();

    Wheel(120); // a notch up: three rows back
    EXPECT_EQ(window.ViewOffset(), 3);
    EXPECT_TRUE(WaitUntil([&] { return bar.value() == 33; })) << bar.value();
    const QImage back = Grab();
    EXPECT_EQ(Rows(back, 3, 21), Rows(live, 0, 21)) << "the live rows, three lower";
    EXPECT_EQ(window.ShownChars(0)[4], '3'); // "row 33"
    EXPECT_EQ(window.ShownChars(0)[5], '3');

    Wheel(-60);
    Wheel(-60); // a fine wheel's half notches add up to one
    EXPECT_EQ(window.ViewOffset(), 0);

    EXPECT_EQ(Key(Qt::Key_PageUp, Qt::ShiftModifier), "") << "Shift+Page Up sends nothing";
    EXPECT_EQ(window.ViewOffset(), 24);
    EXPECT_EQ(Key(Qt::Key_PageUp, Qt::ShiftModifier), "");
    EXPECT_EQ(window.ViewOffset(), 36) << "as far as the history goes";
    EXPECT_EQ(Key(Qt::Key_PageDown, Qt::ShiftModifier), "");
    EXPECT_EQ(window.ViewOffset(), 12);

    // The bar shows where the view is by the next picture; then the thumb is dragged to the top.
    ASSERT_TRUE(WaitUntil([&] { return bar.value() == 36 - 12; })) << bar.value();
    host.Window().ScrollBar().setValue(0);
    Settle();
    EXPECT_EQ(window.ViewOffset(), 36);
    EXPECT_EQ(window.ShownChars(0)[4], '0');

    EXPECT_EQ(Key(Qt::Key_A, Qt::NoModifier, "a"), "a");
    EXPECT_EQ(window.ViewOffset(), 0) << "a typed key shows the live screen";
    EXPECT_TRUE(WaitUntil([&] { return bar.value() == 36; })) << bar.value();
    EXPECT_TRUE(messages.empty());
}

TEST_F(HistoryGuiTest, ADragSelectsAndCopiesAClickStillPicksTheWord) {
    const QImage before = Grab();
    line.ClearSent();
    // From the "r" of "row 36" (row 0) to the "5" of "row 37" (row 1), the pointer moved there
    // first (a press right after the window became active only activates it).
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, CellMiddle(0, 0));
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, CellMiddle(0, 0));
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, CellMiddle(3, 1));
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, CellMiddle(5, 1));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, CellMiddle(5, 1));
    EXPECT_EQ(line.TakeSent(), "") << "a drag sends nothing";
    ASSERT_TRUE(window.HasSelection());
    EXPECT_EQ(window.SelectedText(), U"row 36\nrow 37");
    const QImage selected = Grab();
    // Selected cells show inverted: ink in the background's colour and the other way round.
    const QRgb grey = qRgb(161, 161, 161), black = qRgb(0, 0, 0);
    for (const QPoint at : {QPoint(1, 1), QPoint(window.CharWidth + 3, 7), QPoint(2, 20)})
        EXPECT_EQ(selected.pixel(at), before.pixel(at) == grey ? black : grey) << at.x() << at.y();
    const QPoint after(7 * window.CharWidth + 2, window.CharHeight + 2); // row 1, unselected
    EXPECT_EQ(selected.pixel(after), before.pixel(after));
    EXPECT_EQ(Rows(selected, 2, 23), Rows(before, 2, 23)) << "the rest as it was";

    EXPECT_EQ(Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "C"), "")
        << "Ctrl+Shift+C copies; it sends no Ctrl+C";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "row 36\nrow 37");

    EXPECT_EQ(Click(Qt::LeftButton, 1, 2), "row") << "a click without a drag picks the word";
    EXPECT_FALSE(window.HasSelection());
}

TEST_F(HistoryGuiTest, ADragHeldAboveTheCellsGoesOnScrollingBack) {
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, CellMiddle(2, 3));
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, CellMiddle(2, 3));
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPointF(20, -30));
    EXPECT_TRUE(WaitUntil([this] { return window.ViewOffset() >= 6; }))
        << "rows back without moving: " << window.ViewOffset();
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(20, -30));
    const int offset = window.ViewOffset();
    // Four of its 50 ms steps would have come by then.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window.ViewOffset(), offset) << "and stops when the button is let go";
    const std::u32string text = window.SelectedText();
    EXPECT_EQ(text.substr(text.size() - 4), U"\nrow") << "ends where the drag began";
    EXPECT_EQ(std::count(text.begin(), text.end(), U'\n'), offset + 3);
}

TEST_F(HistoryGuiTest, CtrlShiftVShiftInsertAndTheMiddleButtonPaste) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("first line\nsecond \u00e9");
    line.ClearSent();
    // The first bytes go at once, while the key is handled.
    SentSoon("first line\rsecond \x82",
             Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    SentSoon("first line\rsecond \x82", Key(Qt::Key_Insert, Qt::ShiftModifier));

    clipboard->setText("middle");
    if (clipboard->supportsSelection()) clipboard->setText("middle", QClipboard::Selection);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, CellMiddle(5, 5));
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, CellMiddle(5, 5));
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, CellMiddle(5, 5));
    SentSoon("middle");

    Choose(MenuId::Paste);
    SentSoon("middle");
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace gui
