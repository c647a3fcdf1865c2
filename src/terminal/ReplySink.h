#pragma once
#include <cstdint>

// Where the terminal's answers to the host go (the cursor position report, the identification
// answer). The terminal never writes to the port itself; the window that owns the line does.
class ReplySink {
public:
    virtual void SendReply(const std::uint8_t* bytes, int count) = 0;

protected:
    ~ReplySink() = default;
};
