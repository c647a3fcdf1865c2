// File transfers between the program and lrzsz (sb, sx, rb, rx), in both directions and both
// protocols, the files compared byte for byte. The program runs on the fake host with the real
// serial driver on a pseudo-terminal; its clock is advanced in 50 ms steps while the peer works in
// real time.
//
// The line is two pseudo-terminals joined master to master, as a null-modem cable joins two
// serial ports: the program has one tty, the peer the other, each with line settings of its own.
// (A peer run on the master of the program's own pty would share the program's line settings:
// lrzsz sets its tty at start, and through a master that changes the program's side.)
#include "app/MenuResource.h"
#include "app/TermApp.h"
#include "platform/fake/FakeHost.h"
#include "platform/posix/TermiosComm.h"
#include "support/TempDir.h"
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Every transfer here takes well under a second; this bound only ends a hung one.
constexpr auto kRunLimit = std::chrono::seconds(20);
// A peer that has ended leaves the program this long to finish its side.
constexpr auto kAfterPeerLimit = std::chrono::seconds(2);
// The longest a step waits for the line when nothing moves. The program's clock then runs at
// most 5 times faster than real time, so its 30-second give-up cannot strike a peer that is
// merely slow to start.
constexpr int kIdleWaitMs = 10;

constexpr std::uint8_t kPadByte = 0x1A; // what both sides fill a last block with

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// size bytes, random, starting with the bytes a line or a protocol might take for itself (CAN,
// XON, XOFF, the start bytes, the CP/M end-of-file mark 0x1A, the 8-bit XON/XOFF) and ending
// with 0x1A, so that even a short file carries them and a cut by length has a real 0x1A to keep.
std::string TestBytes(std::size_t size, unsigned seed) {
    static constexpr std::uint8_t kTouchy[] = {0x18, 0x18, 0x11, 0x13, 0x1A, 0x00, 0xFF,
                                               0x01, 0x02, 0x04, 0x06, 0x15, 0x43, 0x0D,
                                               0x0A, 0x7F, 0x80, 0x91, 0x93, 0x18};
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i < sizeof kTouchy ? kTouchy[i] : random() & 0xFF);
    if (size > sizeof kTouchy) bytes[size - 1] = char(kPadByte);
    return bytes;
}

// The file's own bytes, followed only by padding, up to a multiple of the block size.
::testing::AssertionResult IsPaddedCopy(const std::string& received, const std::string& original,
                                        std::size_t blockSize) {
    if (received.size() < original.size() || received.compare(0, original.size(), original) != 0)
        return ::testing::AssertionFailure()
               << "received " << received.size() << " bytes that do not start with the "
               << original.size() << " sent";
    const std::string padding = received.substr(original.size());
    if (padding.find_first_not_of(char(kPadByte)) != std::string::npos)
        return ::testing::AssertionFailure() << "the bytes behind the file are not all 0x1A";
    if (received.size() % 128 != 0 || padding.size() >= blockSize)
        return ::testing::AssertionFailure() << received.size() << " bytes for " << original.size()
                                             << " in blocks of " << blockSize;
    return ::testing::AssertionSuccess();
}

