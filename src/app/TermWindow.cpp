/*
 * Host messages, menu commands and timer ticks arrive here and are passed on to the link, the
 * dialer, the poller, the output, the transfers or the log. Two terminals share the window: the
 * inherited ANSI screen, and a VT terminal that exists only while vt_ is set, so many handlers
 * branch on vt_ first. Host bytes go through HostBytes, which looks for a ZMODEM start before
 * ShowHostBytes draws them; typed keys leave through Output. Commands change the shared settings
 * in place and keep the menu marks in step, and CmSaveSettings writes them to the profile.
 * SetupWindow starts the polling and CanClose stops it.
 */
#include "app/TermWindow.h"
#include "app/AboutResource.h"
#include "app/LineQuestions.h"
#include "common/MenuIds.h"
#include "common/ModalScope.h"
#include "common/ProgramMessage.h"
#include "link/LineText.h"
#include "link/VtKeys.h"
#include "link/WordPick.h"
#include "settings/ProfileSettings.h"
#include "settings/SettingsDialogResources.h"
#include "terminal/MapFile.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// WMCommand searches this table from the top and runs the first entry with the id; an id found
// nowhere is ignored. The VT sizes have no entries, because WMCommand takes them as a range before
// it looks here.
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
    {MenuId::Zmodem, &TTermWindow::CmZmodem},
    {MenuId::ZmodemAutoStart, &TTermWindow::CmZmodemAutoStart},
    {MenuId::About, &TTermWindow::CmAbout},
    {MenuId::HelpIndex, &TTermWindow::CmHelpIndex},
    {MenuId::ZoomIn, &TTermWindow::CmZoomIn},
    {MenuId::ZoomOut, &TTermWindow::CmZoomOut},
    {MenuId::ZoomNormal, &TTermWindow::CmZoomNormal},
    {MenuId::VgaColours, &TTermWindow::CmVgaColours},
    {MenuId::ScrollBar, &TTermWindow::CmScrollBar},
    {MenuId::AnsiKeys, &TTermWindow::CmAnsiKeys},
    {MenuId::SendBreak, &TTermWindow::CmSendBreak},
    {MenuId::Log, &TTermWindow::CmLog},
    {MenuId::Copy, &TTermWindow::CmCopy},
    {MenuId::HistorySize, &TTermWindow::CmHistorySize},
    {MenuId::Paste, &TTermWindow::CmPaste},
    {MenuId::CancelPaste, &TTermWindow::CmCancelPaste},
    {MenuId::EmulationAnsi, &TTermWindow::CmEmulationAnsi},
    {MenuId::EmulationVt, &TTermWindow::CmEmulationVt},
    {MenuId::CharsetUtf8, &TTermWindow::CmCharsetUtf8},
    {MenuId::CharsetLatin1, &TTermWindow::CmCharsetLatin1},
    {MenuId::CharsetCp437, &TTermWindow::CmCharsetCp437},
    {MenuId::VtFontSize, &TTermWindow::CmFontSize},
    {MenuId::HostClipboard, &TTermWindow::CmHostClipboard},
};

namespace {
// WMMouse casts one enumeration to the other by value, so an enumerator added or moved in one must
// be added or moved in the other.
static_assert(int(VtMouseModes::Report::AnyMotion) == int(VtEmulation::MouseMode::AnyMotion) &&
                  int(VtMouseModes::Report::Press) == int(VtEmulation::MouseMode::Press),
              "the two lists of mouse modes are in the same order");

// Turns the settings' character set into the terminal's. There is no default label, so a compiler
// can warn when an enumerator is added and not handled.
Charset CharsetOf(TerminalOptions::CharacterSet characters) {
    switch (characters) {
    case TerminalOptions::CharacterSet::Latin1: return Charset::Latin1;
    case TerminalOptions::CharacterSet::Cp437: return Charset::Cp437;
    case TerminalOptions::CharacterSet::Utf8: break;
    }
    // Reached for Utf8 and for a value outside the enumeration, so the result is valid whatever
    // the setting holds.
    return Charset::Utf8;
}

// The VT terminal's first size, in cells.
constexpr int kVtColumns = 80;
constexpr int kVtRows = 24;
// The largest client area of the VT terminal, in pixels: the surface behind it is this big.
constexpr int kVtLargestWidth = 2560;
constexpr int kVtLargestHeight = 1600;
// The terminal types a telnet host is told.
constexpr const char* kAnsiTerminalType = "ANSI";
constexpr const char* kVtTerminalType = "xterm-256color";
} // namespace

