// The About box built from its resource: caption, texts, icon, button geometry in the dialog
// font's units, and how it ends.
#include "DialogHelpers.h"
#include "GuiFixture.h"
#include "app/AboutResource.h"
#include "app/IconResource.h"
#include "platform/fake/MemoryLine.h"
#include "platform/qt/DialogBuilder.h"
#include "support/LineReplies.h"
#include "terminal/AnsiWindow.h"
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace gui {
namespace {

// Empty labels are skipped, which leaves out one that carries just a picture. The texts come in
// the order findChildren returns the labels, and the caller's expected list depends on that order.
QStringList CentredTexts(const QDialog& dialog) {
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->alignment() & Qt::AlignHCenter)
            texts << label->text();
    return texts;
}

TEST(AboutBoxTest, BuiltFromTheResource) {
    ResourceDialog dialog(AboutDialog(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_EQ(CentredTexts(dialog), (QStringList{"KVTerm for Windows", "Version 1.01"}));

    // Dialog units: a quarter of the average character width, an eighth of the height.
    const QFontMetrics metrics(dialog.font());
    // Worked through with an average width of 8 and a height of 16: the dialog of 144 by 75 units
    // becomes 144 * 8 / 4 = 288 by 75 * 16 / 8 = 150 pixels.
    const int unitX = metrics.averageCharWidth(), unitY = metrics.height();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
    EXPECT_EQ(dialog.size(), QSize(144 * unitX / 4, 75 * unitY / 8));

    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QPushButton* ok = buttons.front();
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->property("controlId").toInt(), IDOK);
    // Multiplying before dividing matters in integer arithmetic: with a unitX of 7, 53 * 7 / 4 is
    // 92, while 53 * (7 / 4) would be 53.
    EXPECT_EQ(ok->geometry(),
              QRect(53 * unitX / 4, 59 * unitY / 8, 32 * unitX / 4, 14 * unitY / 8));
    // Relies on the title being the first label among the dialog's children.
    const QLabel* title = dialog.findChildren<QLabel*>().front();
    EXPECT_EQ(title->geometry(), QRect(0, 5 * unitY / 8, 144 * unitX / 4, 8 * unitY / 8));
}

TEST(AboutBoxTest, ShowsTheProgramIcon) {
    ResourceDialog dialog(AboutDialog(), nullptr);
    // The icon's label is recognised by having a pixmap; the text labels have none.
    const QLabel* iconLabel = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->pixmap().isNull()) iconLabel = label;
    ASSERT_NE(iconLabel, nullptr);
    const QImage image = iconLabel->pixmap().toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    const QFontMetrics metrics(dialog.font());
    EXPECT_EQ(iconLabel->pos(),
              QPoint(5 * metrics.averageCharWidth() / 4, 5 * metrics.height() / 8));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is transparent";
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0)) << "the terminal's black outline";
    EXPECT_EQ(image.pixel(6, 11), qRgb(0, 255, 0)) << "the prompt in bright green";
}

TEST(AboutBoxTest, MainWindowCarriesTheIconItsWindowClassNames) {
    QtHost host{FakeHost::TestFont(), MainMenu(), ProgramIcons()};
    MemoryLine line;
    TermState state;
    LineReplies replies(line, state.PortId);
    MapScreens maps;
    TAnsiWindow window(host, replies, maps); // its class names KVTWICON0
    // The icon is read after this call, since the window's class has to reach the host first. The
    // pixel compared below is the same green one as in the dialog's icon.
    host.Attach(&window);
    const QIcon icon = host.Window().windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixel(6, 11), qRgb(0, 255, 0));
}

// One way to end the open dialog, with the answer RunDialog must then return.
struct EndCase {
    const char* name;
    std::function<void(ResourceDialog&)> end;
    int answer;
};
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class AboutBoxEndTest : public ::testing::TestWithParam<EndCase> {
protected:
    // GoogleTest builds a new fixture for each case, so no case inherits a dialog or window from
    // the one before.
    QtHost host{FakeHost::TestFont(), MainMenu()};
};

// sendEvent delivers the key straight to the widget before it returns, so the test does not depend
// on keyboard focus.
void PressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

// RunDialog blocks until the dialog ends, so the action has to be queued beforehand: the zero
// timer fires inside the dialog's own event loop, finds the dialog and ends it. The guard is
// started first, to end a dialog that the action leaves open.
TEST_P(AboutBoxEndTest, RunDialogAnswersHowItEnded) {
    GuardAgainstStuckDialog(&host.Window());
    bool opened = false;
    QTimer::singleShot(0, &host.Window(), [&] {
        ResourceDialog* dialog = OpenResourceDialog();
        if (!dialog) return;
        opened = dialog->windowTitle() == "About";
        GetParam().end(*dialog);
    });
    EXPECT_EQ(host.RunDialog(AboutDialog()), GetParam().answer);
    // The answer alone would not show that the action ran on the About box; this flag does.
    EXPECT_TRUE(opened);
}

INSTANTIATE_TEST_SUITE_P(
    AboutBox, AboutBoxEndTest,
    ::testing::Values(
        EndCase{"ClickOk", [](ResourceDialog& d) { d.findChild<QPushButton*>()->click(); }, IDOK},
        EndCase{"Enter", [](ResourceDialog& d) { PressKey(d, Qt::Key_Return); }, IDOK},
        EndCase{"Escape", [](ResourceDialog& d) { PressKey(d, Qt::Key_Escape); }, IDCANCEL},
        EndCase{"CloseBox", [](ResourceDialog& d) { d.close(); }, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gui
