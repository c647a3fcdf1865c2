// File transfers between the program and lrzsz (sb, sx, rb, rx), in both directions and both
// protocols, the files compared byte for byte. The program runs on the fake host with the real
// serial driver on a pseudo-terminal; its clock is advanced in 50 ms steps while the peer works
// in real time.
//
// The program and the peer each have a pseudo-terminal of their own, the test carrying the bytes
// between them, as a null-modem cable joins two serial ports: each side keeps line settings of
// its own. (A peer given the master of the program's pty would share the program's settings:
// lrzsz sets its tty at start, and through a master that changes the program's side.)
//
// lrzsz's receivers wait for a second of quiet line twice after each file's EOT, so the cases of
// a table run side by side, each on a line of its own.
#include "app/MenuResource.h"
#include "app/TermApp.h"
#include "common/Caption.h"
#include "lines/serial/TermiosComm.h"
#include "platform/fake/FakeHost.h"
#include "support/ForwardingComm.h"
#include "support/ProgramFiles.h"
#include "support/RawPty.h"
#include "support/SpawnedProgram.h"
#include "support/TempDir.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Every table here ends in a few seconds; this bound only ends a hung transfer.
constexpr auto kRunLimit = std::chrono::seconds(20);
// A peer that has ended leaves the program this long to finish its side.
constexpr auto kAfterPeerLimit = std::chrono::seconds(2);
// While its line is quiet the program steps (one step of its clock) this often in real time, so its
// clock keeps to real time while it waits: its repeats and give-ups come when they would on a
// real line, never inside a peer's own quiet times (rb waits for a quiet second before it takes
// an EOT). With bytes waiting it steps at once.
constexpr auto kIdleStep = std::chrono::milliseconds(Receiver::kStepIntervalMs);

constexpr std::uint8_t kPadByte = 0x1A; // what both sides fill a last block with
// What a file holds that takes a download's name before the download.
constexpr const char* kTakenContents = "was here first";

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
class LineTranscript : public ForwardingComm {
public:
    using ForwardingComm::ForwardingComm;

    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override {
        const int got = ForwardingComm::ReadComm(id, buffer, count);
        if (got > 0) Add(false, buffer, got, "");
        return got;
    }
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override {
        const int put = ForwardingComm::WriteComm(id, bytes, count);
        Add(true, bytes, put > 0 ? put : 0,
            put == count
                ? ""
                : " [only " + std::to_string(put) + " of " + std::to_string(count) + " taken]");
        return put;
    }
    int FlushComm(std::int16_t id, int queue) override {
        runs_.push_back(
            {true,
             {},
             queue == kReceiveQueue ? " [receive queue flushed]" : " [transmit queue flushed]"});
        return ForwardingComm::FlushComm(id, queue);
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

    std::vector<Run> runs_;
};

// The line between two programs: the test moves the bytes (Pass), so the line runs only while
// the test runs it. Each end is a pseudo-terminal, raw from the start, the program reading from
// its tty as from a serial port. The program under test also writes to its tty (its driver
// opens it by path); lrzsz writes into a pipe, for two habits of lrzsz that assume a serial
// line:
// - It ends by writing its last ACK, draining its tty's output and flushing both its queues.
//   A pty's output drains at once, and flushing it throws away what the other end has not read
//   yet: that ACK. On a serial port the ACK would be on the wire; in the pipe it is kept.
// - Right after each request (C, ACK, NAK) it flushes its unread input, sure that no answer can
//   be back yet. On this line one can, so bytes towards lrzsz take kLineDelay to arrive.
class TestLine {
public:
    // lrzsz flushes within microseconds of its write; this leaves it ample time and is still
    // short (at 38400 baud a byte alone takes 0.26 ms).
    static constexpr auto kLineDelay = std::chrono::milliseconds(2);

    enum class Kind { Program, Lrzsz };

