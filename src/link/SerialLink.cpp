/*
 * Opens, closes and retries the serial port, with PortId as the shared state: zero or more is an
 * open port, a negative value none. Both the user's opening and the timed retry go through
 * OpenAndSetUp, which names the device, opens it and lays the chosen line settings over the
 * driver's. A failed device passes from PortLost to WatchPort, which each receive poll calls and
 * which tries again until the port opens or the user steps in. The flags lost_ and backShown_ are
 * never set together, so both can measure time from sinceTick_.
 */
#include "link/SerialLink.h"
#include "common/Caption.h"
#include "common/MenuIds.h"
#include "link/SessionLog.h"
#include <cstdio>
#include <string>

namespace {
// The open-failure message: what went wrong, then the port's name and, in brackets, the device
// it stands for ("Hardware not present: COM1 (/dev/ttyUSB0)"), so the message says what to check.
std::string FailureText(std::int16_t code, const char* name, const char* device) {
    char text[82];
    switch (code) {
    case IE_HARDWARE: std::snprintf(text, sizeof text, "Hardware not present: %s", name); break;
    case IE_MEMORY: std::snprintf(text, sizeof text, "Unable to allocate queues: %s", name); break;
    case IE_OPEN: std::snprintf(text, sizeof text, "Device already open: %s", name); break;
    default: std::snprintf(text, sizeof text, "OpenComm error = %d: %s", int(code), name); break;
    }
    // The device name is joined outside the fixed buffer, so a long path is not cut off.
    std::string message = text;
    if (device != nullptr && *device != '\0') message += std::string(" (") + device + ")";
    return message;
}
} // namespace

// The first flag set wins, in the order 2, 3, 4; with none of them set the answer is port 1.
int SelectedPort(const CommSettings& s) {
    if (s.Port2) return 2;
    if (s.Port3) return 3;
    if (s.Port4) return 4;
    return 1;
}

void ApplyCommSettings(const CommSettings& s, DCB& dcb) {
    const std::pair<std::uint16_t, std::uint32_t> bauds[] = {
        {s.Baud300, 300},       {s.Baud1200, 1200},     {s.Baud2400, 2400},
        {s.Baud4800, 4800},     {s.Baud9600, 9600},     {s.Baud19200, 19200},
        {s.Baud38400, 38400},   {s.Baud57600, 57600},   {s.Baud115200, 115200},
        {s.Baud230400, 230400}, {s.Baud460800, 460800}, {s.Baud921600, 921600}};
    // The first nonzero flag decides; with none set, dcb keeps the speed it came with. Parity,
    // data bits and stop bits follow the same rule.
    for (const auto& [flag, rate] : bauds)
        if (flag) {
            dcb.BaudRate = rate;
            break;
        }
    const std::pair<std::uint16_t, std::uint8_t> parities[] = {{s.ParityNone, NOPARITY},
                                                               {s.ParityEven, EVENPARITY},
                                                               {s.ParityOdd, ODDPARITY},
                                                               {s.ParityMark, MARKPARITY},
                                                               {s.ParitySpace, SPACEPARITY}};
    for (const auto& [flag, parity] : parities)
        if (flag) {
            dcb.Parity = parity;
            break;
        }
    if (s.DataBits7)
        dcb.ByteSize = 7;
    else if (s.DataBits8)
        dcb.ByteSize = 8;
    if (s.StopBits1)
        dcb.StopBits = ONESTOPBIT;
    else if (s.StopBits15)
        dcb.StopBits = ONE5STOPBITS;
    else if (s.StopBits2)
        dcb.StopBits = TWOSTOPBITS;

    // All six flags are cleared first, because dcb arrives with the driver's current state and an
    // earlier choice would otherwise stay on beside the new one.
    dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = dcb.fRtsflow = dcb.fOutxDsrFlow = dcb.fDtrflow =
        false;
    if (s.FlowXonXoff)
        dcb.fOutX = dcb.fInX = true;
    else if (s.FlowCtsRts)
        dcb.fOutxCtsFlow = dcb.fRtsflow = true;
    else if (s.FlowDsrDtr)
        dcb.fOutxDsrFlow = dcb.fDtrflow = true;
}

SerialLink::SerialLink(CaretOwner& caret, Host& host, CommDriver& comm, TermState& state,
                       const CommSettings& settings)
    : caret_(caret), host_(host), comm_(comm), state_(state), settings_(settings) {}

void SerialLink::SetPortMenuText(bool open) {
    host_.ModifyMenu(MenuId::Port, open ? "&Port [on]" : "&Port [off]");
    // A break needs an open port, and none goes out while a transfer runs.
    host_.EnableMenuItem(MenuId::SendBreak, open && !state_.TransferActive);
    host_.DrawMenuBar();
}

