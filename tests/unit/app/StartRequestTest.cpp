// The program started with what the command line asks for, on the fake host: a direct line to a
// device or a telnet host, the options over the profile's settings, a device waited for until
// it appears, a log from the start; and a profile of the user's own beside a program directory
// the user cannot write.
#include "app/CommandLine.h"
#include "app/TermApp.h"
#include "common/MenuIds.h"
#include "platform/FileSystem.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "settings/PortDevices.h"
#include "support/ProgramFiles.h"
#include "support/TempDir.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as "", the same as an empty one, so a comparison with
// expected text fails for both.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets the line and the device and leaves the other fields at their defaults, so that a test sees
// which settings a direct line brings by itself.
StartRequest DeviceRequest(const std::string& device) {
    StartRequest request;
    request.line = StartRequest::Line::Device;
    request.device = device;
    return request;
}

class StartRequestTest : public ::testing::Test {
protected:
    // A profile that chooses a modem on COM2: 2400 baud, XON/XOFF, local echo, an init string.
    static constexpr const char* kModemProfile =
        "[MODEM]\nInitString=ATZ|\n[COMMUNICATIONS]\nComPort=2\nBaud=2400\nParity=E\n"
        "DataBits=7\nFlowControl=X\nLocalEcho=Y\n";

    // The members are made before this body runs, so the program directory is in place when the
    // profile is written, and the profile is there before a test starts a program.
    StartRequestTest() { files.Write("kvtw.INI", kModemProfile); }

    // A program of its own on a host and line of its own, started with request.
    struct Run {
        FakeHost host{FakeHost::TestFont()};
        MemoryLine line;
        // Built from host and line, so it is declared after them: they exist before it and outlive
        // it.
        TTermApp app{host, line};
    };
    // The Run lives on the heap because app is tied to the host and line beside it; handing over
    // the pointer leaves all three where they are. A test that has to script the line before the
    // port opens cannot use this, since the port is opened within app.Start.
    std::unique_ptr<Run> Start(const StartRequest& request, const std::string& commandLine = "") {
        auto run = std::make_unique<Run>();
        // Set before app.Start, which reads the profile these paths name.
        run->app.Records.Paths = paths;
        run->app.Start(commandLine, request);
        return run;
    }

    // Declared first, so it notes the current directory before a program can change it, and,
    // destroyed last, puts it back once files is gone.
    CurrentDirectoryGuard directoryGuard;
    TempDir files;
    // Initialised from files, so it must stay below it.
    const ProgramPaths paths = MakeProgramDirectory(files.Path());
};