    TestLine(Kind first, Kind second) {
        const Kind kinds[2] = {first, second};
        for (int i = 0; i < 2; ++i)
            if (!Open(ends_[i], kinds[i])) return;
        ready_ = true;
    }
    ~TestLine() {
        for (End& end : ends_)
            for (int fd : {end.master, end.slave, end.output, end.outputForPeer})
                if (fd >= 0) close(fd);
    }
    TestLine(const TestLine&) = delete;
    TestLine& operator=(const TestLine&) = delete;

    bool Ready() const { return ready_; }
    // The tty of an end, for the program to open.
    const std::string& Device(int end) const { return ends_[end].device; }
    // An lrzsz end's standard input and output.
    int PeerInput(int end) const { return ends_[end].slave; }
    int PeerOutput(int end) const { return ends_[end].outputForPeer; }

    // Puts bytes on the line towards an end, as if the other end had written them.
    void Send(int end, std::string bytes) {
        ends_[end].inbound.push_back({Clock::now(), std::move(bytes)});
        Pass();
    }

    // Moves what each end has written towards the other, and delivers what is due; never
    // blocks.
    void Pass() {
        const auto now = Clock::now();
        for (int from = 0; from < 2; ++from) {
            End& target = ends_[1 - from];
            char buffer[4096];
            for (ssize_t got; (got = read(ends_[from].output, buffer, sizeof buffer)) > 0;)
                target.inbound.push_back(
                    {now + (target.kind == Kind::Lrzsz ? kLineDelay : Clock::duration::zero()),
                     std::string(buffer, std::size_t(got))});
        }
        for (End& end : ends_) {
            while (!end.inbound.empty() && end.inbound.front().due <= now) {
                std::string& bytes = end.inbound.front().bytes;
                const ssize_t put = write(end.master, bytes.data(), bytes.size());
                if (put <= 0) break; // the tty is full; the rest waits
                bytes.erase(0, std::size_t(put));
                if (bytes.empty()) end.inbound.pop_front();
            }
        }
    }

    // Adds what can end a wait for the line: bytes written by either end, bytes waiting unread
    // on the program's tty; and brings wake forward to when the next bytes fall due.
    void Watch(std::vector<pollfd>& fds, Clock::time_point& wake) const {
        for (const End& end : ends_) {
            fds.push_back({end.output, POLLIN, 0});
            if (end.kind == Kind::Program) fds.push_back({end.slave, POLLIN, 0});
            if (!end.inbound.empty()) wake = std::min(wake, end.inbound.front().due);
        }
    }

    // Whether bytes wait unread on the tty of the program at end 0.
    bool ProgramHasInput() const {
        pollfd watch{ends_[0].slave, POLLIN, 0};
        return poll(&watch, 1, 0) > 0;
    }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    struct End {
        Kind kind = Kind::Program;
        int master = -1;
        int slave = -1;
        std::string device;
        int output = -1;        // what the end's program wrote: the master, or the pipe
        int outputForPeer = -1; // the pipe's other end, lrzsz's standard output
        std::deque<Chunk> inbound;
    };

    static bool Open(End& end, Kind kind) {
        end.kind = kind;
        if (!OpenRawPty(end.master, end.slave, end.device)) return false;
        end.output = end.master;
        if (kind == Kind::Lrzsz) {
            int pipeFds[2];
            if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
            end.output = pipeFds[0];
            end.outputForPeer = pipeFds[1];
            fcntl(end.output, F_SETFL, fcntl(end.output, F_GETFL) | O_NONBLOCK);
        }
        return true;
    }

