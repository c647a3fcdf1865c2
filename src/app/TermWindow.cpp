#include "app/TermWindow.h"
#include "app/AboutResource.h"
#include "app/MenuResource.h"
#include "common/ProgramMessage.h"
#include "settings/ProfileSettings.h"
#include "terminal/MapFile.h"
#include <cstdlib>

const TTermWindow::CommandBinding TTermWindow::kCommands[] = {
    {MenuId::Communications, &TTermWindow::CmCommunications},
    {MenuId::CurrentDirectory, &TTermWindow::CmCurrentDirectory},
    {MenuId::Keys, &TTermWindow::CmKeys},
    {MenuId::Modem, &TTermWindow::CmModem},
    {MenuId::SaveSettings, &TTermWindow::CmSaveSettings},
    {MenuId::Dial, &TTermWindow::CmDial},
    {MenuId::SaveDirectory, &TTermWindow::CmSaveDirectory},
    {MenuId::Mouse, &TTermWindow::CmMouse},
    {MenuId::Port, &TTermWindow::CmPort},
    {MenuId::ClearScreen, &TTermWindow::CmClearScreen},
    {MenuId::Abort, &TTermWindow::CmAbort},
    {MenuId::Download, &TTermWindow::CmDownload},
    {MenuId::Upload, &TTermWindow::CmUpload},
    {MenuId::Xmodem, &TTermWindow::CmXmodem},
    {MenuId::Ymodem, &TTermWindow::CmYmodem},
    {MenuId::About, &TTermWindow::CmAbout},
    {MenuId::HelpIndex, &TTermWindow::CmHelpIndex},
};

TTermWindow::TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records)
    : TAnsiWindow(host, comm, records.State, records.Maps),
      Link(*this, host, comm, records.State, records.Settings.Comm),
      Poller(*this, host, comm, records.State, records.Settings),
      Output(*this, host, comm, records.State, records.Settings),
      Download(*this, host, comm, records.State, Transfer),
      Upload(*this, host, comm, records.State, Transfer),
      Transfers(host, comm, records.State, Transfer, records.Settings.Comm, Link.Dcb),
      SettingsDialogs(host, records.State, records.Settings, Link, Poller), Records(records) {}

void TTermWindow::SetupWindow() {
    ResetTerminal();
    LoadMapScreens();
    OpenPort();
    HostWindow.SetTimer(TimerId::ReceivePoll, ReceivePoller::kPollIntervalMs);
}

void TTermWindow::LoadMapScreens() {
    ::LoadMapScreens(HostWindow, Records.Paths.ProfilePath, std::getenv("PATH"),
                     Records.Paths.ProgramDirectory, Records.Maps);
}

void TTermWindow::CmSaveSettings() {
    std::string error;
    if (!SaveSettings(Records.Paths.ProfilePath, Records.Settings, error))
        ShowProgramMessage(HostWindow, "Settings not saved: " + error);
}

void TTermWindow::CmSaveDirectory() {
    std::string error;
    if (!SaveDirectory(Records.Paths.ProfilePath, Records.Settings.Directory, error))
        ShowProgramMessage(HostWindow, "Directory not saved: " + error);
}

bool TTermWindow::CanClose() {
    HostWindow.KillTimer(TimerId::ReceivePoll);
    HostWindow.KillTimer(TimerId::Download);
    HostWindow.KillTimer(TimerId::Redial);
    HostWindow.KillTimer(TimerId::Upload); // an upload step must not run on a closed file
    Comm.CloseComm(State.PortId);          // does nothing when none is open
    HostWindow.WinHelp(Records.Paths.HelpPath.c_str(), HELP_QUIT);
    // A transfer cut short by closing keeps what it received: the file is closed, not lost.
    Transfer.TransferFile.Close();
    return true;
}

void TTermWindow::WMSetFocus() {
    if (State.PortId >= 0) ShowCursorCaret();
}

void TTermWindow::WMTimer(unsigned id) {
    switch (id) {
    case TimerId::ReceivePoll: Poller.ReceivePoll(); break;
    case TimerId::Redial: Poller.RedialStep(); break;
    case TimerId::Download: Download.DownloadStep(); break;
    case TimerId::Upload: Upload.UploadStep(); break;
    default: break;
    }
}

void TTermWindow::WMChar(std::uint8_t character) {
    Output.WMChar(character);
}

void TTermWindow::WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) {
    (void)virtualKey;
    (void)repeat; // an auto-repeat sends the macro again
    Output.WMKeyDown(scanCode);
}

void TTermWindow::WMLButtonDown(TPoint point) {
    Output.WMLButtonDown(point);
}

void TTermWindow::WMRButtonDown(TPoint point) {
    (void)point;
    Output.WMRButtonDown();
}

void TTermWindow::WMCommand(unsigned id) {
    for (const CommandBinding& binding : kCommands) {
        if (binding.id == id) {
            (this->*binding.handler)();
            return;
        }
    }
}

void TTermWindow::EndTransfer() {
    Transfers.EndTransfer();
}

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

void TTermWindow::CmAbout() {
    HostWindow.RunDialog(AboutDialog());
}

void TTermWindow::CmHelpIndex() {
    HostWindow.WinHelp(Records.Paths.HelpPath.c_str(), HELP_INDEX);
}