// The CRC of the protocols, bit by bit: the transcript checks blocks without the program's code.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = std::uint16_t(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// One stretch of the line's bytes, read as the protocol's bytes and blocks.
std::string DescribeBytes(const std::string& text) {
    constexpr int kMaxTokens = 24;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string out;
    int tokens = 0;
    for (std::size_t i = 0; i < text.size(); ++tokens) {
        if (tokens == kMaxTokens) {
            out += " ... (" + std::to_string(text.size() - i) + " more bytes)";
            break;
        }
        const std::uint8_t b = bytes[i];
        const std::size_t length = b == 0x01 ? 133 : b == 0x02 ? 1029 : 0;
        char token[48];
        if (length != 0 && i + length <= text.size() &&
            bytes[i + 2] == std::uint8_t(~bytes[i + 1])) {
            const std::uint16_t crc = Crc16(bytes + i + 3, length - 5);
            const bool good =
                bytes[i + length - 2] == crc >> 8 && bytes[i + length - 1] == (crc & 0xFF);
            std::snprintf(token, sizeof token, " %s#%u%s", b == 0x01 ? "SOH" : "STX",
                          unsigned(bytes[i + 1]), good ? "" : "(bad CRC)");
            i += length;
        } else {
            const char* name = b == 0x01   ? "SOH"
                               : b == 0x02 ? "STX"
                               : b == 0x04 ? "EOT"
                               : b == 0x06 ? "ACK"
                               : b == 0x15 ? "NAK"
                               : b == 0x18 ? "CAN"
                               : b == 'C'  ? "C"
                                           : nullptr;
            if (name)
                std::snprintf(token, sizeof token, " %s", name);
            else
                std::snprintf(token, sizeof token, " %02X", unsigned(b));
            ++i;
        }
        out += token;
    }
    return out;
}

// The program's comm driver: every call goes to the real one, and the bytes read and written
// are kept in the order they passed, so that a failed transfer can be read off the line.
class LineTranscript : public CommDriver {
public:
    explicit LineTranscript(CommDriver& driver) : driver_(driver) {}

    std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                          std::uint16_t transmitQueue) override {
        return driver_.OpenComm(name, receiveQueue, transmitQueue);
    }
    int CloseComm(std::int16_t id) override { return driver_.CloseComm(id); }
    int GetCommState(std::int16_t id, DCB& dcb) override { return driver_.GetCommState(id, dcb); }
    int SetCommState(const DCB& dcb) override { return driver_.SetCommState(dcb); }
    int GetCommError(std::int16_t id, COMSTAT* stat) override {
        return driver_.GetCommError(id, stat);
    }
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override {
        const int got = driver_.ReadComm(id, buffer, count);
        if (got > 0) Add(false, buffer, got, "");
        return got;
    }
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override {
        const int put = driver_.WriteComm(id, bytes, count);
        Add(true, bytes, put > 0 ? put : 0,
            put == count
                ? ""
                : " [only " + std::to_string(put) + " of " + std::to_string(count) + " taken]");
        return put;
    }
    int FlushComm(std::int16_t id, int queue) override {
        runs_.push_back({true, {}, queue == kReceiveQueue ? " [receive queue flushed]" : ""});
        return driver_.FlushComm(id, queue);
    }

    // The runs of bytes each way, decoded: the first few and the last ones.
    std::string Describe() const {
        constexpr std::size_t kFirst = 12, kLast = 40;
        std::string out;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            if (i == kFirst && runs_.size() > kFirst + kLast) {
                out += "  ...\n";
                i = runs_.size() - kLast;
            }
            out += runs_[i].fromProgram ? "  program>" : "  peer>   ";
            out += DescribeBytes(runs_[i].bytes) + runs_[i].note + "\n";
        }
        return out;
    }

private:
    struct Run {
        bool fromProgram;
        std::string bytes;
        std::string note;
    };
    // Bytes that follow bytes of the same way join their run.
    void Add(bool fromProgram, const std::uint8_t* bytes, int count, const std::string& note) {
        if (runs_.empty() || runs_.back().fromProgram != fromProgram || !runs_.back().note.empty())
            runs_.push_back({fromProgram, {}, {}});
        runs_.back().bytes.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
        runs_.back().note = note;
    }

    CommDriver& driver_;
    std::vector<Run> runs_;
};

// Two pseudo-terminals joined master to master. What a program writes to one tty is read from
// the other; Pass moves the bytes, so the line moves only while the test runs it.
class NullModem {
public:
    NullModem() {
        for (End& end : ends_) {
            char name[256];
            if (openpty(&end.master, &end.slave, name, nullptr, nullptr) != 0) return;
            end.device = name;
            // Raw from the start, as a serial port set up for a transfer: no echo, no line
            // editing, before either program sets it.
            termios settings{};
            tcgetattr(end.slave, &settings);
            cfmakeraw(&settings);
            tcsetattr(end.slave, TCSANOW, &settings);
            fcntl(end.master, F_SETFL, fcntl(end.master, F_GETFL) | O_NONBLOCK);
            fcntl(end.master, F_SETFD, FD_CLOEXEC);
            fcntl(end.slave, F_SETFD, FD_CLOEXEC);
        }
    }
    ~NullModem() {
        for (End& end : ends_) {
            if (end.master >= 0) close(end.master);
            if (end.slave >= 0) close(end.slave);
        }
    }
    NullModem(const NullModem&) = delete;
    NullModem& operator=(const NullModem&) = delete;