// The parts are all given the same state, and the transfer classes the same Transfer. C++ builds
// members in the order the class declares them, not in the order of this list, so a part that uses
// another while it is being built depends on that declaration order.
TTermWindow::TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records)
    : TAnsiWindow(host, *this, records.Maps),
      Link(*this, host, comm, records.State, records.Settings.Comm),
      Dialing(host, comm, records.State, records.Settings),
      Poller(*this, *this, Dialing, Link, host, comm, records.State),
      Output(*this, Dialing, Link, host, comm, records.State, records.Settings),
      Download(*this, host, comm, records.State, Transfer),
      Upload(*this, host, comm, records.State, Transfer),
      ZmodemDownload(*this, host, comm, records.State, Transfer),
      ZmodemUpload(*this, host, comm, records.State, Transfer),
      Transfers(*this, host, comm, records.State, Transfer),
      SettingsDialogs(host, comm, records.State, records.Settings, Link, Dialing),
      Log(host, host, records.State), comm_(comm), state_(records.State), records_(records) {
    // The poller and the link write to one log. They get its address in the body, where every
    // member is already built.
    Poller.LogTo(&Log);
    Link.LogTo(&Log);
}

// Needs the settings loaded and the window attached to the host. The ANSI screen is set up first
// even when the profile asks for VT, because vt_ is still null here and UseEmulation switches over
// from ANSI.
void TTermWindow::SetupWindow() {
    const ViewSettings& view = records_.Settings.View;
    // ApplyZoom writes the factor it could take back into the settings, and view refers to those
    // same settings. A profile zoom of 5 on a screen with room for 3 leaves view.Zoom at 3.
    ApplyZoom(view.Zoom);
    UseVgaColours(view.VgaColours != 0);
    host_.CheckMenuItem(MenuId::VgaColours, view.VgaColours != 0);
    View().ShowScrollBar(view.ScrollBar != 0);
    host_.CheckMenuItem(MenuId::ScrollBar, view.ScrollBar != 0);
    SetHistoryLimit(records_.Settings.Terminal.Scrollback);
    ResetTerminal();
    // The menu resource shows the ANSI keys off; the profile may have turned them on.
    if (records_.Settings.Terminal.AnsiKeys) host_.CheckMenuItem(MenuId::AnsiKeys, true);
    // Only Auto shows a check mark; Ask and Never look alike in the menu.
    if (records_.Settings.Terminal.ZmodemStarts == TerminalOptions::ZmodemStart::Auto)
        host_.CheckMenuItem(MenuId::ZmodemAutoStart, true);
    if (records_.Settings.Terminal.Kind == TerminalOptions::Emulation::Vt)
        UseEmulation(TerminalOptions::Emulation::Vt);
    // UseEmulation has already done this when it ran; an ANSI start needs it here, to gray the
    // entries that only the VT terminal uses.
    CheckTerminalItems();
    LoadMapScreens();
    OpenPort();
    // The poll timer starts last, so the first tick finds the screen, the maps and the port
    // already dealt with.
    host_.SetTimer(TimerId::ReceivePoll, ReceivePoller::kPollIntervalMs);
}

// The leading :: in the call is needed: without it the name would find this method and not the
// free function.
void TTermWindow::LoadMapScreens() {
    ::LoadMapScreens(host_, records_.Profile, std::getenv("PATH"), records_.Paths.ProgramDirectory,
                     records_.Maps);
}

// Saves the settings as they stand now, with what the commands changed in place, such as the zoom
// or the font size.
void TTermWindow::CmSaveSettings() {
    std::string error;
    if (!SaveSettings(records_.Paths.ProfilePath, records_.Settings, error,
                      records_.Paths.SharedProfilePath))
        ShowProgramMessage(host_, "Settings not saved: " + error);
}

// Hands over the directory alone; other settings changed in this session still wait for
// CmSaveSettings.
void TTermWindow::CmSaveDirectory() {
    std::string error;
    if (!SaveDirectory(records_.Paths.ProfilePath, records_.Settings.Directory, error,
                       records_.Paths.SharedProfilePath))
        ShowProgramMessage(host_, "Directory not saved: " + error);
}

// Never refuses to close. The timers are stopped before the port and the transfer file are closed,
// so no later tick polls, dials, pastes or steps a transfer on something already gone.
bool TTermWindow::CanClose() {
    host_.KillTimer(TimerId::ReceivePoll);
    host_.KillTimer(TimerId::Download);
    host_.KillTimer(TimerId::Redial);
    host_.KillTimer(TimerId::Upload); // an upload step must not run on a closed file
    host_.KillTimer(TimerId::Paste);
    host_.KillTimer(TimerId::Blink);
    comm_.CloseComm(state_.PortId); // does nothing when none is open
    host_.WinHelp(records_.Paths.HelpPath.c_str(), HELP_QUIT);
    // A transfer cut short by closing keeps what it received: the file is closed, not lost.
    Transfer.TransferFile.Close();
    return true;
}

