#pragma once
#include "platform/CommDriver.h"
#include <string>
#include <vector>

// The port driver as the program has it, keeping a copy of every byte the program read.
class CommTranscript : public CommDriver {
public:
    explicit CommTranscript(CommDriver& driver) : driver_(driver) {}
    std::int16_t OpenComm(const char* name, std::uint16_t in, std::uint16_t out) override {
        return driver_.OpenComm(name, in, out);
    }
    int CloseComm(std::int16_t id) override { return driver_.CloseComm(id); }
    int GetCommState(std::int16_t id, DCB& dcb) override { return driver_.GetCommState(id, dcb); }
    int SetCommState(const DCB& dcb) override { return driver_.SetCommState(dcb); }
    int GetCommError(std::int16_t id, COMSTAT* stat) override {
        return driver_.GetCommError(id, stat);
    }
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override {
        const int n = driver_.ReadComm(id, buffer, count);
        if (n > 0) read.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
        return n;
    }
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override {
        return driver_.WriteComm(id, bytes, count);
    }
    int FlushComm(std::int16_t id, int queue) override { return driver_.FlushComm(id, queue); }
    const char* GetCommDevice(const char* name) override { return driver_.GetCommDevice(name); }
    void SetDevicePath(int n, const std::string& path) override { driver_.SetDevicePath(n, path); }
    int GetCommHandle(std::int16_t id) override { return driver_.GetCommHandle(id); }
    int SendBreak(std::int16_t id) override { return driver_.SendBreak(id); }
    const char* GetCommFailure(std::int16_t id) override { return driver_.GetCommFailure(id); }
    std::vector<SerialDevice> ListDevices() override { return driver_.ListDevices(); }

    std::string read;

private:
    CommDriver& driver_;
};
