// The program's start, dialer and screen on the real serial driver, against the Hayes modem
// fixture on a pseudo-terminal. The program runs on the fake host: its clock is advanced while
// the fixture answers in real time.
#include "app/TermApp.h"
#include "lines/serial/TermiosComm.h"
#include "platform/fake/FakeHost.h"
#include "settings/PortDevices.h"
#include "settings/ProfileSettings.h"
#include "support/ModemProcess.h"
#include "support/ProgramFiles.h"
#include "support/RawPty.h"
#include "support/TempDir.h"
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
class LinkWithModem : public ::testing::Test {
protected:
    void Start(const std::string& settings, const std::vector<std::string>& dials) {
        modem = std::make_unique<ModemProcess>(KVTW_MODEM_FIXTURE, dir, dials);
        ASSERT_FALSE(modem->Device().empty()) << "the fixture did not start";
        app.Records.Paths = MakeProgramDirectory(dir.Path());
        dir.Write("kvtw.INI", "[PORTS]\nCOM1=" + (dir / "modem") + "\n" + settings);
        app.LoadProfile();
        comm.SetDevicePath(1, ReadPortDevices(app.Records.Profile)[0]);
        app.Start("");
    }
    // Runs the program's clock in 50 ms steps while the fixture works, until condition holds or
    // a generous real-time bound passes.
    bool RunUntil(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            host.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::string Log() const { return ReadAll(dir / "modem.log"); }
    std::string Screen() {
        std::string text;
        for (int r = 0; r < kScreenRows; ++r)
            text.append(reinterpret_cast<const char*>(app.MainWindow().ScreenChars[r]), 80);
        return text;
    }

    TempDir dir;
    CurrentDirectoryGuard keep;
    std::unique_ptr<ModemProcess> modem;
    FakeHost host{FakeHost::TestFont()};
    TermiosComm comm;
    TTermApp app{host, comm};
};

TEST_F(LinkWithModem, StartsDialsTwoEntriesAndShowsTheHost) {
    Start("[DIRECTORY]\nPhoneNumber1=5550101\nPhoneNumber2=5550202\n",
          {"5550101=BUSY", "5550202=CONNECT 38400"});
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    ASSERT_TRUE(RunUntil([&] { return Log().find("ATQ0V1X3\r") != std::string::npos; }));
    EXPECT_TRUE(RunUntil([&] { return Screen().find("OK") != std::string::npos; }))
        << "the modem's answer is shown";

    DialDirectory& directory = app.Records.Settings.Directory;
    directory.Selected[0] = directory.Selected[1] = 1;
    app.MainWindow().StartDialing(IDOK);
    ASSERT_TRUE(RunUntil([&] { return !app.Records.State.Dialing; }));
    const std::string log = Log();
    const auto first = log.find("ATDT5550101\r"), second = log.find("ATDT5550202\r");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second) << "BUSY on the first entry, then the second";
    EXPECT_TRUE(RunUntil([&] { return Screen().find("modem fixture host") != std::string::npos; }))
        << "the host's ANSI greeting is on the screen";

    app.MainWindow().WMChar('Z');
    EXPECT_TRUE(RunUntil([&] { return Log().back() == 'Z'; }));
}

