/*
 * Exercises the termios serial driver over a pseudo-terminal: the driver opens the slave by its
 * path as it would a serial device, while the test writes and reads the master as the far end. A
 * second descriptor on the slave lets the test look at the termios settings, the exclusive flag
 * and the rate that the driver left there. The fixture maps COM1 to the pty and points the lock
 * files at a temporary directory, and both must be done before a port is opened. Received bytes
 * reach the driver with a delay, so tests wait for its queue count before they read or flush.
 */
#include "lines/serial/TermiosComm.h"
#include "lines/serial/LineRate.h"
#include "lines/serial/UucpLock.h"
#include "support/EndedProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pty moves bytes in microseconds; the cap only keeps a broken driver from hanging the run.
constexpr auto kDeliveryLimit = 5s;

// Byte i of the result is i itself, 0 to 255. The counter is an int because an 8-bit one would
// wrap from 255 to 0 and the loop would not end.
std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
// is (1792 + 1) & 0xFF = 1. A block lost or sent twice therefore shows up in a comparison, even
// when its size is a multiple of 256.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Reinterprets the text without copying it, so the pointer is good only while the text lives, and
// the length has to be passed separately.
const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A pseudo-terminal. The driver opens the slave by its path; the test plays the far end on the
// master and keeps the slave fd that openpty gave, to look at the slave's termios.
class Pty {
public:
    // When openpty fails, both descriptors stay -1 and Ready() answers false, which the tests
    // check before going on.
    Pty() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        // The master must not block: Send and Receive count on write and read returning at once,
        // so that their own deadline ends the wait and not the kernel.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    // The master may have been closed by a test already; CloseMaster does nothing the second time.
    ~Pty() {
        CloseMaster();
        if (slave_ >= 0) close(slave_);
    }
    // A copy would close the same two descriptors a second time.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ready() const { return master_ >= 0; }
    const std::string& Path() const { return path_; }
    int Slave() const { return slave_; }

    // Hangs up the line as seen from the slave. The member goes back to -1 so that the destructor
    // does not close a number that may by then belong to another file.
    void CloseMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    // Writes in as many pieces as the pty accepts, dropping from the view what was taken. When
    // nothing is taken it polls for up to 10 ms and tries again until the deadline. Running out of
    // time is a non-fatal failure, so the test goes on after it.
    void Send(std::string_view bytes) {
        const auto deadline = Clock::now() + kDeliveryLimit;
        while (!bytes.empty() && Clock::now() < deadline) {
            const ssize_t put = write(master_, bytes.data(), bytes.size());
            if (put > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(put));
            } else {
                pollfd watch{master_, POLLOUT, 0};
                poll(&watch, 1, 10);
            }
        }
        EXPECT_TRUE(bytes.empty()) << "the slave side never took the bytes";
    }

    // What the driver sent, up to count bytes (fewer only if they never come).
    std::string Receive(std::size_t count) {
        std::string received;
        char chunk[4096];
        const auto deadline = Clock::now() + kDeliveryLimit;
        while (received.size() < count && Clock::now() < deadline) {
            // Asks for no more than is still missing, so that surplus bytes stay in the pty for a
            // later Receive or for Pending to count.
            const ssize_t got =
                read(master_, chunk, std::min(sizeof chunk, count - received.size()));
            if (got > 0) {
                received.append(chunk, static_cast<std::size_t>(got));
            } else {
                pollfd watch{master_, POLLIN, 0};
                poll(&watch, 1, 10);
            }
        }
        return received;
    }

    // Counts what could be read from the master without consuming it. If the query fails the count
    // stays 0, which looks the same as an idle line.
    int Pending() const {
        int count = 0;
        ioctl(master_, FIONREAD, &count);
        return count;
    }

    // Starts from zeroed settings, so a failed query gives the caller all zeros beside the
    // recorded failure.
    termios SlaveSettings() const {
        termios settings{};
        EXPECT_EQ(tcgetattr(slave_, &settings), 0);
        return settings;
    }

    // A cooked line as a shell would leave it, so that raw mode has everything to undo.
    void MakeCooked() {
        termios settings = SlaveSettings();
        settings.c_iflag |= ICRNL | IXON | BRKINT | ISTRIP;
        settings.c_oflag |= OPOST | ONLCR;
        settings.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        // A speed other than the 9600 expected after opening, so that finding B9600 there proves
        // the driver set it.
        cfsetispeed(&settings, B38400);
        cfsetospeed(&settings, B38400);
        EXPECT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
    }

private:
    int master_ = -1;
    // Open for the whole life of the object. Closing the driver's port is therefore never the last
    // close of the tty, and an exclusive flag found cleared afterwards was cleared by the driver,
    // not by the kernel.
    int slave_ = -1;
    std::string path_;
};

