#include "link/ReceivePoll.h"
#include "common/ProgramMessage.h"
#include <algorithm>

ReceivePoller::ReceivePoller(TerminalInput& terminal, CaretOwner& caret, Dialer& dialer,
                             SerialLink& link, HostParts host, CommDriver& comm,
                             const TermState& state)
    : terminal_(terminal), caret_(caret), dialer_(dialer), link_(link), host_(host), comm_(comm),
      state_(state) {}

bool ReceivePoller::RecentLastByte(std::uint8_t& byte) const {
    byte = lastByte_;
    return anyByte_ && std::uint32_t(host_.timers.GetTickCount() - lastByteTick_) < kRecentMs;
}

// Once until the line has taken everything again: a host that floods requests and reads
// nothing would otherwise bring a box for every answer.
void ReceivePoller::ReportLostOutput() {
    if (!outputRefused_) return;
    outputRefused_ = false;
    if (lostOutputReported_) return;
    lostOutputReported_ = true;
    ShowProgramMessage(host_.dialogs, "Data to send was lost: the line is not taking it (the other "
                                      "side reads nothing, or flow control holds the line).");
}

int ReceivePoller::LineErrors(COMSTAT& stat) {
    const int errors = comm_.GetCommError(state_.PortId, &stat);
    if (errors < 0) return errors;
    if ((errors & CE_TXFULL) != 0)
        outputRefused_ = true;
    else if (stat.cbOutQue == 0)
        lostOutputReported_ = false; // the line has taken everything again
    return errors & ~CE_TXFULL;
}

// A line trickling data (what came since the last poll fitted in one batch) is polled again a
// few milliseconds later, so a steady stream is read in batches rather than a byte at a time
// (each poll paints). After more than a batch the source is faster than that, and the next poll
// comes as soon as bytes are there; a quiet line wakes the poll as bytes come.
//
// A host that paints by frames paints nothing per poll: the poll is woken by every arrival, and
// the frame shows what it brought.
void ReceivePoller::NextPoll(bool trickle) {
    if (host_.paint.PaintsByFrames()) trickle = false;
    flowing_ = trickle;
    if (trickle) {
        host_.timers.SetTimer(TimerId::ReceivePoll, kFlowingPollMs);
        return;
    }
    host_.timers.SetTimer(TimerId::ReceivePoll, kPollIntervalMs);
    host_.timers.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
}

void ReceivePoller::ShowBatch(const std::uint8_t* bytes, int count) {
    terminal_.HostBytes(bytes, count);
    if (log_ != nullptr) log_->Received(bytes, count);
    if (count > 0) {
        lastByte_ = bytes[count - 1];
        anyByte_ = true;
        lastByteTick_ = host_.timers.GetTickCount();
    }
    if (state_.Dialing) dialer_.MatchAnswers(bytes, count);
}

void ReceivePoller::ReceivePoll() {
    link_.WatchPort();
    if (state_.PortId < 0) return;
    COMSTAT stat;
    const int errors = LineErrors(stat);
    if (errors > 0 && (errors & CE_IOE) != 0 && stat.cbInQue == 0) {
        link_.PortLost(); // what it still held has been shown
        return;
    }
    // A reported line error costs this tick: the call has cleared it, the bytes come next time.
    if ((errors & ~CE_IOE) != 0 || stat.cbInQue == 0) {
        if (flowing_) { // the stream has stopped: back to the interval
            flowing_ = false;
            host_.timers.SetTimer(TimerId::ReceivePoll, kPollIntervalMs);
        }
        host_.timers.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
        ReportLostOutput();
        return;
    }
    host_.timers.KillTimer(TimerId::ReceivePoll);
    if (!state_.ModalActive) host_.paint.DestroyCaret();

    bool trickle = false;
    int taken = 0;
    const std::uint32_t started = host_.timers.GetTickCount();
    // While the poll is young, a read asks for several batches at once (each read costs the
    // driver more than its bytes do); each batch still goes on its own to the terminal, the log
    // and the dialer, as it would read alone. A read short of what it asked for took what there
    // was; line errors of later reads are the next poll's.
    int batch = 0;
    std::uint32_t elapsed = 0;
    // Painted by frames, batches cost only their interpreting: the poll takes all there is,
    // within its time budget.
    const bool byFrames = host_.paint.PaintsByFrames();
    const int maxBatches = byFrames ? kMaxBatchesByFrames : kMaxBatches;
    bool settled = false; // a read found the line empty (less than it asked for, or nothing)
    while (batch < maxBatches) {
        std::uint8_t buffer[kMaxRead * kBatchesPerRead];
        const int batches = elapsed == 0 ? std::min(kBatchesPerRead, maxBatches - batch) : 1;
        const int want = kMaxRead * batches;
        int count = comm_.ReadComm(state_.PortId, buffer, want);
        if (count < 0 || count > want) count = 0; // an error delivers no bytes
        if (count == 0 && batch > 0) {
            settled = true;
            break;
        }
        const bool first = batch == 0;
        int offset = 0;
        do {
            const int size = std::min(kMaxRead, count - offset);
            ShowBatch(buffer + offset, size);
            offset += size;
            ++batch;
        } while (offset < count);
        if (count == 0) {
            settled = true;
            break;
        }
        taken += count;
        // Painted by frames, the line has settled only when a read finds nothing: under a
        // flood a read that took what there was is soon followed by more, and a frame at
        // every such read would cost more than the reading.
        if (count < want && !byFrames) {
            settled = true;
            // Everything there was less than a batch: a trickle, unless the last poll took more
            // (the driver passes on a fast line's bytes in pieces of any size).
            trickle = first && count < kMaxRead && !flooded_;
            break;
        }
        elapsed = host_.timers.GetTickCount() - started;
        if (elapsed >= kPollBudgetMs) break;
    }
    flooded_ = taken >= kMaxRead;

    if (!state_.ModalActive) caret_.ShowCursorCaret();
    if (settled) host_.paint.OutputSettled();
    NextPoll(trickle);
    ReportLostOutput(); // after the poll is done: the box runs a loop in which polls go on
}
