#include "app/SettingsCommands.h"
#include "common/ModalScope.h"
#include "platform/FileSystem.h"
#include "settings/SettingsDialogResources.h"
#include <string>

SettingsCommands::SettingsCommands(Host& host, TermState& state, SettingsRecords& settings,
                                   SerialLink& link, Dialer& dialer)
    : host_(host), state_(state), settings_(settings), link_(link), dialer_(dialer) {}

void SettingsCommands::CmCommunications() {
    const ModalScope modal(state_);
    if (host_.RunDialog(CommunicationsDialog(), &settings_.Comm, sizeof settings_.Comm) == IDOK)
        link_.OpenPort(); // its failure message shows while ModalActive is still set
}

void SettingsCommands::CmCurrentDirectory() {
    // The whole path is remembered: a cut one would name another directory.
    const std::string remembered = GetCurrentDirectory();
    const ModalScope modal(state_);
    if (host_.DirDialog(kDirectoryCaption, kDirectoryPattern) != IDOK)
        SetCurrentDirectory(remembered.c_str()); // a failure here is not reported
}

void SettingsCommands::CmKeys() {
    const ModalScope modal(state_);
    host_.RunDialog(KeysDialog(), &settings_.Keys, sizeof settings_.Keys);
}

void SettingsCommands::CmModem() {
    const ModalScope modal(state_);
    host_.RunDialog(ModemDialog(), &settings_.Modem, sizeof settings_.Modem);
}

void SettingsCommands::CmDial() {
    const ModalScope modal(state_);
    const int result =
        host_.RunDialog(DialDirectoryDialog(), &settings_.Directory, sizeof settings_.Directory);
    dialer_.StartDialing(result);
}