    bool Ready() const { return ends_[1].slave >= 0; }
    // The tty of one end, by path (the program opens it) and as an open descriptor (a peer's
    // standard input and output).
    const std::string& Device(int end) const { return ends_[end].device; }
    int Tty(int end) const { return ends_[end].slave; }

    // Moves what each side has written across to the other; never blocks.
    void Pass() {
        for (bool moved = true; moved;) {
            moved = false;
            for (int from = 0; from < 2; ++from) {
                End& source = ends_[from];
                const int target = ends_[1 - from].master;
                if (source.pending.size() < kMaxPending) {
                    char buffer[4096];
                    const ssize_t got = read(source.master, buffer, sizeof buffer);
                    if (got > 0) source.pending.append(buffer, std::size_t(got));
                }
                if (source.pending.empty()) continue;
                const ssize_t put = write(target, source.pending.data(), source.pending.size());
                if (put > 0) {
                    source.pending.erase(0, std::size_t(put));
                    moved = true;
                }
            }
        }
    }

    // Waits at most ms for something to do: bytes written by either side, bytes the line could
    // not take yet, or bytes waiting unread on the program's tty (end 0).
    void Wait(int ms) const {
        pollfd watch[3] = {{ends_[0].master, POLLIN, 0},
                           {ends_[1].master, POLLIN, 0},
                           {ends_[0].slave, POLLIN, 0}};
        for (int from = 0; from < 2; ++from)
            if (!ends_[from].pending.empty()) watch[1 - from].events |= POLLOUT;
        poll(watch, 3, ms);
    }

private:
    // A side that stops reading holds up the other side's bytes from this many on.
    static constexpr std::size_t kMaxPending = 65536;

    struct End {
        int master = -1;
        int slave = -1;
        std::string device;
        std::string pending; // read from this end's master, not yet taken by the other's
    };
    End ends_[2];
};

