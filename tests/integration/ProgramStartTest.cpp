// The real kvtw program file: its damage check, before anything else starts; and termination
// signals while a box of the start is open.
#include "support/ProgramFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>

// Only where the build makes the program (with the Qt host).
#ifdef KVTW_PROGRAM
namespace {
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// A copy of the program under another name, with byte at offset (if any) changed.
std::string CopyOfProgram(const TempDir& dir, const std::string& name, long offset = -1) {
    const std::string copy = dir / name;
    std::filesystem::copy_file(KVTW_PROGRAM, copy);
    if (offset >= 0) {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(offset);
        const char old = char(file.get());
        file.seekp(offset);
        file.put(char(old ^ 0x5A));
    }
    return copy;
}

TEST(ProgramStart, AnIntactCopyPassesTheCheckAndNeedsADisplay) {
    TempDir dir;
    const ProgramRun run = RunProgram(CopyOfProgram(dir, "demo"), {}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errorOutput.find("no display"), std::string::npos) << run.errorOutput;
}

TEST(ProgramStart, ADamagedCopySaysSoAndEnds) {
    TempDir dir;
    const auto size = long(std::filesystem::file_size(KVTW_PROGRAM));
    // Damage where it cannot stop the program from reaching its check: the section headers at
    // the end of the file (the loader does not read them), the trailer's length and checksum.
    constexpr long kTrailer = 48;
    for (long offset : {size - kTrailer - 2, size - 30, size - 1}) {
        const ProgramRun run =
            RunProgram(CopyOfProgram(dir, "kvtw" + std::to_string(offset), offset), {}, kNoDisplay);
        EXPECT_EQ(run.exitCode, 2) << offset;
        EXPECT_NE(run.errorOutput.find("is damaged"), std::string::npos) << run.errorOutput;
    }
}

TEST(ProgramStart, ACutCopyIsDamagedToo) {
    TempDir dir;
    const std::string copy = CopyOfProgram(dir, "kvtw");
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 10);
    const ProgramRun run = RunProgram(copy, {}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 2);
}

// Bounds on real time for the program to get somewhere; watchdogs that turn a hang into a
// failure, far above what any of it takes.
constexpr int kBoundMs = 30000;

// Whether the process catches signal (its handler is installed), from /proc.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
}

bool WaitUntilCatching(pid_t pid, int signal) {
    for (int waited = 0; waited < kBoundMs; waited += 10) {
        if (Catches(pid, signal)) return true;
        usleep(10 * 1000);
    }
    return false;
}

// Waits until the watched file, opened for writing, is closed again: the program tried it as
// its port and, finding no terminal, is showing its message box.
bool WaitUntilClosedAfterWriting(int watch) {
    pollfd events{watch, POLLIN, 0};
    if (poll(&events, 1, kBoundMs) != 1) return false;
    alignas(inotify_event) char buffer[4096];
    return read(watch, buffer, sizeof buffer) > 0;
}

struct BoxCase {
    const char* name;
    enum class Box { PortWillNotOpen, ProfileTooLarge, ProgramDamaged } box;
    int signal;
    int exitCode; // what the program ends with when the box is closed by hand
};
void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalDuringStartBox : public ::testing::TestWithParam<BoxCase> {};

// The program, on the offscreen platform, starts with a box open; the signal closes the box
// and the program ends as it does when the user closes it and then the window.
TEST_P(SignalDuringStartBox, EndsTheProgramTheOrdinaryWay) {
    const BoxCase& c = GetParam();
    TempDir dir;
    MakeProgramDirectory(dir.Path()); // a map file, so that set-up shows no box of its own
    const std::string notAPort = dir.Write("not-a-port", "");
    std::string program = CopyOfProgram(dir, "kvtw");
    const struct Watch {
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ~Watch() {
            if (fd >= 0) close(fd);
        }
    } watch;
    ASSERT_GE(watch.fd, 0);
    ASSERT_GE(inotify_add_watch(watch.fd, notAPort.c_str(), IN_CLOSE_WRITE), 0);
    switch (c.box) {
    case BoxCase::Box::PortWillNotOpen:
        dir.Write("kvtw.INI", "[PORTS]\nCOM1=" + notAPort + "\n");
        break;
    case BoxCase::Box::ProfileTooLarge:
        dir.Write("kvtw.INI", "[MODEM]\n" + std::string(std::size_t(1) << 20, ';'));
        break;
    case BoxCase::Box::ProgramDamaged:
        program = CopyOfProgram(dir, "damaged", long(std::filesystem::file_size(program)) - 1);
        break;
    }

    // "/o": should a port open after all, nothing is sent to whatever modem is there.
    RunningProgram running(program, {"/o"}, EnvironmentFor({}, {"QT_QPA_PLATFORM=offscreen"}));
    ASSERT_GT(running.Pid(), 0);
    if (c.box == BoxCase::Box::PortWillNotOpen)
        ASSERT_TRUE(WaitUntilClosedAfterWriting(watch.fd)) << "the port was never tried";
    else
        ASSERT_TRUE(WaitUntilCatching(running.Pid(), c.signal))
            << "no handler while the box is open";
    ASSERT_EQ(kill(running.Pid(), c.signal), 0);
    const ProgramRun run = running.Wait(kBoundMs);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SignalDuringStartBox,
    ::testing::Values(BoxCase{"TermWhilePortBox", BoxCase::Box::PortWillNotOpen, SIGTERM, 0},
                      BoxCase{"IntWhilePortBox", BoxCase::Box::PortWillNotOpen, SIGINT, 0},
                      BoxCase{"HupWhilePortBox", BoxCase::Box::PortWillNotOpen, SIGHUP, 0},
                      BoxCase{"TermWhileProfileBox", BoxCase::Box::ProfileTooLarge, SIGTERM, 0},
                      BoxCase{"TermWhileDamageBox", BoxCase::Box::ProgramDamaged, SIGTERM, 2}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
#endif