// The flag belongs to the tty and not to a descriptor, so the test's own slave descriptor shows
// what the driver set through another one.
bool HeldExclusive(int fd) {
    int exclusive = 0;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

// Whether another program could take the device's flock now.
bool FlockFree(const std::string& path) {
    // A flock belongs to the open file description, so a fresh open conflicts with the driver's
    // lock even within this process. O_NOCTTY keeps the pty from becoming the controlling
    // terminal. An open that is refused also counts as not free, and the close below drops the
    // lock if it was obtained.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Gives the rate as a plain number, which also covers rates that cfgetospeed cannot express as a
// constant.
std::uint32_t DeviceRate(int fd) {
    std::uint32_t rate = 0;
    EXPECT_TRUE(line_rate::Get(fd, rate));
    return rate;
}

class TermiosCommTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a pty. The lock directory is
    // set before anything is opened, so that the lock file of the first open already lands in it.
    void SetUp() override {
        ASSERT_TRUE(line_.Ready());
        UseTestLocks(comm_);
        comm_.SetDevicePath(1, line_.Path());
    }

    // Every driver of these tests keeps its lock files in the test's own directory.
    void UseTestLocks(TermiosComm& comm) const { comm.SetLockDirectories({locks_.Path()}); }
    // The pty's lock file, where the drivers of these tests look for it.
    std::string LockPath() const { return locks_ / UucpLock::FileName(line_.Path()); }

    // Returns the port's id, 0 or more, or a negative IE_ code when the open is refused.
    std::int16_t OpenCom1() { return comm_.OpenComm("COM1", 2048, 1024); }

    // Waits until the driver has count bytes queued; returns what it has.
    std::uint16_t WaitForQueued(std::int16_t id, std::uint16_t count) {
        // The loop ends when enough bytes are queued, when the driver reports an error, or at the
        // deadline. Callers therefore compare the returned count instead of assuming it was
        // reached. Each turn refreshes the status through the loop condition.
        COMSTAT stat;
        const auto deadline = Clock::now() + kDeliveryLimit;
        while (comm_.GetCommError(id, &stat) == 0 && stat.cbInQue < count &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return stat.cbInQue;
    }

    // Returns fewer than count bytes when fewer are queued. A negative result is recorded as a
    // failure and clamped to 0, since a negative length would make the iterator range invalid.
    std::string Read(std::int16_t id, int count) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
        const int got = comm_.ReadComm(id, buffer.data(), count);
        EXPECT_GE(got, 0);
        return std::string(buffer.begin(), buffer.begin() + std::max(got, 0));
    }

    // Declared first and so destroyed last: the driver closes its port while the pty still exists.
    Pty line_;
    TempDir locks_; // outlives the driver, which removes its lock files from it
    TermiosComm comm_;
};

TEST_F(TermiosCommTest, EveryByteValuePassesUnchangedBothWays) {
    // The cooked settings would spoil the data if any survived the open: ISTRIP turns 0x80 into
    // 0x00, ICRNL turns 0x0D into 0x0A, IXON swallows 0x11 and 0x13, and ICANON holds bytes back
    // until a line ends.
    line_.MakeCooked();
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);

    const std::string bytes = AllByteValues();
    line_.Send(bytes);
    // ReadComm hands over what is queued at that moment, so the whole block has to arrive before
    // the single read.
    ASSERT_EQ(WaitForQueued(id, 256), 256);
    EXPECT_EQ(Read(id, 256), bytes);

    // Sent in the other order, so that an echo of what came in would show at the master first.
    const std::string reversed(bytes.rbegin(), bytes.rend());
    EXPECT_EQ(comm_.WriteComm(id, Bytes(reversed), 256), 256);
    EXPECT_EQ(line_.Receive(256), reversed);
}

TEST_F(TermiosCommTest, OpenPutsTheLineInRawModeAt9600EightNoneOne) {
    line_.MakeCooked();
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);

    // Only the id is filled in: the state after opening has to equal a default DCB in every other
    // field.
    DCB expected;
    expected.Id = id;
    DCB state;
    EXPECT_EQ(comm_.GetCommState(id, state), 0);
    EXPECT_EQ(state, expected);

    const termios settings = line_.SlaveSettings();
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_iflag &
                  (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | BRKINT | PARMRK | INPCK),
              0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(settings.c_cflag & (CSTOPB | PARODD | CMSPAR | CRTSCTS), 0u);
    // With both values 0 a read on the tty returns at once with whatever is there, possibly
    // nothing, so a read cannot stall the caller.
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&settings), speed_t{B9600});
}

// 1029 is more than the 1024 passed as the last argument of OpenComm, so that figure must not
// limit a single write.
TEST_F(TermiosCommTest, OneWriteOf1029BytesReachesTheLineWhole) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    const std::string block = Pattern(1029);
    EXPECT_EQ(comm_.WriteComm(id, Bytes(block), 1029), 1029);
    EXPECT_EQ(line_.Receive(1029), block);
}

