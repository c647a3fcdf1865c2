#pragma once
#include "platform/CommDriver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An in-memory serial line for tests; the test plays its far end.
//
// One line, reached through whichever of "COM1".."COM4" is open; one device is open at a time
// (opening another while one is open is IE_OPEN). By default COMn opens with id n-1. The
// receive queue is fixed (kReceiveCapacity); bytes the peer sends beyond it are dropped and
// reported as CE_RXOVER, bytes sent while no device is open are lost, and closing discards
// what was not read. Everything the program writes is kept in Sent() until taken.
class MemoryLine : public CommDriver {
public:
    // Far more than the program ever leaves unread (511 bytes a receive poll, 1029 a block).
    static constexpr std::size_t kReceiveCapacity = 64 * 1024;

    struct CallCounts {
        int openComm = 0;
        int closeComm = 0;
        int getCommState = 0;
        int setCommState = 0;
        int getCommError = 0;
        int readComm = 0;
        int writeComm = 0;
        int flushComm = 0;
        int setDevicePath = 0;
        int sendBreak = 0;
    };

    MemoryLine();

    std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                          std::uint16_t transmitQueue) override;
    int CloseComm(std::int16_t id) override;
    int GetCommState(std::int16_t id, DCB& dcb) override;
    int SetCommState(const DCB& dcb) override;
    int GetCommError(std::int16_t id, COMSTAT* stat) override;
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override;
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override;
    int FlushComm(std::int16_t id, int queue) override;
    // Counts the breaks sent on the open device (BreaksSent).
    int SendBreak(std::int16_t id) override;
    // A pretend handle while the port is open (kHandle): nothing can wait on it, but a test sees
    // which port a wake was asked for.
    static constexpr int kHandle = 1000;
    // The output queue GetCommError reports from now on, as on a slow line (0 unless set).
    void SetOutputQueued(std::uint16_t bytes) { outputQueued_ = bytes; }
    int TransmitQueued(std::int16_t id) override { return IsOpen(id) ? outputQueued_ : 0; }
    int GetCommHandle(std::int16_t id) override { return IsOpen(id) ? kHandle : -1; }

    // The far end. PeerSend returns how many bytes entered the receive queue.
    std::size_t PeerSend(std::string_view bytes);
    std::size_t PeerSend(const std::uint8_t* bytes, std::size_t count);
    // Everything the program wrote since the last TakeSent (or ClearSent).
    std::string TakeSent();
    const std::string& Sent() const { return sent_; }
    // The breaks sent on the open device since it was made.
    int BreaksSent() const { return breaks_; }
    void ClearSent() { sent_.clear(); }

    // From now on, OpenComm of name (one of "COM1".."COM4") fails with result when it is
    // negative, or succeeds with result as the id.
    void ScriptOpenResult(const char* name, std::int16_t result);
    // The line settings GetCommState reports after each open (the driver's defaults).
    void SetInitialState(const DCB& dcb) { initialState_ = dcb; }
    // Runs after every read of the open device that delivered bytes (a test lets time pass
    // there, as reading and showing a batch takes time); empty: nothing.
    void OnRead(std::function<void()> hook) { onRead_ = std::move(hook); }
    // The next GetCommError of the open device reports these CE_ bits too.
    void InjectLineError(std::uint16_t ceBits) { pendingErrors_ |= ceBits; }
    // While set, GetCommError of the open device reports CE_IOE (its device went away);
    // opening it again clears it.
    void SetDeviceFailed(bool failed) { deviceFailed_ = failed; }
    const char* GetCommFailure(std::int16_t) override { return "unplugged"; }
    const char* GetCommDevice(const char*) override { return "/dev/ttyUSB0"; }
    // The device paths given for COM1..COM4 (DevicePaths()[0] is COM1; "" until one is given or
    // after "" is), and how many times one was given. The line answers on every name anyway.
    void SetDevicePath(int comNumber, const std::string& path) override {
        if (comNumber < 1 || comNumber > kComPorts) return;
        devicePaths_[std::size_t(comNumber - 1)] = path;
        ++calls_.setDevicePath;
    }
    const std::array<std::string, kComPorts>& DevicePaths() const { return devicePaths_; }
    // What ListDevices reports from now on (none unless set).
    void SetDevices(std::vector<SerialDevice> devices) { devices_ = std::move(devices); }
    std::vector<SerialDevice> ListDevices() override { return devices_; }
    // The next ReadComm of the open device returns result (negative) and delivers nothing.
    void ScriptReadError(int result) { readError_ = result < 0 ? result : 0; }

    bool IsOpen(std::int16_t id) const { return id >= 0 && id == openId_; }
    // The id of the open device, or -1.
    std::int16_t OpenId() const { return openId_; }
    std::size_t QueuedCount() const { return queued_; }
    const CallCounts& Calls() const { return calls_; }
    // The DCB passed by the last SetCommState that applied.
    const DCB& LastSetState() const { return lastSetState_; }

private:
    void Discard();

    std::array<std::int16_t, kComPorts> openResults_{};
    std::int16_t openId_ = -1;
    DCB initialState_;
    DCB state_;
    DCB lastSetState_;
    std::vector<std::uint8_t> receive_; // ring buffer of kReceiveCapacity bytes
    std::size_t head_ = 0;              // oldest unread byte
    std::size_t queued_ = 0;
    std::uint16_t pendingErrors_ = 0;
    int readError_ = 0;
    std::string sent_;
    int breaks_ = 0;
    CallCounts calls_;
    std::uint16_t outputQueued_ = 0;
    bool deviceFailed_ = false;
    std::array<std::string, kComPorts> devicePaths_;
    std::vector<SerialDevice> devices_;
    std::function<void()> onRead_;
};
