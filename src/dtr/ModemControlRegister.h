#pragma once
#include <cstdint>
#include <string>

// What one read of a modem control register gave.
struct RegisterRead {
    std::uint8_t value = 0;
    // Not empty: the register could not be read and value means nothing. One line for the
    // user, without a line end.
    std::string failure;
    // Not empty: reaching the register raised DTR itself, so bit 0 shows that and not the line
    // as it was found; the other bits and writing are not affected. One line, why.
    std::string dtrNotAsFound;
};

// The modem control registers of the serial controllers, addressed by I/O address
// (PortBase[n] + 4). Reads and writes are of the whole register byte; a write sets every bit
// the register has as given. A value written keeps its effect after the register's owner is
// gone.
class ModemControlRegister {
public:
    virtual ~ModemControlRegister() = default;
    virtual RegisterRead Read(std::uint16_t address) = 0;
    // Returns an empty text on success, otherwise one line that says why nothing or not all
    // of value took effect.
    virtual std::string Write(std::uint16_t address, std::uint8_t value) = 0;
};
