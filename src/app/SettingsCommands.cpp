#include "settings/SettingsCommands.h"
#include "platform/FileSystem.h"
#include "settings/SettingsDialogResources.h"
#include <string>

SettingsCommands::SettingsCommands(Host& host, TermState& state, SettingsRecords& settings,
                                   SerialLink& link, ReceivePoller& poller)
    : HostWindow(host), State(state), Settings(settings), Link(link), Poller(poller) {}

void SettingsCommands::CmCommunications() {
    State.ModalActive = true;
    if (HostWindow.RunDialog(CommunicationsDialog(), &Settings.Comm, sizeof Settings.Comm) == IDOK)
        Link.OpenPort(); // its failure message shows while ModalActive is still set
    State.ModalActive = false;
}

void SettingsCommands::CmCurrentDirectory() {
    // The whole path is remembered: a cut one would name another directory.
    const std::string remembered = GetCurrentDirectory();
    State.ModalActive = true;
    if (HostWindow.DirDialog(kDirectoryCaption, kDirectoryPattern) != IDOK)
        SetCurrentDirectory(remembered.c_str()); // a failure here is not reported
    State.ModalActive = false;
}

void SettingsCommands::CmKeys() {
    State.ModalActive = true;
    HostWindow.RunDialog(KeysDialog(), &Settings.Keys, sizeof Settings.Keys);
    State.ModalActive = false;
}

void SettingsCommands::CmModem() {
    State.ModalActive = true;
    HostWindow.RunDialog(ModemDialog(), &Settings.Modem, sizeof Settings.Modem);
    State.ModalActive = false;
}

void SettingsCommands::CmDial() {
    State.ModalActive = true;
    const int result =
        HostWindow.RunDialog(DialDirectoryDialog(), &Settings.Directory, sizeof Settings.Directory);
    Poller.StartDialing(result);
    State.ModalActive = false;
}