// The VT screen is told of the focus and draws its own cursor. The ANSI screen uses the host's
// caret, which is shown only while a port is open.
void TTermWindow::WMSetFocus() {
    if (vt_) vt_->Focus(true);
    if (state_.PortId >= 0) ShowCursorCaret();
}

void TTermWindow::WMKillFocus() {
    if (vt_) vt_->Focus(false);
}

void TTermWindow::WMTimer(unsigned id) {
    switch (id) {
    case TimerId::ReceivePoll:
        AskLineQuestion();
        Poller.ReceivePoll();
        // A host's rz asked for files: the Upload dialog, once the poll is done.
        if (uploadOffered_) {
            // Cleared before the dialog opens: a dialog lets timers run, and a tick that still
            // found the flag set would open a second one.
            uploadOffered_ = false;
            Transfers.CmZmodem();
            Transfers.CmUpload();
            break;
        }
        // The port's own caption (lost, back) is the link's to take away.
        if (!Link.Lost()) Transfers.WatchResult();
        break;
    case TimerId::Redial: Dialing.RedialStep(); break;
    case TimerId::Download:
        // ZMODEM and the other protocols share one timer for each direction, so Running decides
        // whose step this tick is.
        if (ZmodemDownload.Running())
            ZmodemDownload.DownloadStep();
        else
            Download.DownloadStep();
        break;
    case TimerId::Upload:
        if (ZmodemUpload.Running())
            ZmodemUpload.UploadStep();
        else
            Upload.UploadStep();
        break;
    case TimerId::Paste: Output.PasteStep(); break;
    case TimerId::Blink:
        if (vt_) vt_->Blink();
        break;
    default: break;
    }
}

// A typed key shows the live screen again, where its answer will come.
void TTermWindow::WMChar(std::uint8_t character) {
    TerminalView().ReturnToLive();
    Output.WMChar(character);
}

// Answers whether the key was used up here; false leaves it to the host. The window's own keys are
// tested first, so pasting, paging through the history and the Alt macros never reach the far end
// as key sequences.
bool TTermWindow::WMKey(const KeyEvent& key) {
    if (!vt_) return TAnsiWindow::WMKey(key);
    // The keypad is left out on purpose: its keys with Shift go on to VtKeyBytes, which knows the
    // keypad mode.
    const bool onlyShift = key.shift && !key.ctrl && !key.alt && !key.meta && !key.keypad;
    if (onlyShift && key.virtualKey == VirtualKey::kInsert) {
        WMPaste(false);
        return true;
    }
    if (onlyShift &&
        (key.virtualKey == VirtualKey::kPageUp || key.virtualKey == VirtualKey::kPageDown)) {
        WMVScroll(key.virtualKey == VirtualKey::kPageUp ? ScrollRequest::PageUp
                                                        : ScrollRequest::PageDown,
                  0);
        return true;
    }
    // The function keys' scan codes run without a gap from kScanCodeF1, so the difference is the
    // macro's index: kScanCodeF1 + 2 sends F[2], the third macro. With Ctrl held as well, the key
    // is translated like any other.
    if (key.alt && !key.ctrl && key.scanCode >= kScanCodeF1 &&
        key.scanCode < kScanCodeF1 + unsigned(kFunctionKeys)) {
        char text[kMacroCapacity + 1];
        const std::size_t length =
            ToLineText(records_.Settings.Keys.F[key.scanCode - kScanCodeF1], text, sizeof text);
        // The string is built from the returned length, not up to a terminator, so a zero byte in
        // the macro would not cut it short.
        SendVtText(std::string(text, length));
        return true;
    }
    const VtEmulation& emulation = vt_->Emulation();
    // The modes are read again for each key, because the host can switch the cursor keys or the
    // keypad between two keystrokes.
    VtKeyModes modes;
    modes.applicationCursor = emulation.ApplicationCursorKeys();
    modes.applicationKeypad = emulation.ApplicationKeypad();
    modes.backspaceSendsDelete = records_.Settings.Terminal.BackspaceDelete;
    const std::string bytes = VtKeyBytes(key, modes, emulation.GetCharset());
    // A key that sends nothing with Alt is the menu's (its mnemonics) and the window manager's.
    if (bytes.empty()) return !key.alt;
    SendVtText(bytes);
    return true;
}

void TTermWindow::WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) {
    (void)repeat; // an auto-repeat sends the macro (or the sequence) again
    // Shift, Ctrl and the like alone are no typed key: the view stays where it is, so that
    // Shift+Page Up pressed again goes further back and Ctrl+Shift+C copies what is shown.
    const bool typed = (virtualKey != 0 || scanCode != 0) && !VirtualKey::IsModifier(virtualKey);
    if (typed) TerminalView().ReturnToLive();
    Output.WMKeyDown(virtualKey, scanCode);
}

