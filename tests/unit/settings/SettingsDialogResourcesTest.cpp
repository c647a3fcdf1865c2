// The settings dialogs' resources: controls, geometry, flags and the transfer records they lay out.
#include "settings/SettingsDialogResources.h"
#include "common/SettingsRecords.h"
#include <cstddef>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = DialogControl::Kind;
// As in Windows dialogs, a control with this flag starts a new group, and the radio buttons of a
// group exclude one another. The first button of each set therefore carries it, and the next group
// box ends the set.
constexpr unsigned G = DialogControl::kGroup;
constexpr unsigned T = DialogControl::kTabStop;
// The complete style of an edit field. Styles are compared for equality, so an extra flag fails
// just as a missing one does.
constexpr unsigned E =
    DialogControl::kBorder | DialogControl::kTabStop | DialogControl::kAutoHScroll;

// One control as the resource should hold it, filled by position, so the order of the members
// matters to the tables below. The capacity is the size of an edit field's text in the record,
// terminator included: 81 leaves room for 80 characters. It is 0 for the other kinds.
struct ExpectedControl {
    int id;
    Kind kind;
    std::string text;
    int x, y, cx, cy;
    unsigned style;
    int capacity;
};

// Everything expected of one dialog, written out independently of the code that builds it. The
// controls are listed in resource order and transfer in record order, and the two may differ. The
// height comes last with a default so that only Communications, at 194, has to give it.
struct ExpectedDialog {
    const char* name;
    const DialogResource& (*resource)();
    const char* resourceName;
    const char* caption;
    std::vector<ExpectedControl> controls; // in resource order
    std::vector<int> transfer;
    std::size_t recordSize;
    int height = 134; // in dialog units; every dialog is 198 wide
};
void PrintTo(const ExpectedDialog& dialog, std::ostream* out) {
    *out << dialog.name;
}

// Ids 1 and 2 are the Windows values of IDOK and IDCANCEL, the answers with which a dialog ends.
// The buttons sit at the same place in the four fixed dialogs and are not in any transfer list, as
// they hold no data.
const ExpectedControl kOk{1, Kind::DefaultPushButton, "&Ok", 140, 94, 50, 16, T, 0};
const ExpectedControl kCancel{2, Kind::PushButton, "&Cancel", 140, 114, 50, 16, T, 0};

// The ids go by hundreds: the box has the round number and its buttons count up from it. The
// buttons for six-digit speeds are 34 wide instead of 30 and still fit, since 13 + 34 = 47 and the
// box ends at 48. In the transfer list 208 to 212 come after 704, although they stand with the
// other speeds on screen; moving them up would shift every later field of the record.
ExpectedDialog Communications() {
    const Kind B = Kind::GroupBox, R = Kind::AutoRadioButton;
    return {"Communications",
            CommunicationsDialog,
            "SETTINGS_COMMUNICATIONS",
            "Communications Settings",
            {{100, B, "COMMUNICATIONS PORT", 8, 1, 128, 25, G, 0},
             {101, R, "1", 13, 10, 20, 12, G | T, 0},
             {102, R, "2", 42, 10, 20, 12, T, 0},
             {103, R, "3", 71, 10, 20, 12, T, 0},
             {104, R, "4", 100, 10, 20, 12, T, 0},
             {200, B, "&Baud", 8, 28, 40, 158, G, 0},
             {201, R, "300", 13, 40, 30, 10, G | T, 0},
             {202, R, "1200", 13, 52, 30, 10, T, 0},
             {203, R, "2400", 13, 64, 30, 10, T, 0},
             {204, R, "4800", 13, 76, 30, 10, T, 0},
             {205, R, "9600", 13, 88, 30, 10, T, 0},
             {206, R, "19200", 13, 100, 30, 10, T, 0},
             {207, R, "38400", 13, 112, 30, 10, T, 0},
             {208, R, "57600", 13, 124, 30, 10, T, 0},
             {209, R, "115200", 13, 136, 34, 10, T, 0},
             {210, R, "230400", 13, 148, 34, 10, T, 0},
             {211, R, "460800", 13, 160, 34, 10, T, 0},
             {212, R, "921600", 13, 172, 34, 10, T, 0},
             {300, B, "&Parity", 52, 28, 40, 72, G, 0},
             {301, R, "None", 57, 40, 30, 10, G | T, 0},
             {302, R, "Even", 57, 52, 30, 10, T, 0},
             {303, R, "Odd", 57, 64, 30, 10, T, 0},
             {304, R, "Mark", 57, 76, 30, 10, T, 0},
             {305, R, "Space", 57, 88, 30, 10, T, 0},
             {400, B, "&Data Bits", 96, 28, 40, 38, G, 0},
             {401, R, "7", 101, 40, 30, 10, G | T, 0},
             {402, R, "8", 101, 52, 30, 10, T, 0},
             {500, B, "&Stop Bits", 96, 66, 40, 48, G, 0},
             {501, R, "1", 101, 76, 30, 10, G | T, 0},
             {502, R, "1.5", 101, 88, 30, 10, T, 0},
             {503, R, "2", 101, 100, 30, 10, T, 0},
             {600, Kind::AutoCheckBox, "&Echo", 145, 10, 36, 12, T, 0},
             {700, B, "&Flow Control", 140, 28, 50, 62, G, 0},
             {701, R, "None", 145, 40, 44, 10, G | T, 0},
             {702, R, "Xon/Xoff", 145, 52, 44, 10, T, 0},
             {703, R, "CTS/RTS", 145, 64, 44, 10, T, 0},
             {704, R, "DSR/DTR", 145, 76, 44, 10, T, 0},
             kOk,
             kCancel},
            // The speeds above 38400 follow the 26 words the record always had.
            {101, 102, 103, 104, 201, 202, 203, 204, 205, 206, 207, 301, 302, 303, 304, 305,
             401, 402, 501, 502, 503, 600, 701, 702, 703, 704, 208, 209, 210, 211, 212},
            sizeof(CommSettings),
            194};
}