    End ends_[2];
    bool ready_ = false;
};

// An lrzsz program on its end of the line, standard error into a log, in a directory of its
// own, in a session of its own (so it has no controlling terminal to find). Killed at the end if
// it is still running.
class PeerProcess {
public:
    PeerProcess(std::vector<std::string> args, int input, int output, const std::string& directory,
                std::string log)
        : pid_(SpawnWithLines(args, input, output, directory, log)), log_(std::move(log)) {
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

// Waits until a watched descriptor is ready or wake comes.
void WaitFor(std::vector<pollfd>& fds, Clock::time_point wake) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    poll(fds.data(), fds.size(), int(std::max<long long>(0, left)));
}

// One transfer: the lrzsz command and its options, the sizes of its files (more than one: a
// YMODEM batch), and whether the program's port is set for XON/XOFF flow control (the transfer
// must take it off the port, or the file's XON and XOFF bytes would never arrive). The lrzsz
// program names the protocol and the direction: sb and sx send to the program, rb and rx
// receive from it.
struct TransferCase {
    std::vector<std::string> peer;
    std::vector<std::size_t> sizes;
    bool xonXoff = false;
    // sb: the files are sent under names with a blank in them ("s3 f0.bin").
    bool blankInNames = false;
    // sb: a file of each name is already in the downloads directory. It stays as it was, and
    // the download arrives under the first numbered name ("s3f0.1.bin").
    bool namesTaken = false;
};

// One transfer on a line of its own: the program on end 0, lrzsz on end 1, directories of their
// own under root: "program" (profile, map file), "files" (the program's files: uploads are
// taken from there, an XMODEM download goes there) and "peer" (lrzsz's working directory). A
// YMODEM download lands in the program's current directory, which all sessions share; the file
// names carry the session's index.
class TransferSession {
public:
    TransferSession(std::string root, std::string downloads, int index, TransferCase c)
        : root_(std::move(root)), downloads_(std::move(downloads)), index_(index),
          case_(std::move(c)) {
        for (const std::string& word : case_.peer)
            name_ += (name_.empty() ? "" : " ") + word;
        for (std::size_t size : case_.sizes)
            name_ += " " + std::to_string(size);
        if (case_.xonXoff) name_ += " with XON/XOFF";
        if (case_.blankInNames) name_ += ", names with a blank";
        if (case_.namesTaken) name_ += ", names taken";
    }

    const std::string& Name() const { return name_; }
    bool TransferActive() const { return app_.Records.State.TransferActive; }
    bool PeerEnded() { return peer_ && peer_->Ended(); }
    bool PeerSucceeded() { return peer_ && peer_->Succeeded(); }
    std::string Files(const std::string& name) const { return root_ + "/files/" + name; }
    std::string PeerFiles(const std::string& name) const { return root_ + "/peer/" + name; }

