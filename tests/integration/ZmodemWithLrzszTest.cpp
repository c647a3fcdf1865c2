// The ZMODEM cores against lrzsz's sz and rz on a pseudo-terminal, through a small adapter
// here: the core is given what arrives on the pty's master and a step every 5 ms of real time,
// and what it sends is written there. Batches of files of the sizes where blocks and
// subpackets end, a name with blanks, every byte value; the files compared byte for byte.
#include "support/RawPty.h"
#include "support/SpawnedProgram.h"
#include "support/TempDir.h"
#include "transfer/ZmodemDownload.h"
#include "transfer/ZmodemReceiverCore.h"
#include "transfer/ZmodemSenderCore.h"
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Only ends a hung transfer; each here takes a second or two.
constexpr auto kRunLimit = std::chrono::seconds(60);

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An lrzsz program on the pty's slave, standard error into a log, in a directory and a
// session of its own. Killed at the end if it still runs.
class Peer {
public:
    Peer(std::vector<std::string> args, int slave, const std::string& directory,
         const std::string& log)
        : pid_(SpawnWithLines(std::move(args), slave, slave, directory, log)), log_(log) {}
    ~Peer() {
        if (pid_ > 0 && !Ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ended() {
        if (pid_ > 0 && !ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_ || pid_ <= 0;
    }
    void Kill() {
        if (pid_ > 0 && !Ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            ended_ = true;
        }
    }
    bool Succeeded() { return Ended() && pid_ > 0 && WIFEXITED(status_) && !WEXITSTATUS(status_); }
    std::string Log() const { return ReadAll(log_); }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string log_;
};

// The line: what a core sends is queued and written to the master as it takes it.
struct PtyLine {
    int master = -1;
    std::vector<std::uint8_t> pending;
    void Write() {
        while (!pending.empty()) {
            const ssize_t n = write(master, pending.data(), pending.size());
            if (n <= 0) return;
            pending.erase(pending.begin(), pending.begin() + n);
        }
    }
};

struct Downloading : ZmodemReceiveEffects {
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        line->pending.insert(line->pending.end(), bytes, bytes + count);
    }
    Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) override {
        if (!OpenZmodemDownload(file, info, true, partial, offset)) return Open::Failed;
        return Open::Opened;
    }
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override {
        return file.Write(bytes, count);
    }
    bool EndFile(const ZmodemFileInfo& info) override {
        std::string finalName, error;
        const bool done = FinishZmodemDownload(file, info, partial, finalName, error);
        EXPECT_TRUE(done) << error;
        names.push_back(finalName);
        return done;
    }
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { finished = true; }
    void Abort(const std::string& message) override {
        file.Close();
        aborted = message;
    }
    PtyLine* line = nullptr;
    BinaryFile file;
    std::string partial;
    std::vector<std::string> names;
    bool finished = false;
    std::string aborted;
};

struct Uploading : ZmodemSendEffects {
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        line->pending.insert(line->pending.end(), bytes, bytes + count);
    }
    void FlushOutput() override { line->pending.clear(); }
    bool NextFile(ZmodemSendFile& file) override {
        if (next == paths.size()) return false;
        current = ReadAll(paths[next]);
        file.name = fs::path(paths[next]).filename().string();
        file.length = current.size();
        file.mtime = 1234567890;
        file.mode = 0600;
        ++next;
        return true;
    }
    long ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override {
        if (offset > current.size()) return -1;
        const std::size_t n = std::min<std::size_t>(count, current.size() - offset);
        std::copy_n(current.data() + offset, n, bytes);
        return long(n);
    }
    void CloseFile(bool) override {}
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { finished = true; }
    void Abort(const std::string& message) override { aborted = message; }
    PtyLine* line = nullptr;
    std::vector<std::string> paths;
    std::size_t next = 0;
    std::string current;
    bool finished = false;
    std::string aborted;
};

// Files of the sizes that end blocks and subpackets, ZMODEM's own bytes in them; one of every
// byte value; a name with blanks.
std::vector<std::pair<std::string, std::string>> TestFiles(bool big) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, big ? 10000000u : 300000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = char(random());
        const char touchy[] = "\x18\x18\x18\x18\x18\x11\x13\x91\x93\x10\x90@\r\xff**\x18"
                              "B00";
        for (std::size_t i = 0; i + 1 < sizeof touchy && i < size; ++i)
            bytes[i] = touchy[i];
        files.push_back({"file" + std::to_string(size) + ".bin", bytes});
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    files.push_back({"all 256 bytes.dat", all});
    return files;
}