// Each label stands directly before its field, because the mnemonic of a label leads to the
// control that follows it. The labels share the id -1 since nothing looks them up one by one. Rows
// are 14 units apart starting at 15, so F5 lies at 15 + 4 * 14 = 71. The fields end at 28 + 108 =
// 136, just left of the buttons at 140.
ExpectedDialog Keys() {
    const Kind L = Kind::LeftText, F = Kind::Edit;
    return {"Keys",
            KeysDialog,
            "SETTINGS_KEYS",
            "Key Settings",
            {{-1, L, "Key:", 2, 2, 24, 12, 0, 0},
             {-1, L, "Command:", 28, 2, 44, 12, 0, 0},
             {-1, L, "F&1", 6, 15, 14, 12, 0, 0},
             {101, F, "", 28, 15, 108, 12, E, 81},
             {-1, L, "F&2", 6, 29, 14, 12, 0, 0},
             {102, F, "", 28, 29, 108, 12, E, 81},
             {-1, L, "F&3", 6, 43, 14, 12, 0, 0},
             {103, F, "", 28, 43, 108, 12, E, 81},
             {-1, L, "F&4", 6, 57, 14, 12, 0, 0},
             {104, F, "", 28, 57, 108, 12, E, 81},
             {-1, L, "F&5", 6, 71, 14, 12, 0, 0},
             {105, F, "", 28, 71, 108, 12, E, 81},
             {-1, L, "F&6", 6, 85, 14, 12, 0, 0},
             {106, F, "", 28, 85, 108, 12, E, 81},
             {-1, L, "F&7", 6, 99, 14, 12, 0, 0},
             {107, F, "", 28, 99, 108, 12, E, 81},
             {-1, L, "F&8", 6, 113, 14, 12, 0, 0},
             {108, F, "", 28, 113, 108, 12, E, 81},
             kOk,
             kCancel},
            {101, 102, 103, 104, 105, 106, 107, 108},
            sizeof(KeyMacros)};
}

// Here the labels have ids of their own, but the transfer list names only the three fields. The
// fields take nearly the full width, 2 + 194 = 196 of 198, which works because the last one ends
// at 82, above the OK button at 94.
ExpectedDialog Modem() {
    const Kind L = Kind::LeftText, F = Kind::Edit;
    return {"Modem",
            ModemDialog,
            "SETTINGS_MODEM",
            "Modem Settings",
            {{100, L, "Init String", 2, 2, 48, 12, 0, 0},
             {101, F, "", 2, 14, 194, 12, E, 81},
             {200, L, "Dial Prefix", 2, 30, 48, 12, 0, 0},
             {201, F, "", 2, 42, 194, 12, E, 81},
             {300, L, "Dial Suffix", 2, 58, 48, 12, 0, 0},
             {301, F, "", 2, 70, 194, 12, E, 81},
             kOk,
             kCancel},
            {101, 201, 301},
            sizeof(ModemStrings)};
}

