#pragma once
#include "dtr/DeviceModemLines.h"
#include "dtr/ModemControlRegister.h"

#include <cstdint>
#include <functional>
#include <string>

// The modem control registers of COM1..COM4 as the modem control lines of tty devices, through
// the kernel serial driver. Register bits map to the driver's lines: bit 0 DTR, bit 1 RTS,
// bit 2 OUT1, bit 3 OUT2, bit 4 LOOP (bits 5-7 read as 0 and are not written).
//
// A device named by its path (DeviceModemLines) is reached the same way, its messages starting
// with the path instead of "COM1 (/dev/ttyS0)".
//
// The device of a port is opened on its first access (non-blocking, not as controlling
// terminal) and closed when this object ends; the accesses of one command share that open.
//
// What Linux does around an open, and how this handles it:
// - Every open of a port whose speed setting is not 0 raises DTR and RTS (the tty port's
//   open, whichever program opens). A read after such an open says so in dtrNotAsFound: the
//   earlier state of DTR cannot be seen. A port whose speed is 0 is opened without touching
//   the lines, and its reads are the line's own state.
// - The last close of a port with HUPCL set drops DTR and RTS. A write that leaves DTR or RTS
//   on clears HUPCL (HoldsLinesOverClose), so that the line holds after the command; HUPCL
//   stays cleared for the programs that use the port later, until one sets it again. That
//   includes "off" while RTS is on: only DTR may change, and the close would drop RTS too.
// - A device whose driver has no modem lines (a pseudo-terminal), no serial controller behind
//   it, no such device, no permission: the access fails and says why.
// Whether writing the register value must keep the lines over the port's last close (clear
// HUPCL): when it leaves DTR or RTS on, which the close would otherwise drop.
bool HoldsLinesOverClose(std::uint8_t value);

class TtyModemLines final : public ModemControlRegister, public DeviceModemLines {
public:
    // The device path of COM portNumber (1..4).
    using DevicePathOf = std::function<std::string(int portNumber)>;

    explicit TtyModemLines(DevicePathOf devicePathOf);
    ~TtyModemLines() override;
    TtyModemLines(const TtyModemLines&) = delete;
    TtyModemLines& operator=(const TtyModemLines&) = delete;

    RegisterRead Read(std::uint16_t address) override;
    std::string Write(std::uint16_t address, std::uint8_t value) override;
    RegisterRead ReadDevice(const std::string& path) override;
    std::string WriteDevice(const std::string& path, std::uint8_t value) override;

private:
    // Opens the device of the register at address unless it is the one open; returns the
    // failure, or an empty text.
    std::string Reach(std::uint16_t address);
    // Opens the device at path, named label in messages, unless it is the one open; returns
    // the failure, or an empty text.
    std::string ReachDevice(const std::string& path, const std::string& label);
    RegisterRead ReadOpen();
    std::string WriteOpen(std::uint8_t value);
    // Reads the driver's modem lines into lines; returns the failure, or an empty text.
    std::string ReadLines(int& lines) const;
    // Keeps an asserted DTR or RTS up after the last close; returns the failure, or empty.
    std::string HoldOverClose() const;
    void Release();

    DevicePathOf devicePathOf_;
    int fd_ = -1;
    std::string openPath_;
    std::string portLabel_; // "COM1 (/dev/ttyS0)" or the path, the start of every message about it
    bool dtrRaisedByOpen_ = false;
};
