/*
 * Builds the control tables and transfer tables of the settings dialogs. The fixed dialogs are
 * compile-time constants: small helpers compute rows and ids, and each accessor returns a
 * reference to a static resource whose spans point at static arrays. The serial port dialog
 * depends on the devices found, so its constructor fills arrays inside the object and points the
 * resource at them. In all of them the control order and the transfer order are separate lists,
 * and the transfer list has to match the layout of the record.
 */
#include "settings/SettingsDialogResources.h"
#include "common/SettingsRecords.h"
#include "platform/DialogControls.h"
#include "platform/DialogHost.h"
#include "settings/PortDevices.h"
#include <algorithm>
#include <array>
#include <string_view>

namespace {

using namespace DialogControls;
using Kind = DialogControl::Kind;

// Where every record dialog opens, and its size, in dialog units.
constexpr int kDialogX = 66, kDialogY = 32, kDialogWidth = 198, kDialogHeight = 134;
// Row n (from 1) of the key and directory tables.
constexpr int RowY(int n) {
    // Rows are 14 units apart: row 1 is at 15 and row 8 at 113, so a 12-unit field there ends at
    // 125, inside the dialog height of 134.
    return 15 + 14 * (n - 1);
}

// The one field of a dialog that asks for a number.
constexpr int kNumberId = 101;
// A single id, so the record exchanged is one character array. It stands at namespace scope
// because the resources keep a span over it.
constexpr int kNumberTransfer[] = {kNumberId};

// A dialog asking for one number: what it is, the field, Ok and Cancel.
constexpr std::array<DialogControl, 4> NumberControls(const char* label, int capacity) {
    // Returned by value so that each caller can keep the array in static storage of its own.
    return {Label(-1, label, 8, 8, 124, 10), Edit(kNumberId, 8, 20, 60, 12, capacity),
            Button(IDOK, "&Ok", 136, 8, 50, 16, true),
            Button(IDCANCEL, "&Cancel", 136, 28, 50, 16)};
}
// Keeps a view of controls, not a copy, so the array passed in must live as long as the resource.
constexpr DialogResource NumberDialog(const char* name, const char* caption,
                                      std::span<const DialogControl> controls) {
    return {.name = name,
            .caption = caption,
            .x = 66,
            .y = 32,
            .cx = 194,
            .cy = 50,
            .controls = controls,
            .transfer = kNumberTransfer};
}
} // namespace

const DialogResource& HistorySizeDialog() {
    // The capacity is taken from the record's own field, so the edit field and the record change
    // size together. The largest value the label names, 100000, takes six of the 8 characters.
    static constexpr auto controls =
        NumberControls("&Rows of history kept (0 to 100000):", sizeof(HistorySizeText::Rows));
    // Both objects are static because the returned reference, and the span inside it, are used
    // after this function has ended.
    static constexpr DialogResource dialog = NumberDialog("HISTORY_SIZE", "History Size", controls);
    return dialog;
}

const DialogResource& FontSizeDialog() {
    static constexpr auto controls =
        NumberControls("&Font size in pixels (6 to 72):", sizeof(FontSizeText::Pixels));
    static constexpr DialogResource dialog = NumberDialog("FONT_SIZE", "Font Size", controls);
    return dialog;
}

namespace {
// The OK and Cancel buttons, at the same place in all four dialogs.
constexpr DialogControl kOkButton = Button(IDOK, "&Ok", 140, 94, 50, 16, true);
// The serial port dialog takes copies of these two buttons and moves them; the constants
// themselves stay unchanged.
constexpr DialogControl kCancelButton = Button(IDCANCEL, "&Cancel", 140, 114, 50, 16);

// Stores spans over both tables without copying them, so callers pass static arrays. Position and
// size are the common ones; a dialog that needs more height changes its own copy.
constexpr DialogResource RecordDialog(const char* name, const char* caption,
                                      std::span<const DialogControl> controls,
                                      std::span<const int> transfer) {
    return {.name = name,
            .caption = caption,
            .x = kDialogX,
            .y = kDialogY,
            .cx = kDialogWidth,
            .cy = kDialogHeight,
            .controls = controls,
            .transfer = transfer};
}

// A key row: the label "F&n" and the edit field 100 + n.
constexpr DialogControl KeyLabel(int n) {
    // n runs from 1 to 8. The array is local, but the pointer handed on is to a string literal,
    // which lasts for the whole program.
    constexpr const char* texts[] = {"F&1", "F&2", "F&3", "F&4", "F&5", "F&6", "F&7", "F&8"};
    return Label(-1, texts[n - 1], 6, RowY(n), 14, 12);
}
constexpr DialogControl KeyEdit(int n) {
    return Edit(100 + n, 28, RowY(n), 108, 12, kMacroCapacity);
}

// The three columns of entry n share its row and differ by hundreds in their ids: entry 3 has
// check box 103, name 203 and number 303. The transfer table relies on this numbering.
constexpr DialogControl EntryCheckBox(int n) {
    constexpr const char* texts[] = {"&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8"};
    return CheckBox(100 + n, texts[n - 1], 6, RowY(n), 14, 12, kGroup | kTabStop);
}
constexpr DialogControl EntryName(int n) {
    return Edit(200 + n, 28, RowY(n), 44, 12, kEntryCapacity);
}
constexpr DialogControl EntryNumber(int n) {
    return Edit(300 + n, 76, RowY(n), 60, 12, kEntryCapacity);
}

} // namespace

