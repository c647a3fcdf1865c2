#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"

// Downloads with XMODEM (one file) or YMODEM (a batch, each file announced by a header block),
// CRC-16, 128- and 1024-byte blocks: one step each time timer 3 fires, never waiting.
class Receiver {
public:
    static constexpr unsigned kStepIntervalMs = TimerInterval::Download;
    // Idle steps (50 ms each) after which the request is repeated, and after which it gives up.
    static constexpr std::uint16_t kFirstRepeat = 200;  // 10 s
    static constexpr std::uint16_t kSecondRepeat = 400; // 20 s
    static constexpr std::uint16_t kGiveUp = 600;       // 30 s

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
