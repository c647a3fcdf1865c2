#pragma once
#include "dtr/ModemControlRegister.h"

#include <cstdint>
#include <string>

// The modem control lines of a serial device named by its path (/dev/ttyUSB0), read and written
// as a modem control register is: the same bits, the same answers. Beside the registers of
// COM1..COM4, for a device that is none of them.
class DeviceModemLines {
public:
    virtual ~DeviceModemLines() = default;
    virtual RegisterRead ReadDevice(const std::string& path) = 0;
    // Returns an empty text on success, otherwise one line that says why nothing or not all
    // of value took effect.
    virtual std::string WriteDevice(const std::string& path, std::uint8_t value) = 0;
};
