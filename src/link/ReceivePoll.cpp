#include "link/ReceivePoll.h"

ReceivePoller::ReceivePoller(TAnsiWindow& terminal, CaretOwner& caret, Dialer& dialer, Host& host,
                             CommDriver& comm, const TermState& state)
    : terminal_(terminal), caret_(caret), dialer_(dialer), host_(host), comm_(comm), state_(state) {
}

bool ReceivePoller::RecentLastByte(std::uint8_t& byte) const {
    byte = lastByte_;
    return anyByte_ && std::uint32_t(host_.GetTickCount() - lastByteTick_) < kRecentMs;
}

void ReceivePoller::NextPoll() {
    host_.SetTimer(TimerId::ReceivePoll, kPollIntervalMs);
    host_.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
}

void ReceivePoller::ReceivePoll() {
    if (state_.PortId < 0) return;
    COMSTAT stat;
    // A reported line error costs this tick: the call has cleared it, the bytes come next time.
    if (comm_.GetCommError(state_.PortId, &stat) != 0 || stat.cbInQue == 0) {
        host_.WakeTimerOnInput(TimerId::ReceivePoll, comm_.GetCommHandle(state_.PortId));
        return;
    }
    host_.KillTimer(TimerId::ReceivePoll);
    if (!state_.ModalActive) host_.DestroyCaret();

    for (int batch = 0; batch < kMaxBatches; ++batch) {
        if (batch > 0 && (comm_.GetCommError(state_.PortId, &stat) != 0 || stat.cbInQue == 0))
            break;
        std::uint8_t buffer[kMaxRead];
        int count = comm_.ReadComm(state_.PortId, buffer, kMaxRead);
        if (count < 0 || count > kMaxRead) count = 0; // an error delivers no bytes
        terminal_.AnsiBuf(std::uint16_t(count), buffer);
        if (count > 0) {
            lastByte_ = buffer[count - 1];
            anyByte_ = true;
            lastByteTick_ = host_.GetTickCount();
        }
        if (state_.Dialing) dialer_.MatchAnswers(buffer, count);
        if (count == 0) break;
    }

    if (!state_.ModalActive) caret_.ShowCursorCaret();
    NextPoll();
}
