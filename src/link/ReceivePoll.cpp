#include "link/ReceivePoll.h"
#include "common/ProgramMessage.h"

ReceivePoller::ReceivePoller(TAnsiWindow& terminal, CaretOwner& caret, Dialer& dialer,
                             SerialLink& link, Host& host, CommDriver& comm, const TermState& state)
    : terminal_(terminal), caret_(caret), dialer_(dialer), link_(link), host_(host), comm_(comm),
      state_(state) {}

bool ReceivePoller::RecentLastByte(std::uint8_t& byte) const {
    byte = lastByte_;
    return anyByte_ && std::uint32_t(host_.GetTickCount() - lastByteTick_) < kRecentMs;
}

// Once until the line has taken everything again: a host that floods requests and reads
// nothing would otherwise bring a box for every answer.
void ReceivePoller::ReportLostOutput() {
    if (!outputRefused_) return;
    outputRefused_ = false;
    if (lostOutputReported_) return;
    lostOutputReported_ = true;
    ShowProgramMessage(host_, "Data to send was lost: the line is not taking it (the other "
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
void ReceivePoller::NextPoll(bool trickle) {
    flowing_ = trickle;
    if (trickle) {
        host_.SetTimer(TimerId::ReceivePoll, kFlowingPollMs);
        return;
    }
    host_.SetTimer(TimerId::ReceivePoll, kPollIntervalMs);
    host_.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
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
            host_.SetTimer(TimerId::ReceivePoll, kPollIntervalMs);
        }
        host_.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
        ReportLostOutput();
        return;
    }
    host_.KillTimer(TimerId::ReceivePoll);
    if (!state_.ModalActive) host_.DestroyCaret();

    bool trickle = false;
    bool full = false; // the last batch was a whole one: more may be waiting
    const std::uint32_t started = host_.GetTickCount();
    // A batch short of kMaxRead took what there was; line errors of later batches are the next
    // poll's.
    for (int batch = 0; batch < kMaxBatches; ++batch) {
        std::uint8_t buffer[kMaxRead];
        int count = comm_.ReadComm(state_.PortId, buffer, kMaxRead);
        if (count < 0 || count > kMaxRead) count = 0; // an error delivers no bytes
        if (count == 0 && batch > 0) break;
        terminal_.AnsiBuf(std::uint16_t(count), buffer);
        if (log_ != nullptr) log_->Received(buffer, count);
        const std::uint32_t now = host_.GetTickCount();
        if (count > 0) {
            lastByte_ = buffer[count - 1];
            anyByte_ = true;
            lastByteTick_ = now;
        }
        if (state_.Dialing) dialer_.MatchAnswers(buffer, count);
        if (count == 0) break;
        full = count == kMaxRead;
        if (!full) {
            // Everything there was less than a batch: a trickle, unless the last poll left
            // bytes waiting (the driver has not yet passed on all that has come).
            trickle = batch == 0 && !flooded_;
            break;
        }
        if (std::uint32_t(now - started) >= kPollBudgetMs) break;
    }
    flooded_ = full;

    if (!state_.ModalActive) caret_.ShowCursorCaret();
    NextPoll(trickle);
    ReportLostOutput(); // after the poll is done: the box runs a loop in which polls go on
}
