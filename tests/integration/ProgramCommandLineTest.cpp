// The real kvtw program file's command line: help, version and the device list on standard
// output with no display, and the message and exit code of a command line it cannot use.
#include "app/CommandLine.h"
#include "support/RunProgram.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Only where the build makes the program (with the Qt host).
#ifdef KVTW_PROGRAM
namespace {
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    struct Row {
        std::vector<std::string> arguments;
        std::string output;
    };
    const Row rows[] = {
        {{"--help"}, HelpText()},
        {{"-h"}, HelpText()},
        {{"/dev/ttyUSB0", "-b", "115200", "--help"}, HelpText()},
        {{"--version"}, "KVTW 1.01\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        const ProgramRun run = RunProgram(KVTW_PROGRAM, row.arguments, kNoDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ(run.output, row.output);
        EXPECT_EQ(run.errorOutput, "");
    }
}

TEST(ProgramCommandLine, TheListOfDevicesNeedsNoDisplay) {
    const ProgramRun run = RunProgram(KVTW_PROGRAM, {"--list"}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    // Whatever serial devices this machine has, the virtual modem is offered last.
    EXPECT_TRUE(run.output.ends_with("telnet  the virtual modem: dials telnet and SSH hosts\n"))
        << run.output;
    EXPECT_EQ(run.errorOutput, "");
}

TEST(ProgramCommandLine, ACommandLineThatCannotBeUsedIsSaidWithExitCodeTwo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Row rows[] = {
        {{"--bogus"}, "kvtw: Unknown option 'bogus'."},
        {{"/dev/ttyUSB0", "-b", "1234"},
         "kvtw: --baud 1234: not a speed the line settings hold (300, 1200, 2400, 4800, 9600, "
         "19200, 38400, 57600, 115200, 230400, 460800, 921600)"},
        {{"--flow", "maybe", "/dev/ttyUSB0"},
         "kvtw: --flow maybe: none, hw (RTS/CTS) or sw (XON/XOFF)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // With a display or without, the command line is read first.
        for (const auto& unset : {kNoDisplay, std::vector<std::string>{}}) {
            const ProgramRun run = RunProgram(KVTW_PROGRAM, row.arguments, unset);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.errorOutput, row.message + "\nTry 'kvtw --help' for the options.\n");
            EXPECT_EQ(run.output, "");
        }
    }
}

TEST(ProgramCommandLine, AUsableCommandLineStillNeedsADisplay) {
    const ProgramRun run = RunProgram(KVTW_PROGRAM, {"/dev/ttyUSB0", "-b", "9600"}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errorOutput.find("no display"), std::string::npos) << run.errorOutput;
}
} // namespace
#endif