TEST_F(StartRequestTest, ADirectLineOrTheOptionsSetUpThePortAndTheTerminal) {
    using Emulation = TerminalOptions::Emulation;
    StartRequest device = DeviceRequest("/dev/ttyUSB7");
    // A copy of the plain device request with the options added, so the two rows differ by the
    // options alone.
    StartRequest framed = device;
    framed.baud = 9600;
    framed.dataBits = 7;
    framed.parity = 'O';
    framed.stopBits = 2;
    framed.flow = StartRequest::Flow::Hardware;
    framed.emulation = Emulation::Ansi;
    StartRequest telnet;
    telnet.line = StartRequest::Line::TelnetHost;
    telnet.dialTarget = "bbs.example.org:23";
    // No line is named in this request or the next: the port stays the profile's COM2 and the
    // options go over its settings one by one.
    StartRequest profileFaster;
    profileFaster.baud = 57600;
    profileFaster.flow = StartRequest::Flow::None;
    StartRequest profileQuiet;
    profileQuiet.noInit = true;
    profileQuiet.emulation = Emulation::Vt;
    profileQuiet.characters = TerminalOptions::CharacterSet::Cp437;

    struct Row {
        const char* what;
        StartRequest request;
        const char* com1Device; // what the driver was told COM1 names
        int portId;             // COM1 is 0, COM2 is 1
        std::uint32_t baud;
        std::uint8_t dataBits, parity, stopBits;
        bool xonXoff, ctsRts, localEcho;
        Emulation emulation;
        const char* sent;
    };
    // The profile is 2400 baud, 7E1, XON/XOFF with echo. A device or telnet host replaces all of
    // it with 115200 8N1, no flow control, no echo and the VT terminal, and the init string is not
    // sent. With options alone the rest of the profile stays: profileFaster changes baud and flow,
    // but keeps 7 bits, even parity, echo and the init string. The "|" in ATZ| goes out as a
    // carriage return.
    const Row rows[] = {
        {"no arguments: the profile as it is",
         {},
         "",
         1,
         2400,
         7,
         EVENPARITY,
         ONESTOPBIT,
         true,
         false,
         true,
         Emulation::Ansi,
         "ATZ\r"},
        {"a device: a direct console", device, "/dev/ttyUSB7", 0, 115200, 8, NOPARITY, ONESTOPBIT,
         false, false, false, Emulation::Vt, ""},
        {"a device with options", framed, "/dev/ttyUSB7", 0, 9600, 7, ODDPARITY, TWOSTOPBITS, false,
         true, false, Emulation::Ansi, ""},
        {"a telnet host: the virtual modem dials it", telnet, "telnet", 0, 115200, 8, NOPARITY,
         ONESTOPBIT, false, false, false, Emulation::Vt, "ATDTbbs.example.org:23\r"},
        {"options over the profile's port", profileFaster, "", 1, 57600, 7, EVENPARITY, ONESTOPBIT,
         false, false, true, Emulation::Ansi, "ATZ\r"},
        {"no init string, the VT terminal", profileQuiet, "", 1, 2400, 7, EVENPARITY, ONESTOPBIT,
         true, false, true, Emulation::Vt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<Run> run = Start(row.request);
        const ProgramRecords& records = run->app.Records;
        EXPECT_EQ(run->host.CountOf(HostCall::Kind::MessageBox), 0u);
        // Entry 0 belongs to COM1 whichever port was opened, so it is "" in the rows that run on
        // COM2.
        EXPECT_EQ(run->line.DevicePaths()[0], row.com1Device);
        EXPECT_EQ(records.State.PortId, row.portId);
        const DCB& dcb = run->line.LastSetState();
        EXPECT_EQ(dcb.BaudRate, row.baud);
        EXPECT_EQ(dcb.ByteSize, row.dataBits);
        EXPECT_EQ(dcb.Parity, row.parity);
        EXPECT_EQ(dcb.StopBits, row.stopBits);
        // Flow control is a pair of bits here, one for each direction, and a row that expects it
        // needs both set.
        EXPECT_EQ(dcb.fOutX && dcb.fInX, row.xonXoff);
        EXPECT_EQ(dcb.fOutxCtsFlow && dcb.fRtsflow, row.ctsRts);
        EXPECT_FALSE(dcb.fOutxDsrFlow);
        EXPECT_EQ(records.Settings.Comm.LocalEcho != 0, row.localEcho);
        EXPECT_EQ(records.Settings.Terminal.Kind, row.emulation);
        // The window has a VT object just when that emulation is chosen; with ANSI the pointer is
        // null.
        EXPECT_EQ(run->app.MainWindow().Vt() != nullptr, row.emulation == Emulation::Vt);
        // No time has been advanced on the host, so these are the bytes sent during the start
        // itself: the init string, the dial command or nothing.
        EXPECT_EQ(run->line.TakeSent(), row.sent);
    }
    // The character set asked for is the VT terminal's.
    EXPECT_EQ(Start(profileQuiet)->app.Records.Settings.Terminal.Characters,
              TerminalOptions::CharacterSet::Cp437);
}

TEST_F(StartRequestTest, SlashOAndNoInitKeepTheModemQuietAlike) {
    StartRequest noInit;
    noInit.noInit = true;
    EXPECT_EQ(Start({}, "/o")->line.TakeSent(), "");
    EXPECT_EQ(Start(noInit)->line.TakeSent(), "");
    // The switch is case-sensitive: a capital O does not hold back the init string.
    EXPECT_EQ(Start({}, "/O")->line.TakeSent(), "ATZ\r");
}

TEST_F(StartRequestTest, NothingOfADirectLineReachesTheProfileUnlessTheUserSaves) {
    const std::string profile = files / "kvtw.INI";
    const std::unique_ptr<Run> run = Start(DeviceRequest("/dev/ttyUSB7"));
    // Compared byte for byte, so even a rewrite with the same settings in another layout would
    // show.
    EXPECT_EQ(FileText(profile), kModemProfile);
    run->app.MainWindow().WMCommand(MenuId::SaveSettings);
    EXPECT_EQ(run->host.CountOf(HostCall::Kind::MessageBox), 0u);
    // The lambda lets saved be const although Load fills its object in place and needs a string
    // for the error.
    const ProfileFile saved = [&] {
        ProfileFile file;
        std::string error;
        EXPECT_TRUE(file.Load(profile, error)) << error;
        return file;
    }();
    EXPECT_EQ(*saved.Find("PORTS", "COM1"), "/dev/ttyUSB7");
    // Saving makes the direct line the profile's own port: ComPort goes from 2 to 1 and Baud from
    // 2400 to 115200.
    EXPECT_EQ(*saved.Find("COMMUNICATIONS", "ComPort"), "1");
    EXPECT_EQ(*saved.Find("COMMUNICATIONS", "Baud"), "115200");
    EXPECT_EQ(*saved.Find("TERMINAL", "Emulation"), "VT");
    EXPECT_EQ(*saved.Find("MODEM", "InitString"), "ATZ|") << "the modem's string is kept";
}

TEST_F(StartRequestTest, AMissingDeviceIsWaitedForAndOpenedWhenItAppears) {
    const std::unique_ptr<Run> run = [&] {
        auto made = std::make_unique<Run>();
        made->app.Records.Paths = paths;
        // Scripted before the start because the first attempt to open COM1 happens in it, which is
        // why Start is not used here.
        made->line.ScriptOpenResult("COM1", IE_HARDWARE);
        made->app.Start("", DeviceRequest("/dev/ttyUSB0"));
        return made;
    }();
    FakeHost& host = run->host;
    MemoryLine& line = run->line;
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u) << "no box for a device not there";
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 waiting: /dev/ttyUSB0: not present");
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
    EXPECT_TRUE(run->app.MainWindow().Link.Lost());
    // The scripted failure still holds while these three retry intervals pass, so the port must
    // stay closed (a negative id).
    host.Advance(3 * SerialLink::kRetryMs);
    EXPECT_LT(run->app.Records.State.PortId, 0);

    line.ScriptOpenResult("COM1", 0); // plugged in
    // One interval is enough for the next attempt, which now succeeds. The port's settings are
    // applied on this late opening too, as the baud rate below shows.
    host.Advance(SerialLink::kRetryMs);
    EXPECT_EQ(run->app.Records.State.PortId, 0);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 open: /dev/ttyUSB0");
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    EXPECT_EQ(line.LastSetState().BaudRate, 115200u);
    // The caption's note about the opened port is temporary: after this time the plain program
    // caption returns.
    host.Advance(SerialLink::kBackShownMs);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");
    EXPECT_EQ(line.TakeSent(), "") << "a direct line: no init string, then or later";

    // Lost later, it is a lost port like any: waited for, and back.
    line.SetDeviceFailed(true);
    // The loss is noticed when the receive poll next looks at the line, so one poll interval must
    // pass first.
    host.Advance(ReceivePoller::kPollIntervalMs);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 lost: /dev/ttyUSB0: unplugged");
    line.SetDeviceFailed(false);
    // Time for a retry and a poll after it. The caption now says "back", where the first opening
    // said "open".
    host.Advance(SerialLink::kRetryMs + ReceivePoller::kPollIntervalMs);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 back: /dev/ttyUSB0");
}