// Resource order and record order differ here. The controls run row by row, so that Tab goes from
// check box to name to number, while the record holds three arrays and is filled column by column.
// Control 201, for example, comes second in its row but ninth in the transfer list, after all
// eight check boxes. Each check box starts a group of its own.
ExpectedDialog DialDirectoryExpected() {
    const Kind L = Kind::LeftText, C = Kind::AutoCheckBox, F = Kind::Edit;
    return {"DialDirectory",
            DialDirectoryDialog,
            "DIRECTORY_DIAL",
            "Dialing Directory",
            {{100, L, "Entry", 2, 2, 24, 12, 0, 0},
             {200, L, "Name", 28, 2, 44, 12, 0, 0},
             {300, L, "Phone Number", 76, 2, 60, 12, 0, 0},
             // row by row: check box, name, number
             {101, C, "&1", 6, 15, 14, 12, G | T, 0},
             {201, F, "", 28, 15, 44, 12, E, 33},
             {301, F, "", 76, 15, 60, 12, E, 33},
             {102, C, "&2", 6, 29, 14, 12, G | T, 0},
             {202, F, "", 28, 29, 44, 12, E, 33},
             {302, F, "", 76, 29, 60, 12, E, 33},
             {103, C, "&3", 6, 43, 14, 12, G | T, 0},
             {203, F, "", 28, 43, 44, 12, E, 33},
             {303, F, "", 76, 43, 60, 12, E, 33},
             {104, C, "&4", 6, 57, 14, 12, G | T, 0},
             {204, F, "", 28, 57, 44, 12, E, 33},
             {304, F, "", 76, 57, 60, 12, E, 33},
             {105, C, "&5", 6, 71, 14, 12, G | T, 0},
             {205, F, "", 28, 71, 44, 12, E, 33},
             {305, F, "", 76, 71, 60, 12, E, 33},
             {106, C, "&6", 6, 85, 14, 12, G | T, 0},
             {206, F, "", 28, 85, 44, 12, E, 33},
             {306, F, "", 76, 85, 60, 12, E, 33},
             {107, C, "&7", 6, 99, 14, 12, G | T, 0},
             {207, F, "", 28, 99, 44, 12, E, 33},
             {307, F, "", 76, 99, 60, 12, E, 33},
             {108, C, "&8", 6, 113, 14, 12, G | T, 0},
             {208, F, "", 28, 113, 44, 12, E, 33},
             {308, F, "", 76, 113, 60, 12, E, 33},
             kOk,
             kCancel},
            {101, 102, 103, 104, 105, 106, 107, 108, 201, 202, 203, 204,
             205, 206, 207, 208, 301, 302, 303, 304, 305, 306, 307, 308},
            sizeof(DialDirectory)};
}

class SettingsDialogResourcesTest : public testing::TestWithParam<ExpectedDialog> {};

TEST_P(SettingsDialogResourcesTest, HeaderAndGeometry) {
    const ExpectedDialog& expected = GetParam();
    const DialogResource& dialog = expected.resource();
    // The strings are compared by content; comparing the pointers would depend on how equal
    // literals are stored.
    EXPECT_STREQ(dialog.name, expected.resourceName);
    EXPECT_STREQ(dialog.caption, expected.caption);
    EXPECT_EQ(dialog.x, 66);
    EXPECT_EQ(dialog.y, 32);
    EXPECT_EQ(dialog.cx, 198);
    EXPECT_EQ(dialog.cy, expected.height);
}

TEST_P(SettingsDialogResourcesTest, ControlsInResourceOrder) {
    const ExpectedDialog& expected = GetParam();
    const DialogResource& dialog = expected.resource();
    // Asserted rather than expected, because the loop indexes both lists with the same i and would
    // otherwise run past the end of a shorter dialog.
    ASSERT_EQ(dialog.controls.size(), expected.controls.size());
    for (std::size_t i = 0; i < expected.controls.size(); ++i) {
        const ExpectedControl& want = expected.controls[i];
        const DialogControl& got = dialog.controls[i];
        // The position is given along with the id because many labels have the id -1, which alone
        // would not tell which control failed.
        SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(want.id) + ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(std::string(got.text), want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.capacity, want.capacity);
    }
}

