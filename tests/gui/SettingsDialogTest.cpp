// The settings dialogs built from their resources and exchanging their records: every control
// with its id, text and place; the texts and check marks shown, the fields' capacity, OK copying
// the edit back, Cancel copying nothing.
#include "DialogHelpers.h"
#include "GuiFixture.h"
#include "link/SessionLog.h"
#include "platform/qt/DialogBuilder.h"
#include "settings/SettingsDialogResources.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <vector>

// A dialog's resource function prints as the resource's name. GoogleTest looks the printer up
// in the namespaces of the parameter's type, and a pointer to such a function belongs to the
// global one through DialogResource.
static void PrintTo(const DialogResource& (*resource)(), std::ostream* out) {
    *out << resource().name;
}

namespace gui {
namespace {

// The edit fields of the open dialog in transfer order.
std::vector<QLineEdit*> TransferEdits(const ResourceDialog& dialog,
                                      const DialogResource& resource) {
    std::vector<QLineEdit*> edits;
    // Follows the resource's transfer list, not the order in which the controls were created, so
    // edits[i] matches the i-th text of the record. Controls that are not edits, such as the
    // directory's check boxes, are skipped. Each id in the list must name a control of the
    // resource, because the result of FindControl is used directly. A control that is no QLineEdit
    // leaves a null entry, which keeps the later indexes in step.
    for (int id : resource.transfer)
        if (FindControl(resource, id)->kind == DialogControl::Kind::Edit)
            edits.push_back(qobject_cast<QLineEdit*>(dialog.TransferControl(id)));
    return edits;
}

// Sends a key press straight to the widget, so the character passes through the field's own key
// handling and its length limit. The line edit inserts the event's text; the key code stays Key_X
// whatever the character is.
void Type(QWidget& widget, char character) {
    const QString text(QLatin1Char{character});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &press);
}

// Ties one dialog to its part of SettingsRecords. The accessors take the records as an argument,
// so each test reaches into its own fixture's copy. The texts must lie in one unbroken run of
// count * capacity bytes, since Field and the comparison in OkCopiesTheEditedTextsBack step
// through them by that arithmetic.
struct DialogCase {
    const char* name;
    const DialogResource& (*resource)();
    void* (*record)(SettingsRecords&);
    char* (*fields)(SettingsRecords&); // the record's texts, capacity bytes apart
    std::size_t size;
    int count;
    int capacity;
};
void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

// The Dial case treats names and numbers as one run of 2 * kDirectoryEntries fields, so field
// kDirectoryEntries is the first number. This holds only while the numbers directly follow the
// names in DialDirectory with the same capacity; in the same way, the three modem strings must
// start at InitString and follow each other.
const DialogCase kCases[] = {
    {"Keys", &KeysDialog, [](SettingsRecords& s) -> void* { return &s.Keys; },
     [](SettingsRecords& s) { return &s.Keys.F[0][0]; }, sizeof(KeyMacros), kFunctionKeys,
     kMacroCapacity},
    {"Modem", &ModemDialog, [](SettingsRecords& s) -> void* { return &s.Modem; },
     [](SettingsRecords& s) { return s.Modem.InitString; }, sizeof(ModemStrings), 3,
     kMacroCapacity},
    // The names and then the numbers, after the entries' check words.
    {"Dial", &DialDirectoryDialog, [](SettingsRecords& s) -> void* { return &s.Directory; },
     [](SettingsRecords& s) { return &s.Directory.Name[0][0]; }, sizeof(DialDirectory),
     2 * kDirectoryEntries, kEntryCapacity},
};

class SettingsDialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    SettingsDialogTest() {
        // Distinct 8-bit texts: "text 1\xE9" and so on, the last one full to capacity.
        for (int i = 0; i < GetParam().count; ++i) {
            std::string text = "text " + std::to_string(i + 1) + "\xE9";
            // One byte of the capacity belongs to the terminating zero, so a full field holds
            // capacity - 1 characters. The copy below takes size() + 1 bytes to bring that zero
            // along.
            if (i == GetParam().count - 1) text = std::string(GetParam().capacity - 1, 'z');
            std::memcpy(Field(i), text.c_str(), text.size() + 1);
        }
        GuardAgainstStuckDialog(&host.Window());
    }

    // Field 0 is the first text, and each further one starts capacity bytes later. The index is
    // not checked, so callers must stay below the case's count.
    char* Field(int i) { return GetParam().fields(settings) + i * GetParam().capacity; }
    void* Record() { return GetParam().record(settings); }