// An lrzsz program on a tty: standard input and output on it, standard error into a log, in a
// directory of its own, in a session of its own (so it has no controlling terminal to find).
// Killed at the end if it is still running.
class PeerProcess {
public:
    PeerProcess(std::vector<std::string> args, int tty, const std::string& directory,
                std::string log)
        : log_(std::move(log)) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, tty, 0);
        posix_spawn_file_actions_adddup2(&actions, tty, 1);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        command_ = args[0];
        for (std::size_t i = 1; i < args.size(); ++i)
            command_ += " " + args[i];
    }
    ~PeerProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Ended() {
        if (pid_ > 0 && !ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_ || pid_ <= 0;
    }
    bool Succeeded() {
        return Ended() && pid_ > 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }
    std::string Describe() {
        std::string end = !Started()           ? "did not start"
                          : !Ended()           ? "still running"
                          : WIFEXITED(status_) ? "exit " + std::to_string(WEXITSTATUS(status_))
                                               : "signal " + std::to_string(WTERMSIG(status_));
        return command_ + ": " + end + "\n" + ReadAll(log_);
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string log_;
    std::string command_;
};

// The program on end 0 of the line, lrzsz on end 1. The program's current directory is the
// directory "kvtw" (YMODEM downloads land there, uploads are taken from there), the peer works in
// "peer".
class LrzszTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.Ready()) << "no pseudo-terminals";
        std::filesystem::create_directories(ProgramSide(""));
        std::filesystem::create_directories(PeerSide(""));
        std::filesystem::current_path(ProgramSide(""));
    }
    void TearDown() override {
        if (!HasFailure()) return;
        std::string report = "--- the line, as the program saw it:\n" + transcript.Describe();
        for (auto& peer : peers)
            report += "--- " + peer->Describe();
        for (const HostCall& box : host.CallsOf(HostCall::Kind::MessageBox))
            report += "--- message box: " + box.text + "\n";
        std::fputs(report.c_str(), stdout);
    }

    std::string ProgramSide(const std::string& name) const { return dir / ("kvtw/" + name); }
    std::string PeerSide(const std::string& name) const { return dir / ("peer/" + name); }

    // Starts the program with its COM1 on end 0 of the line and the given lines of the
    // profile's [COMMUNICATIONS] section.
    void StartProgram(const std::string& communications = "") {
        dir.Write("program/quv.clr", std::string(28000, '\0'));
        dir.Write("program/kvtw.INI", "[COMMUNICATIONS]\n" + communications);
        comm.SetDevicePath(1, line.Device(0));
        app.Records.Paths.ProfilePath = dir / "program/kvtw.INI";
        app.Records.Paths.ProgramDirectory = dir / "program";
        app.Records.State.InitModem = false; // nothing but the transfer on the line
        app.Start("");
        ASSERT_GE(app.Records.State.PortId, 0) << "COM1 did not open on " << line.Device(0);
        ASSERT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    }

    // Runs lrzsz with args on the end of the line given.
    void StartPeer(std::vector<std::string> args, int end = 1) {
        const std::string log = dir / (args[0] + std::to_string(peers.size()) + ".log");
        peers.push_back(
            std::make_unique<PeerProcess>(std::move(args), line.Tty(end), PeerSide(""), log));
        ASSERT_TRUE(peers.back()->Started()) << peers.back()->Describe();
    }

    // Gives the menu command that starts a transfer, the file dialog (if one opens) answered
    // with path.
    void Command(unsigned protocol, unsigned transfer, const std::string& path = "") {
        host.ScriptFileDialog([path](FakeHost&, std::string& chosen) {
            chosen = path;
            return true;
        });
        app.MainWindow().WMCommand(protocol);
        app.MainWindow().WMCommand(transfer);
        ASSERT_TRUE(app.Records.State.TransferActive) << "the transfer did not start";
    }

    // Runs the line and the program's clock, a 50 ms step at a time, until the transfer has
    // ended and every peer has exited, or a real-time bound passes. True when all ended.
    bool Run() {
        const auto limit = Clock::now() + kRunLimit;
        std::optional<Clock::time_point> peersEnded;
        for (;;) {
            bool allEnded = true;
            for (auto& peer : peers)
                allEnded = peer->Ended() && allEnded;
            const bool transferring = app.Records.State.TransferActive;
            if (allEnded && !transferring) return true;
            if (allEnded && !peersEnded) peersEnded = Clock::now();
            const auto now = Clock::now();
            if (now > limit || (peersEnded && now > *peersEnded + kAfterPeerLimit)) return false;
            line.Pass();
            host.Advance(Receiver::kStepIntervalMs);
            line.Pass();
            line.Wait(kIdleWaitMs);
        }
    }

    // The transfer ended on both sides, the peer content, the program without a message.
    void ExpectCleanEnd(bool ended) {
        EXPECT_TRUE(ended) << "the transfer did not end within the time bound";
        EXPECT_FALSE(app.Records.State.TransferActive);
        for (auto& peer : peers)
            EXPECT_TRUE(peer->Succeeded()) << peer->Describe();
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
        EXPECT_EQ(host.WindowText(), kProgramCaption);
    }

    TempDir dir;
    CurrentDirectoryGuard keep;
    NullModem line;
    FakeHost host{FakeHost::TestFont()};
    TermiosComm comm;
    LineTranscript transcript{comm};
    TTermApp app{host, transcript};
    std::vector<std::unique_ptr<PeerProcess>> peers;
};

