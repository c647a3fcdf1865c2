// The Serial Ports dialog on the Qt host, chosen from the menu: its lines show the devices the
// driver found, whole and inside the dialog; each field offers them in its list; a choice made
// there reaches the driver on OK.
#include "GuiFixture.h"
#include "app/TermApp.h"
#include "settings/SettingsDialogResources.h"
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstring>

namespace gui {
namespace {

class PortsDialogGuiTest : public ::testing::Test {
protected:
    PortsDialogGuiTest() {
        app.Records = RecordsWithMapFile(files);
        std::strcpy(app.Records.Settings.Ports.Device[1], "/dev/pts/7");
        line.SetDevices(
            {{"/dev/ttyS0", "", "16550A UART"}, {"/dev/ttyUSB0", kById, "FTDI FT232R USB UART"}});
        app.InitMainWindow();
        host.Show();
        WaitUntil([this] { return host.Window().isVisible(); });
        GuardAgainstStuckDialog(&host.Window());
    }
    ~PortsDialogGuiTest() override { host.Window().hide(); }

    // The combo box of field id in dialog.
    static QComboBox* Field(ResourceDialog& dialog, int id) {
        for (QComboBox* combo : dialog.findChildren<QComboBox*>())
            if (combo->property("controlId").toInt() == id) return combo;
        return nullptr;
    }

    static constexpr const char* kById =
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    TempDir files;
    QtHost host{FakeHost::TestFont(), MainMenu()};
    MemoryLine line;
    TTermApp app{host, line};
};

TEST_F(PortsDialogGuiTest, ShowsTheDevicesFoundAndPutsAChoiceIntoItsField) {
    bool opened = false;
    QString caption;
    QStringList lines, fields, offered;
    bool linesReadable = true;
    QTimer::singleShot(0, &host.Window(), [&] {
        ResourceDialog* dialog = OpenResourceDialog();
        if (!dialog) return;
        opened = true;
        caption = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->property("controlId").toInt() < PortsDialogResource::kFirstLineId) continue;
            lines << label->text();
            // Whole: as wide as its text, inside the dialog, not hidden.
            linesReadable =
                linesReadable && label->isVisible() &&
                label->width() >= label->fontMetrics().horizontalAdvance(label->text()) &&
                dialog->rect().contains(label->geometry());
        }
        for (int id = 101; id <= 104; ++id) {
            QComboBox* combo = Field(*dialog, id);
            fields << (combo ? combo->currentText() : "<missing>");
        }
        if (QComboBox* com1 = Field(*dialog, 101)) {
            for (int i = 0; i < com1->count(); ++i)
                offered << com1->itemText(i);
            com1->setCurrentIndex(1); // the user picks the adapter from COM1's list
        }
        Press(*dialog, IDOK);
    });
    host.Window().CommandAction(MenuId::Ports)->trigger();
    Settle();

    ASSERT_TRUE(opened);
    EXPECT_EQ(caption, "Serial Ports");
    EXPECT_EQ(lines, (QStringList{"/dev/ttyS0  16550A UART",
                                  "/dev/ttyUSB0  FTDI FT232R USB UART "
                                  "(usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0)"}));
    EXPECT_TRUE(linesReadable);
    EXPECT_EQ(fields, (QStringList{"", "/dev/pts/7", "", ""})) << "the mapping as it was";
    EXPECT_EQ(offered, (QStringList{"/dev/ttyS0", kById}));
    EXPECT_EQ(line.DevicePaths()[0], kById);
    EXPECT_EQ(std::string(app.Records.Settings.Ports.Device[0]), kById);
    EXPECT_EQ(line.DevicePaths()[1], "/dev/pts/7");
    EXPECT_FALSE(app.Records.State.ModalActive);
}

} // namespace
} // namespace gui
