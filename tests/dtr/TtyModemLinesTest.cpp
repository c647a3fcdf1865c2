// The Linux backend on devices this machine has: a pseudo-terminal (a tty whose driver has no
// modem lines), a missing device, a file that is no terminal. A real UART is not available to
// the tests; what Linux does there is described in TtyModemLines.h.
#include "dtr/TtyModemLines.h"
#include "dtr/DtrCommand.h"
#include "dtr/PortBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair; the command opens the slave by its path.
class Pty {
public:
    Pty() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    }
    ~Pty() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& Path() const { return path_; }
    termios Settings() const {
        termios settings{};
        tcgetattr(slave_, &settings);
        return settings;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Runs the command with COM portNumber on path.
DtrResult RunOn(const std::string& path, const std::string& commandLine) {
    TtyModemLines modemLines([&path](int) { return path; });
    return RunDtrCommand(commandLine, modemLines, modemLines);
}

// Runs the command with no COM port reachable: a device named on the command line only.
DtrResult RunByPath(const std::string& commandLine) {
    TtyModemLines modemLines([](int portNumber) {
        ADD_FAILURE() << "COM" << portNumber << " looked up for a device given by its path";
        return std::string("/nonexistent-dtr-test/com");
    });
    return RunDtrCommand(commandLine, modemLines, modemLines);
}

TEST(TtyModemLines, PseudoTerminalHasNoModemLines) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    const termios before = pty.Settings();
    for (const char* commandLine : {"1", "1 on", "1 off"}) {
        const DtrResult result = RunOn(pty.Path(), commandLine);
        EXPECT_EQ(result.standardOutput, "") << commandLine;
        EXPECT_EQ(result.standardError,
                  "dtr: COM1 (" + pty.Path() +
                      "): the device has no modem control lines (its driver offers none)\r\n")
            << commandLine;
        EXPECT_EQ(result.exitCode, kExitFailure) << commandLine;
    }
    // Nothing was changed on the way: HUPCL and the rest of the settings are as they were.
    const termios after = pty.Settings();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The close after a write drops DTR and RTS while HUPCL is set; the write keeps them by clearing
// it whenever it leaves either on. "off" writes the register as found less DTR, so with RTS on
// it clears HUPCL too: RTS must stay as found.
TEST(TtyModemLines, HupclIsClearedWhenDtrOrRtsStaysOn) {
    const struct {
        const char* what;
        std::uint8_t written;
        bool holds;
    } rows[] = {
        {"on, RTS on", kMcrDtr | kMcrRts, true},
        {"on, RTS off", kMcrDtr, true},
        {"off, RTS on", kMcrRts, true},
        {"off, RTS on, OUT2 on", kMcrRts | kMcrOut2, true},
        {"off, RTS off", 0, false},
        {"off, RTS off, OUT1 and OUT2 on", kMcrOut1 | kMcrOut2, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HoldsLinesOverClose(row.written), row.holds) << row.what;
}

TEST(TtyModemLines, MissingDeviceIsOneLineAndNoState) {
    const std::string path = "/nonexistent-dtr-test/ttyS9";
    for (const char* commandLine : {"3", "3 on"}) {
        const DtrResult result = RunOn(path, commandLine);
        EXPECT_EQ(result.standardOutput, "") << commandLine;
        EXPECT_EQ(result.standardError, "dtr: COM3 (" + path + "): no such device\r\n")
            << commandLine;
        EXPECT_EQ(result.exitCode, kExitFailure) << commandLine;
    }
}

TEST(TtyModemLines, FileThatIsNoTerminal) {
    const DtrResult result = RunOn("/dev/null", "4 off");
    EXPECT_EQ(result.standardError, "dtr: COM4 (/dev/null): not a terminal device\r\n");
    EXPECT_EQ(result.exitCode, kExitFailure);
}

TEST(TtyModemLines, DeviceWithoutPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens a device whatever its permissions";
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dtr-test-" + std::to_string(getpid())))
            .string();
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0);
    ASSERT_GE(fd, 0);
    close(fd);
    const DtrResult result = RunOn(path, "2");
    std::remove(path.c_str());
    EXPECT_EQ(result.standardError,
              "dtr: COM2 (" + path +
                  "): no permission (be in the group that owns the device, such as dialout)\r\n");
    EXPECT_EQ(result.exitCode, kExitFailure);
}

// A device by its path answers as a COM port does, its messages naming the path alone.
TEST(TtyModemLines, DeviceByPathNamesThePath) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    const std::string noModemLines =
        ": the device has no modem control lines (its driver offers none)";
    const struct {
        std::string commandLine;
        std::string error;
    } rows[] = {
        {pty.Path(), pty.Path() + noModemLines},
        {pty.Path() + " on", pty.Path() + noModemLines},
        {"\t" + pty.Path() + "\toff extra", pty.Path() + noModemLines},
        {"/nonexistent-dtr-test/ttyUSB0", "/nonexistent-dtr-test/ttyUSB0: no such device"},
        {"/nonexistent-dtr-test/ttyACM0 off", "/nonexistent-dtr-test/ttyACM0: no such device"},
        {"/dev/null on", "/dev/null: not a terminal device"},
        {"./nonexistent-dtr-test", "./nonexistent-dtr-test: no such device"},
    };
    for (const auto& row : rows) {
        const DtrResult result = RunByPath(row.commandLine);
        EXPECT_EQ(result.standardOutput, "") << row.commandLine;
        EXPECT_EQ(result.standardError, "dtr: " + row.error + "\r\n") << row.commandLine;
        EXPECT_EQ(result.exitCode, kExitFailure) << row.commandLine;
    }
}

} // namespace