bool SerialLink::OpenAndSetUp() {
    if (state_.PortId >= 0) comm_.CloseComm(state_.PortId);
    // "COM4" and its terminating zero fill DeviceName's five bytes exactly, so the port number
    // must stay a single digit.
    std::snprintf(DeviceName, sizeof DeviceName, "COM%d", SelectedPort(settings_));
    // On failure PortId keeps the driver's negative error code, which OpenPort reads to choose
    // between waiting and a message.
    state_.PortId = comm_.OpenComm(DeviceName, kReceiveQueueSize, kTransmitQueueSize);
    if (state_.PortId < 0) return false;
    comm_.GetCommState(state_.PortId, Dcb);
    ApplyCommSettings(settings_, Dcb);
    comm_.SetCommState(Dcb);
    return true;
}

// The user (or the settings) decide about the port now; a lost one is no longer awaited.
void SerialLink::EndLostPortWait() {
    if (lost_ || backShown_) host_.SetWindowText(kProgramCaption);
    lost_ = backShown_ = neverOpened_ = false;
}

void SerialLink::OpenPort() {
    const WindowClass::Cursor previous = host_.SetCursor(WindowClass::Cursor::Wait);
    EndLostPortWait();
    // Taken and cleared before the attempt, so the request covers this one open however it ends.
    const bool waitForMissing = waitForMissing_;
    waitForMissing_ = false;
    if (!OpenAndSetUp()) {
        host_.DestroyCaret();
        SetPortMenuText(false);
        if (waitForMissing && state_.PortId == IE_HARDWARE) {
            lost_ = neverOpened_ = true;
            // Counts as a try just made: WatchPort makes the next one kRetryMs later.
            sinceTick_ = host_.GetTickCount();
            ShowPortCaption("waiting", "not present");
            host_.SetCursor(previous);
            return;
        }
        const std::string text =
            FailureText(state_.PortId, DeviceName, comm_.GetCommDevice(DeviceName));
        host_.SetCursor(previous);
        host_.MessageBox(text.c_str(), kProgramCaption, MB_OK);
        return;
    }
    caret_.ShowCursorCaret();
    SetPortMenuText(true);
    host_.SetCursor(previous);
}

// An empty reason drops its separator too: "COM1 back: /dev/ttyUSB0", with no colon at the end.
void SerialLink::ShowPortCaption(const char* what, const char* reason, bool note) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s: %s%s%s", DeviceName, what,
                  comm_.GetCommDevice(DeviceName), *reason != '\0' ? ": " : "", reason);
    host_.SetWindowText((std::string(kProgramCaption) + " - " + text).c_str());
    if (note && log_ != nullptr) log_->Note(text);
}

void SerialLink::PortLost() {
    if (state_.PortId < 0) return;
    // Must come before the close, while PortId still names the port whose failure is asked for.
    ShowPortCaption("lost", comm_.GetCommFailure(state_.PortId), true);
    comm_.CloseComm(state_.PortId);
    state_.PortId = -1;
    host_.DestroyCaret();
    SetPortMenuText(false);
    lost_ = true;
    // With backShown_ left on, WatchPort would soon wipe the "lost" caption.
    backShown_ = neverOpened_ = false;
    sinceTick_ = host_.GetTickCount();
}

void SerialLink::WatchPort() {
    const std::uint32_t now = host_.GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF38 to 200 is 400
    // ms.
    if (backShown_ && std::uint32_t(now - sinceTick_) >= kBackShownMs) {
        backShown_ = false;
        host_.SetWindowText(kProgramCaption);
    }
    if (!lost_ || std::uint32_t(now - sinceTick_) < kRetryMs) return;
    // Set before the try, so a failed one waits a full interval again; after a success it also
    // starts the time the "back" caption stays.
    sinceTick_ = now;
    if (!OpenAndSetUp()) return;
    lost_ = false;
    backShown_ = true;
    // A device that was only awaited is announced as "open" and not logged; one that was lost is
    // "back", with a note in the log.
    ShowPortCaption(neverOpened_ ? "open" : "back", "", !neverOpened_);
    neverOpened_ = false;
    if (!state_.ModalActive) caret_.ShowCursorCaret();
    SetPortMenuText(true);
}

// During a wait for a lost port PortId is negative, so the command ends the wait and tries to open
// at once.
void SerialLink::CmPort() {
    EndLostPortWait();
    if (state_.PortId >= 0) {
        comm_.CloseComm(state_.PortId);
        state_.PortId = -1;
        host_.DestroyCaret();
        SetPortMenuText(false);
    } else {
        OpenPort();
    }
}

void SerialLink::PrepareForTransfer() {
    comm_.GetCommState(state_.PortId, Dcb);
    // Only Dcb and the driver change; settings_ still holds Xon/Xoff, which is how the next open
    // restores it.
    if (settings_.FlowXonXoff) {
        Dcb.fOutX = false;
        Dcb.fInX = false;
        comm_.SetCommState(Dcb);
    }
}