    // Writes the files, starts the program and lrzsz and gives the command.
    void Start() {
        ASSERT_TRUE(line_.Ready()) << "no pseudo-terminals";
        for (const char* part : {"/program", "/files", "/peer"})
            std::filesystem::create_directories(root_ + part);
        for (std::size_t k = 0; k < case_.sizes.size(); ++k)
            originals_.push_back(TestBytes(case_.sizes[k], unsigned(index_ * 8 + k)));
        ASSERT_NO_FATAL_FAILURE(StartProgram());

        std::vector<std::string> args = case_.peer;
        const std::string program = args[0];
        unsigned protocol = MenuId::Ymodem, command = MenuId::Download;
        std::string chosen;
        if (program == "sb" || program == "sx" || program == "sz") {
            for (std::size_t k = 0; k < originals_.size(); ++k) {
                sentNames_.push_back("s" + std::to_string(index_) +
                                     (case_.blankInNames ? " f" : "f") + std::to_string(k) +
                                     ".bin");
                args.push_back(PeerFiles(sentNames_.back()));
                std::ofstream(args.back(), std::ios::binary) << originals_[k];
                if (case_.namesTaken)
                    std::ofstream(downloads_ + "/" + sentNames_.back()) << kTakenContents;
            }
            if (program == "sx") {
                protocol = MenuId::Xmodem;
                chosen = Files("received.bin");
            }
        } else {
            command = MenuId::Upload;
            if (originals_.size() == 1 && program != "rz") {
                chosen = Files("uploadedfile.data");
                std::ofstream(chosen, std::ios::binary) << originals_.at(0);
            } else {
                // A batch: the files picked together in the dialog, one a line.
                for (std::size_t k = 0; k < originals_.size(); ++k) {
                    uploadNames_.push_back("up" + std::to_string(k) + ".bin");
                    std::ofstream(Files(uploadNames_.back()), std::ios::binary) << originals_[k];
                    chosen += (k ? "\n" : "") + Files(uploadNames_.back());
                }
            }
            if (program == "rx") {
                protocol = MenuId::Xmodem;
                args.push_back("out.bin"); // relative: lrzsz refuses absolute paths
            }
            // The receivers begin by reading the line clear for a second before their first
            // request; a byte already waiting ends that at once.
            line_.Send(1, "\r");
        }
        peer_ = std::make_unique<PeerProcess>(args, line_.PeerInput(1), line_.PeerOutput(1),
                                              root_ + "/peer", root_ + "/peer.log");
        ASSERT_TRUE(peer_->Started()) << peer_->Describe();
        // sz starts the download by itself: the program notices its start in the receive poll.
        if (program == "sz") return;

        host_.ScriptFileDialog([chosen](FakeHost&, std::string& path) {
            path = chosen;
            return true;
        });
        // rz asks for files by itself: the program opens the Upload dialog on its first frame.
        if (program == "rz") return;
        app_.MainWindow().WMCommand(protocol);
        app_.MainWindow().WMCommand(command);
        ASSERT_TRUE(TransferActive()) << "the transfer did not start";
    }

    // Moves the line, and steps the program when bytes wait for it or it has been idle
    // kIdleStep.
    void Step() {
        line_.Pass();
        const auto now = Clock::now();
        if (!line_.ProgramHasInput() && now < lastStep_ + kIdleStep) return;
        host_.Advance(Receiver::kStepIntervalMs);
        lastStep_ = now;
        line_.Pass();
    }

    void Watch(std::vector<pollfd>& fds, Clock::time_point& wake) const {
        line_.Watch(fds, wake);
        wake = std::min(wake, lastStep_ + kIdleStep);
    }

    // Both sides have finished, or the peer has, and the program had its time to follow.
    bool Ended() {
        if (!PeerEnded()) return false;
        if (!TransferActive()) return true;
        if (!peerEnded_) peerEnded_ = Clock::now();
        return Clock::now() > *peerEnded_ + kAfterPeerLimit;
    }