    // Runs the dialog on the record; act sees it open, with its edits in transfer order.
    int Run(std::function<void(ResourceDialog&, const std::vector<QLineEdit*>&)> act) {
        const DialogResource& resource = GetParam().resource();
        // The timer has to be set before RunDialog, which blocks in its modal loop until the
        // dialog closes; the callback then runs inside that loop. For this reason act must end by
        // closing the dialog, with OK, Cancel or close(). The opened flag tells a test whether act
        // ran at all.
        QTimer::singleShot(0, &host.Window(), [&] {
            ResourceDialog* dialog = OpenResourceDialog();
            if (!dialog) return;
            opened = true;
            act(*dialog, TransferEdits(*dialog, resource));
        });
        return host.RunDialog(resource, Record(), GetParam().size);
    }

    QtHost host{FakeHost::TestFont(), MainMenu()};
    SettingsRecords settings;
    bool opened = false;
};

TEST_P(SettingsDialogTest, ShowsTheRecordTextsInTransferOrder) {
    QStringList shown;
    std::vector<int> capacities;
    Run([&](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
        for (QLineEdit* edit : edits) {
            // A missing edit is recorded as a marker text and a capacity of -1, so the comparisons
            // below fail with a readable difference instead of a null pointer being used.
            shown << (edit ? edit->text() : "<missing>");
            capacities.push_back(edit ? edit->maxLength() : -1);
        }
        Press(dialog, IDCANCEL);
    });
    ASSERT_TRUE(opened);
    QStringList expected;
    for (int i = 0; i < GetParam().count; ++i)
        expected << QString::fromLatin1(Field(i));
    EXPECT_EQ(shown, expected);
    // The first text ends in the single byte E9, which must appear as the one character U+00E9.
    // Read as UTF-8, that lone byte would be invalid and come out as something else.
    EXPECT_EQ(shown.front().back(), QChar(0xE9)) << "record bytes are Latin-1 characters";
    // Each field accepts one character less than its capacity, which leaves room in the record for
    // the terminating zero.
    EXPECT_EQ(capacities, std::vector<int>(GetParam().count, int(GetParam().capacity) - 1));
}

