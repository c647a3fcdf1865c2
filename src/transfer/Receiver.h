#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"

// Downloads with XMODEM (one file) or YMODEM (a batch, each file announced by a header block),
// CRC-16, 128- and 1024-byte blocks: one step each time timer 3 fires, never waiting. A step
// takes every whole block that has arrived.
class Receiver {
public:
    static constexpr unsigned kStepIntervalMs = TimerInterval::Download;
    // Idle steps (50 ms each). A block that stops arriving part way is dropped and asked for
    // again after kPartBlockTimeout: a lost byte costs a second, not the rest of a silence.
    // Between blocks the request ("C" or NAK) is repeated every kRepeatInterval, which also
    // recovers an answer of ours that the sender never got; after kGiveUp the transfer ends.
    static constexpr std::uint16_t kPartBlockTimeout = 20; // 1 s
    static constexpr std::uint16_t kRepeatInterval = 60;   // 3 s
    static constexpr std::uint16_t kGiveUp = 600;          // 30 s

    Receiver(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
             TransferState& transfer);

    void DownloadStep();

private:
    TransferEndSink& end_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    TransferState& transfer_;
};