    // The transfer ended well on both sides and the files arrived.
    void Check() {
        EXPECT_FALSE(TransferActive()) << "the program's transfer did not end";
        EXPECT_TRUE(PeerSucceeded());
        EXPECT_EQ(host_.CountOf(HostCall::Kind::MessageBox), 0u);
        // The end says what was done (in the caption for a while: the line runs on after it).
        const TransferState& transfer = app_.MainWindow().Transfer;
        EXPECT_TRUE(transfer.Completed);
        const std::string said = transfer.Receiving ? "Received " : "Sent ";
        const std::string& result = app_.MainWindow().Transfers.ResultText();
        EXPECT_EQ(result.substr(0, said.size()), said) << result;
        const std::string& program = case_.peer[0];
        const bool longBlocks =
            std::find(case_.peer.begin(), case_.peer.end(), "-k") != case_.peer.end();
        if (program == "sb" || program == "sz") {
            // Cut to the header's length, under the name sent (numbered when it was taken).
            for (std::size_t k = 0; k < originals_.size(); ++k) {
                std::string path = downloads_ + "/" + sentNames_[k];
                if (case_.namesTaken) {
                    EXPECT_EQ(ReadAll(path), kTakenContents) << path << " was replaced";
                    path.insert(path.size() - 4, ".1"); // before ".bin"
                }
                EXPECT_TRUE(std::filesystem::exists(path)) << path;
                EXPECT_TRUE(ReadAll(path) == originals_[k])
                    << path << ": " << ReadAll(path).size() << " bytes";
            }
        } else if (program == "sx") {
            EXPECT_TRUE(std::filesystem::exists(Files("received.bin")));
            EXPECT_TRUE(IsPaddedCopy(ReadAll(Files("received.bin")), originals_[0],
                                     longBlocks ? 1024 : 128));
        } else if (program == "rb" || program == "rz") {
            // rb: under the short name the header block gives, cut to the header's length; rz:
            // under the whole name. A batch file by file.
            if (uploadNames_.empty()) {
                EXPECT_TRUE(std::filesystem::exists(PeerFiles("uploaded.dat")));
                const std::string received = ReadAll(PeerFiles("uploaded.dat"));
                EXPECT_TRUE(received == originals_[0]) << received.size() << " bytes";
            }
            for (std::size_t k = 0; k < uploadNames_.size(); ++k) {
                EXPECT_TRUE(std::filesystem::exists(PeerFiles(uploadNames_[k]))) << uploadNames_[k];
                const std::string received = ReadAll(PeerFiles(uploadNames_[k]));
                EXPECT_TRUE(received == originals_[k])
                    << uploadNames_[k] << ": " << received.size() << " bytes";
            }
        } else {
            // The program sends 1024-byte blocks, and rx keeps every byte of them.
            const std::string received = ReadAll(PeerFiles("out.bin"));
            EXPECT_TRUE(IsPaddedCopy(received, originals_[0], 1024));
            EXPECT_EQ(received.size() % 1024, 0u);
        }
    }

    // The line as the program saw it, how lrzsz ended and what it said, the program's messages.
    std::string Report() {
        std::string report = "--- " + name_ + ": the line, as the program saw it:\n" +
                             transcript_.Describe() + "--- " +
                             (peer_ ? peer_->Describe() : "lrzsz did not start\n");
        for (const HostCall& box : host_.CallsOf(HostCall::Kind::MessageBox))
            report += "--- message box: " + box.text + "\n";
        return report;
    }

private:
    void StartProgram() {
        app_.Records.Paths = MakeProgramDirectory(root_ + "/program");
        // A host's sz or rz starts its transfer by itself.
        std::ofstream(app_.Records.Paths.ProfilePath)
            << "[COMMUNICATIONS]\n"
            << (case_.xonXoff ? "FlowControl=X\n" : "") << "[TRANSFER]\nZmodemStart=Auto\n";
        comm_.SetDevicePath(1, line_.Device(0));
        app_.Records.State.InitModem = false; // nothing but the transfer on the line
        app_.Start("");
        ASSERT_GE(app_.Records.State.PortId, 0) << "COM1 did not open on " << line_.Device(0);
        ASSERT_EQ(host_.CountOf(HostCall::Kind::MessageBox), 0u);
    }