// The speeds above 38400 continue the baud column downwards, the dialog growing with it; every
// other control keeps its place. In the record they follow the 26 words of the rest.
constexpr int kHigherSpeedsHeight = 5 * 12;

const DialogResource& CommunicationsDialog() {
    // Ids go by hundreds: a group box has the round number and its radio buttons follow it, as 300
    // and 301 to 305 for parity. The higher speeds stand right after 207 here, so the tab order
    // runs down the whole baud column.
    static constexpr DialogControl controls[] = {
        GroupBox(100, "COMMUNICATIONS PORT", 8, 1, 128, 25),
        Radio(101, "1", 13, 10, 20, 12, true),
        Radio(102, "2", 42, 10, 20, 12),
        Radio(103, "3", 71, 10, 20, 12),
        Radio(104, "4", 100, 10, 20, 12),
        GroupBox(200, "&Baud", 8, 28, 40, 98 + kHigherSpeedsHeight),
        Radio(201, "300", 13, 40, 30, 10, true),
        Radio(202, "1200", 13, 52, 30, 10),
        Radio(203, "2400", 13, 64, 30, 10),
        Radio(204, "4800", 13, 76, 30, 10),
        Radio(205, "9600", 13, 88, 30, 10),
        Radio(206, "19200", 13, 100, 30, 10),
        Radio(207, "38400", 13, 112, 30, 10),
        Radio(208, "57600", 13, 124, 30, 10),
        Radio(209, "115200", 13, 136, 34, 10),
        Radio(210, "230400", 13, 148, 34, 10),
        Radio(211, "460800", 13, 160, 34, 10),
        Radio(212, "921600", 13, 172, 34, 10),
        GroupBox(300, "&Parity", 52, 28, 40, 72),
        Radio(301, "None", 57, 40, 30, 10, true),
        Radio(302, "Even", 57, 52, 30, 10),
        Radio(303, "Odd", 57, 64, 30, 10),
        Radio(304, "Mark", 57, 76, 30, 10),
        Radio(305, "Space", 57, 88, 30, 10),
        GroupBox(400, "&Data Bits", 96, 28, 40, 38),
        Radio(401, "7", 101, 40, 30, 10, true),
        Radio(402, "8", 101, 52, 30, 10),
        GroupBox(500, "&Stop Bits", 96, 66, 40, 48),
        Radio(501, "1", 101, 76, 30, 10, true),
        Radio(502, "1.5", 101, 88, 30, 10),
        Radio(503, "2", 101, 100, 30, 10),
        CheckBox(600, "&Echo", 145, 10, 36, 12, kTabStop),
        GroupBox(700, "&Flow Control", 140, 28, 50, 62),
        Radio(701, "None", 145, 40, 44, 10, true),
        Radio(702, "Xon/Xoff", 145, 52, 44, 10),
        Radio(703, "CTS/RTS", 145, 64, 44, 10),
        Radio(704, "DSR/DTR", 145, 76, 44, 10),
        kOkButton,
        kCancelButton,
    };
    // Group boxes and buttons are left out, as they hold no data. Ids 208 to 212 come last, at
    // positions 26 to 30 counted from 0. Placed after 207 instead, they would push parity's first
    // word from position 11 to 16 and misalign the rest of the record.
    static constexpr int transfer[] = {101, 102, 103, 104, 201, 202, 203, 204, 205, 206, 207,
                                       301, 302, 303, 304, 305, 401, 402, 501, 502, 503, 600,
                                       701, 702, 703, 704, 208, 209, 210, 211, 212};
    // The lambda runs at compile time, which lets the common resource be adjusted before it
    // becomes constant: the height goes from 134 to 194.
    static constexpr DialogResource dialog = [] {
        DialogResource made =
            RecordDialog("SETTINGS_COMMUNICATIONS", "Communications Settings", controls, transfer);
        made.cy += kHigherSpeedsHeight;
        return made;
    }();
    return dialog;
}

