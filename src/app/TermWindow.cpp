#include "app/TermWindow.h"
#include "app/AboutResource.h"
#include "common/MenuIds.h"
#include "common/ModalScope.h"
#include "common/ProgramMessage.h"
#include "settings/ProfileSettings.h"
#include "settings/SettingsDialogResources.h"
#include "terminal/MapFile.h"
#include <cstdio>
#include <cstdlib>
#include <string>

const TTermWindow::CommandBinding TTermWindow::kCommands[] = {
    {MenuId::Communications, &TTermWindow::CmCommunications},
    {MenuId::CurrentDirectory, &TTermWindow::CmCurrentDirectory},
    {MenuId::Keys, &TTermWindow::CmKeys},
    {MenuId::Modem, &TTermWindow::CmModem},
    {MenuId::SaveSettings, &TTermWindow::CmSaveSettings},
    {MenuId::Ports, &TTermWindow::CmPorts},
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
    {MenuId::ZoomIn, &TTermWindow::CmZoomIn},
    {MenuId::ZoomOut, &TTermWindow::CmZoomOut},
    {MenuId::ZoomNormal, &TTermWindow::CmZoomNormal},
    {MenuId::VgaColours, &TTermWindow::CmVgaColours},
    {MenuId::AnsiKeys, &TTermWindow::CmAnsiKeys},
    {MenuId::SendBreak, &TTermWindow::CmSendBreak},
    {MenuId::Log, &TTermWindow::CmLog},
    {MenuId::Copy, &TTermWindow::CmCopy},
    {MenuId::HistorySize, &TTermWindow::CmHistorySize},
    {MenuId::Paste, &TTermWindow::CmPaste},
    {MenuId::CancelPaste, &TTermWindow::CmCancelPaste},
};

TTermWindow::TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records)
    : TAnsiWindow(host, *this, records.Maps),
      Link(*this, host, comm, records.State, records.Settings.Comm),
      Dialing(host, comm, records.State, records.Settings),
      Poller(*this, *this, Dialing, Link, host, comm, records.State),
      Output(*this, Dialing, Link, host, comm, records.State, records.Settings),
      Download(*this, host, comm, records.State, Transfer),
      Upload(*this, host, comm, records.State, Transfer),
      Transfers(*this, host, comm, records.State, Transfer),
      SettingsDialogs(host, comm, records.State, records.Settings, Link, Dialing),
      Log(host, records.State), comm_(comm), state_(records.State), records_(records) {
    Poller.LogTo(&Log);
}

void TTermWindow::SetupWindow() {
    const ViewSettings& view = records_.Settings.View;
    ApplyZoom(view.Zoom);
    UseVgaColours(view.VgaColours != 0);
    host_.CheckMenuItem(MenuId::VgaColours, view.VgaColours != 0);
    SetHistoryLimit(records_.Settings.Terminal.Scrollback);
    ResetTerminal();
    // The menu resource shows the ANSI keys off; the profile may have turned them on.
    if (records_.Settings.Terminal.AnsiKeys) host_.CheckMenuItem(MenuId::AnsiKeys, true);
    LoadMapScreens();
    OpenPort();
    host_.SetTimer(TimerId::ReceivePoll, ReceivePoller::kPollIntervalMs);
}

void TTermWindow::LoadMapScreens() {
    ::LoadMapScreens(host_, records_.Profile, std::getenv("PATH"), records_.Paths.ProgramDirectory,
                     records_.Maps);
}

void TTermWindow::CmSaveSettings() {
    std::string error;
    if (!SaveSettings(records_.Paths.ProfilePath, records_.Settings, error))
        ShowProgramMessage(host_, "Settings not saved: " + error);
}

void TTermWindow::CmSaveDirectory() {
    std::string error;
    if (!SaveDirectory(records_.Paths.ProfilePath, records_.Settings.Directory, error))
        ShowProgramMessage(host_, "Directory not saved: " + error);
}

bool TTermWindow::CanClose() {
    host_.KillTimer(TimerId::ReceivePoll);
    host_.KillTimer(TimerId::Download);
    host_.KillTimer(TimerId::Redial);
    host_.KillTimer(TimerId::Upload); // an upload step must not run on a closed file
    host_.KillTimer(TimerId::Paste);
    comm_.CloseComm(state_.PortId); // does nothing when none is open
    host_.WinHelp(records_.Paths.HelpPath.c_str(), HELP_QUIT);
    // A transfer cut short by closing keeps what it received: the file is closed, not lost.
    Transfer.TransferFile.Close();
    return true;
}

void TTermWindow::WMSetFocus() {
    if (state_.PortId >= 0) ShowCursorCaret();
}

