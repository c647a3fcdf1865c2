#include "lines/serial/TermiosComm.h"
#include "lines/serial/LineRate.h"
#include "lines/serial/SerialDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// The /dev/ttyS* devices: major 4, minors from 64 (whatever path names them).
constexpr unsigned kLegacySerialMajor = 4;
constexpr unsigned kLegacySerialFirstMinor = 64;

// COMSTAT counts are 16 bits.
constexpr int kMaxQueueCount = 65535;

struct BaudSpeed {
    std::uint32_t rate;
    speed_t speed;
};

// The rates <termios.h> has a constant for (those past 115200 only on some systems). B134 is
// 134.5 baud, the rate that 134 stands for.
constexpr BaudSpeed kBaudSpeeds[] = {
    {50, B50},           {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},         {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600},     {115200, B115200},
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

const BaudSpeed* FindSpeed(std::uint32_t rate) {
    const auto found = std::find_if(std::begin(kBaudSpeeds), std::end(kBaudSpeeds),
                                    [&](const BaudSpeed& entry) { return entry.rate == rate; });
    return found == std::end(kBaudSpeeds) ? nullptr : found;
}

std::int16_t OpenErrorCode(int error) {
    switch (error) {
    case EBUSY: return IE_OPEN; // set exclusive (TIOCEXCL) by another program
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EISDIR:
    case EIO: return IE_HARDWARE; // no device, or a serial port with no UART (non-root open)
    case EACCES:
    case EPERM: return IE_ACCESS;
    case ENOMEM: return IE_MEMORY;
    default: return IE_DEFAULT;
    }
}

// A /dev/ttyS* port whose UART was not found still has a device node; the serial core says
// so by the port type. Only asked of those ports: other drivers (USB CDC-ACM) leave the type
// at PORT_UNKNOWN although the device is there.
bool IsSerialPortWithoutUart(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    if (major(status.st_rdev) != kLegacySerialMajor ||
        minor(status.st_rdev) < kLegacySerialFirstMinor)
        return false;
    serial_struct info{};
    return ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

// Raw mode: no echo, no signals, no line editing, no translation of any byte either way;
// reads return what is there at once.
void MakeRaw(termios& settings) {
    cfmakeraw(&settings);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | IUCLC);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
}

// Sets the device's termios; returns 0 or the negated errno. A pty has no line: it keeps its
// data size at 8 bits and parity off whatever is asked, and glibc then reports EINVAL although
// the kernel applied everything else. Judged by what the device took, that counts as applied.
int ApplyToDevice(int fd, const termios& wanted) {
    if (tcsetattr(fd, TCSANOW, &wanted) == 0) return 0;
    const int error = errno;
    termios now{};
    if (tcgetattr(fd, &now) != 0) return -error;
    constexpr tcflag_t kFramingTheDeviceMayForce = CSIZE | PARENB;
    const bool restApplied = now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
                             now.c_lflag == wanted.c_lflag &&
                             (now.c_cflag & ~kFramingTheDeviceMayForce) ==
                                 (wanted.c_cflag & ~kFramingTheDeviceMayForce) &&
                             cfgetispeed(&now) == cfgetispeed(&wanted) &&
                             cfgetospeed(&now) == cfgetospeed(&wanted) &&
                             std::memcmp(now.c_cc, wanted.c_cc, sizeof now.c_cc) == 0;
    return restApplied ? 0 : -error;
}

bool ReadCounts(int fd, serial_icounter_struct& counts) {
    counts = {};
    return ioctl(fd, TIOCGICOUNT, &counts) == 0;
}

std::uint16_t QueueCount(int fd, unsigned long request) {
    int count = 0;
    if (ioctl(fd, request, &count) != 0) return 0;
    return static_cast<std::uint16_t>(std::clamp(count, 0, kMaxQueueCount));
}

// A tty whose far end went away (the master of a pty closed, a USB adapter unplugged) is hung
// up: reads return 0 as if nothing had arrived, and only poll tells the difference.
bool IsHungUp(int fd) {
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// COM<n>'s device unless the program names another.
std::string DefaultDevicePath(int comNumber) {
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}
} // namespace

TermiosComm::TermiosComm() {
    for (int i = 0; i < kComPorts; ++i)
        devicePaths_[i] = DefaultDevicePath(i + 1);
}

TermiosComm::~TermiosComm() {
    for (int id = 0; id < kMaxOpenPorts; ++id)
        CloseComm(static_cast<std::int16_t>(id));
}

void TermiosComm::SetDevicePath(int comNumber, const std::string& path) {
    if (comNumber < 1 || comNumber > kComPorts) return;
    devicePaths_[comNumber - 1] = path.empty() ? DefaultDevicePath(comNumber) : path;
}

std::vector<SerialDevice> TermiosComm::ListDevices() {
    return FindSerialDevices();
}

void TermiosComm::SetLockDirectories(std::vector<std::string> directories) {
    lockDirectories_ = std::move(directories);
}

TermiosComm::OpenPort* TermiosComm::Find(std::int16_t id) {
    if (id < 0 || id >= kMaxOpenPorts || ports_[id].fd < 0) return nullptr;
    return &ports_[id];
}

// The queue sizes are the kernel's business: its buffers are larger than the ones asked for.
std::int16_t TermiosComm::OpenComm(const char* name, std::uint16_t receiveQueue,
                                   std::uint16_t transmitQueue) {
    (void)receiveQueue;
    (void)transmitQueue;
    const int comNumber = ComPortNumber(name);
    if (comNumber == 0) return IE_BADID;

    int freeSlot = -1;
    for (int i = 0; i < kMaxOpenPorts; ++i) {
        if (ports_[i].fd >= 0 && ports_[i].comNumber == comNumber) return IE_OPEN;
        if (ports_[i].fd < 0 && freeSlot < 0) freeSlot = i;
    }
    if (freeSlot < 0) return IE_MEMORY;

    // Released again (by its destructor) whenever the open fails.
    const std::string& path = devicePaths_[comNumber - 1];
    UucpLock lock;
    if (lock.Take(lockDirectories_, path) == UucpLock::Outcome::Held) return IE_OPEN;

    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenErrorCode(errno);

    OpenPort& port = ports_[freeSlot];
    const std::int16_t result = SetUpDevice(fd, port);
    if (result < 0) {
        close(fd); // also drops the flock if it was taken
        return result;
    }
    lock.Keep();
    port.lock = std::move(lock);
    port.fd = fd;
    port.comNumber = comNumber;
    port.dcb.Id = static_cast<std::int16_t>(freeSlot);
    return port.dcb.Id;
}

// Takes the device exclusively, puts it in raw mode with the default line settings and
// records its error counters. On failure the fd is left for the caller to close.
std::int16_t TermiosComm::SetUpDevice(int fd, OpenPort& port) {
    if (!isatty(fd)) return IE_HARDWARE;

    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? IE_OPEN : IE_DEFAULT;
    // Only root (CAP_SYS_ADMIN) gets this far on a tty set exclusive (TIOCEXCL) by someone
    // else. With the lock file and the flock both free, the flag is taken for one left behind:
    // the program that set it has ended (its flock ended with it, its lock file names no live
    // process), and the flag outlived it because another process kept the tty open (the kernel
    // clears it only at the last close). Setting it again below makes it ours. A program that
    // sets TIOCEXCL and takes neither lock loses the device to root here.
    //
    // Best effort: the flock already keeps out the programs that ask; this keeps out the
    // non-root programs that do not.
    const bool exclusive = ioctl(fd, TIOCEXCL) == 0;

    std::int16_t result = 0;
    termios settings{};
    const DCB defaults;
    if (IsSerialPortWithoutUart(fd)) {
        result = IE_HARDWARE;
    } else if (tcgetattr(fd, &settings) != 0) {
        result = errno == EIO ? IE_HARDWARE : IE_DEFAULT;
    } else {
        MakeRaw(settings);
        ApplyLineSettings(defaults, settings);
        if (const int error = ApplyToDevice(fd, settings); error != 0)
            result = error == -EIO ? IE_HARDWARE : IE_SETTINGS;
    }
    if (result < 0) {
        if (exclusive) ioctl(fd, TIOCNXCL);
        return result;
    }

    port.dcb = defaults;
    // Counted from the open on: errors from before it belong to someone else.
    serial_icounter_struct counts{};
    port.countsKept = ReadCounts(fd, counts);
    port.counts = {counts.frame, counts.parity, counts.overrun, counts.brk, counts.buf_overrun};
    return 0;
}

void TermiosComm::ReleaseDevice(int fd) {
    flock(fd, LOCK_UN);
    ioctl(fd, TIOCNXCL);
    close(fd);
}

int TermiosComm::CloseComm(std::int16_t id) {
    OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    Drain(*port); // what the kernel takes now still goes out; the rest is dropped
    ReleaseDevice(port->fd);
    port->lock.Release(); // after the device: the next program to see the file gone finds it free
    std::unique_ptr<std::uint8_t[]> out = std::move(port->out);
    *port = OpenPort{};
    port->out = std::move(out); // kept for the next open: no allocation per open
    return 0;
}

int TermiosComm::GetCommState(std::int16_t id, DCB& dcb) {
    const OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    dcb = port->dcb;
    return 0;
}

bool TermiosComm::HasSpeedConstant(std::uint32_t rate) {
    return FindSpeed(rate) != nullptr;
}

int TermiosComm::ApplyLineSettings(const DCB& dcb, termios& settings) {
    // B0 is no rate: it hangs up the line.
    if (dcb.BaudRate == 0) return IE_BAUDRATE;
    const BaudSpeed* baud = FindSpeed(dcb.BaudRate);

    tcflag_t size = 0;
    switch (dcb.ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return IE_BYTESIZE;
    }

    tcflag_t parity = 0;
    switch (dcb.Parity) {
    case NOPARITY: break;
    case ODDPARITY: parity = PARENB | PARODD; break;
    case EVENPARITY: parity = PARENB; break;
    // Stick parity: with CMSPAR, PARODD sends a parity bit that is always 1, its absence one
    // that is always 0.
    case MARKPARITY: parity = PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: parity = PARENB | CMSPAR; break;
    default: return IE_SETTINGS;
    }

    // Linux has no setting for one and a half stop bits: ask for two, which every receiver
    // expecting one and a half accepts (a UART itself sends 1.5 for 2 at 5 data bits).
    if (dcb.StopBits > TWOSTOPBITS) return IE_SETTINGS;
    const tcflag_t stopBits = dcb.StopBits == ONESTOPBIT ? 0 : CSTOPB;

    // CRTSCTS is RTS/CTS both ways at once; either flag asks for it. Linux has no DSR/DTR flow
    // control, so fOutxDsrFlow and fDtrflow change nothing on the line.
    const tcflag_t hardwareFlow = dcb.fOutxCtsFlow || dcb.fRtsflow ? CRTSCTS : 0;
    const tcflag_t softwareFlow = (dcb.fOutX ? IXON : 0) | (dcb.fInX ? IXOFF : 0);

    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= size | parity | stopBits | hardwareFlow;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_iflag |= softwareFlow;
    if (baud != nullptr) {
        // No input rate of its own: input follows the output rate, whatever was there before.
        settings.c_cflag &= ~CIBAUD;
        cfsetispeed(&settings, baud->speed);
        cfsetospeed(&settings, baud->speed);
    }
    return 0;
}

int TermiosComm::SetCommState(const DCB& dcb) {
    OpenPort* port = Find(dcb.Id);
    if (port == nullptr) return IE_NOPEN;
    const int fd = port->fd;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return -errno;
    if (const int result = ApplyLineSettings(dcb, settings); result < 0) return result;

    // A driver takes a rate it cannot make without a word and runs at another one: only the
    // rate it reports afterwards tells. Without termios2 nothing can be asked, and only the
    // rates with a B constant can be set.
    line_rate::Saved before{};
    const bool rateKnown = line_rate::Save(fd, before);
    const bool byNumber = !HasSpeedConstant(dcb.BaudRate);
    if (byNumber && !rateKnown) return IE_BAUDRATE;

    if (ApplyToDevice(fd, settings) != 0) return IE_SETTINGS;
    if (rateKnown) {
        const bool set = !byNumber || line_rate::Set(fd, dcb.BaudRate);
        std::uint32_t reported = 0;
        if (!set || !line_rate::Get(fd, reported) || !line_rate::Taken(dcb.BaudRate, reported)) {
            line_rate::Restore(fd, before);
            return IE_BAUDRATE;
        }
    }
    // Kept whole: GetCommState gives back what was asked, DSR/DTR flow control included.
    port->dcb = dcb;
    return 0;
}

int TermiosComm::GetCommError(std::int16_t id, COMSTAT* stat) {
    OpenPort* port = Find(id);
    if (port == nullptr) {
        if (stat != nullptr) *stat = COMSTAT{};
        return IE_NOPEN;
    }
    int errors = 0;
    serial_icounter_struct now{};
    if (port->countsKept && ReadCounts(port->fd, now)) {
        LineErrorCounts& seen = port->counts;
        if (now.frame != seen.frame) errors |= CE_FRAME;
        if (now.parity != seen.parity) errors |= CE_RXPARITY;
        if (now.overrun != seen.overrun) errors |= CE_OVERRUN;
        if (now.brk != seen.brk) errors |= CE_BREAK;
        if (now.buf_overrun != seen.bufferOverrun) errors |= CE_RXOVER;
        seen = {now.frame, now.parity, now.overrun, now.brk, now.buf_overrun};
    }
    Drain(*port);
    if (port->refused) errors |= CE_TXFULL;
    port->refused = false;
    int waiting = 0;
    const bool counted = ioctl(port->fd, FIONREAD, &waiting) == 0;
    if (port->failure == 0 && !counted) port->failure = errno;
    if (port->failure == 0 && IsHungUp(port->fd)) port->failure = EIO;
    if (port->failure != 0) errors |= CE_IOE;
    if (stat != nullptr) {
        stat->cbInQue = counted ? static_cast<std::uint16_t>(std::clamp(waiting, 0, kMaxQueueCount))
                                : std::uint16_t(0);
        stat->cbOutQue = static_cast<std::uint16_t>(
            std::min<std::size_t>(QueueCount(port->fd, TIOCOUTQ) + port->outCount, kMaxQueueCount));
    }
    return errors;
}

int TermiosComm::TransmitQueued(std::int16_t id) {
    OpenPort* port = Find(id);
    if (port == nullptr) return 0;
    Drain(*port);
    return int(QueueCount(port->fd, TIOCOUTQ) + port->outCount);
}

int TermiosComm::ReadComm(std::int16_t id, std::uint8_t* buffer, int count) {
    OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    if (count <= 0) return 0;
    if (buffer == nullptr) return -EINVAL;
    Drain(*port);
    for (;;) {
        const ssize_t got = read(port->fd, buffer, static_cast<std::size_t>(count));
        if (got > 0) return static_cast<int>(got);
        if (got == 0) {
            if (!IsHungUp(port->fd)) return 0;
            port->failure = EIO;
            return -EIO;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        port->failure = errno;
        return -errno;
    }
}

void TermiosComm::Drain(OpenPort& port) {
    while (port.outCount > 0) {
        const std::size_t run = std::min(port.outCount, kTransmitQueueSize - port.outHead);
        const ssize_t put = write(port.fd, port.out.get() + port.outHead, run);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return; // the kernel's buffer is full (or the device failed): later
        port.outHead = (port.outHead + std::size_t(put)) % kTransmitQueueSize;
        port.outCount -= std::size_t(put);
    }
    port.outHead = 0;
}

int TermiosComm::WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) {
    OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    if (count <= 0) return 0;
    if (bytes == nullptr) return -EINVAL;
    Drain(*port);

    std::size_t written = 0;
    const std::size_t total = static_cast<std::size_t>(count);
    // Straight to the kernel while nothing waits before these bytes.
    while (port->outCount == 0 && written < total) {
        const ssize_t put = write(port->fd, bytes + written, total - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return written > 0 ? static_cast<int>(written) : -errno;
        break;
    }
    const std::size_t rest = total - written;
    if (rest == 0) return count;
    if (!port->out) port->out = std::make_unique<std::uint8_t[]>(kTransmitQueueSize);
    if (rest > kTransmitQueueSize - port->outCount) {
        port->refused = true;
        return static_cast<int>(written); // a write already part-sent keeps what went out
    }
    const std::size_t tail = (port->outHead + port->outCount) % kTransmitQueueSize;
    const std::size_t first = std::min(rest, kTransmitQueueSize - tail);
    std::memcpy(port->out.get() + tail, bytes + written, first);
    std::memcpy(port->out.get(), bytes + written + first, rest - first);
    port->outCount += rest;
    return count;
}

int TermiosComm::FlushComm(std::int16_t id, int queue) {
    OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    int which = 0;
    if (queue == kReceiveQueue) {
        which = TCIFLUSH;
    } else if (queue == ::kTransmitQueue) {
        which = TCOFLUSH;
        port->outCount = 0;
        port->outHead = 0;
    } else {
        return -EINVAL;
    }
    return tcflush(port->fd, which) == 0 ? 0 : -errno;
}

int TermiosComm::SendBreak(std::int16_t id) {
    OpenPort* port = Find(id);
    if (port == nullptr) return IE_NOPEN;
    Drain(*port);
    return tcsendbreak(port->fd, 0) == 0 ? 0 : -errno;
}

int TermiosComm::GetCommHandle(std::int16_t id) {
    const OpenPort* port = Find(id);
    return port == nullptr ? -1 : port->fd;
}

const char* TermiosComm::GetCommFailure(std::int16_t id) {
    const OpenPort* port = Find(id);
    if (port == nullptr) return "not open";
    if (port->failure == EIO) return "hung up";
    return port->failure != 0 ? std::strerror(port->failure) : "no failure";
}

const char* TermiosComm::GetCommDevice(const char* name) {
    const int comNumber = ComPortNumber(name);
    return comNumber == 0 ? "" : devicePaths_[comNumber - 1].c_str();
}
