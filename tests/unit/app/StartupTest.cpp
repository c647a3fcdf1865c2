// The program's start on the fake host (set-up, window, command line, modem initialisation),
// its consent to close, and the [PORTS] device names.
#include "app/CommandLine.h"
#include "app/MenuResource.h"
#include "app/TermApp.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "settings/PortDevices.h"
#include "settings/ProfileSettings.h"
#include "support/LoadedProfile.h"
#include "support/ProgramFiles.h"
#include "support/TempDir.h"
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Gives the timer ids in the order the host lists the KillTimer calls, repeats included, so
// comparing the result with a vector checks the order of the stops as well as the set.
std::vector<int> TimersKilled(const FakeHost& host) {
    std::vector<int> ids;
    for (const HostCall& call : host.CallsOf(HostCall::Kind::KillTimer))
        ids.push_back(call.a);
    return ids;
}

TEST(CommandLine, OnlyTheWholeArgumentSlashLowerOStopsTheModemInit) {
    struct Row {
        const char* line;
        bool found;
    };
    // Each row gives a line and whether /o counts as found in it. Tab and the control character
    // 0x01 part arguments just as a blank does, but 0x7f does not, so "/o\x7f" is one longer
    // argument. Quotes get no special treatment: "\"/o\"" is an argument that begins with a quote
    // and does not match.
    const Row rows[] = {
        {"/o", true},      {"", false},       {"/O", false},     {"-o", false},
        {"/ox", false},    {"x/o", false},    {"a /o", true},    {"/o\tb", true},
        {"  /o  ", true},  {"/o/o", false},   {"\"/o\"", false}, {"/", false},
        {"a\x01/o", true}, {"/o\x7f", false}, {"/oa /o", true},  {"/O /o", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HasNoModemInitOption(row.line), row.found) << '"' << row.line << '"';
}

TEST(CommandLine, ArgumentsAreJoinedByBlanks) {
    const char* argv[] = {"kvtw", "a", "/o", "b c"};
    // The program's own name in argv[0] is left out. "b c" goes in without quotes, so the joined
    // line no longer shows that it was one argument.
    EXPECT_EQ(JoinArguments(4, argv), "a /o b c");
    EXPECT_EQ(JoinArguments(1, argv), "");
}

// A program on the fake host whose profile and help file lie in a directory of their own, with
// a blank map file beside them.
class StartupTest : public ::testing::Test {
protected:
    // The members below are already built when this body runs, so app exists. Start must come
    // after this assignment, and a test that builds its own TTermApp has to repeat it.
    StartupTest() { app.Records.Paths = paths; }
    // Has to run before Start for the text to count, since the profile is read during the start.
    void WriteProfile(const std::string& text) { files.Write("kvtw.INI", text); }
    TTermWindow& Window() { return app.MainWindow(); }

    // The order of these members matters. This one is built first and destroyed last, so it
    // outlives the program and the temporary directory.
    CurrentDirectoryGuard directoryGuard; // the profile may name a current directory
    TempDir files;
    // Built from files.Path(), so it must stay below files.
    const ProgramPaths paths = MakeProgramDirectory(files.Path());
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    // Holds on to the host and the line given here, so it stays last: built after both and
    // destroyed before both.
    TTermApp app{host, line};
};

TEST_F(StartupTest, SetUpMessagesComeBeforeTheWindowShows) {
    WriteProfile("[KV]\nMapFile=no-such-map.clr\n");
    // Scripted before Start because the start itself opens the port. The missing map file and this
    // refusal give one message each.
    line.ScriptOpenResult("COM1", IE_OPEN);
    app.Start("");

    using K = HostCall::Kind;
    std::vector<HostCall> steps;
    // Keeps just the three kinds whose order is tested, so other host calls in between do not
    // shift the indexes below.
    for (const HostCall& call : host.Calls())
        if (call.kind == K::MessageBox || call.kind == K::ShowWindow || call.kind == K::SetTimer)
            steps.push_back(call);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, K::MessageBox);
    EXPECT_EQ(steps[0].text, "no-such-map.clr not found.");
    EXPECT_EQ(unsigned(steps[0].a), MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(steps[1].kind, K::MessageBox);
    EXPECT_EQ(steps[1].text, "Device already open: COM1 (/dev/ttyUSB0)");
    EXPECT_EQ(unsigned(steps[1].a), MB_OK);
    EXPECT_EQ(steps[2].kind, K::SetTimer) << "the poll is set last in set-up";
    EXPECT_EQ(steps[2].a, 1);
    EXPECT_EQ(steps[2].b, 50);
    EXPECT_EQ(steps[3].kind, K::ShowWindow);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");

    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
    EXPECT_FALSE(host.Caret().exists);
    EXPECT_EQ(line.TakeSent(), "") << "no port: nothing for the modem";
    // Ten periods of the 50 ms poll: the timer keeps running without a port, yet no read of the
    // line is tried.
    host.Advance(500);
    EXPECT_TRUE(host.TimerSet(1));
    EXPECT_EQ(line.Calls().readComm, 0);
}

TEST_F(StartupTest, TheInitialisationStringGoesOutUnlessSlashO) {
    // Each | in InitString goes out as a carriage return, so "ATZ|ATE0|" becomes "ATZ\rATE0\r".
    // The capital /O does not suppress it, while /o does even after other arguments.
    const struct {
        const char* commandLine;
        const char* sent;
    } rows[] = {{"", "ATZ\rATE0\r"}, {"/o", ""}, {"/O", "ATZ\rATE0\r"}, {"-o x /o", ""}};
    WriteProfile("[MODEM]\nInitString=ATZ|ATE0|\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.commandLine);
        // These three hide the fixture's members of the same names, so each row starts a fresh
        // program and no sent bytes or messages carry over.
        FakeHost host{FakeHost::TestFont()};
        MemoryLine line;
        TTermApp app(host, line);
        app.Records.Paths = paths;
        app.Start(row.commandLine);
        EXPECT_EQ(line.TakeSent(), row.sent);
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
        EXPECT_TRUE(host.WindowShown());
        EXPECT_EQ(app.Records.State.PortId, 0);
        EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    }
}

TEST_F(StartupTest, TheModemsAnswerToTheInitStringShowsAtTheFirstPolls) {
    WriteProfile("");
    app.Start("");
    EXPECT_EQ(line.TakeSent(), "ATQ0V1X3\r") << "the default initialisation string";
    // The leading line end moves the cursor from row 0 to row 1, which is why OK is looked for in
    // ScreenChars[1]. One 50 ms poll is enough to bring the answer in.
    line.PeerSend("\r\nOK\r\n");
    host.Advance(50);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Window().ScreenChars[1]), 2), "OK");
}

