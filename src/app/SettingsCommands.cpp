#include "app/SettingsCommands.h"
#include "common/ModalScope.h"
#include "platform/FileSystem.h"
#include "settings/SettingsDialogResources.h"
#include <cstring>
#include <string>
#include <vector>

namespace {
// Takes spaces and tabs off both ends of the zero-terminated text, in place.
void TrimBlanks(char* text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t length = std::strlen(text);
    while (length > 0 && blank(text[length - 1]))
        text[--length] = '\0';
    std::size_t start = 0;
    while (blank(text[start]))
        ++start;
    std::memmove(text, text + start, length - start + 1);
}
} // namespace

SettingsCommands::SettingsCommands(DialogHost& dialogs, CommDriver& comm, TermState& state,
                                   SettingsRecords& settings, SerialLink& link, Dialer& dialer)
    : dialogs_(dialogs), comm_(comm), state_(state), settings_(settings), link_(link),
      dialer_(dialer) {}

void SettingsCommands::CmCommunications() {
    const ModalScope modal(state_);
    if (dialogs_.RunDialog(CommunicationsDialog(), &settings_.Comm, sizeof settings_.Comm) == IDOK)
        link_.OpenPort(); // its failure message shows while ModalActive is still set
}

void SettingsCommands::CmCurrentDirectory() {
    // The whole path is remembered: a cut one would name another directory.
    const std::string remembered = GetCurrentDirectory();
    const ModalScope modal(state_);
    if (dialogs_.DirDialog(kDirectoryCaption, kDirectoryPattern) != IDOK)
        SetCurrentDirectory(remembered.c_str()); // a failure here is not reported
}

void SettingsCommands::CmKeys() {
    const ModalScope modal(state_);
    dialogs_.RunDialog(KeysDialog(), &settings_.Keys, sizeof settings_.Keys);
}

void SettingsCommands::CmModem() {
    const ModalScope modal(state_);
    dialogs_.RunDialog(ModemDialog(), &settings_.Modem, sizeof settings_.Modem);
}

void SettingsCommands::CmPorts() {
    const ModalScope modal(state_);
    const std::vector<SerialDevice> devices = comm_.ListDevices();
    const PortsDialogResource dialog(devices);
    if (dialogs_.RunDialog(dialog.Resource(), &settings_.Ports, sizeof settings_.Ports) != IDOK)
        return;
    for (int i = 0; i < kComPorts; ++i) {
        // A blank at either end is never part of a device's path, but easily pasted with it.
        char* device = settings_.Ports.Device[i];
        TrimBlanks(device);
        comm_.SetDevicePath(i + 1, device);
    }
    link_.OpenPort(); // its failure message shows while ModalActive is still set
}

void SettingsCommands::CmDial() {
    const ModalScope modal(state_);
    const int result =
        dialogs_.RunDialog(DialDirectoryDialog(), &settings_.Directory, sizeof settings_.Directory);
    dialer_.StartDialing(result);
}
