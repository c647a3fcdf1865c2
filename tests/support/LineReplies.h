#pragma once
#include "platform/CommDriver.h"
#include "terminal/ReplySink.h"
#include <cstdint>

// The terminal's replies as the main window sends them: to the port whose id portId holds,
// lost while it is negative (no port open).
class LineReplies : public ReplySink {
public:
    LineReplies(CommDriver& comm, const std::int16_t& portId) : comm_(comm), portId_(portId) {}
    void SendReply(const std::uint8_t* bytes, int count) override {
        comm_.WriteComm(portId_, bytes, count);
    }

private:
    CommDriver& comm_;
    const std::int16_t& portId_;
};