// Nobody reads the far end: the pty's buffer fills and stays full. Writes never wait: what
// the kernel does not take is queued in the driver, and goes out, in order, once the far end
// reads; a write that does not fit beside the queue is refused whole and reported.
TEST_F(TermiosCommTest, WritesTheLineDoesNotTakeAreQueuedNeverWaitedFor) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    std::string sent;
    int chunks = 0;
    const auto start = Clock::now();
    for (;; ++chunks) {
        std::string chunk = Pattern(1029);
        chunk[0] = char(chunks); // each write tells itself apart
        const int written = comm_.WriteComm(id, Bytes(chunk), 1029);
        // A refused write returns 0 and leaves nothing in the queue, so its chunk is not added to
        // what the far end should receive.
        if (written == 0) break;
        ASSERT_EQ(written, 1029) << "a write is queued whole or not at all";
        sent += chunk;
        ASSERT_LT(chunks, 1000) << "the queue is bounded";
    }
    EXPECT_LT(Clock::now() - start, kDeliveryLimit) << "no write waited for the line";
    COMSTAT stat;
    EXPECT_EQ(comm_.GetCommError(id, &stat) & CE_TXFULL, CE_TXFULL);
    // The second call has to come back without the bit, because the first one reported and cleared
    // it. It also refreshes the counts checked next.
    EXPECT_EQ(comm_.GetCommError(id, &stat) & CE_TXFULL, 0) << "reported once";
    // This follows from the refusal: if q bytes were queued and 1029 more did not fit, then q +
    // 1029 exceeds the queue size. With exactly 1029 bytes free the write would have been
    // accepted.
    EXPECT_GT(stat.cbOutQue, TermiosComm::kTransmitQueueSize - 1029);

    // The far end reads; each driver call moves the queue on.
    std::string received;
    const auto deadline = Clock::now() + kDeliveryLimit;
    while (received.size() < sent.size() && Clock::now() < deadline) {
        // Takes only what is waiting. Asking Receive for everything at once would leave it polling
        // until its deadline, because no driver call would be made in the meantime to refill the
        // pty from the queue.
        if (const int waiting = line_.Pending(); waiting > 0)
            received += line_.Receive(std::size_t(waiting));
        comm_.GetCommError(id, &stat);
    }
    // Compared inside EXPECT_TRUE so that a failure prints the size received and not the whole of
    // both strings.
    EXPECT_TRUE(received == sent) << "in order, nothing lost: " << received.size();
    EXPECT_EQ(comm_.GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbOutQue, 0);
}

TEST_F(TermiosCommTest, ReadCommTakesAtMostCountOldestFirst) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    line_.Send("abcdefgh");
    ASSERT_EQ(WaitForQueued(id, 8), 8);

    COMSTAT stat;
    EXPECT_EQ(comm_.GetCommError(id, &stat), 0); // a pty keeps no line error counters
    EXPECT_EQ(stat.cbInQue, 8);
    EXPECT_EQ(stat.cbOutQue, 0);

    std::uint8_t buffer[16];
    // The filler shows how far ReadComm writes: after a read of 3, the fourth byte must still be
    // 0xEE.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(comm_.ReadComm(id, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
    EXPECT_EQ(buffer[3], 0xEE);

    EXPECT_EQ(comm_.GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbInQue, 5);
    EXPECT_EQ(Read(id, 16), "defgh");
    EXPECT_EQ(Read(id, 16), ""); // nothing there is not an error
}

TEST_F(TermiosCommTest, FlushCommDiscardsTheBytesNotYetRead) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    line_.Send("stale bytes");
    // All 11 bytes must be in the driver before the flush. Any that arrived later would survive it
    // and turn up in front of the fresh ones.
    ASSERT_EQ(WaitForQueued(id, 11), 11);

    EXPECT_EQ(comm_.FlushComm(id, kReceiveQueue), 0);
    COMSTAT stat;
    EXPECT_EQ(comm_.GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbInQue, 0);
    EXPECT_EQ(Read(id, 16), "");

    line_.Send("fresh");
    ASSERT_EQ(WaitForQueued(id, 5), 5);
    EXPECT_EQ(Read(id, 16), "fresh");
    EXPECT_EQ(comm_.FlushComm(id, kTransmitQueue), 0);
}

// One DCB and the termios values it must become. The id is left at its default here, and the test
// fills in that of the open port.
struct LineCase {
    const char* name;
    DCB dcb;
    speed_t speed;
    tcflag_t cflags; // of kLineCflags
    tcflag_t iflags; // of kLineIflags
};

// Limits the comparison to the bits a DCB decides, leaving out others such as the speed bits,
// CREAD and CLOCAL.
constexpr tcflag_t kLineCflags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kLineIflags = IXON | IXOFF;
// A pty's driver forces 8 data bits without parity; it keeps every other setting.
constexpr tcflag_t kPtyKeptCflags = PARODD | CMSPAR | CSTOPB | CRTSCTS;