void TTermWindow::WMTimer(unsigned id) {
    switch (id) {
    case TimerId::ReceivePoll: Poller.ReceivePoll(); break;
    case TimerId::Redial: Dialing.RedialStep(); break;
    case TimerId::Download: Download.DownloadStep(); break;
    case TimerId::Upload: Upload.UploadStep(); break;
    case TimerId::Paste: Output.PasteStep(); break;
    default: break;
    }
}

// A typed key shows the live screen again, where its answer will come.
void TTermWindow::WMChar(std::uint8_t character) {
    ReturnToLive();
    Output.WMChar(character);
}

void TTermWindow::WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) {
    (void)repeat; // an auto-repeat sends the macro (or the sequence) again
    // Shift, Ctrl and the like alone are no key of their own (they have neither code).
    if (virtualKey != 0 || scanCode != 0) ReturnToLive();
    Output.WMKeyDown(virtualKey, scanCode);
}

// A click picks the word it shows (in the history too), then the live screen shows again; it
// ends a selection.
void TTermWindow::WMLButtonDown(TPoint point) {
    const bool selected = HasSelection();
    Output.WMLButtonDown(point);
    ReturnToLive();
    if (selected) {
        ClearSelection();
        host_.UpdateWindow();
    }
}

void TTermWindow::WMPaste(bool primarySelection) {
    // The middle button's paste is a click: with the mouse off, clicks send nothing.
    if (primarySelection && !state_.MouseEnabled) return;
    ReturnToLive();
    Output.Paste(host_.GetClipboardText(primarySelection));
}

void TTermWindow::CmHistorySize() {
    HistorySizeText text{};
    std::snprintf(text.Rows, sizeof text.Rows, "%d", int(records_.Settings.Terminal.Scrollback));
    {
        const ModalScope modal(state_);
        if (host_.RunDialog(HistorySizeDialog(), &text, sizeof text) != IDOK) return;
    }
    const std::optional<long> rows = WholeNumberText(text.Rows);
    if (!rows || *rows < 0 || *rows > ScreenHistory::kLargestLimit) {
        ShowProgramMessage(host_, "History size not changed: give a number of rows from 0 to " +
                                      std::to_string(ScreenHistory::kLargestLimit) + ".");
        return;
    }
    records_.Settings.Terminal.Scrollback = std::int32_t(*rows);
    SetHistoryLimit(int(*rows));
    host_.UpdateWindow();
}

void TTermWindow::CmCopy() {
    if (!HasSelection()) {
        host_.MessageBeep(0);
        return;
    }
    host_.SetClipboardText(SelectedText(), false);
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

void TTermWindow::SendReply(const std::uint8_t* bytes, int count) {
    comm_.WriteComm(state_.PortId, bytes, count);
}

void TTermWindow::PrepareLineForTransfer() {
    Link.PrepareForTransfer();
}

void TTermWindow::CmMouse() {
    host_.ModifyMenu(MenuId::Mouse, state_.MouseEnabled ? "&Mouse [off]" : "&Mouse [on]");
    host_.DrawMenuBar();
    state_.MouseEnabled = !state_.MouseEnabled;
}

void TTermWindow::CmAnsiKeys() {
    bool& on = records_.Settings.Terminal.AnsiKeys;
    on = !on;
    host_.CheckMenuItem(MenuId::AnsiKeys, on);
}

void TTermWindow::CmSendBreak() {
    // The entry is grayed then, but a command may still arrive (an accelerator, a test).
    if (state_.PortId < 0 || state_.TransferActive) return;
    if (comm_.SendBreak(state_.PortId) < 0) host_.MessageBeep(0);
}

void TTermWindow::CmClearScreen() {
    ClearScreen();
    if (state_.PortId < 0) host_.DestroyCaret();
}

void TTermWindow::CmAbout() {
    host_.RunDialog(AboutDialog());
}

void TTermWindow::CmHelpIndex() {
    host_.WinHelp(records_.Paths.HelpPath.c_str(), HELP_INDEX);
}

void TTermWindow::ApplyZoom(int factor) {
    const int taken = host_.SetZoom(factor);
    records_.Settings.View.Zoom = std::uint16_t(taken);
    if (state_.PortId >= 0) ShowCursorCaret(); // the caret shows only while a port is open
}

void TTermWindow::CmZoomIn() {
    ApplyZoom(host_.GetZoom() + 1);
}

void TTermWindow::CmZoomOut() {
    ApplyZoom(host_.GetZoom() - 1);
}

void TTermWindow::CmZoomNormal() {
    ApplyZoom(1);
}

void TTermWindow::CmVgaColours() {
    const bool vga = !UsesVgaColours();
    UseVgaColours(vga);
    host_.CheckMenuItem(MenuId::VgaColours, vga);
    records_.Settings.View.VgaColours = vga ? 1 : 0;
}
