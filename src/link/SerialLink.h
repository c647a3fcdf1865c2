#pragma once
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "link/CaretOwner.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"

class SessionLog;

// The one serial port: opening it with the line settings, the Port command, the menu text and
// caret that show whether a port is open, and the line made fit for a file transfer. It alone
// sets PortId.
class SerialLink {
public:
    // Receive and transmit queue sizes asked of the driver.
    static constexpr std::uint16_t kReceiveQueueSize = 2048;
    static constexpr std::uint16_t kTransmitQueueSize = 1024;

    // The link uses every part of the host: the caret (taken away with a port that closes or
    // will not open), the clock (a lost port's retries), the message box (a port that will not
    // open), and the caption, the Port menu and the wait cursor. It is handed the whole.
    SerialLink(CaretOwner& caret, Host& host, CommDriver& comm, TermState& state,
               const CommSettings& settings);

    // Closes the port if one is open and opens the one the settings name, with their line
    // settings; a failure is reported in a message box and leaves PortId negative.
    void OpenPort();
    // The Port command: closes an open port, or opens one.
    void CmPort();
    // The open port's device failed (unplugged, hung up): the port is closed, the caption
    // says so, and from then on WatchPort opens it again, with the same settings, once a
    // second until the device is back.
    void PortLost();
    // On every receive poll: opens a lost port again when its time has come, and takes the
    // caption that said it is back away after a few seconds.
    void WatchPort();
    // The next OpenPort (once) waits for a device that is not there (IE_HARDWARE) as for a
    // lost port, the caption saying so, rather than saying so in a message box: a device named
    // on the command line that is not plugged in yet opens when it appears.
    void WaitForMissingDevice() { waitForMissing_ = true; }
    // Whether the port was lost (or its device not there yet) and is being waited for, not
    // closed by the user.
    bool Lost() const { return lost_; }
    // How often a lost port is tried, and how long the caption says it is back.
    static constexpr std::uint32_t kRetryMs = 1000;
    static constexpr std::uint32_t kBackShownMs = 5000;
    // Where the port's loss and return are noted (nullptr: nowhere).
    void LogTo(SessionLog* log) { log_ = log; }
    // Before a transfer takes the port over: with Xon/Xoff flow control chosen, the port runs
    // without it (the flow-control bytes are data in a binary transfer); it comes back at the
    // next open. Any other flow control stays as it is.
    void PrepareForTransfer();

    // The line settings of the port opened last (the transfer start changes them too).
    DCB Dcb;
    // "COM1".."COM4": the device of the last open attempt.
    char DeviceName[5] = "COM1";

private:
    void SetPortMenuText(bool open);
    // Opens the port the settings name with their line settings; false (PortId negative) when
    // it does not open.
    bool OpenAndSetUp();
    void EndLostPortWait();
    // "KVTW 1.01 - COM1 lost: /dev/ttyUSB0: hung up" and the like; with note, the log gets the
    // part after the program's name.
    void ShowPortCaption(const char* what, const char* reason, bool note = false);

    CaretOwner& caret_;
    Host& host_;
    CommDriver& comm_;
    TermState& state_;
    const CommSettings& settings_;
    SessionLog* log_ = nullptr;
    bool lost_ = false;           // the port was lost and is being tried again
    bool waitForMissing_ = false; // the next open waits for a missing device
    bool neverOpened_ = false;    // the port being waited for has not been open yet
    bool backShown_ = false;      // the caption says the port is back
    std::uint32_t sinceTick_ = 0; // the host's tick count of the last try, or of the return
};

// The line settings the records ask for, applied to dcb (all other fields are kept): speed,
// parity, data bits, stop bits and exactly one pair of flow-control flags (or none).
void ApplyCommSettings(const CommSettings& settings, DCB& dcb);
// The port number (1..4) the records select.
int SelectedPort(const CommSettings& settings);