// The order of the ids and the total size are checked separately. The size ties the table to the
// C++ struct: a field added to the record without a control, or the reverse, changes one side
// only. Two fields of equal size that changed places would pass here, and
// ControlsLandOnTheirRecordFields looks for that.
TEST_P(SettingsDialogResourcesTest, TransferOrderMatchesRecord) {
    const ExpectedDialog& expected = GetParam();
    const DialogResource& dialog = expected.resource();
    // Copied into a vector because std::span has no comparison operator.
    EXPECT_EQ(std::vector<int>(dialog.transfer.begin(), dialog.transfer.end()), expected.transfer);
    EXPECT_EQ(TransferRecordSize(dialog), expected.recordSize);
}

TEST_P(SettingsDialogResourcesTest, IdsUniqueAndControlsInsideDialog) {
    const DialogResource& dialog = GetParam().resource();
    std::set<int> ids;
    for (const DialogControl& control : dialog.controls) {
        SCOPED_TRACE("id " + std::to_string(control.id));
        // Labels may share -1, so only other ids have to be unique. The insert reports false in
        // second when the id is already in the set.
        if (control.id != -1) {
            EXPECT_TRUE(ids.insert(control.id).second);
        }
        EXPECT_GE(control.x, 0);
        EXPECT_GE(control.y, 0);
        // The right and lower edges may touch the border but not cross it. For Cancel in the usual
        // 134-unit dialog this gives 140 + 50 = 190 against 198 and 114 + 16 = 130 against 134.
        EXPECT_LE(control.x + control.cx, dialog.cx);
        EXPECT_LE(control.y + control.cy, dialog.cy);
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsDialogs, SettingsDialogResourcesTest,
                         testing::Values(Communications(), Keys(), Modem(),
                                         DialDirectoryExpected()),
                         [](const auto& info) { return std::string(info.param.name); });

// The record offset of the exchanged control at position index of the transfer order: the size
// of the record made by the controls before it.
std::size_t OffsetAt(const DialogResource& dialog, std::size_t index) {
    // The copy keeps the complete control list and shortens only the transfer order, so the ids
    // that remain can still be looked up. Index 0 would tell little, as an empty order gives 0
    // just as a refused one does; the cases therefore start at 1.
    DialogResource prefix = dialog;
    // The index must not exceed the length of the transfer order, which is a precondition of
    // first().
    prefix.transfer = dialog.transfer.first(index);
    return TransferRecordSize(prefix);
}

// Checks single positions against offsetof, which catches a control that is laid out in the right
// total size but over the wrong field.
TEST(SettingsDialogTransfer, ControlsLandOnTheirRecordFields) {
    struct Case {
        const DialogResource& dialog;
        std::size_t index;
        std::size_t offset;
    };
    // The index is a position in the transfer list, counted from 0. In Communications the ports
    // take 0 to 3, the first seven speeds 4 to 10, parity 11 to 15, data bits 16 and 17, stop bits
    // 18 to 20, the echo box 21 and flow control 22 to 25. In the dialing directory the three
    // arrays begin at 0, 8 and 16, so the first and last element of a column show both its start
    // and its spacing.
    const Case cases[] = {
        {CommunicationsDialog(), 1, offsetof(CommSettings, Port2)},
        {CommunicationsDialog(), 4, offsetof(CommSettings, Baud300)},
        {CommunicationsDialog(), 11, offsetof(CommSettings, ParityNone)},
        {CommunicationsDialog(), 19, offsetof(CommSettings, StopBits15)},
        {CommunicationsDialog(), 21, offsetof(CommSettings, LocalEcho)},
        {CommunicationsDialog(), 25, offsetof(CommSettings, FlowDsrDtr)},
        {KeysDialog(), 7, offsetof(KeyMacros, F[7])},
        {ModemDialog(), 1, offsetof(ModemStrings, DialPrefix)},
        {ModemDialog(), 2, offsetof(ModemStrings, DialSuffix)},
        {DialDirectoryDialog(), 7, offsetof(DialDirectory, Selected[7])},
        {DialDirectoryDialog(), 8, offsetof(DialDirectory, Name[0])},
        {DialDirectoryDialog(), 15, offsetof(DialDirectory, Name[7])},
        {DialDirectoryDialog(), 16, offsetof(DialDirectory, PhoneNumber[0])},
        {DialDirectoryDialog(), 23, offsetof(DialDirectory, PhoneNumber[7])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog.name) + " #" + std::to_string(c.index));
        EXPECT_EQ(OffsetAt(c.dialog, c.index), c.offset);
    }
}