// The termios log's last line: the fixture writes one whenever the line settings change.
std::string LastLine(const std::string& text) {
    const auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

TEST(LinkSettingsOnPty, EveryLineSettingAPseudoTerminalCarriesReachesIt) {
    struct Case {
        const char* settings;
        std::vector<const char*> expected;
    };
    // A pseudo-terminal always keeps 8 bits without parity; speed, stop bits, odd and mark or
    // space parity selection and flow control get through.
    const Case cases[] = {
        {"Baud=38400\nStopBits=2\nFlowControl=C\n", {"speed=38400", " cstopb", " crtscts"}},
        {"Baud=1200\nStopBits=1\nFlowControl=X\n", {"speed=1200", " -cstopb", " ixon", " ixoff"}},
        {"Baud=300\nParity=O\nFlowControl=N\n", {"speed=300", " parodd", " -crtscts", " -ixon"}},
        {"Baud=19200\nParity=M\n", {"speed=19200", " cmspar", " parodd"}},
        {"Baud=9600\nParity=S\n", {"speed=9600", " cmspar", " -parodd"}},
        {"Baud=4800\nStopBits=15\n", {"speed=4800", " cstopb"}},
        {"Baud=2400\nFlowControl=D\n", {"speed=2400", " -crtscts", " -ixon"}},
    };
    TempDir dir;
    CurrentDirectoryGuard keep;
    ModemProcess modem(KVTW_MODEM_FIXTURE, dir, {});
    ASSERT_FALSE(modem.Device().empty());
    const ProgramPaths paths = MakeProgramDirectory(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        dir.Write("kvtw.INI", std::string("[COMMUNICATIONS]\n") + c.settings);
        FakeHost host{FakeHost::TestFont()};
        TermiosComm comm;
        comm.SetDevicePath(1, dir / "modem");
        TTermApp app(host, comm);
        app.Records.Paths = paths;
        app.Records.State.InitModem = false;
        app.Start("");
        ASSERT_GE(app.Records.State.PortId, 0);
        // The fixture looks at the settings every 50 ms.
        std::string line;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto matches = [&] {
            line = LastLine(ReadAll(dir / "termios.log"));
            for (const char* flag : c.expected)
                if (line.find(flag) == std::string::npos) return false;
            return true;
        };
        while (!matches() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(matches()) << line;
        app.MainWindow().CanClose();
    }
}

// The open failures, each reported with its text, leaving no port and "&Port [off]".
TEST(LinkOpenFailures, HeldMissingAndForbiddenDevices) {
    TempDir dir;
    CurrentDirectoryGuard keep;
    ModemProcess modem(KVTW_MODEM_FIXTURE, dir, {});
    ASSERT_FALSE(modem.Device().empty());
    const ProgramPaths paths = MakeProgramDirectory(dir.Path());
    auto startWith = [&](const std::string& device, FakeHost& host) {
        dir.Write("kvtw.INI", "[PORTS]\nCOM1=" + device + "\n");
        TermiosComm comm;
        TTermApp app(host, comm);
        app.Records.Paths = paths;
        app.LoadProfile();
        comm.SetDevicePath(1, ReadPortDevices(app.Records.Profile)[0]);
        app.Start("");
        EXPECT_LT(app.Records.State.PortId, 0);
        EXPECT_EQ(host.MenuText(400), "&Port [off]");
        EXPECT_FALSE(host.Caret().exists);
        EXPECT_TRUE(host.TimerSet(1)) << "the receive poll runs all the same";
        auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
        return boxes.empty() ? std::string() : boxes[0].text;
    };
    {
        // Another program holds the device the way serial programs lock it.
        const int held = open((dir / "modem").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        FakeHost host{FakeHost::TestFont()};
        EXPECT_EQ(startWith(dir / "modem", host),
                  "Device already open: COM1 (" + (dir / "modem") + ")");
        close(held);
    }
    {
        FakeHost host{FakeHost::TestFont()};
        EXPECT_EQ(startWith(dir / "no-such-tty", host),
                  "Hardware not present: COM1 (" + (dir / "no-such-tty") + ")");
    }
    if (geteuid() != 0) {
        // Without permission (root would not be refused).
        chmod(modem.Device().c_str(), 0);
        FakeHost host{FakeHost::TestFont()};
        EXPECT_EQ(startWith(modem.Device(), host), "OpenComm error = " + std::to_string(IE_ACCESS) +
                                                       ": COM1 (" + modem.Device() + ")");
        chmod(modem.Device().c_str(), 0620);
    }
}
// A host that asks for the cursor position without end and reads nothing: the answers fill the
// line's buffers, and the window must go on answering (no write waits for the line), say once
// that data to send was lost, and show what arrives.
TEST(LinkWithAHostThatReadsNothing, TheWindowNeverWaitsForTheLine) {
    int master = -1, slave = -1;
    std::string device;
    ASSERT_TRUE(OpenRawPty(master, slave, device));
    TempDir dir;
    CurrentDirectoryGuard keep;
    FakeHost host{FakeHost::TestFont()};
    TermiosComm comm;
    TTermApp app{host, comm};
    app.Records.Paths = MakeProgramDirectory(dir.Path());
    dir.Write("kvtw.INI", "[PORTS]\nCOM1=" + device + "\n[MODEM]\nInitString=\n");
    app.LoadProfile();
    comm.SetDevicePath(1, device);
    app.Start("");
    ASSERT_GE(app.Records.State.PortId, 0);

    // The requests go in as fast as the line takes them, the program's clock stepping along.
    const std::string request = "\x1b[6n";
    std::string flood;
    for (int i = 0; i < 20000; ++i)
        flood += request;
    flood += "done";
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    while (sent < flood.size() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const ssize_t put = write(master, flood.data() + sent, flood.size() - sent);
        if (put > 0) sent += std::size_t(put);
        host.Advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(sent, flood.size());
    for (int i = 0; i < 20; ++i) {
        host.Advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    // 20000 answers of 8 bytes, far beyond the pty's buffers and the driver's queue. Before, each
    // answer that found the line full waited up to 2 s: this took hours.
    EXPECT_LT(spent, std::chrono::seconds(15));
    const auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Data to send was lost"), std::string::npos);
    std::string screen;
    for (int r = 0; r < kScreenRows; ++r)
        screen.append(reinterpret_cast<const char*>(app.MainWindow().ScreenChars[r]), 80);
    EXPECT_NE(screen.find("done"), std::string::npos);
    app.MainWindow().CanClose();
    close(master);
    close(slave);
}
// The far end of the line goes away (as a USB adapter pulled: the program's tty hangs up) and
// comes back under the same name: the program closes the port, says so, and opens it again by
// itself with the same settings.
TEST(LinkWithAPortThatComesAndGoes, ThePortIsReopenedWhenItsDeviceReturns) {
    TempDir dir;
    CurrentDirectoryGuard keep;
    int master = -1, slave = -1;
    std::string device;
    ASSERT_TRUE(OpenRawPty(master, slave, device));
    const std::string name = dir / "ttyUSB0";
    ASSERT_EQ(symlink(device.c_str(), name.c_str()), 0);
    FakeHost host{FakeHost::TestFont()};
    TermiosComm comm;
    TTermApp app{host, comm};
    app.Records.Paths = MakeProgramDirectory(dir.Path());
    dir.Write("kvtw.INI",
              "[PORTS]\nCOM1=" + name + "\n[COMMUNICATIONS]\nBaud=115200\n[MODEM]\nInitString=\n");
    app.LoadProfile();
    comm.SetDevicePath(1, name);
    app.Start("");
    ASSERT_GE(app.Records.State.PortId, 0);
    const auto runFor = [&](int ms) {
        for (int t = 0; t < ms; t += 50) {
            host.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    close(master); // pulled
    close(slave);
    runFor(200);
    EXPECT_EQ(app.Records.State.PortId, -1);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 lost: " + name + ": hung up");

    ASSERT_TRUE(OpenRawPty(master, slave, device)); // plugged in again
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(symlink(device.c_str(), name.c_str()), 0);
    runFor(1500);
    ASSERT_GE(app.Records.State.PortId, 0);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 back: " + name);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), speed_t{B115200}) << "the same settings";
    ASSERT_EQ(write(master, "hello", 5), 5);
    runFor(200);
    std::string row(reinterpret_cast<const char*>(app.MainWindow().ScreenChars[0]), 80);
    EXPECT_EQ(row.substr(0, 5), "hello");
    app.MainWindow().CanClose();
    close(master);
    close(slave);
}
} // namespace