TEST_F(StartupTest, AProfileThatCannotBeUsedIsSaidAndTheDefaultsApply) {
    const std::string profile = files / "kvtw.INI";
    // Both values differ from the defaults, so a profile applied even in part would show up as
    // COM2 or ATX1 in the checks below.
    const std::string chosen = "[MODEM]\nInitString=ATX1|\n[COMMUNICATIONS]\nComPort=2\n";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string reason;
    } rows[] = {
        {"larger than 1 MiB",
         [&] { files.Write("kvtw.INI", chosen + std::string(std::size_t(1) << 20, ';')); },
         "larger than 1 MiB, not a profile"},
        {"a directory", [&] { std::filesystem::create_directory(profile); }, std::strerror(EISDIR)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears what the row before left under this name. Without it create_directory would meet
        // the oversized file of the first row.
        std::filesystem::remove_all(profile);
        row.make();
        FakeHost host{FakeHost::TestFont()};
        MemoryLine line;
        TTermApp app(host, line);
        app.Records.Paths = paths;
        app.Start("");

        const std::vector<HostCall> boxes = host.CallsOf(HostCall::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        // The message carries the full path and the reason. For the directory the reason is the C
        // library's own text for EISDIR, so the test does not fix its wording.
        EXPECT_EQ(boxes[0].text, "Profile not read: " + profile + ": " + row.reason +
                                     ". Every setting takes its default.");
        EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
        EXPECT_EQ(unsigned(boxes[0].a), MB_OK | MB_ICONEXCLAMATION);
        EXPECT_TRUE(host.WindowShown()) << "the program goes on";
        EXPECT_EQ(app.Records.State.PortId, 0) << "COM1, the default, not the profile's COM2";
        EXPECT_EQ(line.TakeSent(), "ATQ0V1X3\r") << "the default initialisation string";
    }
}

TEST_F(StartupTest, AProfileWithCarriageReturnLineEndsIsRead) {
    // The carriage returns stand alone, with no line feed anywhere, so a reader that splits at
    // line feeds alone would see one long line.
    WriteProfile("[MODEM]\rInitString=ATX1|\r[COMMUNICATIONS]\rComPort=2\r");
    app.Start("");
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    EXPECT_EQ(app.Records.State.PortId, 1) << "COM2";
    EXPECT_EQ(line.TakeSent(), "ATX1\r");
}

TEST_F(StartupTest, CanCloseStopsEverythingAndConsents) {
    enum class Situation { PortOpen, NoPort, Dialing };
    for (Situation situation : {Situation::PortOpen, Situation::NoPort, Situation::Dialing}) {
        SCOPED_TRACE(int(situation));
        FakeHost host{FakeHost::TestFont()};
        MemoryLine line;
        TTermApp app(host, line);
        app.Records.Paths = paths;
        // The failed open brings up a message during Start. ClearCalls further down drops it, so
        // the count of message boxes covers CanClose alone.
        if (situation == Situation::NoPort) line.ScriptOpenResult("COM1", IE_HARDWARE);
        app.Start("/o");
        TermState& state = app.Records.State;
        if (situation == Situation::Dialing) {
            // Dialing is taken as far as a pending redial: the modem answers BUSY, the next poll
            // reads it, and timer 2 is then set to dial again.
            app.MainWindow().StartDialing(IDOK);
            host.Advance(1000);
            line.PeerSend("BUSY\r\n");
            host.Advance(50);
            ASSERT_TRUE(host.TimerSet(2)) << "a redial pending";
        }
        // Taken before the close because the value differs between the situations. CanClose must
        // leave it alone.
        const std::int16_t portId = state.PortId;
        const int closesBefore = line.Calls().closeComm;
        line.ClearSent();
        host.ClearCalls();

        EXPECT_TRUE(app.MainWindow().CanClose());
        // 1, 3, 2, and the upload step too, which must not run on a closed file, the paste's and
        // the blink's.
        EXPECT_EQ(TimersKilled(host), (std::vector<int>{1, 3, 2, 4, 5, 6}));
        EXPECT_EQ(line.Calls().closeComm, closesBefore + 1) << "whatever PortId holds";
        EXPECT_EQ(line.OpenId(), -1);
        EXPECT_EQ(state.PortId, portId) << "left as it was";
        const auto help = host.CallsOf(HostCall::Kind::WinHelp);
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(help[0].text, files / "kvtw.HLP");
        EXPECT_EQ(unsigned(help[0].a), HELP_QUIT);
        EXPECT_EQ(host.Calls().back().kind, HostCall::Kind::WinHelp) << "after the timers";
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u) << "no question asked";

        // Five seconds are enough for the poll to have fired a hundred times had it survived, so
        // an empty call list shows that it is gone.
        host.ClearCalls();
        host.Advance(5000);
        EXPECT_TRUE(host.Calls().empty()) << "no timer fires any more";
        EXPECT_EQ(line.TakeSent(), "") << "no redial";
    }
}

