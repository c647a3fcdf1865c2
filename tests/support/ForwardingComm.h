#pragma once
#include "platform/CommDriver.h"
#include <string>
#include <vector>

// A comm driver that passes every call on to another one: the base of the tests' drivers that
// watch the line (they override what they watch). Every operation of the interface is passed
// on here, so a watcher never answers with the interface's default by mistake.
class ForwardingComm : public CommDriver {
public:
    explicit ForwardingComm(CommDriver& driver) : driver_(driver) {}

    std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                          std::uint16_t transmitQueue) override {
        return driver_.OpenComm(name, receiveQueue, transmitQueue);
    }
    int CloseComm(std::int16_t id) override { return driver_.CloseComm(id); }
    int GetCommState(std::int16_t id, DCB& dcb) override { return driver_.GetCommState(id, dcb); }
    int SetCommState(const DCB& dcb) override { return driver_.SetCommState(dcb); }
    int GetCommError(std::int16_t id, COMSTAT* stat) override {
        return driver_.GetCommError(id, stat);
    }
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override {
        return driver_.ReadComm(id, buffer, count);
    }
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override {
        return driver_.WriteComm(id, bytes, count);
    }
    int FlushComm(std::int16_t id, int queue) override { return driver_.FlushComm(id, queue); }
    int SendBreak(std::int16_t id) override { return driver_.SendBreak(id); }
    int TransmitQueued(std::int16_t id) override { return driver_.TransmitQueued(id); }
    const char* GetCommFailure(std::int16_t id) override { return driver_.GetCommFailure(id); }
    const char* GetCommDevice(const char* name) override { return driver_.GetCommDevice(name); }
    void SetDevicePath(int comNumber, const std::string& path) override {
        driver_.SetDevicePath(comNumber, path);
    }
    std::vector<SerialDevice> ListDevices() override { return driver_.ListDevices(); }
    int GetCommHandle(std::int16_t id) override { return driver_.GetCommHandle(id); }
    void SetTerminal(const char* type, int columns, int rows) override {
        driver_.SetTerminal(type, columns, rows);
    }
    std::shared_ptr<CommQuestion> PendingQuestion() override { return driver_.PendingQuestion(); }

private:
    CommDriver& driver_;
};