const DialogResource& KeysDialog() {
    static constexpr DialogControl controls[] = {
        Label(-1, "Key:", 2, 2, 24, 12),
        Label(-1, "Command:", 28, 2, 44, 12),
        KeyLabel(1),
        KeyEdit(1),
        KeyLabel(2),
        KeyEdit(2),
        KeyLabel(3),
        KeyEdit(3),
        KeyLabel(4),
        KeyEdit(4),
        KeyLabel(5),
        KeyEdit(5),
        KeyLabel(6),
        KeyEdit(6),
        KeyLabel(7),
        KeyEdit(7),
        KeyLabel(8),
        KeyEdit(8),
        kOkButton,
        kCancelButton,
    };
    static constexpr int transfer[] = {101, 102, 103, 104, 105, 106, 107, 108};
    static constexpr DialogResource dialog =
        RecordDialog("SETTINGS_KEYS", "Key Settings", controls, transfer);
    return dialog;
}

const DialogResource& ModemDialog() {
    // The edit fields are 194 units wide and so run under the button column; the last one ends at
    // 82, above the Ok button at 94.
    static constexpr DialogControl controls[] = {
        Label(100, "Init String", 2, 2, 48, 12),
        Edit(101, 2, 14, 194, 12, kMacroCapacity),
        Label(200, "Dial Prefix", 2, 30, 48, 12),
        Edit(201, 2, 42, 194, 12, kMacroCapacity),
        Label(300, "Dial Suffix", 2, 58, 48, 12),
        Edit(301, 2, 70, 194, 12, kMacroCapacity),
        kOkButton,
        kCancelButton,
    };
    static constexpr int transfer[] = {101, 201, 301};
    static constexpr DialogResource dialog =
        RecordDialog("SETTINGS_MODEM", "Modem Settings", controls, transfer);
    return dialog;
}

const DialogResource& DialDirectoryDialog() {
    // The tab order goes row by row: each entry's check box, name and number, then the next
    // entry. The record holds the eight flags, then the eight names, then the eight numbers.
    static constexpr DialogControl controls[] = {
        Label(100, "Entry", 2, 2, 24, 12),
        Label(200, "Name", 28, 2, 44, 12),
        Label(300, "Phone Number", 76, 2, 60, 12),
        EntryCheckBox(1),
        EntryName(1),
        EntryNumber(1),
        EntryCheckBox(2),
        EntryName(2),
        EntryNumber(2),
        EntryCheckBox(3),
        EntryName(3),
        EntryNumber(3),
        EntryCheckBox(4),
        EntryName(4),
        EntryNumber(4),
        EntryCheckBox(5),
        EntryName(5),
        EntryNumber(5),
        EntryCheckBox(6),
        EntryName(6),
        EntryNumber(6),
        EntryCheckBox(7),
        EntryName(7),
        EntryNumber(7),
        EntryCheckBox(8),
        EntryName(8),
        EntryNumber(8),
        kOkButton,
        kCancelButton,
    };
    // Sorted by column, unlike the controls: the name field 201 directly follows check box 101 in
    // the tab order but is ninth here, after the eight flags.
    static constexpr int transfer[] = {101, 102, 103, 104, 105, 106, 107, 108, 201, 202, 203, 204,
                                       205, 206, 207, 208, 301, 302, 303, 304, 305, 306, 307, 308};
    static constexpr DialogResource dialog =
        RecordDialog("DIRECTORY_DIAL", "Dialing Directory", controls, transfer);
    return dialog;
}

std::string PortsDialogLine(const SerialDevice& device) {
    std::string line = PortDeviceLine(device);
    constexpr std::string_view kCut = "...";
    if (line.size() > PortsDialogResource::kMaxLineLength) {
        // The limit counts bytes and includes the dots, so at most 87 bytes of text remain.
        // line[keep] is the first byte dropped; while it is a continuation byte the cut moves
        // back. With a two-byte character at bytes 86 and 87, keep drops to 86 and the result has
        // 89 bytes.
        std::size_t keep = PortsDialogResource::kMaxLineLength - kCut.size();
        while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80)
            --keep; // not inside a UTF-8 sequence
        line.resize(keep);
        line += kCut;
    }
    return line;
}