// A size of 0 is the sign for a table that describes no record. It covers an id of a kind that
// holds no data, an id without a control, an edit field without room for text, and an empty list.
TEST(SettingsDialogTransfer, TableNamingNoExchangedControlHasNoRecord) {
    const DialogControl controls[] = {
        {.id = 10, .kind = Kind::AutoCheckBox},
        {.id = 11, .kind = Kind::GroupBox},
        {.id = 12, .kind = Kind::Edit, .capacity = 0},
    };
    // Both lists begin with the valid check box 10. The result must still be 0, which shows that
    // one bad id rejects the whole table instead of being skipped or ending the sum early.
    const int groupBox[] = {10, 11};
    const int missing[] = {10, 99};
    const int emptyEdit[] = {12};
    for (std::span<const int> transfer :
         {std::span<const int>(groupBox), std::span<const int>(missing),
          std::span<const int>(emptyEdit)}) {
        const DialogResource dialog{.controls = controls, .transfer = transfer};
        EXPECT_EQ(TransferRecordSize(dialog), 0u);
    }
    // Without a transfer list there is nothing to exchange, even though the controls themselves
    // are present.
    EXPECT_EQ(TransferRecordSize(DialogResource{.controls = controls}), 0u);
}

// The id -1 occurs many times in this dialog, and the search returns the first in resource order,
// the heading "Key:". An unknown id gives null, so callers have to check before they use the
// result.
TEST(SettingsDialogTransfer, FindControlReturnsFirstOfId) {
    const DialogResource& keys = KeysDialog();
    ASSERT_NE(FindControl(keys, -1), nullptr);
    EXPECT_STREQ(FindControl(keys, -1)->text, "Key:");
    ASSERT_NE(FindControl(keys, 105), nullptr);
    EXPECT_EQ(FindControl(keys, 105)->y, 71);
    EXPECT_EQ(FindControl(keys, 999), nullptr);
}

