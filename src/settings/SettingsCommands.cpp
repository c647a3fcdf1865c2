/*
 * Lends a settings record to a modal dialog by address and size. Both commands share one path,
 * which raises ModalActive before the dialog runs and lowers it once the dialog has returned.
 */
#include "settings/SettingsCommands.h"
#include "settings/SettingsDialogResources.h"

SettingsCommands::SettingsCommands(Host& host, TermState& state, SettingsRecords& settings)
    : HostWindow(host), State(state), Settings(settings) {}

void SettingsCommands::CmKeys() {
    EditRecord(KeysDialog(), &Settings.Keys, sizeof Settings.Keys);
}

void SettingsCommands::CmModem() {
    EditRecord(ModemDialog(), &Settings.Modem, sizeof Settings.Modem);
}

void SettingsCommands::EditRecord(const DialogResource& resource, void* record, std::size_t size) {
    State.ModalActive = true;
    HostWindow.RunDialog(resource, record, size);
    State.ModalActive = false;
}