// One file's transfer: the lrzsz program with its options, the file's size, and whether the
// program's port is set for XON/XOFF flow control (the transfer must take it off the port, or
// the file's XON and XOFF bytes would never arrive).
struct FileCase {
    std::vector<std::string> peer;
    std::size_t size;
    bool xonXoff = false;
};

std::string CaseName(const ::testing::TestParamInfo<FileCase>& info) {
    std::string name;
    for (const std::string& word : info.param.peer)
        if (word != "-q")
            for (char c : word)
                if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + "_" + std::to_string(info.param.size) + (info.param.xonXoff ? "_xonxoff" : "");
}

class LrzszFileTransfer : public LrzszTransfer, public ::testing::WithParamInterface<FileCase> {
protected:
    void StartWithFile(const FileCase& c) { StartProgram(c.xonXoff ? "FlowControl=X\n" : ""); }
};

constexpr std::size_t k70KiB = 70 * 1024; // 560 blocks of 128 bytes: past block 255 twice
// 300 blocks of 1024 bytes: past block 255 in the program's 1K blocks.
constexpr std::size_t k300KiB = 300 * 1024;

// sb: a YMODEM batch of one file; the program writes it into its current directory, cut to
// the header's length, under the name sent.
using YmodemDownload = LrzszFileTransfer;
TEST_P(YmodemDownload, FileArrivesWhole) {
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithFile(c));
    const std::string original = TestBytes(c.size, unsigned(c.size));
    const std::string name = "d" + std::to_string(c.size) + ".bin";
    std::vector<std::string> args = c.peer;
    args.push_back(dir.Write("peer/" + name, original));
    ASSERT_NO_FATAL_FAILURE(StartPeer(args));
    ASSERT_NO_FATAL_FAILURE(Command(MenuId::Ymodem, MenuId::Download));
    ExpectCleanEnd(Run());
    EXPECT_TRUE(ReadAll(ProgramSide(name)) == original) << ReadAll(ProgramSide(name)).size();
}
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, YmodemDownload,
    ::testing::Values(FileCase{{"sb", "-q"}, 0}, FileCase{{"sb", "-q"}, 1},
                      FileCase{{"sb", "-q"}, 127}, FileCase{{"sb", "-q"}, 128},
                      FileCase{{"sb", "-q"}, 1000}, FileCase{{"sb", "-q"}, 1025},
                      FileCase{{"sb", "-q"}, k70KiB}, FileCase{{"sb", "-q", "-k"}, 1024},
                      FileCase{{"sb", "-q", "-k"}, 1025}, FileCase{{"sb", "-q", "-k"}, 3000, true},
                      FileCase{{"sb", "-q", "-k"}, k300KiB}),
    CaseName);

// sx: one file into the path chosen in the file dialog; XMODEM knows no length, so the file
// keeps the sender's padding of its last block.
using XmodemDownload = LrzszFileTransfer;
TEST_P(XmodemDownload, FileArrivesWithThePeersPadding) {
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithFile(c));
    const std::string original = TestBytes(c.size, unsigned(c.size));
    std::vector<std::string> args = c.peer;
    args.push_back(dir.Write("peer/x.bin", original));
    ASSERT_NO_FATAL_FAILURE(StartPeer(args));
    const std::string target = ProgramSide("received.bin");
    ASSERT_NO_FATAL_FAILURE(Command(MenuId::Xmodem, MenuId::Download, target));
    ExpectCleanEnd(Run());
    const bool longBlocks = c.peer.back() == "-k";
    EXPECT_TRUE(IsPaddedCopy(ReadAll(target), original, longBlocks ? 1024 : 128));
}
INSTANTIATE_TEST_SUITE_P(Lrzsz, XmodemDownload,
                         ::testing::Values(FileCase{{"sx", "-q"}, 1}, FileCase{{"sx", "-q"}, 128},
                                           FileCase{{"sx", "-q"}, 1000},
                                           FileCase{{"sx", "-q", "-k"}, 1025},
                                           FileCase{{"sx", "-q", "-k"}, 3000, true},
                                           FileCase{{"sx", "-q", "-k"}, k70KiB}),
                         CaseName);