TEST_P(SettingsDialogTest, AFullFieldRefusesMoreTyping) {
    QString last;
    Run([&](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
        // The constructor filled the last field to its limit, so it is the one that must refuse
        // the key, while the first still has room.
        QLineEdit* full = edits.back();
        full->setFocus();
        Type(*full, 'x');
        last = full->text();
        Type(*edits.front(), 'x'); // a field with room takes it
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(last, QString(int(GetParam().capacity) - 1, 'z'));
    EXPECT_EQ(std::string(Field(GetParam().count - 1)), std::string(GetParam().capacity - 1, 'z'));
    // The x after \xE9 is not a hex digit, so it ends the escape and counts as the typed
    // character. A letter from a to f in that place would be read as part of the escape.
    EXPECT_EQ(std::string(Field(0)), "text 1\xE9x");
}

TEST_P(SettingsDialogTest, OkCopiesTheEditedTextsBack) {
    const SettingsRecords before = settings;
    const int answer = Run([](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
        edits.front()->setText(QString::fromLatin1("AT&F\xE7|"));
        edits.back()->clear();
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(std::string(Field(0)), "AT&F\xE7|");
    // A cleared field must come back as an empty string, with nothing left of the z characters
    // that filled it.
    EXPECT_EQ(std::string(Field(GetParam().count - 1)), "");
    for (int i = 1; i < GetParam().count - 1; ++i)
        EXPECT_EQ(std::string(Field(i)), "text " + std::to_string(i + 1) + "\xE9");
    // Nothing else changes: the rest of the record, the other records.
    SettingsRecords others = settings, expected = before;
    // Puts the old texts back into a copy of the new settings, so the comparison below covers just
    // the bytes outside the text run. For the directory these include the entries' check words,
    // which must not change when only texts were edited.
    std::memcpy(GetParam().fields(others), GetParam().fields(expected),
                std::size_t(GetParam().count * GetParam().capacity));
    EXPECT_EQ(std::memcmp(&others, &expected, sizeof expected), 0);
}

TEST_P(SettingsDialogTest, CancelCopiesNothing) {
    const SettingsRecords before = settings;
    const int answer = Run([](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
        // Each field is changed first, so a single text copied back by mistake would show in the
        // byte comparison below.
        for (QLineEdit* edit : edits)
            edit->setText("changed");
        dialog.close(); // the close box, as Cancel
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0);
}

TEST_P(SettingsDialogTest, ARecordOfTheWrongSizeIsRefused) {
    const SettingsRecords before = settings;
    // If RunDialog opened a dialog in spite of the size, this callback would find it. When the
    // call returns at once, the timer is still pending, and Settle gives it the chance to run
    // before opened is checked.
    QTimer::singleShot(0, &host.Window(), [this] { opened = OpenResourceDialog() != nullptr; });
    EXPECT_EQ(host.RunDialog(GetParam().resource(), Record(), GetParam().size - 1), IDCANCEL);
    Settle();
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every control of each settings dialog, as its resource gives it: kind, id, text, place and
// size in dialog units, tab stop, and an edit field's capacity.
class DialogControlsTest : public ::testing::TestWithParam<const DialogResource& (*)()> {};

TEST_P(DialogControlsTest, EveryControlIsBuiltFromTheResource) {
    const DialogResource& resource = GetParam()();
    // The dialog is built directly and never run, so what is checked here is the state it has from
    // its construction, before any record is transferred.
    ResourceDialog dialog(resource, nullptr);
    EXPECT_EQ(dialog.windowTitle(), resource.caption);
    const DialogBaseUnits units = dialog.BaseUnits();
    EXPECT_EQ(dialog.size(), QSize(units.ToPixelsX(resource.cx), units.ToPixelsY(resource.cy)));
    // Direct children in creation order, which is resource order.
    QList<QWidget*> widgets;
    // Children that are not widgets are left out, so that position i in the list belongs to
    // control i of the resource. The size assertion that follows keeps the indexing in the loop
    // within range.
    for (QObject* child : dialog.children())
        if (auto* widget = qobject_cast<QWidget*>(child)) widgets << widget;
    ASSERT_EQ(widgets.size(), qsizetype(resource.controls.size()));
    for (std::size_t i = 0; i < resource.controls.size(); ++i) {
        const DialogControl& control = resource.controls[i];
        QWidget* widget = widgets[qsizetype(i)];
        SCOPED_TRACE(std::to_string(control.id) + " \"" + control.text + "\"");
        EXPECT_EQ(widget->property("controlId").toInt(), control.id);
        EXPECT_EQ(widget->geometry(),
                  QRect(units.ToPixelsX(control.x), units.ToPixelsY(control.y),
                        units.ToPixelsX(control.cx), units.ToPixelsY(control.cy)));
        // Stays empty for an edit field, whose case below reads no text; the comparison after the
        // switch therefore expects the resource to give edits no text.
        QString text;
        using Kind = DialogControl::Kind;
        switch (control.kind) {
        case Kind::LeftText: text = qobject_cast<QLabel*>(widget)->text(); break;
        case Kind::GroupBox: text = qobject_cast<QGroupBox*>(widget)->title(); break;
        case Kind::DefaultPushButton:
        case Kind::PushButton:
            // One check serves both kinds: isDefault must be true for the DefaultPushButton and
            // false for a plain PushButton.
            EXPECT_EQ(qobject_cast<QPushButton*>(widget)->isDefault(),
                      control.kind == Kind::DefaultPushButton);
            text = qobject_cast<QAbstractButton*>(widget)->text();
            break;
        case Kind::AutoRadioButton:
            // ASSERT rather than EXPECT, because a wrong widget type makes the cast null and the
            // next line would dereference it.
            ASSERT_NE(qobject_cast<QRadioButton*>(widget), nullptr);
            text = qobject_cast<QAbstractButton*>(widget)->text();
            break;
        case Kind::AutoCheckBox:
            ASSERT_NE(qobject_cast<QCheckBox*>(widget), nullptr);
            text = qobject_cast<QAbstractButton*>(widget)->text();
            break;
        case Kind::Edit:
            ASSERT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
            EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->maxLength(), control.capacity - 1);
            break;
        default: ADD_FAILURE() << "no such control in a settings dialog"; break;
        }
        EXPECT_EQ(text, QString::fromUtf8(control.text));
        // Edits and push buttons are left out because their size hints do not measure the text
        // alone: a line edit's hint does not depend on its content, and a button's includes the
        // style's padding.
        if (control.kind != Kind::Edit && control.kind != Kind::DefaultPushButton &&
            control.kind != Kind::PushButton) {
            EXPECT_LE(widget->sizeHint().width(), widget->width()) << "the text fits";
        }
        if (control.kind != Kind::LeftText && control.kind != Kind::GroupBox) {
            // A control without kTabStop must still take focus from a click while Tab passes it
            // by, which is Qt::ClickFocus. With the flag set, the policy must be some other one.
            EXPECT_EQ(widget->focusPolicy() == Qt::ClickFocus,
                      !(control.style & DialogControl::kTabStop));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, DialogControlsTest,
                         ::testing::Values(&CommunicationsDialog, &KeysDialog, &ModemDialog,
                                           &DialDirectoryDialog, &HistorySizeDialog,
                                           &FontSizeDialog, &LogDialog),
                         [](const auto& info) { return std::string(info.param().name); });

// The words of the Communications dialog: check marks shown from the record, switched within
// their groups by clicks, copied back on OK only.
class CommunicationsDialogTest : public ::testing::Test {
protected:
    CommunicationsDialogTest() {
        CommSettings& c = settings.Comm;
        // Sets one mark in each radio group and leaves the echo check box clear, so the dialog
        // opens with 101, 203, 302, 401, 503 and 703 checked.
        c.Port1 = c.Baud2400 = c.ParityEven = c.DataBits7 = c.StopBits2 = c.FlowCtsRts = 1;
        GuardAgainstStuckDialog(&host.Window());
    }
    // Runs the dialog; act sees it open.
    int Run(std::function<void(ResourceDialog&)> act) {
        // Queued before RunDialog blocks, as the callback runs in the dialog's modal loop; act
        // must close the dialog for Run to return.
        QTimer::singleShot(0, &host.Window(), [&] {
            if (ResourceDialog* dialog = OpenResourceDialog()) act(*dialog);
        });
        return host.RunDialog(CommunicationsDialog(), &settings.Comm, sizeof settings.Comm);
    }
    // The ids of the checked controls.
    static std::vector<int> Checked(ResourceDialog& dialog) {
        std::vector<int> ids;
        // Goes through the transfer list, so the ids come out in transfer order and can be
        // compared with a fixed list. It relies on each transferred control of this dialog being a
        // button.
        for (int id : CommunicationsDialog().transfer)
            if (Button(dialog, id)->isChecked()) ids.push_back(id);
        return ids;
    }

    QtHost host{FakeHost::TestFont(), MainMenu()};
    SettingsRecords settings;
};

TEST_F(CommunicationsDialogTest, ClicksSwitchWithinTheirGroupAndOkCopiesThemBack) {
    std::vector<int> shown, clicked;
    const int answer = Run([&](ResourceDialog& dialog) {
        shown = Checked(dialog);
        // Each radio click must clear its group's former choice, for example 205 replaces 203. No
        // 5xx button is clicked, so 503 stays, and 600 is a check box that is simply added.
        for (int id : {102, 205, 301, 402, 600, 704})
            Button(dialog, id)->click();
        clicked = Checked(dialog);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<int>{101, 203, 302, 401, 503, 703}));
    EXPECT_EQ(clicked, (std::vector<int>{102, 205, 301, 402, 503, 600, 704}));
    EXPECT_EQ(answer, IDOK);
    // Starts from all zeros, so the byte comparison also proves that the words of the former
    // choices, such as Port1 and Baud2400, went back to 0.
    CommSettings expected{};
    expected.Port2 = expected.Baud9600 = expected.ParityNone = expected.DataBits8 = 1;
    expected.StopBits2 = expected.LocalEcho = expected.FlowDsrDtr = 1;
    EXPECT_EQ(std::memcmp(&settings.Comm, &expected, sizeof expected), 0);
}

TEST_F(CommunicationsDialogTest, CancelAfterClicksCopiesNothing) {
    const CommSettings before = settings.Comm;
    const int answer = Run([&](ResourceDialog& dialog) {
        for (int id : {104, 207, 600})
            Button(dialog, id)->click();
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(std::memcmp(&settings.Comm, &before, sizeof before), 0);
}
TEST_F(CommunicationsDialogTest, GroupMnemonicsFocusTheGroupsCheckedButton) {
    // Pairs the key pressed with Alt and the id that must then have the focus. For the groups this
    // is the button checked by the fixture, not the group's first one: Alt+B must reach 203
    // because Baud2400 is set.
    const std::pair<int, int> keys[] = {
        {Qt::Key_B, 203}, {Qt::Key_P, 302}, {Qt::Key_D, 401}, {Qt::Key_S, 503},
        {Qt::Key_F, 703}, {Qt::Key_E, 600}, // the check box's own mnemonic, as before
    };
    std::vector<int> focused, expected;
    Run([&](ResourceDialog& dialog) {
        // Shortcuts work only in the active window, so the keys wait for that. ADD_FAILURE is used
        // because an ASSERT would return from this lambda before Press, leaving the modal loop
        // running.
        if (!WaitUntil([&] { return QApplication::activeWindow() == &dialog; })) {
            ADD_FAILURE() << "the dialog never became active";
        } else {
            for (const auto& [key, id] : keys) {
                expected.push_back(id);
                // The key enters at the window, as if it came from the platform, so that Qt looks
                // for a matching shortcut. An event sent directly to a widget, as Type does, would
                // bypass that lookup.
                qt_handleKeyEvent(dialog.windowHandle(), QEvent::KeyPress, key, Qt::AltModifier, {},
                                  false, 1);
                qt_handleKeyEvent(dialog.windowHandle(), QEvent::KeyRelease, key, Qt::AltModifier,
                                  {}, false, 1);
                Settle();
                QWidget* focus = dialog.focusWidget();
                // An id of 0 stands for no focus at all, so the lists still have the same length
                // and differ at the key that failed.
                focused.push_back(focus ? focus->property("controlId").toInt() : 0);
            }
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(focused, expected);
}

// Tab moves through the Dialing Directory row by row; the record keeps its layout (the flags,
// then the names, then the numbers), which the other tests of the dialog check.
class DialDirectoryTabTest : public ::testing::Test {
protected:
    DialDirectoryTabTest() { GuardAgainstStuckDialog(&host.Window()); }
    QtHost host{FakeHost::TestFont(), MainMenu()};
    SettingsRecords settings;
};

TEST_F(DialDirectoryTabTest, TabGoesRowByRow) {
    std::vector<int> order;
    QTimer::singleShot(0, &host.Window(), [&] {
        ResourceDialog* dialog = OpenResourceDialog();
        if (!dialog) return;
        // The first tab stop has the focus once the dialog is active.
        WaitUntil([&] { return dialog->focusWidget() != nullptr; });
        // Three stops for each entry plus OK and Cancel. The focused control is noted before Tab
        // is sent, so the list begins with the initial focus, and where the last Tab leads is not
        // recorded.
        for (int i = 0; i < 3 * kDirectoryEntries + 2; ++i) {
            QWidget* focus = dialog->focusWidget();
            if (!focus) break;
            order.push_back(focus->property("controlId").toInt());
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(focus, &tab);
        }
        Press(*dialog, IDCANCEL);
    });
    host.RunDialog(DialDirectoryDialog(), &settings.Directory, sizeof settings.Directory);
    std::vector<int> expected;
    for (int n = 1; n <= kDirectoryEntries; ++n)
        expected.insert(expected.end(), {100 + n, 200 + n, 300 + n});
    expected.insert(expected.end(), {IDOK, IDCANCEL});
    EXPECT_EQ(order, expected);
}

// A dialog opens at its resource position from the main window's client area, below the menu
// bar, whatever the main window's place.
class DialogPlaceTest : public GuiTest {};

TEST_F(DialogPlaceTest, ADialogOpensAtItsPositionFromTheClientArea) {
    GuardAgainstStuckDialog(&host.Window());
    host.Window().move(120, 90);
    // The window system may apply a move later, so the test waits until the position is reached; a
    // dialog opened earlier could be placed from the old one.
    ASSERT_TRUE(WaitUntil([this] { return host.Window().pos() == QPoint(120, 90); }));
    // With a menu bar of no height, the client area would not start below it, and the test could
    // not tell the two origins apart.
    ASSERT_GT(host.Window().menuBar()->height(), 0);
    QPoint at, expected;
    QTimer::singleShot(0, &host.Window(), [&] {
        ResourceDialog* dialog = OpenResourceDialog();
        if (!dialog) return;
        at = dialog->frameGeometry().topLeft();
        const DialogBaseUnits units = dialog->BaseUnits();
        // Worked out while the dialog is open, since its base units convert the resource's
        // position to pixels. The origin is the terminal widget's top left corner on the screen,
        // and it is compared with the dialog's frame, title bar included.
        expected = Terminal().mapToGlobal(QPoint(0, 0)) +
                   QPoint(units.ToPixelsX(KeysDialog().x), units.ToPixelsY(KeysDialog().y));
        Press(*dialog, IDCANCEL);
    });
    SettingsRecords settings;
    host.RunDialog(KeysDialog(), &settings.Keys, sizeof settings.Keys);
    EXPECT_EQ(at, expected);
}
} // namespace
} // namespace gui