// In an order where each row turns off something the row before turned on.
const LineCase kLineCases[] = {
    {"300 8N1", {.BaudRate = 300}, B300, CS8, 0},
    {"1200 7E1", {.BaudRate = 1200, .ByteSize = 7, .Parity = EVENPARITY}, B1200, CS7 | PARENB, 0},
    {"2400 7O1",
     {.BaudRate = 2400, .ByteSize = 7, .Parity = ODDPARITY},
     B2400,
     CS7 | PARENB | PARODD,
     0},
    {"4800 7M1",
     {.BaudRate = 4800, .ByteSize = 7, .Parity = MARKPARITY},
     B4800,
     CS7 | PARENB | PARODD | CMSPAR,
     0},
    {"9600 8S1", {.BaudRate = 9600, .Parity = SPACEPARITY}, B9600, CS8 | PARENB | CMSPAR, 0},
    {"19200 8N2", {.BaudRate = 19200, .StopBits = TWOSTOPBITS}, B19200, CS8 | CSTOPB, 0},
    {"38400 7E1.5 as two",
     {.BaudRate = 38400, .ByteSize = 7, .Parity = EVENPARITY, .StopBits = ONE5STOPBITS},
     B38400,
     CS7 | PARENB | CSTOPB,
     0},
    {"57600 XON/XOFF", {.BaudRate = 57600, .fOutX = true, .fInX = true}, B57600, CS8, IXON | IXOFF},
    {"115200 CTS/RTS",
     {.BaudRate = 115200, .fOutxCtsFlow = true, .fRtsflow = true},
     B115200,
     CS8 | CRTSCTS,
     0},
    {"XON on output only", {.fOutX = true}, B9600, CS8, IXON},
    {"XOFF on input only", {.fInX = true}, B9600, CS8, IXOFF},
    {"CTS alone", {.fOutxCtsFlow = true}, B9600, CS8 | CRTSCTS, 0},
    {"DSR/DTR: kept, nothing on the line", {.fOutxDsrFlow = true, .fDtrflow = true}, B9600, CS8, 0},
    {"6 data bits", {.ByteSize = 6}, B9600, CS6, 0},
    {"230400", {.BaudRate = 230400}, B230400, CS8, 0},
    {"460800", {.BaudRate = 460800}, B460800, CS8, 0},
    {"921600", {.BaudRate = 921600}, B921600, CS8, 0},
    {"50", {.BaudRate = 50}, B50, CS8, 0},
    {"4000000", {.BaudRate = 4000000}, B4000000, CS8, 0},
};

// Checks each row twice. The mapping is first applied to blank settings, where data bits and
// parity can be seen, and then to the pty, which overrides those two. For 1200 7E1 the mapping
// must give CS7 | PARENB, while the device is compared only under kPtyKeptCflags, where both sides
// are 0.
TEST_F(TermiosCommTest, LineSettingsReachTheDeviceAndReadBackAsSet) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    for (const LineCase& row : kLineCases) {
        SCOPED_TRACE(row.name);
        termios mapped{};
        ASSERT_EQ(TermiosComm::ApplyLineSettings(row.dcb, mapped), 0);
        EXPECT_EQ(mapped.c_cflag & kLineCflags, row.cflags);
        EXPECT_EQ(mapped.c_iflag & kLineIflags, row.iflags);
        EXPECT_EQ(cfgetispeed(&mapped), row.speed);
        EXPECT_EQ(cfgetospeed(&mapped), row.speed);

        DCB applied = row.dcb;
        applied.Id = id;
        ASSERT_EQ(comm_.SetCommState(applied), 0);
        DCB readBack;
        EXPECT_EQ(comm_.GetCommState(id, readBack), 0);
        // The state must come back exactly as set, although the pty has forced 8 data bits and 1.5
        // stop bits went out as two. It therefore cannot be rebuilt from the device's termios.
        EXPECT_EQ(readBack, applied);

        const termios device = line_.SlaveSettings();
        EXPECT_EQ(device.c_cflag & kPtyKeptCflags, row.cflags & kPtyKeptCflags);
        EXPECT_EQ(device.c_iflag & kLineIflags, row.iflags);
        EXPECT_EQ(cfgetospeed(&device), row.speed);
        EXPECT_EQ(DeviceRate(line_.Slave()), row.dcb.BaudRate);
        EXPECT_EQ(device.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode kept";
    }
}

// BOTHER, the kernel's mark in the speed bits for a rate that termios2 carries as a number; on
// this architecture it is the bit <termios.h> calls CBAUDEX.
constexpr speed_t kRateAsNumber = CBAUDEX;

