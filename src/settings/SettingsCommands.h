#pragma once
#include "common/TermState.h"
#include "platform/DialogResource.h"
#include "platform/Host.h"
#include "settings/SettingsRecords.h"
#include <cstddef>

// The menu commands that edit a settings record in a modal dialog: OK keeps what the user
// entered, Cancel leaves the record as it was. While the dialog is open ModalActive is set, so
// the receive poll running behind it leaves the caret to the dialog's edit fields. Nothing is
// written to the profile here.
class SettingsCommands {
public:
    SettingsCommands(Host& host, TermState& state, SettingsRecords& settings);

    // The function-key macros F1 to F8 (KeyMacros). A new text takes effect at its next key.
    void CmKeys();
    // The modem's init string and dial prefix and suffix (ModemStrings).
    void CmModem();

private:
    // Runs resource on record with ModalActive set around it; the end code needs no follow-up.
    void EditRecord(const DialogResource& resource, void* record, std::size_t size);

    Host& HostWindow;
    TermState& State;
    SettingsRecords& Settings;
};
