/*
 * Serves register reads and writes by turning them into modem line ioctls on a tty descriptor.
 * Each access first goes through Reach or ReachDevice, which leave one device open and described
 * by fd_, openPath_, portLabel_ and dtrRaisedByOpen_, and ReadOpen or WriteOpen then work on that
 * descriptor. Failures come back as one line of text that starts with portLabel_ once a device is
 * chosen, and an empty text means success.
 */
#include "dtr/TtyModemLines.h"

#include "dtr/PortBase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

// The kernel's bits for the UART's OUT1, OUT2 and loopback (asm-generic/termios.h), which the C
// library's headers do not export.
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#endif
#ifndef TIOCM_OUT2
#define TIOCM_OUT2 0x4000
#endif
#ifndef TIOCM_LOOP
#define TIOCM_LOOP 0x8000
#endif

namespace {

// Pairs a mask in the register byte with the driver's mask for the same line; the numbers differ,
// as OUT1 is 0x04 in the register and 0x2000 in the driver.
struct LineBit {
    std::uint8_t registerBit;
    int modemLine;
};

// The register bits the driver has lines for; the others read as 0.
constexpr LineBit kLineBits[] = {{kMcrDtr, TIOCM_DTR},
                                 {kMcrRts, TIOCM_RTS},
                                 {kMcrOut1, TIOCM_OUT1},
                                 {kMcrOut2, TIOCM_OUT2},
                                 {kMcrLoop, TIOCM_LOOP}};

// Lines with TIOCM_DTR and TIOCM_OUT2 set give 0x01 | 0x08 = 0x09. Input lines such as CTS, which
// TIOCMGET reports too, have no entry in the table and drop out.
std::uint8_t RegisterFromLines(int lines) {
    std::uint8_t value = 0;
    for (const LineBit& bit : kLineBits)
        if ((lines & bit.modemLine) != 0) value |= bit.registerBit;
    return value;
}

// Why a device could not be opened or used, in the user's terms.
std::string ErrorText(int error) {
    switch (error) {
    case ENOENT: return "no such device";
    case EACCES:
    case EPERM: return "no permission (be in the group that owns the device, such as dialout)";
    case EBUSY: return "in use by another program that holds it exclusively";
    case ENXIO:
    case ENODEV:
    case EIO: return "no serial controller answers behind the device";
    case ENOTTY: return "not a terminal device";
    default: return std::strerror(error);
    }
}

std::string AddressText(std::uint16_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "no serial controller at I/O address 0x%X", address);
    return text;
}

} // namespace

// Either line is enough: 0x02 (RTS alone) gives true, 0x08 (OUT2 alone) gives false.
bool HoldsLinesOverClose(std::uint8_t value) {
    return (value & (kMcrDtr | kMcrRts)) != 0;
}

TtyModemLines::TtyModemLines(DevicePathOf devicePathOf) : devicePathOf_(std::move(devicePathOf)) {}

TtyModemLines::~TtyModemLines() {
    Release();
}

// Setting fd_ to -1 makes a second call harmless; otherwise the destructor could close a
// descriptor number that has been given out again since.
void TtyModemLines::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    openPath_.clear();
}

// Address 0x2FC is 0x2F8 + 4 and so reaches COM2. An address that belongs to no port also closes
// the device that was open.
std::string TtyModemLines::Reach(std::uint16_t address) {
    const int portNumber = PortNumberOfModemControl(address);
    if (portNumber == 0) {
        Release();
        return AddressText(address);
    }
    const std::string path = devicePathOf_(portNumber);
    return ReachDevice(path, "COM" + std::to_string(portNumber) + " (" + path + ")");
}

std::string TtyModemLines::ReachDevice(const std::string& path, const std::string& label) {
    // The label is compared as well, so the same path asked for under another name is closed and
    // opened again, and its messages start with the new name.
    if (fd_ >= 0 && openPath_ == path && portLabel_ == label) return {};
    Release();
    // Set before the open, because the failure messages below already start with it.
    portLabel_ = label;

    // Non-blocking, so that the open does not wait for a carrier.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return portLabel_ + ": " + ErrorText(error);
    }
    // Serves two ends: it turns away a path that is not a terminal (ENOTTY), and it fetches the
    // speed bits that tell whether the open raised DTR.
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        const int error = errno;
        // fd_ does not hold this descriptor yet, so Release would not close it. The error is saved
        // first because close may change errno.
        close(fd);
        return portLabel_ + ": " + ErrorText(error);
    }
    // The tty port's open raised DTR and RTS unless the speed setting it found was 0.
    dtrRaisedByOpen_ = (settings.c_cflag & CBAUD) != 0;
    // Recorded only after every check has passed; after a failure fd_ stays -1 and the next access
    // tries the open again.
    fd_ = fd;
    openPath_ = path;
    return {};
}