// Runs core against peer until both have ended: bytes from the master to the core at once, a
// step every 5 ms. cutAt > 0: the line is cut (the core stopped, the peer gone) once the core
// has that many bytes of the file.
// damage, when given, may change what arrives from the peer before the core sees it.
template <typename Core>
void RunLine(Core& core, PtyLine& line, Peer& peer, std::uint64_t cutAt = 0,
             const std::function<void(std::uint8_t*, std::size_t)>& damage = {}) {
    const auto start = Clock::now();
    auto nextStep = start;
    bool ended = false;
    std::uint8_t buffer[4096];
    while (Clock::now() - start < kRunLimit) {
        line.Write();
        pollfd fd{line.master, POLLIN, 0};
        poll(&fd, 1, 1);
        const ssize_t n = read(line.master, buffer, sizeof buffer);
        if (n > 0 && damage) damage(buffer, std::size_t(n));
        if (n > 0 && !ended) ended = core.Receive(buffer, std::size_t(n)) == Core::Outcome::Ended;
        if (Clock::now() >= nextStep) {
            nextStep += std::chrono::milliseconds(TimerInterval::Download);
            if (!ended) {
                if constexpr (std::is_same_v<Core, ZmodemSenderCore>) {
                    const std::size_t room =
                        line.pending.size() < 8192 ? 8192 - line.pending.size() : 0;
                    ended = core.Tick(room) == Core::Outcome::Ended;
                } else {
                    ended = core.Tick() == Core::Outcome::Ended;
                }
            }
        }
        line.Write();
        if (!ended && cutAt > 0 && core.Offset() >= cutAt) {
            peer.Kill();
            core.Stop();
            return;
        }
        if (ended && line.pending.empty() && peer.Ended()) break;
    }
}

class ZmodemWithLrzszTest : public ::testing::Test {
protected:
    ZmodemWithLrzszTest() {
        line.master = -1;
        std::string device;
        opened = OpenRawPty(line.master, slave, device);
    }
    ~ZmodemWithLrzszTest() override {
        if (line.master >= 0) close(line.master);
        if (slave >= 0) close(slave);
    }
    PtyLine line;
    int slave = -1;
    bool opened = false;
    TempDir source, target, logs;
    CurrentDirectoryGuard keep;
};

// sz's ways of sending: plain (CRC-32, 1024-byte subpackets), every control character
// escaped, CRC-16, subpackets up to 8 KiB, a window it waits for acknowledgements in.
TEST(ZmodemWithLrzsz, ReceivesABatchFromSz) {
    const std::vector<std::vector<std::string>> variants = {
        {}, {"-e"}, {"-o"}, {"-8"}, {"-w", "4096"}};
    for (const auto& variant : variants) {
        std::string what = "sz";
        for (const std::string& option : variant)
            what += " " + option;
        SCOPED_TRACE(what);
        int master = -1, slave = -1;
        std::string device;
        ASSERT_TRUE(OpenRawPty(master, slave, device));
        PtyLine line;
        line.master = master;
        TempDir source, target, logs;
        CurrentDirectoryGuard keep;
        const auto files = TestFiles(variant.empty());
        std::vector<std::string> args = {"sz", "-q"};
        args.insert(args.end(), variant.begin(), variant.end());
        for (const auto& [name, bytes] : files) {
            const std::string path = source.Write(name, bytes);
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
            args.push_back(name);
        }
        fs::current_path(target.Path());
        Downloading effects;
        effects.line = &line;
        ZmodemReceiverCore core(effects);
        Peer peer(args, slave, source.Path(), logs / "sz.log");
        close(slave);
        core.Start();
        RunLine(core, line, peer);
        close(master);
        EXPECT_TRUE(effects.finished) << effects.aborted << "\n" << peer.Log();
        EXPECT_TRUE(peer.Succeeded()) << peer.Log();
        ASSERT_EQ(effects.names.size(), files.size());
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(ReadAll(target / name) == bytes) << name;
            EXPECT_FALSE(fs::exists(target / (name + ".partial"))) << name;
            struct stat got, sent;
            ASSERT_EQ(stat((target / name).c_str(), &got), 0) << name;
            ASSERT_EQ(stat((source / name).c_str(), &sent), 0) << name;
            EXPECT_EQ(got.st_mtime, sent.st_mtime) << name;
        }
    }
}