// The line is put together from up to three parts, and an empty part disappears along with its
// blanks or brackets. Of the by-id path only the last component is shown.
TEST(PortsDialogLine, ShowsPathDescriptionAndById) {
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    struct Case {
        SerialDevice device;
        std::string line;
    };
    // The last case goes over the limit. "/dev/ttyUSB2" with two blanks is 14 characters and the
    // dots are 3, so kMaxLineLength - 17 characters of the description remain and the line is
    // exactly as long as allowed.
    const Case cases[] = {
        {{"/dev/ttyUSB0", byId, "FTDI FT232R USB UART"},
         "/dev/ttyUSB0  FTDI FT232R USB UART (usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0)"},
        {{"/dev/ttyUSB1", byId, ""}, "/dev/ttyUSB1  (usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0)"},
        {{"/dev/ttyS0", "", "16550A UART"}, "/dev/ttyS0  16550A UART"},
        {{"/dev/ttyACM0", "", ""}, "/dev/ttyACM0"},
        {{"/dev/ttyUSB2", "", std::string(100, 'd')},
         "/dev/ttyUSB2  " + std::string(PortsDialogResource::kMaxLineLength - 17, 'd') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortsDialogLine(c.device), c.line);
}

// The dialog made for a number of devices: four fields on the record, a line per device up to
// the limit, every control inside the dialog, the buttons beneath the lines.
TEST(PortsDialogResource, LaysOutFieldsAndOneLinePerDevice) {
    // Lines and choices are counted apart because they differ at both ends: without devices there
    // is one line of text but nothing to choose, and beyond the limit a closing line is added that
    // is not a device.
    struct Case {
        std::size_t devices;
        std::size_t lines;
        std::vector<std::string> lastLines; // the texts of the last lines
        std::size_t choices;
    };
    // Eight devices is the most that are listed. With 11 the first eight get a line and the ninth
    // line counts the rest, 11 - 8 = 3, while the choices stay at 8.
    const Case cases[] = {
        {0, 1, {"No serial device found."}, 0},
        {2, 2, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, 2},
        {8, 8, {"/dev/ttyUSB7"}, 8},
        {11, 9, {"/dev/ttyUSB7", "... and 3 more"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.devices) + " devices");
        std::vector<SerialDevice> devices;
        for (std::size_t i = 0; i < c.devices; ++i)
            devices.push_back({"/dev/ttyUSB" + std::to_string(i), "", ""});
        // Built anew from the device list of each case, unlike the fixed dialogs, whose functions
        // take no arguments.
        const PortsDialogResource made(devices);
        const DialogResource& dialog = made.Resource();
        EXPECT_STREQ(dialog.name, "SETTINGS_PORTS");
        EXPECT_STREQ(dialog.caption, "Serial Ports");
        EXPECT_EQ(std::vector<int>(dialog.transfer.begin(), dialog.transfer.end()),
                  (std::vector<int>{101, 102, 103, 104}));
        // The four fields together must make up the record exactly, so the capacity of each has to
        // follow kDevicePathCapacity.
        EXPECT_EQ(TransferRecordSize(dialog), sizeof(PortDevices));

        std::vector<std::string> lines, fieldLabels;
        std::string label;
        std::set<int> ids;
        // Starting at -1 lets the first line lie anywhere from 0 down. Both values are updated as
        // the loop meets the lines, so the checks follow resource order.
        int previousLineY = -1, lowestLine = 0;
        for (const DialogControl& control : dialog.controls) {
            if (control.id != -1) {
                EXPECT_TRUE(ids.insert(control.id).second) << control.id;
            }
            EXPECT_GE(control.x, 0);
            EXPECT_LE(control.x + control.cx, dialog.cx);
            EXPECT_LE(control.y + control.cy, dialog.cy);
            if (control.kind == Kind::Edit) {
                EXPECT_EQ(control.capacity, int(kDevicePathCapacity));
                // The device list is offered through choices, so the fields have the same style as
                // the edit fields of the other dialogs.
                EXPECT_EQ(control.style, E);
                EXPECT_EQ(control.choices.size(), c.choices);
                fieldLabels.push_back(label); // the label before it, whose mnemonic reaches it
            }
            // Remembers the latest label, so that each edit field can be paired with the one that
            // precedes it.
            if (control.kind == Kind::LeftText && control.id == -1) label = control.text;
            // Ids from kFirstLineId up belong to the lines, including the one that says no device
            // was found and the one that counts the rest.
            if (control.id >= PortsDialogResource::kFirstLineId) {
                lines.push_back(control.text);
                EXPECT_GT(control.y, previousLineY);
                previousLineY = control.y;
                lowestLine = control.y + control.cy;
            }
            // The lines grow with the number of devices, so the buttons cannot have a fixed
            // height; their top edge must lie below the bottom of the last line met.
            if (control.kind == Kind::DefaultPushButton || control.kind == Kind::PushButton) {
                EXPECT_GT(control.y, lowestLine);
            }
        }
        // Asserted because the next check steps back that many elements from the end, which would
        // leave the vector if it were shorter.
        ASSERT_GE(lines.size(), c.lastLines.size());
        // Only the tail is compared. With 11 devices two texts are expected, so elements 7 and 8
        // of the nine are taken: "/dev/ttyUSB7" and "... and 3 more".
        EXPECT_EQ(
            std::vector<std::string>(lines.end() - std::ptrdiff_t(c.lastLines.size()), lines.end()),
            c.lastLines);
        EXPECT_EQ(lines.size(), c.lines);
        // Collected at the edit fields, so this proves both that there are four fields and that
        // each follows its own label.
        EXPECT_EQ(fieldLabels, (std::vector<std::string>{"COM&1", "COM&2", "COM&3", "COM&4"}));
        const DialogControl* frame = FindControl(dialog, PortsDialogResource::kDeviceFrameId);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->kind, Kind::GroupBox);
        EXPECT_GE(frame->y + frame->cy, lowestLine) << "the frame holds every line";
        // The fields are found under 101 to 104, the same ids that the transfer list names.
        for (int n = 1; n <= 4; ++n)
            EXPECT_NE(FindControl(dialog, 100 + n), nullptr);
    }
}
} // namespace