TEST_F(TermiosCommTest, RatesWithoutAConstantAreSetAsNumbers) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    // 45 lies below the lowest speed constant, B50, and 7372800 above the highest, B4000000; the
    // other rates fall between two constants.
    for (const std::uint32_t rate : {250000u, 12345u, 31250u, 100000u, 45u, 7372800u}) {
        SCOPED_TRACE(rate);
        ASSERT_FALSE(TermiosComm::HasSpeedConstant(rate));
        const DCB dcb{.Id = id, .BaudRate = rate, .Parity = EVENPARITY, .fOutX = true};
        termios mapped{};
        // A known speed put in beforehand, so that the mapping can be seen to leave it alone for a
        // rate that has no constant.
        cfsetospeed(&mapped, B1200);
        ASSERT_EQ(TermiosComm::ApplyLineSettings(dcb, mapped), 0);
        EXPECT_EQ(cfgetospeed(&mapped), speed_t{B1200}) << "left for termios2 to set";
        EXPECT_EQ(mapped.c_iflag & IXON, tcflag_t{IXON}) << "the rest mapped all the same";

        ASSERT_EQ(comm_.SetCommState(dcb), 0);
        DCB readBack;
        EXPECT_EQ(comm_.GetCommState(id, readBack), 0);
        EXPECT_EQ(readBack, dcb);
        EXPECT_EQ(DeviceRate(line_.Slave()), rate);
        const termios device = line_.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&device), kRateAsNumber) << "what programs without termios2 see";
        EXPECT_EQ(device.c_iflag & IXON, tcflag_t{IXON});
    }

    // And a rate with a constant goes back to it.
    ASSERT_EQ(comm_.SetCommState(DCB{.Id = id, .BaudRate = 9600}), 0);
    // Both directions are checked, because termios2 keeps an input and an output rate and neither
    // may stay behind at the earlier number.
    const termios device = line_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&device), speed_t{B9600});
    EXPECT_EQ(cfgetispeed(&device), speed_t{B9600});
    EXPECT_EQ(DeviceRate(line_.Slave()), 9600u);

    // The line still carries bytes.
    ASSERT_EQ(comm_.SetCommState(DCB{.Id = id, .BaudRate = 250000}), 0);
    EXPECT_EQ(comm_.WriteComm(id, Bytes("fast"), 4), 4);
    EXPECT_EQ(line_.Receive(4), "fast");
}

TEST_F(TermiosCommTest, SettingsTheDeviceCannotTakeChangeNothing) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    // Differs from the default DCB in rate, parity and flow control, so that a setting lost or
    // reset by a refused call is noticed.
    const DCB good{.Id = id, .BaudRate = 2400, .Parity = ODDPARITY, .fOutX = true};
    ASSERT_EQ(comm_.SetCommState(good), 0);
    const termios before = line_.SlaveSettings();

    struct Rejected {
        const char* name;
        DCB dcb;
        int result;
    };
    // Each row has one bad field and defaults elsewhere. A driver that applied the good fields
    // before refusing would move the rate from 2400 to 9600, or drop the odd parity, and the
    // checks below would catch it.
    const Rejected cases[] = {
        {"baud 0", {.Id = id, .BaudRate = 0}, IE_BAUDRATE},
        {"4 data bits", {.Id = id, .ByteSize = 4}, IE_BYTESIZE},
        {"9 data bits", {.Id = id, .ByteSize = 9}, IE_BYTESIZE},
        {"parity 5", {.Id = id, .Parity = 5}, IE_SETTINGS},
        {"stop bits 3", {.Id = id, .StopBits = 3}, IE_SETTINGS},
    };
    for (const Rejected& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(comm_.SetCommState(row.dcb), row.result);
        DCB readBack;
        EXPECT_EQ(comm_.GetCommState(id, readBack), 0);
        EXPECT_EQ(readBack, good);
        const termios after = line_.SlaveSettings();
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(DeviceRate(line_.Slave()), 2400u);
    }
}

TEST_F(TermiosCommTest, AnOpenPortIsRefusedToEveryOtherOpener) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(HeldExclusive(line_.Slave()));
    const std::string ours = UucpLock::Contents(getpid());
    EXPECT_EQ(ReadAll(LockPath()), ours);

    EXPECT_EQ(comm_.OpenComm("COM1", 2048, 1024), IE_OPEN);
    // Another name for the same device, and another driver: only the flock can tell (the lock
    // file names this process, and the test may run as root, whom TIOCEXCL does not stop).
    comm_.SetDevicePath(2, line_.Path());
    EXPECT_EQ(comm_.OpenComm("COM2", 2048, 1024), IE_OPEN);
    // Local to the test, so it is destroyed, closing its port, before the fixture's lock directory
    // goes away.
    TermiosComm other;
    UseTestLocks(other);
    other.SetDevicePath(1, line_.Path());
    EXPECT_EQ(other.OpenComm("COM1", 2048, 1024), IE_OPEN);
    EXPECT_EQ(ReadAll(LockPath()), ours) << "the refused opens leave the lock file to its owner";

    // The first opener still has its line.
    EXPECT_EQ(comm_.WriteComm(id, Bytes("ok"), 2), 2);
    EXPECT_EQ(line_.Receive(2), "ok");

    EXPECT_EQ(comm_.CloseComm(id), 0);
    EXPECT_FALSE(HeldExclusive(line_.Slave()));
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    // The same open that was refused above now succeeds, so the refusal came from the port being
    // in use and not from how this driver was set up.
    EXPECT_GE(other.OpenComm("COM1", 2048, 1024), 0);
    EXPECT_EQ(ReadAll(LockPath()), ours);
}