// True means the event belongs to the host program and must do nothing else here. False leaves it
// to the window's own clicks and selection; that is the answer without a VT terminal, with Shift
// held, with the mouse turned off, or when the host has not asked for mouse reports.
bool TTermWindow::WMMouse(const MouseEvent& mouse) {
    if (!vt_ || mouse.shift || !state_.MouseEnabled) return false;
    const VtEmulation& emulation = vt_->Emulation();
    if (emulation.Mouse() == VtEmulation::MouseMode::Off) return false;
    int row = 0, column = 0;
    vt_->CellAt(mouse.point, row, column);
    // A move is reported once for each cell, not for each pixel: with cells 10 pixels wide, going
    // from x = 41 to x = 48 stays in column 4 and sends nothing. Presses and releases pass this
    // test even in the same cell.
    if (mouse.kind == MouseEvent::Kind::Move && row == mouseRow_ && column == mouseColumn_)
        return true;
    mouseRow_ = row;
    mouseColumn_ = column;
    VtMouseModes modes;
    modes.report = static_cast<VtMouseModes::Report>(emulation.Mouse());
    modes.sgr = emulation.SgrMouse();
    const std::string bytes = VtMouseBytes(mouse, row, column, modes);
    // With no port open the bytes are dropped, yet the event still counts as used.
    if (!bytes.empty() && state_.PortId >= 0)
        Output.SendKeyBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
    return true;
}

// A click picks the word it shows (in the history too), then the live screen shows again; it
// ends a selection.
void TTermWindow::WMLButtonDown(TPoint point) {
    ScreenView& view = TerminalView();
    // Noted before the word is picked, and the view goes back to live only after it, because the
    // click refers to the rows shown at that moment, which may be history.
    const bool selected = view.HasSelection();
    if (vt_)
        PickVtWord(point);
    else
        Output.WMLButtonDown(point);
    view.ReturnToLive();
    if (selected) {
        view.ClearSelection();
        host_.UpdateWindow();
    }
}

// Called only while vt_ is set. It does nothing during a transfer, without a port or with the
// mouse off.
void TTermWindow::PickVtWord(TPoint point) {
    if (state_.TransferActive || state_.PortId < 0 || !state_.MouseEnabled) return;
    int row = 0, column = 0;
    vt_->CellAt(point, row, column);
    const std::string shown = vt_->ShownAscii(row);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(shown.data());
    // The clicked column is used as an index into the row's text, so ShownAscii must give one byte
    // for each cell.
    const PickedWord word = PickWord(bytes, column, int(shown.size()));
    if (word.beep) {
        host_.MessageBeep(0);
        return;
    }
    // The end is exclusive: start 4 and end 9 send the five bytes of columns 4 to 8.
    Output.SendKeyBytes(bytes + word.start, word.end - word.start);
}

void TTermWindow::WMVScroll(ScrollRequest request, int position) {
    TerminalView().Scroll(request, position);
}

void TTermWindow::WMLButtonDrag(TPoint anchor, TPoint point, bool done) {
    TerminalView().Drag(anchor, point, done);
}

void TTermWindow::WMPaste(bool primarySelection) {
    // The middle button's paste is a click: with the mouse off, clicks send nothing.
    if (primarySelection && !state_.MouseEnabled) return;
    if (vt_) {
        const VtEmulation& emulation = vt_->Emulation();
        // The text is converted with the character set and the bracketed paste mode in force now;
        // a mode the host changes while the paste is still being sent does not alter it. PasteStep
        // goes on with a pending paste at each paste tick.
        Output.PasteBytes(VtPasteBytes(host_.GetClipboardText(primarySelection),
                                       emulation.GetCharset(), emulation.BracketedPaste()));
        return;
    }
    TerminalView().ReturnToLive();
    Output.Paste(host_.GetClipboardText(primarySelection));
}

void TTermWindow::CmHistorySize() {
    HistorySizeText text{};
    std::snprintf(text.Rows, sizeof text.Rows, "%d", int(records_.Settings.Terminal.Scrollback));
    {
        // The scope ends with the dialog, before any message box below is shown. Leaving by Cancel
        // changes nothing.
        const ModalScope modal(state_);
        if (host_.RunDialog(HistorySizeDialog(), &text, sizeof text) != IDOK) return;
    }
    const std::optional<long> rows = WholeNumberText(text.Rows);
    // Text that is no whole number and a number out of range get the same message. Zero is
    // accepted.
    if (!rows || *rows < 0 || *rows > CellHistory::kLargestLimit) {
        ShowProgramMessage(host_, "History size not changed: give a number of rows from 0 to " +
                                      std::to_string(CellHistory::kLargestLimit) + ".");
        return;
    }
    records_.Settings.Terminal.Scrollback = std::int32_t(*rows);
    // Only the terminal in use gets the new limit now; UseEmulation gives it to the other one from
    // the settings when it takes over.
    TerminalView().SetHistoryLimit(int(*rows));
    host_.UpdateWindow();
}