TEST(PortDevices, ReadFromThePortsSectionWhateverTheLetterCase) {
    TempDir files;
    const std::string profile = files.Write("kvtw.INI", "[Communications]\nComPort=2\n"
                                                        "[ports]\ncom1=/dev/ttyUSB0\n"
                                                        "Com3 = /dev/pts/7\nCOM4=\nCOM5=/x\n"
                                                        "[OTHER]\nCOM2=/dev/other\n");
    // Entry i holds the device of COM(i+1). COM2 stays empty because its line is in another
    // section, COM4 because its value is empty, and COM5 has no place among the four. Blanks
    // around the equals sign are dropped.
    EXPECT_EQ(ReadPortDevices(LoadedProfile(profile)),
              (std::array<std::string, 4>{"/dev/ttyUSB0", "", "/dev/pts/7", ""}));
    EXPECT_EQ(ReadPortDevices(LoadedProfile(files / "missing.INI")),
              (std::array<std::string, 4>{}));
}
TEST_F(StartupTest, TheDevicesOfThePortsSectionGoToTheDriver) {
    WriteProfile("[PORTS]\nCOM2=/dev/ttyACM0\nCOM4=\n");
    app.Start("");
    EXPECT_EQ(line.DevicePaths(), (std::array<std::string, 4>{"", "/dev/ttyACM0", "", ""}));
    // One call, for COM2 alone: neither the empty COM4 value nor the ports left out of the section
    // are passed on.
    EXPECT_EQ(line.Calls().setDevicePath, 1) << "the other ports keep the driver's devices";
    EXPECT_EQ(std::string(app.Records.Settings.Ports.Device[1]), "/dev/ttyACM0");
}
} // namespace

namespace {
TEST_F(StartupTest, TheViewComesFromTheProfileAndGoesBackWithSaveSettings) {
    WriteProfile("[VIEW]\nZoom=2\nPalette=vga\n");
    app.Start("");
    EXPECT_EQ(host.GetZoom(), 2);
    // A cell is 8 pixels wide at zoom 1, so zoom 2 makes it 16, and 80 columns of 16 give the
    // surface width of 1280.
    EXPECT_EQ(Window().CharWidth, 16);
    EXPECT_EQ(host.GetSurface().Width(), 1280);
    EXPECT_TRUE(Window().UsesVgaColours());
    EXPECT_EQ(host.MenuChecked(MenuId::VgaColours), true);

    // Moves both settings away from what the file holds, zoom from 2 to 3 and the palette from VGA
    // to the other one, so finding the new values proves that the file was rewritten.
    Window().WMCommand(MenuId::ZoomIn);
    Window().WMCommand(MenuId::VgaColours);
    Window().WMCommand(MenuId::SaveSettings);
    SettingsRecords saved;
    // Reads the file again into fresh records; looking at the program's own records would not show
    // that anything was saved.
    LoadSettings(LoadedProfile(paths.ProfilePath), saved);
    EXPECT_EQ(saved.View.Zoom, 3);
    EXPECT_EQ(saved.View.VgaColours, 0);
}
} // namespace
