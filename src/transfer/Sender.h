#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "transfer/SenderCore.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferPort.h"
#include "transfer/TransferState.h"

// Uploads one file with XMODEM or YMODEM in 1024-byte blocks (STX), CRC-16; YMODEM adds the
// header block before and the empty header block after. One step each time timer 4 fires: it
// hands the receiver's answers to the protocol core (SenderCore) and carries out what it says.
class Sender {
public:
    static constexpr unsigned kStepIntervalMs = TimerInterval::Upload;
    static constexpr std::uint16_t kDataFieldSize = SenderCore::kDataFieldSize;

    Sender(TransferEndSink& end, TransferHost host, CommDriver& comm, const TermState& state,
           TransferState& transfer);

    void UploadStep();

private:
    TransferPort port_;
};
