#pragma once
#include <cstdint>

// The program-wide state several subsystems share, with the values it has at start. Each flag
// has one writer, named beside it; everyone else only reads it.
struct TermState {
    std::int16_t PortId = -1;    // device id of the open port; negative: no port open
                                 // (SerialLink)
    bool Dialing = false;        // a dialing is in progress (Dialer)
    bool TransferActive = false; // a file transfer runs (TransferControl)
    bool ModalActive = false;    // a settings or file dialog runs, the caret is the dialog's
                                 // (ModalScope)
    bool MouseEnabled = true;    // mouse clicks send words and carriage returns (the main
                                 // window's Mouse command)
    bool AbortRequested = false; // the Abort command was given (TransferControl)
    bool ProtocolXmodem = false; // false: YMODEM (TransferControl)
    bool InitModem = true;       // send the modem initialisation string at start (TTermApp)
    bool ProtocolZmodem = false; // ZMODEM chosen, whatever ProtocolXmodem says
                                 // (TransferControl)
};