void TTermWindow::CmCopy() {
    const ScreenView& view = TerminalView();
    // Without a selection it beeps and the clipboard keeps what it had.
    if (view.HasSelection())
        host_.SetClipboardText(view.SelectedText(), false);
    else
        host_.MessageBeep(0);
}

void TTermWindow::WMRButtonDown(TPoint point) {
    (void)point;
    Output.WMRButtonDown();
}

// Asks the host for a client area that holds the chosen columns and rows. Index 2 is 132 by 24,
// which with cells of 8 by 16 pixels asks for 1056 by 384. The cells themselves are fitted in
// WMSize.
void TTermWindow::CmVtSize(unsigned index) {
    static constexpr TPoint kVtSizes[MenuId::VtSizeCount] = {{80, 24}, {80, 25}, {132, 24},
                                                             {80, 43}, {80, 50}, {132, 50}};
    if (!vt_ || index >= MenuId::VtSizeCount) return;
    const CellMetrics cell = vt_->Cell();
    host_.SizeLimitsChanged({kVtSizes[index].x * cell.width, kVtSizes[index].y * cell.height});
}

void TTermWindow::WMCommand(unsigned id) {
    // The sizes are numbered in a row from VtSizeFirst, so VtSizeFirst + 3 becomes index 3, the 80
    // by 43 entry.
    if (id >= MenuId::VtSizeFirst && id < MenuId::VtSizeFirst + MenuId::VtSizeCount) {
        CmVtSize(id - MenuId::VtSizeFirst);
        return;
    }
    for (const CommandBinding& binding : kCommands) {
        if (binding.id == id) {
            (this->*binding.handler)();
            return;
        }
    }
}

// The result text is read after Transfers has ended the transfer; an empty one adds no note to the
// log.
void TTermWindow::EndTransfer() {
    Transfers.EndTransfer();
    if (!Transfers.ResultText().empty()) Log.Note(Transfers.ResultText());
}

void TTermWindow::ShowCursorCaret() {
    if (!vt_) PlaceCaret(); // the VT screen draws its own cursor
}

// Needs vt_ to be set, which WMKey has checked. Sends the bytes to the line and echoes them here
// when local echo is on.
void TTermWindow::SendVtText(const std::string& bytes) {
    TerminalView().ReturnToLive();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const bool cancelsPaste = bytes == "\x1b" && Output.PastePending() > 0;
    Output.SendKeyBytes(data, int(bytes.size()));
    // Local echo shows typed text; a key's sequence is for the far end, which moves its cursor.
    const bool text = !bytes.empty() && bytes[0] != '\x1b';
    // The echo goes straight to the VT terminal and not through HostBytes, so typed text is never
    // searched for a ZMODEM start. None is drawn while a transfer runs.
    if (records_.Settings.Comm.LocalEcho && text && !cancelsPaste && !state_.TransferActive)
        vt_->HostBytes(data, int(bytes.size()));
}

// Writes to the port directly, past Output, so a reply does not act as a typed key and a view
// scrolled back stays where it is.
void TTermWindow::SendReply(const std::uint8_t* bytes, int count) {
    comm_.WriteComm(state_.PortId, bytes, count);
}

// A null list means a download, any other an upload of the files it names. The upload is also told
// whether the open device is a telnet connection.
void TTermWindow::StartZmodem(const std::vector<std::string>* uploadPaths) {
    if (uploadPaths)
        ZmodemUpload.Start(*uploadPaths,
                           std::strcmp(comm_.GetCommDevice(Link.DeviceName), "telnet") == 0);
    else
        ZmodemDownload.Start();
}

void TTermWindow::CmZmodemAutoStart() {
    using ZmodemStart = TerminalOptions::ZmodemStart;
    ZmodemStart& starts = records_.Settings.Terminal.ZmodemStarts;
    // Auto becomes Ask, and both Ask and Never become Auto; the menu therefore leads out of Never
    // but not back to it.
    starts = starts == ZmodemStart::Auto ? ZmodemStart::Ask : ZmodemStart::Auto;
    // Drops what the detector has gathered so far, so the new choice begins with a fresh search.
    zmodemStart_.Reset();
    host_.CheckMenuItem(MenuId::ZmodemAutoStart, starts == ZmodemStart::Auto);
}