    std::string root_;
    std::string downloads_;
    int index_;
    TransferCase case_;
    std::string name_;
    std::vector<std::string> originals_;
    std::vector<std::string> sentNames_;
    std::vector<std::string> uploadNames_; // rb: the files of a batch upload
    TestLine line_{TestLine::Kind::Program, TestLine::Kind::Lrzsz};
    FakeHost host_{FakeHost::TestFont()};
    TermiosComm comm_;
    LineTranscript transcript_{comm_};
    TTermApp app_{host_, transcript_};
    std::unique_ptr<PeerProcess> peer_;
    Clock::time_point lastStep_ = Clock::now();
    std::optional<Clock::time_point> peerEnded_;
};

// Runs tables of transfers, side by side. The program's current directory is the test's
// directory "downloads".
class TransferWithLrzsz : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Downloads());
        std::filesystem::current_path(Downloads());
    }

    std::string Downloads() const { return dir / "downloads"; }

    TransferSession& Add(TransferCase c) {
        const int index = int(sessions.size());
        sessions.push_back(std::make_unique<TransferSession>(dir / ("s" + std::to_string(index)),
                                                             Downloads(), index, std::move(c)));
        return *sessions.back();
    }

    // Starts the sessions not yet started and runs all of them until condition holds or the
    // real-time bound passes.
    bool RunUntil(const std::function<bool()>& condition) {
        for (; started < sessions.size(); ++started) {
            SCOPED_TRACE(sessions[started]->Name());
            sessions[started]->Start();
            if (HasFatalFailure()) return false;
        }
        const auto limit = Clock::now() + kRunLimit;
        while (!condition()) {
            if (Clock::now() > limit) return false;
            std::vector<pollfd> fds;
            Clock::time_point wake = Clock::now() + kIdleStep;
            for (auto& session : sessions) {
                session->Step();
                session->Watch(fds, wake);
            }
            WaitFor(fds, wake);
        }
        return true;
    }

    // Runs every case to its end and checks each, with a report of the ones that failed.
    void RunAll(const std::vector<TransferCase>& cases) {
        for (const TransferCase& c : cases)
            Add(c);
        const bool ended = RunUntil([&] {
            return std::all_of(sessions.begin(), sessions.end(),
                               [](auto& session) { return session->Ended(); });
        });
        if (HasFatalFailure()) return;
        EXPECT_TRUE(ended) << "not every transfer ended within the time bound";
        for (auto& session : sessions) {
            SCOPED_TRACE(session->Name());
            const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int before = result->total_part_count();
            session->Check();
            if (result->total_part_count() > before) std::fputs(session->Report().c_str(), stdout);
        }
    }

    TempDir dir;
    CurrentDirectoryGuard keep;
    std::vector<std::unique_ptr<TransferSession>> sessions;
    std::size_t started = 0;
};

constexpr std::size_t k70KiB = 70 * 1024; // 560 blocks of 128 bytes: past block 255 twice
// 300 blocks of 1024 bytes: past block 255 with 1K blocks.
constexpr std::size_t k300KiB = 300 * 1024;

// sb: YMODEM batches. sb sends 128-byte blocks, with -k 1024-byte blocks (128-byte ones for a
// short rest).
TEST_F(TransferWithLrzsz, YmodemDownloadsArriveWholeUnderTheirNames) {
    RunAll({
        {{"sb", "-q"}, {0}},
        {{"sb", "-q"}, {1}},
        {{"sb", "-q"}, {127}},
        {{"sb", "-q"}, {128}},
        {{"sb", "-q"}, {1000}},
        {{"sb", "-q"}, {1025}},
        {{"sb", "-q"}, {k70KiB}},
        {{"sb", "-q", "-k"}, {1024}},
        {{"sb", "-q", "-k"}, {1025}},
        {{"sb", "-q", "-k"}, {3000}, true},
        {{"sb", "-q", "-k"}, {k300KiB}},
        {{"sb", "-q"}, {1025, 127}},
        {{"sb", "-q", "-k"}, {3000, 0, 1}},
        // The blank is part of the name; the length behind it still cuts the padding off.
        {.peer = {"sb", "-q"}, .sizes = {1000, 130}, .blankInNames = true},
        // A download never replaces a file that is there.
        {.peer = {"sb", "-q", "-k"}, .sizes = {3000, 1}, .namesTaken = true},
    });
}

// sz: ZMODEM batches the program starts by itself on sz's first frame, each file under the name
// sent (numbered when taken), its length exact.
TEST_F(TransferWithLrzsz, ZmodemDownloadsStartBySzThemselves) {
    RunAll({
        {{"sz", "-q"}, {0}},
        {{"sz", "-q"}, {1}},
        {{"sz", "-q"}, {1023, 1024, 1025}},
        {{"sz", "-q"}, {k70KiB}},
        {.peer = {"sz", "-q"}, .sizes = {1000, 130}, .blankInNames = true},
        {.peer = {"sz", "-q"}, .sizes = {3000, 1}, .namesTaken = true},
    });
}