std::string TtyModemLines::ReadLines(int& lines) const {
    if (ioctl(fd_, TIOCMGET, &lines) == 0) return {};
    // ENOTTY is handled here and not left to ErrorText, which would say "not a terminal device"
    // although tcgetattr has already succeeded on it.
    const int error = errno;
    // Drivers without modem lines answer ENOTTY (older kernels EINVAL).
    if (error == ENOTTY || error == EINVAL)
        return portLabel_ + ": the device has no modem control lines (its driver offers none)";
    return portLabel_ + ": cannot read the modem lines: " + ErrorText(error);
}

RegisterRead TtyModemLines::Read(std::uint16_t address) {
    if (std::string failure = Reach(address); !failure.empty()) return {0, failure, {}};
    return ReadOpen();
}

std::string TtyModemLines::Write(std::uint16_t address, std::uint8_t value) {
    if (std::string failure = Reach(address); !failure.empty()) return failure;
    return WriteOpen(value);
}

RegisterRead TtyModemLines::ReadDevice(const std::string& path) {
    if (std::string failure = ReachDevice(path, path); !failure.empty()) return {0, failure, {}};
    return ReadOpen();
}

std::string TtyModemLines::WriteDevice(const std::string& path, std::uint8_t value) {
    if (std::string failure = ReachDevice(path, path); !failure.empty()) return failure;
    return WriteOpen(value);
}

RegisterRead TtyModemLines::ReadOpen() {
    RegisterRead read;
    int lines = 0;
    read.failure = ReadLines(lines);
    if (!read.failure.empty()) return read;
    read.value = RegisterFromLines(lines);
    // The flag belongs to the open and not to one read, so each successful read on this descriptor
    // carries the note.
    if (dtrRaisedByOpen_)
        read.dtrNotAsFound = portLabel_ +
                             ": opening the port set DTR on (Linux does so when the port's speed "
                             "is not 0), so the state it had before cannot be seen";
    return read;
}

std::string TtyModemLines::WriteOpen(std::uint8_t value) {
    int lines = 0;
    if (std::string failure = ReadLines(lines); !failure.empty()) return failure;

    // Only the lines that differ are switched, so no other line is touched.
    int raise = 0;
    // With DTR on and RTS off, value 0x02 puts TIOCM_RTS in raise and TIOCM_DTR in lower. Bits 5-7
    // of value match no table entry and change nothing.
    int lower = 0;
    for (const LineBit& bit : kLineBits) {
        const bool wanted = (value & bit.registerBit) != 0;
        if (wanted == ((lines & bit.modemLine) != 0)) continue;
        (wanted ? raise : lower) |= bit.modemLine;
    }
    // An empty mask makes no call. Raising comes first, and if it fails nothing is lowered; if
    // lowering fails, the lines just raised stay up.
    if ((raise != 0 && ioctl(fd_, TIOCMBIS, &raise) != 0) ||
        (lower != 0 && ioctl(fd_, TIOCMBIC, &lower) != 0)) {
        const int error = errno;
        return portLabel_ + ": cannot switch the modem lines: " + ErrorText(error);
    }

    // Done even when no line had to be switched: a DTR that was already on would still drop at the
    // close while HUPCL is set.
    if (HoldsLinesOverClose(value)) return HoldOverClose();
    return {};
}

// Settings are written only when HUPCL is set, and TCSANOW applies them without waiting for output
// to drain. The ioctls have taken effect by now, so the failure text says that the line is set.
std::string TtyModemLines::HoldOverClose() const {
    termios settings{};
    int failed = tcgetattr(fd_, &settings);
    if (failed == 0 && (settings.c_cflag & HUPCL) != 0) {
        settings.c_cflag &= ~HUPCL;
        failed = tcsetattr(fd_, TCSANOW, &settings);
    }
    if (failed == 0) return {};
    const int error = errno;
    return portLabel_ + ": the line is set but may drop when the port closes: " + ErrorText(error);
}