TEST_F(StartRequestTest, OnlyAMissingDeviceOfTheCommandLineIsWaitedFor) {
    struct Row {
        const char* what;
        StartRequest request;
        std::int16_t openResult;
        const char* box; // "" for none
    };
    // The outcome depends on both the error and where the port came from: IE_OPEN gets a box even
    // for a command-line device, and IE_HARDWARE gets one when the port is the profile's. The
    // profile gives COM2 no device, yet the box names /dev/ttyUSB0, which is what COM2 stands for
    // without a setting.
    const Row rows[] = {
        {"a device held elsewhere is said at once", DeviceRequest("/dev/ttyUSB0"), IE_OPEN,
         "Device already open: COM1 (/dev/ttyUSB0)"},
        {"the profile's missing device, as always",
         {},
         IE_HARDWARE,
         "Hardware not present: COM2 (/dev/ttyUSB0)"},
        {"a missing device of the command line", DeviceRequest("/dev/ttyUSB0"), IE_HARDWARE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Run run;
        run.app.Records.Paths = paths;
        // The result has to be scripted for the port the row will open: COM1 for a direct line,
        // COM2 for the profile.
        run.line.ScriptOpenResult(row.request.DirectLine() ? "COM1" : "COM2", row.openResult);
        run.app.Start("", row.request);
        const std::vector<HostCall> boxes = run.host.CallsOf(HostCall::Kind::MessageBox);
        // An ASSERT, because boxes[0] is read below and must exist.
        ASSERT_EQ(boxes.size(), *row.box ? 1u : 0u);
        if (*row.box) {
            EXPECT_EQ(boxes[0].text, row.box);
        }
        EXPECT_EQ(run.app.MainWindow().Link.Lost(), !*row.box);
        // The wait is for the start only: the Port command tries once, and says why not.
        run.app.MainWindow().WMCommand(MenuId::Port);
        // The scripted error is still in force, so the command fails and adds one box: 1 + 1 = 2
        // where the start showed one, 0 + 1 = 1 where it was waiting. In the waiting row the
        // command also ends the wait, so Lost() turns false.
        EXPECT_EQ(run.host.CallsOf(HostCall::Kind::MessageBox).size(), *row.box ? 2u : 1u);
        EXPECT_FALSE(run.app.MainWindow().Link.Lost());
    }
}

TEST_F(StartRequestTest, ALogNamedOnTheCommandLineRunsFromTheStart) {
    // Both rounds log to the same file. The first leaves text that begins with "login:", and the
    // second expects the file not to begin so, which holds only if the old text has been replaced.
    for (const bool timestamps : {false, true}) {
        SCOPED_TRACE(timestamps);
        StartRequest request = DeviceRequest("/dev/ttyUSB0");
        request.logPath = files / "session.log";
        request.logTimestamps = timestamps;
        const std::unique_ptr<Run> run = Start(request);
        EXPECT_EQ(run->host.TitleNote(), " - logging to " + request.logPath);
        run->line.PeerSend("login: \r\n");
        run->host.Advance(ReceivePoller::kPollIntervalMs);
        // Stopped before the file is read, so that the check does not depend on when the log
        // writes out what it holds.
        run->app.MainWindow().Log.Stop();
        const std::string log = FileText(request.logPath);
        // With timestamps something stands before the text, so "login:" is found, but not at
        // position 0.
        EXPECT_EQ(log.find("login:") == 0, !timestamps) << log;
        EXPECT_NE(log.find("login:"), std::string::npos) << log;
    }
    StartRequest unwritable;
    // The parent directory does not exist, so the open fails for root as well, which a permission
    // would not bring about.
    unwritable.logPath = files / "no-such-directory/session.log";
    const std::unique_ptr<Run> run = Start(unwritable);
    const std::vector<HostCall> boxes = run->host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason that follows the last colon is left out
    // of the comparison.
    EXPECT_EQ(boxes[0].text.rfind("The log will not open: " + unwritable.logPath + ": ", 0), 0u)
        << boxes[0].text;
}

// A system-wide install: the program directory holds the shared profile and cannot be written;
// each user's profile and data directory are their own.
class ProfilePerUserTest : public ::testing::Test {
protected:
    // The init string and the baud rate differ from the built-in defaults (ATQ0V1X3 and 2400, seen
    // in a later test), so a value found in a running program shows where it came from. The
    // comment line serves to show that a user's file begins as a copy of this text.
    static constexpr const char* kShared = "; the defaults for every user\n"
                                           "[MODEM]\nInitString=ATS0=0|\n"
                                           "[PORTS]\nCOM2=/dev/ttyS9\n"
                                           "[COMMUNICATIONS]\nBaud=9600\n";
    ProfilePerUserTest() {
        const ProgramPaths shared = MakeProgramDirectory(program.Path());
        // Written while the directory still has its write permission, which is taken away next.
        program.Write("kvtw.INI", kShared);
        // Where permissions bind (not as root), the directory cannot be written in truth; the
        // paths are chosen as for such a directory either way.
        std::filesystem::permissions(program.Path(), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        // Nothing has made .config or .local/share inside home yet, so the program has to create
        // what it needs there.
        paths = PathsForUser(shared, false, {home / ".config", home / ".local/share"});
    }
    // Runs before the members are destroyed. Without write permission on the directory a user
    // other than root could not delete the files in it, and TempDir ignores that error, so the
    // directory would be left behind.
    ~ProfilePerUserTest() override {
        std::filesystem::permissions(program.Path(), std::filesystem::perms::owner_all);
    }
    std::string UserProfile() const { return home / ".config/kvtw/kvtw.INI"; }

    // Must come before the two directories: a start moves the current directory into home, and a
    // later test would otherwise begin in a directory that has been removed.
    CurrentDirectoryGuard directoryGuard;
    TempDir program;
    TempDir home;
    ProgramPaths paths;
};

TEST_F(ProfilePerUserTest, SavesLandInTheUsersFileAndTheSharedOneIsUntouched) {
    if (geteuid() != 0) {
        EXPECT_FALSE(DirectoryWritable(program.Path()));
    }
    {
        FakeHost host{FakeHost::TestFont()};
        MemoryLine line;
        // Lives in a block of its own, so this program is gone before the second one starts and
        // what the second knows can come only from the files.
        TTermApp app(host, line);
        app.Records.Paths = paths;
        app.Start("");
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
        EXPECT_EQ(line.TakeSent(), "ATS0=0\r") << "the shared profile gives the defaults";
        EXPECT_EQ(line.LastSetState().BaudRate, 9600u);
        EXPECT_EQ(line.DevicePaths()[1], "/dev/ttyS9");
        EXPECT_EQ(GetCurrentDirectory(), home / ".local/share/kvtw")
            << "downloads and logs go to the user's data directory";

        // The baud rate is held as one flag per rate, so the old flag is cleared along with
        // setting the new one.
        app.Records.Settings.Comm.Baud9600 = 0;
        app.Records.Settings.Comm.Baud19200 = 1;
        app.MainWindow().WMCommand(MenuId::SaveSettings);
        std::strcpy(app.Records.Settings.Directory.Name[0], "Board");
        // The dialling directory has its own save command, and both saves must land in the same
        // user file.
        app.MainWindow().WMCommand(MenuId::SaveDirectory);
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    }
    EXPECT_EQ(FileText(program / "kvtw.INI"), kShared);
    const std::string mine = FileText(UserProfile());
    EXPECT_EQ(mine.rfind("; the defaults for every user\n", 0), 0u) << mine;
    // The first two values come unchanged from the shared profile, Baud and Name1 are the edits
    // (Name[0] is written as Name1), and Path is the user's data directory. "/" binds more tightly
    // than "+", so the path is joined before "Path=" is put in front.
    for (const std::string& line :
         {std::string("InitString=ATS0=0|"), std::string("COM2=/dev/ttyS9"),
          std::string("Baud=19200"), std::string("Name1=Board"),
          "Path=" + home / ".local/share/kvtw"})
        EXPECT_NE(mine.find(line), std::string::npos) << line << " in\n" << mine;

    // From now on the user's own profile is read; the shared one no longer counts.
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    TTermApp app(host, line);
    app.Records.Paths = paths;
    app.Start("");
    // 19200 can come only from the user's file, since the shared one still says 9600.
    EXPECT_EQ(line.LastSetState().BaudRate, 19200u);
    EXPECT_STREQ(app.Records.Settings.Directory.Name[0], "Board");
}

TEST_F(ProfilePerUserTest, WithoutASharedProfileTheUsersStartsFromTheDefaults) {
    // Deleting a file needs write permission on its directory. The paths were chosen earlier and
    // still treat the program directory as one that cannot be written.
    std::filesystem::permissions(program.Path(), std::filesystem::perms::owner_all);
    std::filesystem::remove(program / "kvtw.INI");
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    TTermApp app(host, line);
    app.Records.Paths = paths;
    app.Start("");
    EXPECT_EQ(line.TakeSent(), "ATQ0V1X3\r");
    app.MainWindow().WMCommand(MenuId::SaveSettings);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    EXPECT_NE(FileText(UserProfile()).find("Baud=2400"), std::string::npos);
    // The directory is writable at this point, so it is the choice of paths, not a refused write,
    // that keeps the profile out of it.
    EXPECT_FALSE(std::filesystem::exists(program / "kvtw.INI"));
}

TEST_F(ProfilePerUserTest, AProfileDirectoryThatCannotBeMadeIsSaid) {
    // A plain file under the directory's name makes creating .config/kvtw fail for root too. The
    // data directory lies under .local and is not affected, so the start shows no box and the save
    // shows the single one expected below.
    home.Write(".config", "a file where the directory would be");
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    TTermApp app(host, line);
    app.Records.Paths = paths;
    app.Start("");
    app.MainWindow().WMCommand(MenuId::SaveSettings);
    const std::vector<HostCall> boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Settings not saved: " + home / ".config/kvtw: ", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(FileText(program / "kvtw.INI"), kShared);
}

TEST(StartRequestPaths, RelativePathsAreTakenFromWhereTheProgramStarted) {
    StartRequest request;
    request.device = "./pty0";
    request.logPath = "logs/session.log";
    request.profilePath = "/etc/kvtw.INI";
    // A relative path is joined to the directory as it stands, without tidying: ./pty0 becomes
    // /home/u/./pty0. An absolute one is left alone.
    MakePathsAbsolute(request, "/home/u");
    EXPECT_EQ(request.device, "/home/u/./pty0");
    EXPECT_EQ(request.logPath, "/home/u/logs/session.log");
    EXPECT_EQ(request.profilePath, "/etc/kvtw.INI");
    StartRequest none;
    // An empty path must stay empty, because joined to the directory it would turn into "/" and
    // look like something the user had named.
    MakePathsAbsolute(none, "/");
    EXPECT_EQ(none, StartRequest{}) << "nothing named stays nothing";
    request.logPath = "x.log";
    // A directory that already ends in a slash gets no second one, so the result is /x.log and not
    // //x.log.
    MakePathsAbsolute(request, "/");
    EXPECT_EQ(request.logPath, "/x.log");
}

TEST(StartRequestPaths, TheDeviceListHasALineForEachDeviceAsTheDialogShowsIt) {
    // The three values are the device path, its by-id link and its description. The rows leave out
    // none, the link, and then both link and description.
    const std::vector<SerialDevice> devices = {
        {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0",
         "FTDI FT232R USB UART"},
        {"/dev/ttyS0", "", "16550A UART"},
        {"/dev/ttyACM0", "", ""},
    };
    // Of the link just the last part is shown, in brackets. A missing part takes its spaces or
    // brackets with it, so the bare device has nothing after its path.
    EXPECT_EQ(DeviceListing(devices),
              "/dev/ttyUSB0  FTDI FT232R USB UART (usb-FTDI_FT232R_USB_UART_A1-if00-port0)\n"
              "/dev/ttyS0  16550A UART\n"
              "/dev/ttyACM0\n");
    // An empty list still gives a line to print, so the user is not left with empty output.
    EXPECT_EQ(DeviceListing({}), "No serial device found.\n");
}
} // namespace
