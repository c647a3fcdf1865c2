// The Keys and Modem dialogs exchanging their records: the texts shown, the fields' capacity,
// OK copying the edit back, Cancel copying nothing, and ModalActive while the dialog is open.
#include "GuiFixture.h"
#include "platform/qt/DialogBuilder.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsDialogResources.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <vector>

namespace gui {
namespace {

ResourceDialog* OpenResourceDialog() {
    return qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
}

// A dialog not ended as planned is closed after a long while, so the test fails, not hangs.
void GuardAgainstStuckDialog(QObject* context) {
    QTimer::singleShot(10000, context, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
}

// The edit fields of the open dialog in transfer order.
std::vector<QLineEdit*> TransferEdits(const ResourceDialog& dialog,
                                      const DialogResource& resource) {
    std::vector<QLineEdit*> edits;
    for (int id : resource.transfer)
        edits.push_back(qobject_cast<QLineEdit*>(dialog.TransferControl(id)));
    return edits;
}

void Press(QWidget& widget, int id) {
    for (QPushButton* button : widget.findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == id) button->click();
}

void Type(QWidget& widget, char character) {
    const QString text(QLatin1Char{character});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &press);
}

struct DialogCase {
    const char* name;
    const DialogResource& (*resource)();
    char* (*fields)(SettingsRecords&); // the record's texts, kMacroCapacity bytes apart
    std::size_t size;
    int count;
};

const DialogCase kCases[] = {
    {"Keys", &KeysDialog, [](SettingsRecords& s) { return &s.Keys.F[0][0]; }, sizeof(KeyMacros),
     kFunctionKeys},
    {"Modem", &ModemDialog, [](SettingsRecords& s) { return s.Modem.InitString; },
     sizeof(ModemStrings), 3},
};

class SettingsDialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    SettingsDialogTest() {
        // Distinct 8-bit texts: "text 1\xE9" and so on, the last one full to capacity.
        for (int i = 0; i < GetParam().count; ++i) {
            std::string text = "text " + std::to_string(i + 1) + "\xE9";
            if (i == GetParam().count - 1) text = std::string(kMacroCapacity - 1, 'z');
            std::memcpy(Field(i), text.c_str(), text.size() + 1);
        }
        GuardAgainstStuckDialog(&host.Window());
    }

    char* Field(int i) { return GetParam().fields(settings) + i * kMacroCapacity; }
    void* Record() { return GetParam().fields(settings); }

    // Runs the dialog on the record; act sees it open, with its edits in transfer order.
    int Run(std::function<void(ResourceDialog&, const std::vector<QLineEdit*>&)> act) {
        const DialogResource& resource = GetParam().resource();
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
    EXPECT_EQ(shown.front().back(), QChar(0xE9)) << "record bytes are Latin-1 characters";
    EXPECT_EQ(capacities, std::vector<int>(GetParam().count, int(kMacroCapacity) - 1));
}

TEST_P(SettingsDialogTest, AFullFieldRefusesMoreTyping) {
    QString last;
    Run([&](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
        QLineEdit* full = edits.back();
        full->setFocus();
        Type(*full, 'x');
        last = full->text();
        Type(*edits.front(), 'x'); // a field with room takes it
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(last, QString(int(kMacroCapacity) - 1, 'z'));
    EXPECT_EQ(std::string(Field(GetParam().count - 1)), std::string(kMacroCapacity - 1, 'z'));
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
    EXPECT_EQ(std::string(Field(GetParam().count - 1)), "");
    for (int i = 1; i < GetParam().count - 1; ++i)
        EXPECT_EQ(std::string(Field(i)), "text " + std::to_string(i + 1) + "\xE9");
    // The other records stay as they were.
    EXPECT_EQ(std::memcmp(&settings.Comm, &before.Comm, sizeof before.Comm), 0);
    EXPECT_EQ(std::memcmp(&settings.Directory, &before.Directory, sizeof before.Directory), 0);
}

TEST_P(SettingsDialogTest, CancelCopiesNothing) {
    const SettingsRecords before = settings;
    const int answer = Run([](ResourceDialog& dialog, const std::vector<QLineEdit*>& edits) {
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
    QTimer::singleShot(0, &host.Window(), [this] { opened = OpenResourceDialog() != nullptr; });
    EXPECT_EQ(host.RunDialog(GetParam().resource(), Record(), GetParam().size - 1), IDCANCEL);
    Settle();
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The commands: ModalActive is set while the dialog is open and cleared after it, whichever
// way it ends.
struct CommandCase {
    const char* name;
    void (SettingsCommands::*command)();
    const char* caption;
    int end;
};

class SettingsCommandGuiTest : public ::testing::TestWithParam<CommandCase> {
protected:
    QtHost host{FakeHost::TestFont(), MainMenu()};
    TermState state;
    SettingsRecords settings;
    SettingsCommands commands{host, state, settings};
};

TEST_P(SettingsCommandGuiTest, ModalActiveWhileTheDialogIsOpen) {
    GuardAgainstStuckDialog(&host.Window());
    bool opened = false, modalWhileOpen = false;
    QTimer::singleShot(0, &host.Window(), [&] {
        ResourceDialog* dialog = OpenResourceDialog();
        if (!dialog) return;
        opened = dialog->windowTitle() == GetParam().caption;
        modalWhileOpen = state.ModalActive;
        Press(*dialog, GetParam().end);
    });
    (commands.*GetParam().command)();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsCommandGuiTest,
    ::testing::Values(
        CommandCase{"KeysOk", &SettingsCommands::CmKeys, "Key Settings", IDOK},
        CommandCase{"KeysCancel", &SettingsCommands::CmKeys, "Key Settings", IDCANCEL},
        CommandCase{"ModemOk", &SettingsCommands::CmModem, "Modem Settings", IDOK},
        CommandCase{"ModemCancel", &SettingsCommands::CmModem, "Modem Settings", IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gui
