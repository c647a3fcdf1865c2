#pragma once
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "link/Dialer.h"
#include "link/SerialLink.h"
#include "platform/CommDriver.h"
#include "platform/DialogHost.h"

// The menu commands that edit the settings in modal dialogs: OK keeps what the user entered,
// Cancel leaves everything as it was. While a dialog is open ModalActive is set, so the receive
// poll running behind it leaves the caret to the dialog's edit fields; it is cleared only after
// the command's follow-up (port reopen, dialing start, directory restore). Nothing is written to
// the profile here.
class SettingsCommands {
public:
    SettingsCommands(DialogHost& dialogs, CommDriver& comm, TermState& state,
                     SettingsRecords& settings, SerialLink& link, Dialer& dialer);

    // The port and its line settings (CommSettings). OK reopens the port with them, whether or
    // not anything changed; a failed open is reported and the new settings stay.
    void CmCommunications();
    // Moves the process's current directory with a directory dialog: every directory the user
    // moves to in it becomes current at once; OK stays there, anything else goes back.
    void CmCurrentDirectory();
    // The function-key macros F1 to F8 (KeyMacros). A new text takes effect at its next key.
    void CmKeys();
    // The modem's init string and dial prefix and suffix (ModemStrings).
    void CmModem();
    // The devices COM1..COM4 name (PortDevices), chosen among the serial devices the driver
    // finds or typed. OK takes blanks off either end of each, gives them to the driver and
    // reopens the port as the Communications dialog's OK does; Cancel changes nothing.
    void CmPorts();
    // The dialing directory (DialDirectory). OK stores it and starts dialing the selected
    // entries when a port is open and no dialing runs.
    void CmDial();

    static constexpr const char* kDirectoryCaption = "Current Directory Settings";
    static constexpr const char* kDirectoryPattern = "*.*";

private:
    DialogHost& dialogs_;
    CommDriver& comm_;
    TermState& state_;
    SettingsRecords& settings_;
    SerialLink& link_;
    Dialer& dialer_;
};
