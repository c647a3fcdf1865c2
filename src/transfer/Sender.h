#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"

// Uploads one file with XMODEM or YMODEM in 1024-byte blocks (STX), CRC-16; YMODEM adds the
// header block before and the empty header block after. One step each time timer 4 fires; a
// block goes out only in answer to the receiver.
class Sender {
public:
    static constexpr unsigned kStepIntervalMs = TimerInterval::Upload;
    static constexpr std::uint16_t kDataFieldSize = kLongBlockLength - kBlockOverhead;

    Sender(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
           TransferState& transfer);

    void UploadStep();

private:
    TransferEndSink& end_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    TransferState& transfer_;
};
