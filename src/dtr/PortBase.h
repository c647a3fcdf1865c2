#pragma once
#include <array>
#include <cstdint>

// The PC serial controllers the command knows: COM1..COM4 at their standard I/O addresses.
inline constexpr int kComPorts = 4;
inline constexpr std::array<std::uint16_t, kComPorts> PortBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// The modem control register lies at the controller's base address + 4.
inline constexpr std::uint16_t kModemControlOffset = 4;

// Bits of the modem control register.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut1 = 0x04;
inline constexpr std::uint8_t kMcrOut2 = 0x08;
inline constexpr std::uint8_t kMcrLoop = 0x10;

// The modem control register of COM portNumber (1..4).
constexpr std::uint16_t ModemControlAddress(int portNumber) {
    return static_cast<std::uint16_t>(PortBase[portNumber - 1] + kModemControlOffset);
}

// The COM number (1..4) whose modem control register lies at address, or 0 for none.
constexpr int PortNumberOfModemControl(std::uint16_t address) {
    for (int n = 1; n <= kComPorts; ++n)
        if (ModemControlAddress(n) == address) return n;
    return 0;
}