// sz's first ZFILE damaged on the line, in its header or in the name behind it: asked for
// again, it comes again, and the file arrives.
TEST_F(ZmodemWithLrzszTest, ADamagedFileHeaderFromSzIsAskedForAgain) {
    ASSERT_TRUE(opened);
    const std::string bytes(5000, 'z');
    source.Write("damaged.txt", bytes);
    fs::current_path(target.Path());
    // Bytes behind the first binary header's ZDLE 'C' (CRC-32; sz uses it when it may): its
    // frame type, a position byte, the name.
    for (const std::size_t at : {1u, 3u, 12u}) {
        SCOPED_TRACE("damaged byte " + std::to_string(at));
        fs::remove_all(target / "damaged.txt");
        int master = -1, slave = -1;
        std::string device;
        ASSERT_TRUE(OpenRawPty(master, slave, device));
        PtyLine pty;
        pty.master = master;
        Downloading effects;
        effects.line = &pty;
        ZmodemReceiverCore core(effects);
        Peer peer({"sz", "-q", "damaged.txt"}, slave, source.Path(), logs / "sz.log");
        close(slave);
        std::string seen; // what has arrived, until the damage is done
        bool done = false;
        auto damage = [&](std::uint8_t* b, std::size_t n) {
            if (done) return;
            const std::size_t before = seen.size();
            seen.append(reinterpret_cast<const char*>(b), n);
            const std::size_t header = seen.find("\x18"
                                                 "C");
            if (header == std::string::npos || header + 1 + at >= seen.size()) return;
            const std::size_t i = header + 1 + at;
            if (i >= before) b[i - before] ^= 0x04;
            done = true;
        };
        core.Start();
        RunLine(core, pty, peer, 0, damage);
        close(master);
        EXPECT_TRUE(done);
        EXPECT_TRUE(effects.finished) << effects.aborted << "\n" << peer.Log();
        EXPECT_TRUE(peer.Succeeded()) << peer.Log();
        EXPECT_TRUE(ReadAll(target / "damaged.txt") == bytes);
    }
}

TEST_F(ZmodemWithLrzszTest, ADownloadCutHalfWayIsContinuedByTheNextOne) {
    ASSERT_TRUE(opened);
    std::mt19937 random(11);
    std::string bytes(3000000, '\0');
    for (char& c : bytes)
        c = char(random());
    source.Write("big file.bin", bytes);
    fs::current_path(target.Path());
    std::uint64_t cutAt = 0;
    {
        Downloading effects;
        effects.line = &line;
        ZmodemReceiverCore core(effects);
        Peer peer({"sz", "-q", "big file.bin"}, slave, source.Path(), logs / "sz1.log");
        close(slave);
        slave = -1;
        core.Start();
        RunLine(core, line, peer, bytes.size() / 2);
        cutAt = core.Offset();
        EXPECT_FALSE(effects.aborted.empty());
    }
    // What is left says it is partial, and is a prefix of the file.
    EXPECT_FALSE(fs::exists(target / "big file.bin"));
    const std::string partial = ReadAll(target / "big file.bin.partial");
    EXPECT_EQ(partial.size(), cutAt);
    EXPECT_TRUE(partial.size() > 0 && bytes.compare(0, partial.size(), partial) == 0);
    // A fresh line, and the file again: it goes on from where the first one stopped.
    close(line.master);
    std::string device;
    line.pending.clear();
    ASSERT_TRUE(OpenRawPty(line.master, slave, device));
    Downloading effects;
    effects.line = &line;
    ZmodemReceiverCore core(effects);
    Peer peer({"sz", "-q", "big file.bin"}, slave, source.Path(), logs / "sz2.log");
    close(slave);
    slave = -1;
    core.Start();
    RunLine(core, line, peer);
    EXPECT_TRUE(effects.finished) << effects.aborted << "\n" << peer.Log();
    EXPECT_TRUE(ReadAll(target / "big file.bin") == bytes);
    EXPECT_FALSE(fs::exists(target / "big file.bin.partial"));
}

// rz's ways of receiving: plain, asking for every control character escaped, with a window,
// and damaging a subpacket every 100 000 bytes (each answered with ZRPOS).
TEST(ZmodemWithLrzsz, SendsABatchToRz) {
    const std::vector<std::vector<std::string>> variants = {
        {}, {"-e"}, {"-w", "4096"}, {"--errors", "100000"}};
    for (const auto& variant : variants) {
        std::string what = "rz";
        for (const std::string& option : variant)
            what += " " + option;
        SCOPED_TRACE(what);
        int master = -1, slave = -1;
        std::string device;
        ASSERT_TRUE(OpenRawPty(master, slave, device));
        PtyLine line;
        line.master = master;
        TempDir source, target, logs;
        const auto files = TestFiles(variant.empty() || variant[0] == "--errors");
        Uploading effects;
        effects.line = &line;
        for (const auto& [name, bytes] : files)
            effects.paths.push_back(source.Write(name, bytes));
        ZmodemSenderCore core(effects);
        std::vector<std::string> args = {"rz", "-q"};
        args.insert(args.end(), variant.begin(), variant.end());
        Peer peer(args, slave, target.Path(), logs / "rz.log");
        close(slave);
        core.Start();
        RunLine(core, line, peer);
        close(master);
        EXPECT_TRUE(effects.finished) << effects.aborted << "\n" << peer.Log();
        EXPECT_TRUE(peer.Succeeded()) << peer.Log();
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(ReadAll(target / name) == bytes) << name;
    }
}
} // namespace