// sx: one file into the path chosen in the file dialog; XMODEM has no length, so the file keeps
// the sender's padding of its last block. (sx of an empty file sends nothing but EOT.)
TEST_F(TransferWithLrzsz, XmodemDownloadsArriveWithThePeersPadding) {
    RunAll({
        {{"sx", "-q"}, {0}},
        {{"sx", "-q"}, {1}},
        {{"sx", "-q"}, {128}},
        {{"sx", "-q"}, {1000}},
        {{"sx", "-q", "-k"}, {1025}},
        {{"sx", "-q", "-k"}, {3000}, true},
        {{"sx", "-q", "-k"}, {k70KiB}},
    });
}

// rb receives what the program sends (the file chosen in the file dialog, or the batch of files
// picked together) under the short name of the header block, cut to the header's length; rx
// keeps the program's padding.
//
// rx must be asked for CRC-16 (-c). By default it asks with NAK for the additive checksum form,
// which the program does not speak: it answers with its CRC-16 block, rx rejects it, waits for a
// quiet second and asks again, ten times, then cancels with CAN; the program leaves that cancel
// to the user's Abort.
TEST_F(TransferWithLrzsz, UploadsArriveWhole) {
    RunAll({
        {{"rb", "-q"}, {0}},
        {{"rb", "-q"}, {1}},
        {{"rb", "-q"}, {1024}},
        {{"rb", "-q"}, {1025}},
        {{"rb", "-q"}, {3000}, true},
        {{"rb", "-q"}, {k300KiB}},
        {{"rb", "-q"}, {0, 1, 1025, 3000}}, // a batch picked together
        {{"rx", "-q", "-c"}, {1}},
        {{"rx", "-q", "-c"}, {1024}},
        {{"rx", "-q", "-c"}, {3000}, true},
    });
}

// rz: its first frame opens the Upload dialog; the files picked go with ZMODEM, each arriving
// whole under its name.
TEST_F(TransferWithLrzsz, ZmodemUploadsToRzThatAskedForThem) {
    RunAll({
        {{"rz", "-q"}, {1}},
        {{"rz", "-q"}, {0, 1023, 1024, 1025}},
        {{"rz", "-q"}, {k70KiB}},
    });
}

// The baseline: lrzsz to itself over the same kind of line, no program in between.
TEST(TransferWithLrzszBaseline, SbToRbOnTheSameLine) {
    TempDir dir;
    TestLine line(TestLine::Kind::Lrzsz, TestLine::Kind::Lrzsz);
    ASSERT_TRUE(line.Ready());
    const std::string original = TestBytes(3000, 3);
    const std::string source = dir.Write("source/self.bin", original);
    std::filesystem::create_directories(dir / "received");
    line.Send(0, "\r"); // rb's quiet second, as above
    PeerProcess receiver({"rb", "-q"}, line.PeerInput(0), line.PeerOutput(0), dir / "received",
                         dir / "rb.log");
    PeerProcess sender({"sb", "-q", "-k", source}, line.PeerInput(1), line.PeerOutput(1),
                       dir / "source", dir / "sb.log");
    const auto limit = Clock::now() + kRunLimit;
    while (!(receiver.Ended() && sender.Ended()) && Clock::now() < limit) {
        line.Pass();
        std::vector<pollfd> fds;
        Clock::time_point wake = Clock::now() + kIdleStep;
        line.Watch(fds, wake);
        WaitFor(fds, wake);
    }
    EXPECT_TRUE(receiver.Succeeded()) << receiver.Describe();
    EXPECT_TRUE(sender.Succeeded()) << sender.Describe();
    EXPECT_TRUE(ReadAll(dir / "received/self.bin") == original);
}
} // namespace