// Suppose 50 bytes arrive with a ZMODEM start after the first 30. With Ask all 50 are shown and
// the caption makes the offer; with Auto only the 30 are shown and the transfer begins. During a
// transfer, or with Never, nothing is searched.
void TTermWindow::HostBytes(const std::uint8_t* bytes, int count) {
    using ZmodemStart = TerminalOptions::ZmodemStart;
    const ZmodemStart starts = records_.Settings.Terminal.ZmodemStarts;
    if (starts != ZmodemStart::Never && !state_.TransferActive && count > 0) {
        const ZmodemStartDetector::Found found = zmodemStart_.Scan(bytes, std::size_t(count));
        if (found.start != ZmodemStartDetector::Start::None && starts == ZmodemStart::Ask) {
            // Shown as ever; the caption offers the transfer, which costs nothing if ignored.
            ShowHostBytes(bytes, count);
            Transfers.OfferZmodem(found.start == ZmodemStartDetector::Start::Download);
            return;
        }
        if (found.start != ZmodemStartDetector::Start::None) {
            // What came before the start is the terminal's; the start itself is the transfer's
            // (the sender says it again when it hears from the receiver).
            ShowHostBytes(bytes, int(found.before));
            // A download can start at once. An upload needs files chosen in a dialog, which must
            // not open from within a poll, so only a flag is set and WMTimer acts on it when the
            // poll has returned.
            if (found.start == ZmodemStartDetector::Start::Download)
                Transfers.StartZmodemDownload();
            else
                uploadOffered_ = true;
            return;
        }
    }
    ShowHostBytes(bytes, count);
}

void TTermWindow::ShowHostBytes(const std::uint8_t* bytes, int count) {
    // A ZMODEM start at the very beginning of a block leaves nothing to show before it. The ANSI
    // screen takes its count in 16 bits, so one call may carry at most 65535 bytes.
    if (count <= 0) return;
    if (vt_)
        vt_->HostBytes(bytes, count);
    else
        AnsiBuf(std::uint16_t(count), bytes);
}

void TTermWindow::Paint(DeviceContext& dc, const TRect& paintRect) {
    if (vt_)
        vt_->Paint(dc, paintRect);
    else
        TAnsiWindow::Paint(dc, paintRect);
}

TRect TTermWindow::OpaquePaintArea() {
    return vt_ ? vt_->ScreenPixels() : TAnsiWindow::OpaquePaintArea();
}

void TTermWindow::WMGetMinMaxInfo(MinMaxInfo& info) {
    TAnsiWindow::WMGetMinMaxInfo(info); // measures the ANSI cells, whichever is in use
    if (!vt_) return;
    const CellMetrics cell = vt_->Cell();
    // The limits are for the whole window, so borders and scroll bar are added to the client area:
    // 2560 pixels with a frame of 4 on each side and a bar of 16 make 2584.
    const int frameX = 2 * host_.GetSystemMetrics(SystemMetric::CxFrame) +
                       host_.GetSystemMetrics(SystemMetric::CxVScroll);
    const int frameY = 2 * host_.GetSystemMetrics(SystemMetric::CyFrame) +
                       host_.GetSystemMetrics(SystemMetric::CyCaption) +
                       host_.GetSystemMetrics(SystemMetric::CyMenu);
    info.MinTrackSize = {VtTerminal::kMinColumns * cell.width + frameX,
                         VtTerminal::kMinRows * cell.height + frameY};
    info.MaxTrackSize = {kVtLargestWidth + frameX, kVtLargestHeight + frameY};
    // A maximized window gets the same bound, or its client area could outgrow the surface behind
    // it.
    info.MaxSize = info.MaxTrackSize;
}

void TTermWindow::WMSize(int width, int height) {
    // The ANSI screen has a fixed number of cells, so a new window size matters only to VT, and
    // the line is told only when Fit reports a change.
    if (vt_ && vt_->Fit({0, 0, width, height})) TellTerminal();
}

void TTermWindow::AskLineQuestion() {
    // Asked here, between the polls, never from inside one: the line only waits meanwhile. The
    // dialog's own timers come back here, and find it asking.
    if (askingLine_) return;
    // The shared pointer keeps the question alive while its dialog is open, even if the driver
    // lets go of it meanwhile.
    const std::shared_ptr<CommQuestion> question = comm_.PendingQuestion();
    if (!question) return;
    askingLine_ = true;
    {
        const ModalScope modal(state_);
        AnswerLineQuestion(host_, *question);
    }
    askingLine_ = false;
}

// Gives the driver the terminal type and size in cells. It must run after each change of either,
// as UseEmulation and WMSize do.
void TTermWindow::TellTerminal() {
    if (vt_)
        comm_.SetTerminal(kVtTerminalType, vt_->Screen().Columns(), vt_->Screen().Rows());
    else
        comm_.SetTerminal(kAnsiTerminalType, kScreenColumns, kScreenRows);
}