namespace {
// The Serial Ports dialog's layout, in dialog units: a field row every 16 units, the device
// lines every 11 beneath, the buttons under them.
constexpr int kPortsWidth = 340;
constexpr int kPortsFieldX = 34;
constexpr int PortRowY(int n) {
    return 6 + 16 * (n - 1);
}
// Each position below the fields derives from the one above. With four ports the last row is at
// 54, the note at 72, the frame at 86 and the first device line at 98.
constexpr int kPortsNoteY = PortRowY(kComPorts) + 18;
constexpr int kPortsFrameY = kPortsNoteY + 14;
constexpr int kPortsLineHeight = 11;
constexpr int PortsLineY(int i) {
    return kPortsFrameY + 12 + kPortsLineHeight * i;
}
} // namespace

// The order of steps matters: texts are stored first, then controls take pointers into them. Those
// pointers aim at strings inside this object, so the strings must not change afterwards, and a
// copied object would still point at the old one.
PortsDialogResource::PortsDialogResource(std::span<const SerialDevice> devices) {
    const std::size_t shown = std::min(devices.size(), std::size_t(kMaxListed));
    for (std::size_t i = 0; i < shown; ++i) {
        lines_[lineCount_++] = PortsDialogLine(devices[i]);
        const SerialDevice& device = devices[i];
        // The string is kept in a member because the choice list holds bare character pointers,
        // which must stay valid after the constructor returns.
        choiceTexts_[i] = device.stableName.empty() ? device.path : device.stableName;
        choices_[choiceCount_++] = choiceTexts_[i].c_str();
    }
    // With 11 devices, eight are listed and this adds "... and 3 more", the ninth and last line
    // there is room for.
    if (devices.size() > shown)
        lines_[lineCount_++] = "... and " + std::to_string(devices.size() - shown) + " more";
    if (devices.empty()) lines_[lineCount_++] = "No serial device found.";

    static constexpr const char* kPortLabels[] = {"COM&1", "COM&2", "COM&3", "COM&4"};
    std::size_t count = 0;
    for (int n = 1; n <= kComPorts; ++n) {
        controls_[count++] = Label(-1, kPortLabels[n - 1], 6, PortRowY(n) + 2, 24, 10);
        DialogControl field = Edit(kFirstFieldId + n - 1, kPortsFieldX, PortRowY(n),
                                   kPortsWidth - kPortsFieldX - 6, 13, kDevicePathCapacity);
        // All the fields share one list. The span takes its length now, so the choices have to be
        // complete before this loop.
        field.choices = Choices();
        controls_[count++] = field;
        transfer_[std::size_t(n - 1)] = kFirstFieldId + n - 1;
    }
    controls_[count++] =
        Label(-1, "An empty field names the port's own device, /dev/ttyS0 to /dev/ttyS3.", 6,
              kPortsNoteY, kPortsWidth - 12, 10);
    // The frame grows with the lines: one line puts its bottom at 113, nine lines at 201. The
    // buttons and the dialog height follow from it.
    const int frameBottom = PortsLineY(int(lineCount_)) + 4;
    controls_[count++] = GroupBox(kDeviceFrameId, "Serial devices found", 4, kPortsFrameY,
                                  kPortsWidth - 8, frameBottom - kPortsFrameY);
    for (std::size_t i = 0; i < lineCount_; ++i)
        controls_[count++] = Label(kFirstLineId + int(i), lines_[i].c_str(), 12, PortsLineY(int(i)),
                                   kPortsWidth - 24, 10);
    const int buttonsY = frameBottom + 6;
    DialogControl ok = kOkButton;
    // The pair is set against the right edge: Ok at 228 and Cancel at 284, each 50 wide, leaving a
    // margin of 6.
    ok.x = kPortsWidth - 112, ok.y = buttonsY, ok.cy = 14;
    DialogControl cancel = kCancelButton;
    cancel.x = kPortsWidth - 56, cancel.y = buttonsY, cancel.cy = 14;
    controls_[count++] = ok;
    controls_[count++] = cancel;

    // Built last, when count is final: the span covers just the controls filled in, not the unused
    // rest of the array. The height adds the 14-unit buttons and a margin of 6, giving 139 for a
    // single line.
    resource_ = {.name = "SETTINGS_PORTS",
                 .caption = "Serial Ports",
                 .x = kDialogX,
                 .y = kDialogY,
                 .cx = kPortsWidth,
                 .cy = buttonsY + 14 + 6,
                 .controls = std::span<const DialogControl>(controls_.data(), count),
                 .transfer = transfer_};
}
