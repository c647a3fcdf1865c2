#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "settings/SettingsRecords.h"

class TTermWindow;

// The one serial port: opening it with the line settings, the Port command, and the menu text
// and caret that show whether a port is open.
class SerialLink {
public:
    // Receive and transmit queue sizes asked of the driver.
    static constexpr std::uint16_t kReceiveQueue = 2048;
    static constexpr std::uint16_t kTransmitQueue = 1024;

    SerialLink(TTermWindow& window, Host& host, CommDriver& comm, TermState& state,
               const CommSettings& settings);

    // Closes the port if one is open and opens the one the settings name, with their line
    // settings; a failure is reported in a message box and leaves PortId negative.
    void OpenPort();
    // The Port command: closes an open port, or opens one.
    void CmPort();

    // The line settings of the port opened last (the transfer start changes them too).
    DCB Dcb;
    // "COM1".."COM4": the device of the last open attempt.
    char DeviceName[5] = "COM1";

private:
    void SetPortMenuText(bool open);

    TTermWindow& window_;
    Host& host_;
    CommDriver& comm_;
    TermState& state_;
    const CommSettings& settings_;
};

// The line settings the records ask for, applied to dcb (all other fields are kept): speed,
// parity, data bits, stop bits and exactly one pair of flow-control flags (or none).
void ApplyCommSettings(const CommSettings& settings, DCB& dcb);
// The port number (1..4) the records select.
int SelectedPort(const CommSettings& settings);