TEST_F(TermiosCommTest, OpeningTakesTheLockFileAndClosingOrEndingRemovesIt) {
    // A pty's device file name is only its number.
    const std::string number = line_.Path().substr(line_.Path().rfind('/') + 1);
    // For /dev/pts/7 the number is 7 and the file is LCK..pts_7. The directory is part of the name
    // because a bare 7 would not say which kind of device is meant.
    ASSERT_EQ(UucpLock::FileName(line_.Path()), "LCK..pts_" + number);

    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    EXPECT_EQ(ReadAll(LockPath()), UucpLock::Contents(getpid()));
    EXPECT_EQ(comm_.CloseComm(id), 0);
    EXPECT_FALSE(std::filesystem::exists(LockPath()));

    {
        // Opens the device as COM4, yet the same lock file must appear: its name follows the
        // device and not the port. No CloseComm is called, so removing the file is left to the
        // destructor.
        TermiosComm scoped;
        UseTestLocks(scoped);
        scoped.SetDevicePath(4, line_.Path());
        ASSERT_GE(scoped.OpenComm("COM4", 2048, 1024), 0);
        EXPECT_TRUE(std::filesystem::exists(LockPath()));
    }
    EXPECT_FALSE(std::filesystem::exists(LockPath())) << "the driver's end closes the port";
}

