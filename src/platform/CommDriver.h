#pragma once
#include "platform/CommQuestion.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Open-failure codes of OpenComm.
inline constexpr std::int16_t IE_BADID = -1;     // no such device name
inline constexpr std::int16_t IE_OPEN = -2;      // the device is held by another program
inline constexpr std::int16_t IE_NOPEN = -3;     // the device is not open
inline constexpr std::int16_t IE_MEMORY = -4;    // the queues could not be allocated
inline constexpr std::int16_t IE_DEFAULT = -5;   // the device's defaults could not be read
inline constexpr std::int16_t IE_HARDWARE = -10; // the device does not exist or has no UART
inline constexpr std::int16_t IE_BYTESIZE = -11; // the byte size is not supported
inline constexpr std::int16_t IE_BAUDRATE = -12; // the baud rate is not supported
inline constexpr std::int16_t IE_ACCESS = -13;   // no permission to open the device
inline constexpr std::int16_t IE_SETTINGS = -14; // the line settings could not be applied

// Line errors GetCommError reports (bits of its result).
inline constexpr std::uint16_t CE_RXOVER = 0x0001;   // receive queue overflow
inline constexpr std::uint16_t CE_OVERRUN = 0x0002;  // receiver overrun
inline constexpr std::uint16_t CE_RXPARITY = 0x0004; // parity error
inline constexpr std::uint16_t CE_FRAME = 0x0008;    // framing error
inline constexpr std::uint16_t CE_BREAK = 0x0010;    // break received
inline constexpr std::uint16_t CE_TXFULL = 0x0100;   // a write found the transmit queue full
inline constexpr std::uint16_t CE_IOE = 0x0400;      // the device failed or went away

// Parity values.
inline constexpr std::uint8_t NOPARITY = 0;
inline constexpr std::uint8_t ODDPARITY = 1;
inline constexpr std::uint8_t EVENPARITY = 2;
inline constexpr std::uint8_t MARKPARITY = 3;
inline constexpr std::uint8_t SPACEPARITY = 4;

// Stop-bit values.
inline constexpr std::uint8_t ONESTOPBIT = 0;
inline constexpr std::uint8_t ONE5STOPBITS = 1;
inline constexpr std::uint8_t TWOSTOPBITS = 2;

// FlushComm queues.
inline constexpr int kTransmitQueue = 0;
inline constexpr int kReceiveQueue = 1;

// The line settings of an open port.
struct DCB {
    std::int16_t Id = -1;
    std::uint32_t BaudRate = 9600;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = NOPARITY;
    std::uint8_t StopBits = ONESTOPBIT;
    bool fOutX = false;        // XON/XOFF on output
    bool fInX = false;         // XON/XOFF on input
    bool fOutxCtsFlow = false; // output waits for CTS
    bool fRtsflow = false;     // RTS drops when input is full
    bool fOutxDsrFlow = false; // output waits for DSR
    bool fDtrflow = false;     // DTR drops when input is full
    bool operator==(const DCB&) const = default;
};

// The state GetCommError reports beside the errors.
struct COMSTAT {
    std::uint16_t cbInQue = 0;  // received bytes waiting to be read
    std::uint16_t cbOutQue = 0; // bytes waiting to be sent
};

// The serial ports a driver opens by name: "COM1".."COM4".
inline constexpr int kComPorts = 4;

// 1 for "COM1" .. 4 for "COM4", 0 for any other name (nullptr included).
inline int ComPortNumber(const char* name) {
    if (name == nullptr || std::strncmp(name, "COM", 3) != 0) return 0;
    if (name[3] < '1' || name[3] > '0' + kComPorts || name[4] != '\0') return 0;
    return name[3] - '0';
}

// A serial device that exists on the system, offered when the user chooses what COM1..COM4 name.
struct SerialDevice {
    std::string path;        // the device node, "/dev/ttyUSB0"
    std::string stableName;  // a link that names the same device whatever order it was plugged
                             // in ("/dev/serial/by-id/usb-FTDI_..."); "" when there is none
    std::string description; // what it is ("FTDI FT232R USB UART", "16550A UART"); "" if unknown
    bool operator==(const SerialDevice&) const = default;
};

// The serial port services. Ids are 0 or more; every operation given a negative id does
// nothing (and returns a negative result where it has one).
class CommDriver {
public:
    virtual ~CommDriver() = default;

    // Opens "COM1".."COM4"; returns the device id, or a negative IE_ code.
    virtual std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                                  std::uint16_t transmitQueue) = 0;
    virtual int CloseComm(std::int16_t id) = 0;
    virtual int GetCommState(std::int16_t id, DCB& dcb) = 0;
    // Applies dcb to the port dcb.Id.
    virtual int SetCommState(const DCB& dcb) = 0;
    // Returns the CE_ bits of the line errors since the last call (clearing them) and fills stat
    // when given.
    virtual int GetCommError(std::int16_t id, COMSTAT* stat) = 0;
    // Reads at most count received bytes, oldest first; returns how many were placed in buffer,
    // or a negative number on an error (then no bytes count as read).
    virtual int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) = 0;
    // Sends count bytes (up to 1029 reach the line whole, in order); returns the number queued.
    virtual int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) = 0;
    // Discards the received bytes not yet read (kReceiveQueue) or those not yet sent.
    virtual int FlushComm(std::int16_t id, int queue) = 0;
    // Sends a break on port id: the line held at space for a while (a quarter to half a second),
    // after the bytes written before it. Returns 0, or a negative number when no break was sent
    // (IE_NOPEN for a port not open; a driver that cannot send one returns -1).
    virtual int SendBreak(std::int16_t id) {
        (void)id;
        return -1;
    }
    // How many bytes written to port id wait to be sent (in the driver and the device), without
    // touching the line errors GetCommError reports; 0 for a port not open or a driver that
    // cannot tell.
    virtual int TransmitQueued(std::int16_t id) {
        (void)id;
        return 0;
    }
    // Why port id reported CE_IOE, in a few words ("hung up"), for a message.
    virtual const char* GetCommFailure(std::int16_t id) {
        (void)id;
        return "the device failed";
    }
    // The device "COM1".."COM4" name opens, for messages; "" when not known.
    virtual const char* GetCommDevice(const char* name) {
        (void)name;
        return "";
    }
    // Makes "COM<comNumber>" (1..4) name the device at path from the next open on; "" gives it
    // its default device back. Other numbers, and a driver without device paths, ignore this.
    virtual void SetDevicePath(int comNumber, const std::string& path) {
        (void)comNumber;
        (void)path;
    }
    // The terminal the ports serve, for lines that tell the host about it: the virtual modem's
    // telnet line answers the terminal-type option with type and the window-size option with
    // columns x rows, and tells the host of a new size at once. A serial line has no such
    // thing.
    virtual void SetTerminal(const char* type, int columns, int rows) {
        (void)type;
        (void)columns;
        (void)rows;
    }
    // A question one of the ports' lines waits to have answered by the user (an SSH host's key,
    // a password), or nullptr. It stays pending until answered or its line gives up on it.
    virtual std::shared_ptr<CommQuestion> PendingQuestion() { return nullptr; }
    // The serial devices that exist now, in a stable order; none when the driver cannot tell.
    virtual std::vector<SerialDevice> ListDevices() { return {}; }
    // A handle the host can wait on for received bytes of port id (Host::WakeTimerOnInput), or
    // -1 when the port is not open or the driver has none.
    virtual int GetCommHandle(std::int16_t id) {
        (void)id;
        return -1;
    }
};
