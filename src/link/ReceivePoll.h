#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "link/CaretOwner.h"
#include "link/Dialer.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "terminal/AnsiWindow.h"

// The receive poll every 50 ms: what the port holds goes to the terminal's interpreter in one
// batch, and to the dialer while a dialing runs.
class ReceivePoller {
public:
    static constexpr unsigned kPollIntervalMs = TimerInterval::ReceivePoll;
    // One poll reads at most this much; more stays queued for the next ticks.
    static constexpr int kMaxRead = 511;

    ReceivePoller(TAnsiWindow& terminal, CaretOwner& caret, Dialer& dialer, Host& host,
                  CommDriver& comm, const TermState& state);

    // Timer 1: reads what the port holds, shows it, and hands it to the dialer while dialing.
    void ReceivePoll();

    // The last byte received, when it came within the last kRecentPolls polls: true with the
    // byte in byte. (A file transfer started just then takes it for the other side's request.)
    bool RecentLastByte(std::uint8_t& byte) const;
    static constexpr std::uint16_t kRecentPolls = 200; // 10 s

private:
    TAnsiWindow& terminal_;
    CaretOwner& caret_;
    Dialer& dialer_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    std::uint8_t lastByte_ = 0;
    std::uint16_t quietPolls_ = kRecentPolls; // polls since the last byte, up to kRecentPolls
};
