#pragma once
#include <cstdint>

// The program-wide state several subsystems share, with the values it has at start.
struct TermState {
    std::int16_t PortId = -1;    // device id of the open port; negative: no port open
    bool Dialing = false;        // a dialing is in progress
    bool TransferActive = false; // a file transfer runs
    bool ModalActive = false;    // a settings or file dialog runs (the caret is the dialog's)
    bool MouseEnabled = true;    // mouse clicks send words and carriage returns
    bool AbortRequested = false; // the Abort command was given
    bool ProtocolXmodem = false; // false: YMODEM
    bool InitModem = true;       // send the modem initialisation string at start
};