// Switches between the two terminals when the wanted one is not in use. The lines after the switch
// run in any case, so the setting, the log, the menu and the driver agree with the terminal that
// is really up.
void TTermWindow::UseEmulation(TerminalOptions::Emulation kind) {
    const bool vt = kind == TerminalOptions::Emulation::Vt;
    if (vt != (vt_ != nullptr)) {
        if (vt) {
            GlyphSource* glyphs = host_.ScalableGlyphs();
            if (glyphs == nullptr) {
                ShowProgramMessage(host_,
                                   "The VT terminal needs a scalable font, and none was found.");
                // Without a font vt_ stays null, and kind is put back so that the setting and the
                // menu below show ANSI, not the VT terminal that could not be made.
                kind = TerminalOptions::Emulation::Ansi;
            } else {
                // The size is set before the terminal is built on these glyphs and before its cell
                // is measured below.
                glyphs->SetPixelSize(records_.Settings.Terminal.FontSize);
                vt_ =
                    std::make_unique<VtTerminal>(host_, host_, *glyphs, *this, kVtColumns, kVtRows);
                vt_->SetCharset(CharsetOf(records_.Settings.Terminal.Characters));
                vt_->AllowHostClipboard(records_.Settings.Terminal.HostClipboard);
                host_.SetTimer(TimerId::Blink, TimerInterval::Blink);
                host_.DestroyCaret(); // the VT screen draws its own cursor
                vt_->View().ShowScrollBar(records_.Settings.View.ScrollBar != 0);
                vt_->SetHistoryLimit(records_.Settings.Terminal.Scrollback);
                Output.EchoPasteTo(this);
                const CellMetrics cell = vt_->Cell();
                // Asks for a window that holds the first size: cells of 10 by 20 pixels give 800
                // by 480.
                host_.SizeLimitsChanged({kVtColumns * cell.width, kVtRows * cell.height});
            }
        } else {
            // Goes first, because what follows, the caret above all, takes the ANSI branch only
            // once vt_ is null.
            vt_.reset();
            host_.KillTimer(TimerId::Blink);
            Output.EchoPasteTo(nullptr);
            ResetTerminal();
            View().ShowScrollBar(records_.Settings.View.ScrollBar != 0);
            SetHistoryLimit(records_.Settings.Terminal.Scrollback);
            host_.SizeLimitsChanged({0, 0});
            if (state_.PortId >= 0) ShowCursorCaret();
        }
        // The zoom the other terminal had may not fit this one (the ANSI screen is shown whole).
        ApplyZoom(host_.GetZoom());
        host_.InvalidateRect(nullptr, true);
    }
    records_.Settings.Terminal.Kind = kind;
    Log.ReadAsVt(vt_ != nullptr, CharsetOf(records_.Settings.Terminal.Characters));
    CheckTerminalItems();
    TellTerminal();
}

void TTermWindow::UseCharacterSet(TerminalOptions::CharacterSet characters) {
    records_.Settings.Terminal.Characters = characters;
    // While ANSI is in use the choice is only stored; UseEmulation applies it when the VT terminal
    // is next made.
    if (vt_) vt_->SetCharset(CharsetOf(characters));
    Log.ReadAsVt(vt_ != nullptr, CharsetOf(characters));
    CheckTerminalItems();
}

void TTermWindow::CheckTerminalItems() {
    const TerminalOptions& terminal = records_.Settings.Terminal;
    host_.CheckMenuItem(MenuId::EmulationAnsi, !vt_);
    host_.CheckMenuItem(MenuId::EmulationVt, vt_ != nullptr);
    using Set = TerminalOptions::CharacterSet;
    host_.CheckMenuItem(MenuId::CharsetUtf8, terminal.Characters == Set::Utf8);
    host_.CheckMenuItem(MenuId::CharsetLatin1, terminal.Characters == Set::Latin1);
    host_.CheckMenuItem(MenuId::CharsetCp437, terminal.Characters == Set::Cp437);
    for (unsigned i = 0; i < MenuId::VtSizeCount; ++i)
        host_.EnableMenuItem(MenuId::VtSizeFirst + i, vt_ != nullptr);
    host_.EnableMenuItem(MenuId::VtFontSize, vt_ != nullptr);
    host_.EnableMenuItem(MenuId::HostClipboard, vt_ != nullptr);
    // The mark shows the stored setting even while the entry is grayed.
    host_.CheckMenuItem(MenuId::HostClipboard, terminal.HostClipboard);
}

