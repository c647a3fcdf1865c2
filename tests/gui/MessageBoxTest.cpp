// Message boxes: caption, text as given, the icon and buttons of the style, the answer.
#include "GuiFixture.h"
#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

namespace gui {
namespace {

// One row of the table: the style passed to MessageBox, the icon and buttons it must produce, the
// button the test presses and the value MessageBox must then return.
struct BoxCase {
    const char* name;
    unsigned style;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton click; // NoButton: closed without a button
    int answer;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoxCase. Failures then show the case's name.
void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class MessageBoxTest : public GuiTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTest, StyleGivesIconButtonsAndAnswer) {
    const BoxCase& c = GetParam();
    GuardAgainstStuckDialog(&host.Window());
    // Filled in while the box is open, because it is examined from inside the call. If no box is
    // found, the title and text stay empty and the checks below fail.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    std::string title, text;
    bool plain = false;
    // Queued before MessageBox is called, since that call returns only once the box is answered.
    // The timer fires inside the box's own event loop.
    QTimer::singleShot(0, &host.Window(), [&] {
        QMessageBox* box = OpenMessageBox();
        if (!box) return;
        icon = box->icon();
        buttons = box->standardButtons();
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        plain = box->textFormat() == Qt::PlainText;
        // Rejecting stands for closing the box without pressing a button; with MB_OKCANCEL the
        // answer must then be IDCANCEL.
        if (c.click == QMessageBox::NoButton)
            box->reject();
        else
            box->button(c.click)->click();
    });
    // The angle brackets are deliberate: read as rich text, "<not>" would be taken for a tag.
    const int answer = host.MessageBox("COM2 <not> available", "KVTW 1.01", c.style);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(title, "KVTW 1.01");
    EXPECT_EQ(text, "COM2 <not> available");
    EXPECT_TRUE(plain) << "the text is never taken for markup";
}

// Where a box opens: centred over the main window once it is shown, centred on the screen
// before (a message at start-up).
QPoint BoxCentre(QtHost& host) {
    // Stays at (0, 0) if no box is found.
    QPoint centre;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = OpenMessageBox();
        if (!box) return;
        // Measured with the window frame included, and before the click that ends the box.
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    host.MessageBox("Settings not saved: disk full", "KVTW 1.01", MB_OK);
    return centre;
}

// The distance is the horizontal and vertical offsets added together, leaving room for rounding: 1
// and 1 off passes, 2 and 1 off fails.
void ExpectNear(QPoint at, QPoint expected) {
    EXPECT_LE((at - expected).manhattanLength(), 2)
        << at.x() << "," << at.y() << " not at " << expected.x() << "," << expected.y();
}

// Builds its own host and never shows the window, which is the state the case is about.
TEST(MessageBoxPlace, CentredOnTheScreenBeforeTheWindowIsShown) {
    QtHost host{FakeHost::TestFont(), MainMenu()};
    GuardAgainstStuckDialog(&host.Window());
    ASSERT_FALSE(host.Window().isVisible());
    ExpectNear(BoxCentre(host), QGuiApplication::primaryScreen()->availableGeometry().center());
}

class MessageBoxPlaceTest : public GuiTest {};

TEST_F(MessageBoxPlaceTest, CentredOverTheShownWindow) {
    GuardAgainstStuckDialog(&host.Window());
    host.Window().move(60, 40);
    // A window system may apply a move later, so the centre is compared only after the new
    // position is reported.
    ASSERT_TRUE(WaitUntil([this] { return host.Window().pos() == QPoint(60, 40); }));
    ExpectNear(BoxCentre(host), host.Window().frameGeometry().center());
}

using B = QMessageBox;
// The last argument names each test after its row, as in OkHand, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxTest,
    ::testing::Values(
        BoxCase{"Ok", MB_OK, B::NoIcon, B::Ok, B::Ok, IDOK},
        BoxCase{"OkExclamation", MB_OK | MB_ICONEXCLAMATION, B::Warning, B::Ok, B::Ok, IDOK},
        BoxCase{"OkHand", MB_OK | MB_ICONHAND, B::Critical, B::Ok, B::Ok, IDOK},
        BoxCase{"OkAsterisk", MB_OK | MB_ICONASTERISK, B::Information, B::Ok, B::Ok, IDOK},
        BoxCase{"OkCancelQuestionCancelled", MB_OKCANCEL | MB_ICONQUESTION, B::Question,
                B::Ok | B::Cancel, B::Cancel, IDCANCEL},
        BoxCase{"OkCancelClosed", MB_OKCANCEL, B::NoIcon, B::Ok | B::Cancel, B::NoButton, IDCANCEL},
        BoxCase{"YesNoQuestionYes", MB_YESNO | MB_ICONQUESTION, B::Question, B::Yes | B::No, B::Yes,
                IDYES},
        BoxCase{"YesNoNo", MB_YESNO, B::NoIcon, B::Yes | B::No, B::No, IDNO}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gui
