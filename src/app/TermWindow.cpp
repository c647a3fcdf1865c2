#include "app/TermWindow.h"
#include "app/MenuResource.h"
#include "settings/ProfileSettings.h"
#include "terminal/MapFile.h"
#include <cstdlib>

const TTermWindow::CommandBinding TTermWindow::kCommands[] = {
    {MenuId::SaveSettings, &TTermWindow::CmSaveSettings},
    {MenuId::SaveDirectory, &TTermWindow::CmSaveDirectory},
    {MenuId::Mouse, &TTermWindow::CmMouse},
    {MenuId::ClearScreen, &TTermWindow::CmClearScreen},
};

TTermWindow::TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records)
    : TAnsiWindow(host, comm, records.State, records.Maps), Records(records) {}

void TTermWindow::SetupWindow() {
    ResetTerminal();
    LoadMapScreens();
}

void TTermWindow::LoadMapScreens() {
    ::LoadMapScreens(HostWindow, Records.Paths.ProfilePath, std::getenv("PATH"),
                     Records.Paths.ProgramDirectory, Records.Maps);
}

void TTermWindow::CmSaveSettings() {
    std::string error;
    if (!SaveSettings(Records.Paths.ProfilePath, Records.Settings, error))
        HostWindow.MessageBox(("Settings not saved: " + error).c_str(), kProgramCaption,
                              MB_OK | MB_ICONEXCLAMATION);
}

void TTermWindow::CmSaveDirectory() {
    std::string error;
    if (!SaveDirectory(Records.Paths.ProfilePath, Records.Settings.Directory, error))
        HostWindow.MessageBox(("Directory not saved: " + error).c_str(), kProgramCaption,
                              MB_OK | MB_ICONEXCLAMATION);
}

bool TTermWindow::CanClose() {
    return true;
}

void TTermWindow::WMSetFocus() {
    if (State.PortId >= 0) ShowCursorCaret();
}

void TTermWindow::WMTimer(unsigned id) {
    (void)id;
}

void TTermWindow::WMCommand(unsigned id) {
    for (const CommandBinding& binding : kCommands) {
        if (binding.id == id) {
            (this->*binding.handler)();
            return;
        }
    }
}

void TTermWindow::EndTransfer() {}

void TTermWindow::ShowCursorCaret() {
    PlaceCaret();
}

void TTermWindow::CmMouse() {
    HostWindow.ModifyMenu(MenuId::Mouse, State.MouseEnabled ? "&Mouse [off]" : "&Mouse [on]");
    HostWindow.DrawMenuBar();
    State.MouseEnabled = !State.MouseEnabled;
}

void TTermWindow::CmClearScreen() {
    ClearScreen();
    if (State.PortId < 0) HostWindow.DestroyCaret();
}