// rb: the program sends the file chosen in the file dialog; the peer stores it under the short
// name from the header block, cut to the header's length.
using YmodemUpload = LrzszFileTransfer;
TEST_P(YmodemUpload, FileArrivesWholeUnderItsShortName) {
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithFile(c));
    const std::string original = TestBytes(c.size, unsigned(c.size));
    const std::string source = dir.Write("kvtw/uploadedfile.data", original);
    ASSERT_NO_FATAL_FAILURE(StartPeer(c.peer));
    ASSERT_NO_FATAL_FAILURE(Command(MenuId::Ymodem, MenuId::Upload, source));
    ExpectCleanEnd(Run());
    EXPECT_TRUE(ReadAll(PeerSide("uploaded.dat")) == original)
        << ReadAll(PeerSide("uploaded.dat")).size();
}
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, YmodemUpload,
    ::testing::Values(FileCase{{"rb", "-q"}, 0},
                      FileCase{{"strace", "-f", "-tt", "-o", "/tmp/lz/st.log", "rb", "-q"}, 1},
                      FileCase{{"rb", "-q"}, 1024}, FileCase{{"rb", "-q"}, 1025},
                      FileCase{{"rb", "-q"}, 3000, true}, FileCase{{"rb", "-q"}, k300KiB}),
    CaseName);

// rx: the peer writes every data field it receives, so the file keeps the program's padding
// up to a multiple of 1024 bytes.
using XmodemUpload = LrzszFileTransfer;
TEST_P(XmodemUpload, FileArrivesWithTheProgramsPadding) {
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithFile(c));
    const std::string original = TestBytes(c.size, unsigned(c.size));
    const std::string source = dir.Write("kvtw/up.bin", original);
    std::vector<std::string> args = c.peer;
    args.push_back(PeerSide("out.bin"));
    ASSERT_NO_FATAL_FAILURE(StartPeer(args));
    ASSERT_NO_FATAL_FAILURE(Command(MenuId::Xmodem, MenuId::Upload, source));
    ExpectCleanEnd(Run());
    const std::string received = ReadAll(PeerSide("out.bin"));
    EXPECT_TRUE(IsPaddedCopy(received, original, 1024));
    EXPECT_EQ(received.size() % 1024, 0u);
}
INSTANTIATE_TEST_SUITE_P(Lrzsz, XmodemUpload,
                         ::testing::Values(FileCase{{"rx", "-q"}, 1}, FileCase{{"rx", "-q"}, 1024},
                                           FileCase{{"rx", "-q"}, 3000, true}),
                         CaseName);

TEST_F(LrzszTransfer, YmodemBatchOfTwoFiles) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string first = TestBytes(1025, 1), second = TestBytes(127, 2);
    ASSERT_NO_FATAL_FAILURE(StartPeer(
        {"sb", "-q", dir.Write("peer/first.bin", first), dir.Write("peer/second.txt", second)}));
    ASSERT_NO_FATAL_FAILURE(Command(MenuId::Ymodem, MenuId::Download));
    ExpectCleanEnd(Run());
    EXPECT_TRUE(ReadAll(ProgramSide("first.bin")) == first);
    EXPECT_TRUE(ReadAll(ProgramSide("second.txt")) == second);
}

// The baseline: lrzsz to itself over the same line, no program in between.
TEST_F(LrzszTransfer, LrzszToItselfOnTheSameLine) {
    const std::string original = TestBytes(3000, 3);
    const std::string source = dir.Write("source/self.bin", original);
    ASSERT_NO_FATAL_FAILURE(StartPeer({"rb", "-q"}, 0));
    ASSERT_NO_FATAL_FAILURE(StartPeer({"sb", "-q", "-k", source}, 1));
    EXPECT_TRUE(Run());
    for (auto& peer : peers)
        EXPECT_TRUE(peer->Succeeded()) << peer->Describe();
    EXPECT_TRUE(ReadAll(PeerSide("self.bin")) == original);
}
} // namespace
