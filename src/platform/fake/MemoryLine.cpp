/*
 * A ring buffer carries bytes from PeerSend to ReadComm, and a growing string keeps what WriteComm
 * was given until the test takes it. OpenComm must succeed first: the other driver calls here
 * compare the id they get with openId_ and return IE_NOPEN on a mismatch. Each of these driver
 * calls bumps its counter before any check, so refused calls are counted too.
 */
#include "platform/fake/MemoryLine.h"

#include <algorithm>

MemoryLine::MemoryLine() : receive_(kReceiveCapacity) {
    for (int i = 0; i < kComPorts; ++i)
        openResults_[i] = static_cast<std::int16_t>(i);
    sent_.reserve(kReceiveCapacity);
}

void MemoryLine::ScriptOpenResult(const char* name, std::int16_t result) {
    if (const int comNumber = ComPortNumber(name); comNumber != 0)
        openResults_[comNumber - 1] = result;
}

std::int16_t MemoryLine::OpenComm(const char* name, std::uint16_t receiveQueue,
                                  std::uint16_t transmitQueue) {
    (void)receiveQueue;
    (void)transmitQueue;
    ++calls_.openComm;
    const int comNumber = ComPortNumber(name);
    if (comNumber == 0) return IE_BADID;
    if (openId_ >= 0) return IE_OPEN;
    const std::int16_t result = openResults_[comNumber - 1];
    if (result < 0) return result;
    openId_ = result;
    deviceFailed_ = false;
    state_ = initialState_;
    // SetCommState finds the device by this id, so a DCB read with GetCommState and passed back
    // must carry the id just opened, whatever initialState_ held.
    state_.Id = result;
    return result;
}

void MemoryLine::Discard() {
    head_ = 0;
    queued_ = 0;
}

int MemoryLine::CloseComm(std::int16_t id) {
    ++calls_.closeComm;
    if (!IsOpen(id)) return IE_NOPEN;
    openId_ = -1;
    Discard();
    return 0;
}

int MemoryLine::GetCommState(std::int16_t id, DCB& dcb) {
    ++calls_.getCommState;
    if (!IsOpen(id)) return IE_NOPEN;
    dcb = state_;
    return 0;
}

int MemoryLine::SetCommState(const DCB& dcb) {
    ++calls_.setCommState;
    if (!IsOpen(dcb.Id)) return IE_NOPEN;
    state_ = dcb;
    lastSetState_ = dcb;
    return 0;
}

int MemoryLine::GetCommError(std::int16_t id, COMSTAT* stat) {
    ++calls_.getCommError;
    if (!IsOpen(id)) {
        if (stat != nullptr) *stat = COMSTAT{};
        return IE_NOPEN;
    }
    if (stat != nullptr) {
        // A full queue holds 65536 bytes, which would wrap to 0 in 16 bits, so it is reported as
        // 65535.
        stat->cbInQue = static_cast<std::uint16_t>(std::min<std::size_t>(queued_, 65535));
        stat->cbOutQue = outputQueued_; // written bytes reach the far end at once unless told
    }
    // Pending bits are reported once and then cleared, even when stat is null; CE_IOE comes back
    // on each call while deviceFailed_ is set.
    const int errors = pendingErrors_ | (deviceFailed_ ? CE_IOE : 0);
    pendingErrors_ = 0;
    return errors;
}

int MemoryLine::ReadComm(std::int16_t id, std::uint8_t* buffer, int count) {
    ++calls_.readComm;
    if (!IsOpen(id)) return IE_NOPEN;
    // A scripted error is used up by one call, even one with a zero count, and leaves the queued
    // bytes for the next read.
    if (readError_ < 0) {
        const int result = readError_;
        readError_ = 0;
        return result;
    }
    if (count <= 0 || buffer == nullptr) return 0;
    const std::size_t taken = std::min(static_cast<std::size_t>(count), queued_);
    for (std::size_t i = 0; i < taken; ++i)
        buffer[i] = receive_[(head_ + i) % kReceiveCapacity];
    // With head_ at 65530 and 10 bytes taken, the copy wraps after six and head_ becomes 4.
    head_ = (head_ + taken) % kReceiveCapacity;
    queued_ -= taken;
    // The hook runs once head_ and queued_ are settled, so it may itself call PeerSend.
    if (taken > 0 && onRead_) onRead_();
    return static_cast<int>(taken);
}

int MemoryLine::WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) {
    ++calls_.writeComm;
    if (!IsOpen(id)) return IE_NOPEN;
    if (count <= 0 || bytes == nullptr) return 0;
    sent_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    return count;
}

int MemoryLine::FlushComm(std::int16_t id, int queue) {
    ++calls_.flushComm;
    if (!IsOpen(id)) return IE_NOPEN;
    if (queue == kReceiveQueue) Discard();
    return 0;
}

int MemoryLine::SendBreak(std::int16_t id) {
    ++calls_.sendBreak;
    if (!IsOpen(id)) return IE_NOPEN;
    ++breaks_;
    return 0;
}

std::size_t MemoryLine::PeerSend(std::string_view bytes) {
    return PeerSend(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::size_t MemoryLine::PeerSend(const std::uint8_t* bytes, std::size_t count) {
    if (openId_ < 0) return 0;
    const std::size_t room = kReceiveCapacity - queued_;
    const std::size_t taken = std::min(count, room);
    for (std::size_t i = 0; i < taken; ++i)
        receive_[(head_ + queued_ + i) % kReceiveCapacity] = bytes[i];
    queued_ += taken;
    // Unread bytes are kept and the newest dropped: with 65000 queued and 1000 sent, 536 fit and
    // 464 are lost.
    if (taken < count) pendingErrors_ |= CE_RXOVER;
    return taken;
}

std::string MemoryLine::TakeSent() {
    std::string taken = sent_; // a copy, so that sent_ keeps its capacity
    sent_.clear();
    return taken;
}
