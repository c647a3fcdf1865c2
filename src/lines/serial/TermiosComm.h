#pragma once
#include "lines/serial/UucpLock.h"
#include "platform/CommDriver.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct termios;

// The comm driver on the serial devices of a POSIX system, through termios.
//
// "COM1".."COM4" name device paths (/dev/ttyS0../dev/ttyS3 unless SetDevicePath says
// otherwise). An open port is a non-blocking file descriptor in raw mode: every byte passes
// unchanged both ways. Ids index a fixed table of open ports.
//
// Exclusive access: before it opens the device, OpenComm takes its UUCP lock file (UucpLock,
// in the first lock directory that can be written to; without one it goes on with the other
// two locks). Then it takes an advisory flock(LOCK_EX) on the device, the lock other serial
// programs take and test for, and sets TIOCEXCL, which makes the kernel refuse further opens of
// the tty by anyone but root. A device whose lock file names a live process other than this one,
// or that is flocked elsewhere, is IE_OPEN; so is one set exclusive elsewhere, except for root.
// Root takes a TIOCEXCL found set when both locks are free for one left by a program that ended
// without clearing it (killed while another process kept the tty open), and takes it over.
// CloseComm and the destructor release all three.
//
// Line rates: those with a B constant of <termios.h> are set with it, so that every other
// program reads them back; any other rate is set as a number through termios2. A rate the
// device does not take (it reports another one) is IE_BAUDRATE.
//
// Results: IE_NOPEN for an id that is negative or not open; the negated errno for a failing
// system call; 0 or a count on success.
class TermiosComm : public CommDriver {
public:
    // Each COM name can be open once, so one slot per name is enough.
    static constexpr int kMaxOpenPorts = kComPorts;
    // Bytes the driver holds for the line beyond what the kernel's buffer took: the program
    // runs on one thread and never waits for a slow or stopped line. 16 KB is almost nine
    // minutes of a 300-baud line, and more than any one write of the program (a block is 1029).
    static constexpr std::size_t kTransmitQueueSize = 16 * 1024;

    TermiosComm();
    ~TermiosComm() override;
    TermiosComm(const TermiosComm&) = delete;
    TermiosComm& operator=(const TermiosComm&) = delete;

    // Makes "COM<comNumber>" (1..4) name path from the next open on ("": /dev/ttyS<n-1> again);
    // other numbers are ignored.
    void SetDevicePath(int comNumber, const std::string& path) override;
    // The serial devices of this system (FindSerialDevices on /dev and /sys).
    std::vector<SerialDevice> ListDevices() override;
    // The directories to look in for lock files, first one that can be written to, from the
    // next open on (UucpLock::DefaultDirectories() unless set); none: no lock files.
    void SetLockDirectories(std::vector<std::string> directories);

    std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                          std::uint16_t transmitQueue) override;
    int CloseComm(std::int16_t id) override;
    // Reports the settings last applied, including those the device cannot express (DSR/DTR
    // flow control) or silently overrides (a pseudo-terminal forces 8 bits, no parity).
    int GetCommState(std::int16_t id, DCB& dcb) override;
    // Returns IE_BAUDRATE, IE_BYTESIZE or IE_SETTINGS (and changes nothing) for settings the
    // device cannot take; a rate of 0 (which would hang up the line) is IE_BAUDRATE.
    int SetCommState(const DCB& dcb) override;
    // Line errors are the rises of the driver's framing, parity, overrun, break and buffer
    // overrun counters, counted from the open on; a device without counters (a pty) has none.
    // CE_TXFULL: a write was refused since the last call. CE_IOE, on every call from then on:
    // the device hung up (a USB adapter pulled, the far end of a pty closed) or fails (reads
    // or its queue counts end in an error); GetCommFailure says which. cbOutQue counts the
    // kernel's bytes and the driver's queue.
    int GetCommError(std::int16_t id, COMSTAT* stat) override;
    int TransmitQueued(std::int16_t id) override;
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override;
    // Never waits: what the kernel does not take at once is queued in the driver and goes out
    // as the line takes it (each call of the driver on the port moves it on). A write that does
    // not fit whole beside what is queued is not sent at all: it returns 0 and GetCommError
    // reports CE_TXFULL. Order is kept.
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override;
    int FlushComm(std::int16_t id, int queue) override;
    // tcsendbreak: waits until the kernel has sent what it holds, then holds the line at space
    // for 0.25 to 0.5 seconds (a pty takes the call and sends nothing). What the driver's own
    // queue held is handed to the kernel first as far as it takes it; the rest follows the break.
    int SendBreak(std::int16_t id) override;
    // The port's file descriptor.
    int GetCommHandle(std::int16_t id) override;
    const char* GetCommFailure(std::int16_t id) override;
    const char* GetCommDevice(const char* name) override;

    // Sets the line-setting bits of settings (speed, data bits, parity, stop bits, XON/XOFF,
    // RTS/CTS) from dcb and leaves every other bit as it is. Returns 0, or the IE_ code of the
    // first field it cannot express, leaving settings untouched. A rate without a B constant
    // leaves the speed as it is: only termios2 carries it (SetCommState sets it there).
    static int ApplyLineSettings(const DCB& dcb, termios& settings);
    // Whether rate has a B constant, that is, whether ApplyLineSettings sets it.
    static bool HasSpeedConstant(std::uint32_t rate);

private:
    // The driver's line error counters as last seen, to report what rose since.
    struct LineErrorCounts {
        int frame = 0;
        int parity = 0;
        int overrun = 0;
        int brk = 0;
        int bufferOverrun = 0;
    };

    struct OpenPort {
        int fd = -1;
        int comNumber = 0;
        DCB dcb;
        bool countsKept = false; // the device keeps line error counters (a UART, not a pty)
        LineErrorCounts counts;
        UucpLock lock;
        // The transmit queue: a ring of kTransmitQueueSize bytes, made when first needed and kept.
        std::unique_ptr<std::uint8_t[]> out;
        std::size_t outHead = 0;  // oldest byte not yet written
        std::size_t outCount = 0; // bytes queued
        bool refused = false;     // a write was refused since the last GetCommError
        int failure = 0;          // the errno that showed the device failed (EIO: hung up)
    };

    OpenPort* Find(std::int16_t id);
    // Writes as much of the queue as the kernel takes now.
    static void Drain(OpenPort& port);
    std::int16_t SetUpDevice(int fd, OpenPort& port);
    static void ReleaseDevice(int fd);

    std::array<std::string, kComPorts> devicePaths_;
    std::vector<std::string> lockDirectories_ = UucpLock::DefaultDirectories();
    std::array<OpenPort, kMaxOpenPorts> ports_;
};
