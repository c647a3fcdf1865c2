#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "link/CaretOwner.h"
#include "link/Dialer.h"
#include "link/SerialLink.h"
#include "link/SessionLog.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "terminal/TerminalInput.h"

// The receive poll: every 50 ms, and at once when bytes arrive. What the port holds goes to the
// terminal's interpreter in batches of at most kMaxRead bytes, each shown (painted) as a whole,
// and to the dialer while a dialing runs.
class ReceivePoller {
public:
    static constexpr unsigned kPollIntervalMs = TimerInterval::ReceivePoll;
    // One batch reads at most this much.
    static constexpr int kMaxRead = 511;
    // Batches one poll takes before it lets the window answer keys and paint again; the rest
    // is taken by the next poll, which comes at once. 4 KB is 45 ms of a 921600-baud line.
    static constexpr int kMaxBatches = 8;
    // The same for a host that paints by frames, where a batch costs only its interpreting
    // (the time budget below still bounds the poll): 64 KB.
    static constexpr int kMaxBatchesByFrames = 128;
    // Nor does a poll start another batch once this many milliseconds of the host's tick count
    // have passed since it began: batches that scroll at every line take longer to show, and a
    // typed key waits for the poll under way.
    static constexpr std::uint32_t kPollBudgetMs = 2;
    // Batches one read of the port asks for while the poll is in its first millisecond.
    static constexpr int kBatchesPerRead = 4;
    // After a poll that found less than a batch, the next comes this soon: 5 ms of a
    // 921600-baud line is 460 bytes, less than a batch, and the echo of a typed key waits no
    // longer than that.
    static constexpr unsigned kFlowingPollMs = 5;

    // The parts of the host the poll uses: the timers and the clock it runs by, the caret it
    // takes away while it shows what came, and the message box that says output was lost. Made
    // from the whole host.
    struct HostParts {
        HostParts(Host& host) : timers(host), paint(host), dialogs(host) {}
        TimerHost& timers;
        PaintHost& paint;
        DialogHost& dialogs;
    };

    ReceivePoller(TerminalInput& terminal, CaretOwner& caret, Dialer& dialer, SerialLink& link,
                  HostParts host, CommDriver& comm, const TermState& state);

    // Timer 1: reads what the port holds, shows it, and hands it to the dialer while dialing.
    // A port whose device failed is handed to the link, which tries it again.
    void ReceivePoll();

    // The last byte received, when it came within the last kRecentMs: true with the byte in
    // byte. (A file transfer started just then takes it for the other side's request.)
    bool RecentLastByte(std::uint8_t& byte) const;
    // What is received from now on goes to log too (nullptr: nowhere).
    void LogTo(SessionLog* log) { log_ = log; }
    static constexpr std::uint32_t kRecentMs = 10000;

private:
    // The next poll: kFlowingPollMs after a poll that found less than a batch waiting (and
    // followed one that took less); otherwise after the interval, or as soon as bytes arrive.
    void NextPoll(bool trickle);
    // One batch of at most kMaxRead bytes read: to the terminal, the log and the dialer.
    void ShowBatch(const std::uint8_t* bytes, int count);
    // A write was refused since the last report (the line is not taking data): says so.
    void ReportLostOutput();
    // GetCommError of the port, a refused write noted for ReportLostOutput and left out.
    int LineErrors(COMSTAT& stat);

    TerminalInput& terminal_;
    CaretOwner& caret_;
    Dialer& dialer_;
    SerialLink& link_;
    HostParts host_;
    CommDriver& comm_;
    const TermState& state_;
    std::uint8_t lastByte_ = 0;
    bool anyByte_ = false;           // a byte has been received
    std::uint32_t lastByteTick_ = 0; // the host's tick count when it came
    bool flowing_ = false;           // the last poll took data: the next comes soon
    bool flooded_ = false;           // the last poll took a batch or more
    bool outputRefused_ = false;     // a write was refused, not yet reported
    SessionLog* log_ = nullptr;
    bool lostOutputReported_ = false; // since the line last took everything
};
