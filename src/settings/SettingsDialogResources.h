#pragma once
#include "platform/CommDriver.h"
#include "platform/DialogResource.h"
#include <array>
#include <cstddef>
#include <span>
#include <string>

// The four dialogs that edit the settings records in place. Each resource lists its controls in
// resource order (the tab order) and, in its transfer table, the ids of the exchanged controls in
// the order their control objects are made, which is the field order of the matching record.
// FindControl and TransferRecordSize, which read any such resource, come with its header.

// SETTINGS_COMMUNICATIONS: port, line settings, local echo and flow control; record CommSettings.
const DialogResource& CommunicationsDialog();
// SETTINGS_KEYS: the texts sent by F1 to F8; record KeyMacros.
const DialogResource& KeysDialog();
// SETTINGS_MODEM: the modem's init string and dial prefix and suffix; record ModemStrings.
const DialogResource& ModemDialog();
// DIRECTORY_DIAL: eight entries of name and number, each selectable for dialing; record
// DialDirectory.
const DialogResource& DialDirectoryDialog();

// HISTORY_SIZE, "History Size": how many rows of history the terminal keeps; record
// HistorySizeText (the number as text, which the command checks).
struct HistorySizeText {
    char Rows[8];
};
const DialogResource& HistorySizeDialog();

// FONT_SIZE, "Font Size": the VT terminal's font size in pixels; record FontSizeText (the
// number as text, which the command checks).
struct FontSizeText {
    char Pixels[8];
};
const DialogResource& FontSizeDialog();

// SETTINGS_PORTS, "Serial Ports": the devices COM1..COM4 name; record PortDevices. Four edit
// fields hold the paths (empty: the port's default device), each with a drop-down list of the
// devices found; beneath them one line per device found says what it is (PortsDialogLine).
//
// Edit fields rather than a choice among the devices found: a port may name any tty (a device
// unplugged just now, a pseudo-terminal, a link of the user's own), and the fields hold exactly
// what [PORTS] holds. The list in each field saves typing the long by-id names.
//
// What is plugged in changes, so this resource is made when the dialog is run, in storage of a
// fixed size, and must outlive the dialog.
class PortsDialogResource {
public:
    // Devices beyond this many are counted on one more line ("... and 3 more"), not shown.
    static constexpr int kMaxListed = 8;
    // A device line longer than this is cut and ends in "...".
    static constexpr std::size_t kMaxLineLength = 90;

    explicit PortsDialogResource(std::span<const SerialDevice> devices);
    PortsDialogResource(const PortsDialogResource&) = delete;
    PortsDialogResource& operator=(const PortsDialogResource&) = delete;

    const DialogResource& Resource() const { return resource_; }
    // The lines beneath the fields, in order: the devices, or the one that says none was found.
    std::span<const std::string> Lines() const { return {lines_.data(), lineCount_}; }
    // The texts each field's list offers: of each device shown, its stable name or else its path.
    std::span<const char* const> Choices() const { return {choices_.data(), choiceCount_}; }

    // Control ids: the fields are 101..104 (COM1..COM4, the record's order), the frame around
    // the device lines 200 and the lines 201 onwards.
    static constexpr int kFirstFieldId = 101;
    static constexpr int kDeviceFrameId = 200;
    static constexpr int kFirstLineId = 201;

private:
    // Four labels and fields, the note on empty fields, the frame, OK and Cancel.
    static constexpr std::size_t kFixedControls = 2 * kComPorts + 4;

    std::array<std::string, kMaxListed + 1> lines_;
    std::size_t lineCount_ = 0;
    std::array<std::string, kMaxListed> choiceTexts_;
    std::array<const char*, kMaxListed> choices_{};
    std::size_t choiceCount_ = 0;
    std::array<DialogControl, kFixedControls + kMaxListed + 1> controls_{};
    std::array<int, kComPorts> transfer_{};
    DialogResource resource_;
};

// The device's line (PortDeviceLine) cut to PortsDialogResource::kMaxLineLength.
std::string PortsDialogLine(const SerialDevice& device);