void TTermWindow::CmFontSize() {
    FontSizeText text{};
    TerminalOptions& terminal = records_.Settings.Terminal;
    std::snprintf(text.Pixels, sizeof text.Pixels, "%d", int(terminal.FontSize));
    {
        const ModalScope modal(state_);
        if (host_.RunDialog(FontSizeDialog(), &text, sizeof text) != IDOK) return;
    }
    const std::optional<long> pixels = WholeNumberText(text.Pixels);
    if (!pixels || *pixels < TerminalOptions::kMinFontSize ||
        *pixels > TerminalOptions::kMaxFontSize) {
        ShowProgramMessage(host_, "Font size not changed: give a size in pixels from " +
                                      std::to_string(TerminalOptions::kMinFontSize) + " to " +
                                      std::to_string(TerminalOptions::kMaxFontSize) + ".");
        return;
    }
    terminal.FontSize = std::int32_t(*pixels);
    // Without a VT terminal the size just waits in the settings, where UseEmulation reads it.
    if (!vt_) return;
    if (GlyphSource* glyphs = host_.ScalableGlyphs()) glyphs->SetPixelSize(terminal.FontSize);
    // The window follows the font and the rows and columns stay: 80 by 24 cells growing from 10 by
    // 20 to 12 by 24 pixels take the client area from 800 by 480 to 960 by 576.
    KeepVtCells();
}

void TTermWindow::CmHostClipboard() {
    bool& allowed = records_.Settings.Terminal.HostClipboard;
    allowed = !allowed;
    if (vt_) vt_->AllowHostClipboard(allowed);
    host_.CheckMenuItem(MenuId::HostClipboard, allowed);
}

// Needs vt_ to be set. The cell must be measured after the glyphs have their new size, so callers
// change the font or zoom first.
void TTermWindow::KeepVtCells() {
    const CellMetrics cell = vt_->Cell();
    host_.SizeLimitsChanged(
        {vt_->Screen().Columns() * cell.width, vt_->Screen().Rows() * cell.height});
}

void TTermWindow::PrepareLineForTransfer() {
    Link.PrepareForTransfer();
}

void TTermWindow::CmMouse() {
    // The label is chosen from the state before the flip below, so it names the new one: a mouse
    // that is on gets "[off]" and is then turned off.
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
    // A negative result means the break was not sent, and the beep says so.
    if (comm_.SendBreak(state_.PortId) < 0) host_.MessageBeep(0);
}

void TTermWindow::CmClearScreen() {
    if (vt_) {
        VtScreen& screen = vt_->Emulation().Screen();
        screen.EraseInDisplay(2);
        // Erasing the display leaves the cursor where it was, so it is moved to the top left
        // separately.
        screen.MoveTo(0, 0);
        host_.InvalidateRect(nullptr, false);
        return;
    }
    ClearScreen();
    // The ANSI caret belongs to an open port, so it must not remain after a clear without one.
    if (state_.PortId < 0) host_.DestroyCaret();
}

void TTermWindow::CmAbout() {
    host_.RunDialog(AboutDialog());
}

void TTermWindow::CmHelpIndex() {
    host_.WinHelp(records_.Paths.HelpPath.c_str(), HELP_INDEX);
}

// Takes the wanted factor as far as the screen has room, and records the factor that was really
// taken.
void TTermWindow::ApplyZoom(int factor) {
    // The ANSI screen is shown whole or not at all: no larger than the screen has room for. The
    // VT screen takes the rows and columns the window has room for at any zoom.
    const int zoom = std::max(host_.GetZoom(), 1);
    // CharWidth and CharHeight are measured at the present zoom, so dividing by it gives the size
    // at zoom 1: 80 columns of 16 pixels at zoom 2 give 640. The lower bound of 1 on zoom keeps
    // the division from failing on zero.
    const TPoint cellsAtOne =
        vt_ ? TPoint{0, 0}
            : TPoint{kScreenColumns * CharWidth / zoom, kScreenRows * CharHeight / zoom};
    const int largest = host_.LargestZoomFitting(cellsAtOne);
    const int taken = host_.SetZoom(std::min(factor, largest));
    // Zooming in is grayed at the largest factor. Should the command arrive all the same, the
    // minimum above holds the zoom there.
    host_.EnableMenuItem(MenuId::ZoomIn, taken < largest);
    records_.Settings.View.Zoom = std::uint16_t(taken);
    if (vt_) {
        // The cells grow with the font; the screen keeps its rows and columns.
        if (GlyphSource* glyphs = host_.ScalableGlyphs()) glyphs->SetZoom(taken);
        KeepVtCells();
        return;
    }
    // The cells have changed size, so the caret has to be placed again.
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

void TTermWindow::CmScrollBar() {
    std::uint16_t& shown = records_.Settings.View.ScrollBar;
    shown = shown ? 0 : 1;
    // Only the terminal in use changes now; the other reads the setting when UseEmulation brings
    // it up.
    TerminalView().ShowScrollBar(shown != 0);
    host_.CheckMenuItem(MenuId::ScrollBar, shown != 0);
}

void TTermWindow::CmVgaColours() {
    // The window's present state is what gets flipped, and the setting then follows it as 1 or 0.
    const bool vga = !UsesVgaColours();
    UseVgaColours(vga);
    host_.CheckMenuItem(MenuId::VgaColours, vga);
    records_.Settings.View.VgaColours = vga ? 1 : 0;
}
