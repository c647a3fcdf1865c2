#pragma once
#include <cstdint>

// A tty's bit rate as a number, through the kernel's termios2 interface (TCGETS2, TCSETS2),
// which takes any rate (BOTHER) where <termios.h> knows only a fixed list of B constants. It
// lives in a file of its own because the kernel's <asm/termbits.h>, which declares termios2,
// declares a struct termios of its own and the same flag names as <termios.h>: no file can
// include both.
namespace line_rate {

// The device's whole line state as the kernel keeps it, to put back after a change the device
// refused.
struct Saved {
    alignas(8) unsigned char bytes[64];
};

// Each returns false (errno set) when the device or the kernel does not answer.
bool Save(int fd, Saved& saved);
bool Restore(int fd, const Saved& saved);
// Sets the rate both ways (input follows output) and leaves the other settings as they are.
bool Set(int fd, std::uint32_t rate);
// The rate the device runs at: for a rate it cannot make, a driver reports the one it chose
// instead (the nearest it can make, the one it ran at, or 9600).
bool Get(int fd, std::uint32_t& rate);

// Whether a device that reports reported runs at asked. Two UARTs each 2% off still sample the
// last bit of a ten-bit frame within it (4% of 9.5 bits is under half a bit), so a driver that
// rounds to a rate it can make by that much has taken the rate.
constexpr bool Taken(std::uint32_t asked, std::uint32_t reported) {
    constexpr std::uint64_t kTolerancePercent = 2;
    const std::uint64_t off = asked > reported ? asked - reported : reported - asked;
    return asked > 0 && off * 100 <= std::uint64_t{asked} * kTolerancePercent;
}

} // namespace line_rate
