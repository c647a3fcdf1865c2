#pragma once
#include <cstdint>

// Where the host's bytes go to be shown: the terminal in use, the ANSI one or the VT one.
class TerminalInput {
public:
    virtual void HostBytes(const std::uint8_t* bytes, int count) = 0;

protected:
    ~TerminalInput() = default;
};
