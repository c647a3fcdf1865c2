#pragma once
#include "app/ProgramRecords.h"
#include "app/SettingsCommands.h"
#include "link/CaretOwner.h"
#include "link/Dialer.h"
#include "link/KeyMouseOutput.h"
#include "link/ReceivePoll.h"
#include "link/SerialLink.h"
#include "link/SessionLog.h"
#include "terminal/AnsiWindow.h"
#include "terminal/ReplySink.h"
#include "terminal/TerminalInput.h"
#include "terminal/VtTerminal.h"
#include "transfer/Receiver.h"
#include "transfer/Sender.h"
#include "transfer/TransferControl.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"
#include "transfer/ZmodemStart.h"
#include "transfer/ZmodemTransfer.h"
#include <memory>

// The main window: the terminal window with the program's menu commands and message handlers.
// The work is done by its components, each given only what it uses; the window binds and
// dispatches, and stands behind the small interfaces the components call back through: the
// terminal's replies, the caret, the end of a transfer.
class TTermWindow : public TAnsiWindow,
                    public ReplySink,
                    public CaretOwner,
                    public TransferOwner,
                    public TerminalInput {
public:
    TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records);

    // Terminal reset, map screens, port, receive poll.
    void SetupWindow() override;
    // Stops the timers, closes the port, lets the help viewer go; always consents.
    bool CanClose() override;
    void WMSetFocus() override;
    // In the VT terminal: the cursor an outline, and a host that asked is told.
    void WMKillFocus() override;
    // In the VT terminal the window is its screen, any size, painted with the scalable font;
    // in the ANSI one all of this is the ANSI window's.
    void Paint(DeviceContext& dc, const TRect& paintRect) override;
    TRect OpaquePaintArea() override;
    void WMGetMinMaxInfo(MinMaxInfo& info) override;
    void WMSize(int width, int height) override;
    void WMTimer(unsigned id) override;
    void WMChar(std::uint8_t character) override;
    void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) override;
    // In the VT terminal every key sends what xterm sends (VtKeyBytes), F1..F8 among them; the
    // macros are on Alt+F1..Alt+F8 there, and Shift+Insert pastes. In the ANSI terminal, the
    // window's usual handling.
    bool WMKey(const KeyEvent& key) override;
    // In the VT terminal, while the host asked for the mouse (and "&Mouse" is on), presses,
    // releases, moves and the wheel go to it as xterm reports them; with Shift held they do
    // not.
    bool WMMouse(const MouseEvent& mouse) override;
    void WMLButtonDown(TPoint point) override;
    void WMRButtonDown(TPoint point) override;
    // Shift+Insert and the middle button: the clipboard's or the primary selection's text is
    // sent as if typed (KeyMouseOutput::Paste); the middle button's only while the mouse is on.
    void WMPaste(bool primarySelection) override;
    // The scroll bar, the wheel and Shift+Page Up/Down move the terminal's view through its
    // history; a drag selects (in the history too).
    void WMVScroll(ScrollRequest request, int position) override;
    void WMLButtonDrag(TPoint anchor, TPoint point, bool done) override;
    void WMCommand(unsigned id) override;

    // Own virtual operations, continuing the terminal window's; the transfer and the link call
    // them through their interfaces, so an override here takes effect everywhere.
    virtual void EndTransfer() override;
    virtual void ShowCursorCaret() override;

    // Loads the map screens the profile names (blank, after a message, when it cannot).
    void LoadMapScreens();
    void OpenPort() { Link.OpenPort(); }
    void StartDialing(int result) { Dialing.StartDialing(result); }
    void SendModemInit() { Dialing.SendModemInit(); }

    // Menu commands.
    void CmCommunications() { SettingsDialogs.CmCommunications(); }
    void CmCurrentDirectory() { SettingsDialogs.CmCurrentDirectory(); }
    void CmKeys() { SettingsDialogs.CmKeys(); }
    void CmModem() { SettingsDialogs.CmModem(); }
    void CmPorts() { SettingsDialogs.CmPorts(); }
    void CmSaveSettings();
    void CmDial() { SettingsDialogs.CmDial(); }
    void CmSaveDirectory();
    void CmMouse();
    void CmPort() { Link.CmPort(); }
    void CmClearScreen();
    void CmAnsiKeys();
    // Asks how many rows of history to keep (0 to 100000); the history takes the new size at
    // once, keeping its newest rows, and Save Settings keeps it.
    void CmHistorySize();
    void CmSendBreak();
    void CmLog() { Log.CmLog(); }
    // The selected text to the clipboard (a beep when nothing is selected); the clipboard's
    // text to the port.
    void CmCopy();
    void CmPaste() { WMPaste(false); }
    // Stops the paste under way; what of it has gone stays sent (Esc does the same).
    void CmCancelPaste() { Output.CancelPaste(); }
    // The About box, run with the dialog's own loop: ModalActive stays as it is.
    void CmAbout();
    // The help file beside the program, at its index.
    void CmHelpIndex();
    void CmAbort() { Transfers.CmAbort(); }
    void CmDownload() { Transfers.CmDownload(); }
    void CmUpload() { Transfers.CmUpload(); }
    void CmXmodem() { Transfers.CmXmodem(); }
    void CmYmodem() { Transfers.CmYmodem(); }
    void CmZmodem() { Transfers.CmZmodem(); }
    // File Transfer / Start ZMODEM by Itself: whether a host's sz or rz starts a transfer by
    // itself, or (unchecked, as at first) the caption offers it and Download or Upload takes it.
    void CmZmodemAutoStart();
    // The View menu: the cells one size larger or smaller (1 to 4 times), back to their own size;
    // the VGA palette on or off. The settings record keeps what was chosen, for Save Settings.
    void CmZoomIn();
    void CmZoomOut();
    void CmZoomNormal();
    void CmVgaColours();
    // View / Scroll Bar: the history's scroll bar beside the screen, or none (the wheel and
    // Shift+Page Up/Down still look back); off at first, so the window is the screen's size.
    void CmScrollBar();
    // View / Terminal: the ANSI terminal or the VT one (the screen starts afresh), and the VT
    // terminal's character set.
    void CmEmulationAnsi() { UseEmulation(TerminalOptions::Emulation::Ansi); }
    void CmEmulationVt() { UseEmulation(TerminalOptions::Emulation::Vt); }
    void CmCharsetUtf8() { UseCharacterSet(TerminalOptions::CharacterSet::Utf8); }
    void CmCharsetLatin1() { UseCharacterSet(TerminalOptions::CharacterSet::Latin1); }
    void CmCharsetCp437() { UseCharacterSet(TerminalOptions::CharacterSet::Cp437); }
    // View / Terminal / 80 x 24 and the other sizes: the window takes that many cells of the
    // VT terminal.
    void CmVtSize(unsigned index);
    // View / Terminal / Font Size: asks the VT font's size in pixels (6 to 72); the screen keeps
    // its rows and columns, the window grows or shrinks with the cells.
    void CmFontSize();
    // View / Terminal / Host May Set the Clipboard: whether the VT terminal lets the host write
    // the clipboard (OSC 52); off unless turned on.
    void CmHostClipboard();
    // The VT terminal while it is the one in use, or nullptr.
    VtTerminal* Vt() { return vt_.get(); }
    // What the window shows of the terminal in use: its history, view and selection.
    ScreenView& TerminalView() { return vt_ ? vt_->View() : View(); }

    // The one file transfer's state.
    TransferState Transfer;
    SerialLink Link;
    Dialer Dialing;
    ReceivePoller Poller;
    KeyMouseOutput Output;
    Receiver Download;
    Sender Upload;
    ZmodemReceiver ZmodemDownload;
    ZmodemSender ZmodemUpload;
    TransferControl Transfers;
    SettingsCommands SettingsDialogs;
    SessionLog Log;

