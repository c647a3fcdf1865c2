#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "transfer/ReceiverCore.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferPort.h"
#include "transfer/TransferState.h"

// Downloads with XMODEM (one file) or YMODEM (a batch, each file announced by a header block),
// CRC-16, 128- and 1024-byte blocks: one step each time timer 3 fires, never waiting. A step
// hands everything that has arrived to the protocol core (ReceiverCore) and carries out what it
// says on the port, the file and the window.
class Receiver {
public:
    static constexpr unsigned kStepIntervalMs = TimerInterval::Download;
    // The quiet steps after which the transfer ends.
    static constexpr std::uint16_t kGiveUp = ReceiverCore::kGiveUp;

    Receiver(TransferEndSink& end, TransferHost host, CommDriver& comm, const TermState& state,
             TransferState& transfer);

    void DownloadStep();

private:
    TransferPort port_;
};