TEST_F(TermiosCommTest, ALockFileOfALiveProgramKeepsTheDeviceClosedByAnyName) {
    // The parent process stands for the other program: it is alive and its id is not ours, so the
    // lock cannot pass for a stale one.
    const std::string theirs = UucpLock::Contents(getppid());
    locks_.Write(UucpLock::FileName(line_.Path()), theirs);
    const TempDir links;
    // The link has a different name but leads to the same device, so COM2 is refused only if the
    // driver resolves the path before it looks for the lock file.
    std::filesystem::create_symlink(line_.Path(), links / "by-id-modem");
    comm_.SetDevicePath(2, links / "by-id-modem");

    for (const char* name : {"COM1", "COM2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(comm_.OpenComm(name, 2048, 1024), IE_OPEN);
        EXPECT_EQ(ReadAll(LockPath()), theirs);
        EXPECT_FALSE(HeldExclusive(line_.Slave())) << "a refused open leaves the device as it was";
        // The refused open must also have let go of any flock it took on the way.
        EXPECT_TRUE(FlockFree(line_.Path()));
    }
}

TEST_F(TermiosCommTest, AStaleLockFileIsReplacedByOurs) {
    // A lock naming this very process counts as stale as well: with no port open here, it can only
    // come from an earlier process with the same id. When a port is open, the flock is what
    // refuses the second open.
    const std::pair<const char*, std::string> cases[] = {
        {"of a program that ended", UucpLock::Contents(EndedProcessId())},
        {"of this process, left from an earlier one that had its id", UucpLock::Contents(getpid())},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        locks_.Write(UucpLock::FileName(line_.Path()), contents);
        const std::int16_t id = OpenCom1();
        ASSERT_GE(id, 0);
        EXPECT_EQ(ReadAll(LockPath()), UucpLock::Contents(getpid()));
        EXPECT_EQ(comm_.CloseComm(id), 0);
        EXPECT_FALSE(std::filesystem::exists(LockPath()));
    }
}

TEST_F(TermiosCommTest, WithoutALockDirectoryToWriteToThePortOpensAllTheSame) {
    // The first case names a directory that does not exist, the second names none at all. The lock
    // directory must stay empty in both, so the driver may not create the missing one either.
    const std::vector<std::vector<std::string>> cases = {{locks_ / "missing"}, {}};
    for (const std::vector<std::string>& directories : cases) {
        SCOPED_TRACE(directories.size());
        comm_.SetLockDirectories(directories);
        const std::int16_t id = OpenCom1();
        ASSERT_GE(id, 0);
        EXPECT_TRUE(std::filesystem::is_empty(locks_.Path()));
        EXPECT_FALSE(FlockFree(line_.Path())) << "the flock still keeps others out";
        EXPECT_EQ(comm_.CloseComm(id), 0);
    }
}

TEST_F(TermiosCommTest, ADeviceLockedByAnotherProgramIsRefused) {
    // A separate open file description, so its flock conflicts with the driver's although both are
    // in one process.
    const int holder = open(line_.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(OpenCom1(), IE_OPEN);
    EXPECT_FALSE(HeldExclusive(line_.Slave())) << "a refused open leaves the device as it was";

    // Dropping the lock is enough for the next open to succeed; the holder's descriptor stays open
    // meanwhile.
    flock(holder, LOCK_UN);
    EXPECT_GE(OpenCom1(), 0);
    close(holder);
}

TEST_F(TermiosCommTest, ADeviceSetExclusiveByAProgramHoldingALockIsRefused) {
    ASSERT_EQ(ioctl(line_.Slave(), TIOCEXCL), 0);
    const int holder = open(line_.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (holder < 0) {
        // Not root: the kernel itself keeps the device closed.
        EXPECT_EQ(OpenCom1(), IE_OPEN);
        return;
    }
    struct Holding {
        const char* what;
        bool flock;
        bool lockFile;
    };
    // Either sign of a live owner has to be enough by itself, so each row sets just one of them.
    for (const Holding& row :
         {Holding{"its flock", true, false}, Holding{"its lock file", false, true}}) {
        SCOPED_TRACE(row.what);
        if (row.flock) {
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        if (row.lockFile) {
            locks_.Write(UucpLock::FileName(line_.Path()), UucpLock::Contents(getppid()));
        }
        EXPECT_EQ(OpenCom1(), IE_OPEN);
        EXPECT_TRUE(HeldExclusive(line_.Slave())) << "the other program's claim stays";
        // Both are undone whichever row ran: unlocking a file that is not locked does no harm, and
        // remove only returns false when there is no such file.
        flock(holder, LOCK_UN);
        std::filesystem::remove(LockPath());
    }
    close(holder);

    ASSERT_EQ(ioctl(line_.Slave(), TIOCNXCL), 0);
    EXPECT_GE(OpenCom1(), 0);
}

// A program killed with SIGKILL while another process kept the tty open leaves TIOCEXCL set
// (only the last close clears it) and its lock file behind; its flock ended with it.
TEST_F(TermiosCommTest, AnExclusiveFlagLeftByAProgramThatEndedIsTakenOver) {
    ASSERT_EQ(ioctl(line_.Slave(), TIOCEXCL), 0); // the test holds the slave open throughout
    locks_.Write(UucpLock::FileName(line_.Path()), UucpLock::Contents(EndedProcessId()));
    if (geteuid() != 0) {
        EXPECT_EQ(OpenCom1(), IE_OPEN) << "only root may open a tty set exclusive";
        return;
    }

    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(HeldExclusive(line_.Slave())) << "set again, now ours";
    EXPECT_EQ(ReadAll(LockPath()), UucpLock::Contents(getpid()));
    EXPECT_EQ(comm_.WriteComm(id, Bytes("mine"), 4), 4);
    EXPECT_EQ(line_.Receive(4), "mine");

    EXPECT_EQ(comm_.CloseComm(id), 0);
    // The flag was already set when the driver opened the device, yet closing must clear it:
    // having taken the claim over, the driver also gives it up.
    EXPECT_FALSE(HeldExclusive(line_.Slave()));
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
}

TEST_F(TermiosCommTest, ClosingReleasesTheDevice) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    EXPECT_EQ(comm_.CloseComm(id), 0);

    // Opens by path as another program would. Without root rights this open already fails if the
    // exclusive flag was left set.
    const int next = open(line_.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(next, 0);
    EXPECT_EQ(flock(next, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(HeldExclusive(next));
    close(next);
}

TEST_F(TermiosCommTest, TwoPortsOpenAtOnceKeepTheirOwnLines) {
    Pty second;
    ASSERT_TRUE(second.Ready());
    comm_.SetDevicePath(3, second.Path());
    const std::int16_t first = OpenCom1();
    const std::int16_t third = comm_.OpenComm("COM3", 2048, 1024);
    ASSERT_GE(first, 0);
    ASSERT_GE(third, 0);
    EXPECT_NE(first, third);

    EXPECT_EQ(comm_.WriteComm(first, Bytes("one"), 3), 3);
    EXPECT_EQ(comm_.WriteComm(third, Bytes("three"), 5), 5);
    EXPECT_EQ(line_.Receive(3), "one");
    EXPECT_EQ(second.Receive(5), "three");
    // Nothing written to the third port may have strayed onto the first line.
    EXPECT_EQ(line_.Pending(), 0);
}

TEST_F(TermiosCommTest, DevicesThatAreNotSerialPortsAreHardwareNotPresent) {
    const std::filesystem::path directory = ::testing::TempDir();
    const std::filesystem::path regularFile = directory / "TermiosCommTest-regular-file";
    // The temporary stream is destroyed at the end of the statement, so the file is complete and
    // closed before the driver tries it.
    std::ofstream(regularFile) << "not a tty";

    const std::pair<const char*, std::string> cases[] = {
        {"missing", "/nonexistent-directory/ttyS9"},
        {"regular file", regularFile.string()},
        {"directory", directory.string()},
        {"character device that is no tty", "/dev/null"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        comm_.SetDevicePath(1, path);
        EXPECT_EQ(OpenCom1(), IE_HARDWARE);
    }
    std::filesystem::remove(regularFile);
    // Goes through every id the driver can hand out, because a refused open returns no id that
    // could be checked for a slot left in use.
    for (std::int16_t id = 0; id < TermiosComm::kMaxOpenPorts; ++id) {
        DCB dcb;
        EXPECT_EQ(comm_.GetCommState(id, dcb), IE_NOPEN) << "nothing stays open";
    }
}

TEST_F(TermiosCommTest, ADeviceWithoutPermissionIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "TermiosCommTest-no-permission";
    std::ofstream(file) << "locked";
    // Without any permission bits the open itself fails, before the file's type can matter, so a
    // regular file is enough to tell IE_ACCESS from IE_HARDWARE.
    chmod(file.c_str(), 0);
    comm_.SetDevicePath(1, file.string());
    EXPECT_EQ(OpenCom1(), IE_ACCESS);
    std::filesystem::remove(file);
}

TEST_F(TermiosCommTest, NamesOtherThanCom1ToCom4AreBadIds) {
    // COM10 must not be taken for COM1 with something after it, COM has no digit to read, and com1
    // shows that case counts.
    for (const char* name : {"COM0", "COM5", "COM9", "COM10", "COM", "com1", "LPT1", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(comm_.OpenComm(name, 2048, 1024), IE_BADID);
    }
    EXPECT_EQ(comm_.OpenComm(nullptr, 2048, 1024), IE_BADID);
}

// A pty takes the break and shows nothing of it at the master (no packet-mode flag, no byte
// for it): what can be seen is that the call succeeds and the bytes around it keep their order.
TEST_F(TermiosCommTest, SendBreakSucceedsAfterTheBytesWrittenBefore) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    EXPECT_EQ(comm_.WriteComm(id, Bytes("before"), 6), 6);
    EXPECT_EQ(comm_.SendBreak(id), 0);
    EXPECT_EQ(comm_.WriteComm(id, Bytes("after"), 5), 5);
    EXPECT_EQ(line_.Receive(11), "beforeafter");
    EXPECT_EQ(comm_.GetCommError(id, nullptr), 0) << "no error on the port for it";
}

TEST_F(TermiosCommTest, IdsThatAreNotOpenDoNothing) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    line_.Send("q");
    ASSERT_EQ(WaitForQueued(id, 1), 1);

    // Negative ids, the first id past the end and one far beyond it; the loop below adds the ids
    // in range that have no open port.
    std::vector<std::int16_t> notOpen = {-1, -2, SHRT_MIN, TermiosComm::kMaxOpenPorts, 100};
    for (std::int16_t other = 0; other < TermiosComm::kMaxOpenPorts; ++other)
        if (other != id) notOpen.push_back(other);

    for (const std::int16_t bad : notOpen) {
        SCOPED_TRACE(bad);
        std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_LT(comm_.WriteComm(bad, Bytes("lost"), 4), 0);
        EXPECT_LT(comm_.ReadComm(bad, buffer, 4), 0);
        EXPECT_EQ(buffer[0], 0xEE);
        // The counts start at 7 to show that a bad id still gets a zeroed status. GetCommState
        // differs: on a bad id it must leave the caller's DCB as it was.
        COMSTAT stat{.cbInQue = 7, .cbOutQue = 7};
        EXPECT_LT(comm_.GetCommError(bad, &stat), 0);
        EXPECT_EQ(stat.cbInQue, 0);
        DCB dcb{.BaudRate = 1200};
        EXPECT_LT(comm_.GetCommState(bad, dcb), 0);
        EXPECT_EQ(dcb.BaudRate, 1200u);
        EXPECT_LT(comm_.SetCommState(DCB{.Id = bad, .BaudRate = 300}), 0);
        EXPECT_LT(comm_.FlushComm(bad, kReceiveQueue), 0);
        EXPECT_EQ(comm_.SendBreak(bad), IE_NOPEN);
        EXPECT_LT(comm_.CloseComm(bad), 0);
    }

    // The open port saw none of it.
    COMSTAT stat;
    EXPECT_EQ(comm_.GetCommError(id, &stat), 0);
    // The byte sent at the start is still queued, so none of the bad reads or flushes reached the
    // open port.
    EXPECT_EQ(stat.cbInQue, 1);
    DCB state;
    EXPECT_EQ(comm_.GetCommState(id, state), 0);
    EXPECT_EQ(state.BaudRate, 9600u);
    EXPECT_EQ(comm_.WriteComm(id, Bytes("Z"), 1), 1);
    EXPECT_EQ(line_.Receive(1), "Z");

    // And a port once closed is not open any more.
    EXPECT_EQ(comm_.CloseComm(id), 0);
    EXPECT_LT(comm_.WriteComm(id, Bytes("x"), 1), 0);
    EXPECT_LT(comm_.CloseComm(id), 0);
}

TEST_F(TermiosCommTest, AfterTheFarEndClosesReadsFailAndDeliverNothing) {
    const std::int16_t id = OpenCom1();
    ASSERT_GE(id, 0);
    line_.CloseMaster();

    std::uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Must be negative and not 0, since 0 is the answer for a line on which nothing has arrived.
    // Closing the port still has to succeed after the hang-up.
    EXPECT_LT(comm_.ReadComm(id, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_LT(comm_.WriteComm(id, Bytes("x"), 1), 0);
    EXPECT_EQ(comm_.CloseComm(id), 0);
}

} // namespace