protected:
    // The terminal's answers go to the port (lost when none is open).
    void SendReply(const std::uint8_t* bytes, int count) override;
    // The host's bytes go to the terminal in use; a ZMODEM start among them starts the
    // transfer (with "Start ZMODEM by Itself" on).
    void HostBytes(const std::uint8_t* bytes, int count) override;
    void ShowHostBytes(const std::uint8_t* bytes, int count);
    // Before a transfer: the link takes Xon/Xoff off the port.
    void PrepareLineForTransfer() override;
    bool RecentLastByte(std::uint8_t& byte) override { return Poller.RecentLastByte(byte); }
    void StartZmodem(const std::vector<std::string>* uploadPaths) override;

    CommDriver& comm_;
    TermState& state_;
    ProgramRecords& records_;

private:
    // Zooms to factor (as far as the font allows) and puts the caret on the new cells.
    void ApplyZoom(int factor);
    void UseEmulation(TerminalOptions::Emulation kind);
    void UseCharacterSet(TerminalOptions::CharacterSet characters);
    // Shows the menu's checks for the terminal and character set in use.
    void CheckTerminalItems();
    // A question the port's line has for the user (an SSH host's key, a password), put to the
    // user and answered.
    void AskLineQuestion();
    // Tells the port's driver the terminal it serves (a telnet host hears of it).
    void TellTerminal();
    // After the VT font's cells changed size: the window takes the screen's rows and columns of
    // the new cells.
    void KeepVtCells();
    // Typed text in the VT terminal: the bytes go out, echoed with local echo on.
    void SendVtText(const std::string& bytes);
    // A click in the VT terminal sends the word under it, as in the ANSI terminal.
    void PickVtWord(TPoint point);

    std::unique_ptr<VtTerminal> vt_;
    // A host's ZMODEM start in what it sends; an upload it asked for is offered after the poll.
    ZmodemStartDetector zmodemStart_;
    bool uploadOffered_ = false;
    bool askingLine_ = false; // a line's question is being put to the user
    // The cell the last reported mouse move was over: moves within a cell are not reported.
    int mouseRow_ = -1;
    int mouseColumn_ = -1;

    struct CommandBinding {
        unsigned id;
        void (TTermWindow::*handler)();
    };
    static const CommandBinding kCommands[];
};
