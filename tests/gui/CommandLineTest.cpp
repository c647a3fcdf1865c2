// The program's command line read through Qt's parser: what each set of arguments starts, and
// the message and exit code of those the program cannot use.
#include "app/CommandLine.h"
#include "platform/qt/QtArgumentParser.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Action = CommandLineOutcome::Action;
using Line = StartRequest::Line;
using Flow = StartRequest::Flow;
using Emulation = TerminalOptions::Emulation;
using Charset = TerminalOptions::CharacterSet;

// The arguments come without the program's name, as in {"-b", "921600"}. A new parser is made for
// each call, so one row's options cannot carry over into the next.
CommandLineOutcome Read(const std::vector<std::string>& arguments) {
    return ReadCommandLine(arguments, QtArgumentParser());
}

// An expected request for a serial device. The fields not set here keep StartRequest's defaults,
// so comparing against it also shows that reading a device's name changed nothing else. The path
// is the one to be opened: the argument "ttyUSB0" is expected as "/dev/ttyUSB0", while "./pty"
// stays as typed.
StartRequest Device(const std::string& path) {
    StartRequest request;
    request.line = Line::Device;
    request.device = path;
    return request;
}

StartRequest Telnet(const std::string& target) {
    StartRequest request;
    request.line = Line::TelnetHost;
    request.dialTarget = target;
    return request;
}

// Each row pairs arguments with the whole request they must give, so an option that also touched a
// field it has no business with fails its row.
TEST(CommandLine, ArgumentsToWhatStarts) {
    struct Row {
        std::vector<std::string> arguments;
        StartRequest request;
    };
    // Four spellings share this request. In the one that gives --baud twice, 9600 and then 921600,
    // the later value wins.
    StartRequest fast = Device("/dev/ttyUSB0");
    fast.baud = 921600;
    // Reached both by --framing 7e1, with a small letter, and by -d 7 -p even -s 1: the letter and
    // the word must both end up as 'E'.
    StartRequest framed = Device("/dev/ttyS1");
    framed.dataBits = 7;
    framed.parity = 'E';
    framed.stopBits = 1;
    // Copied from framed so that the 7 data bits of --framing=7E1 remain, while -p n and
    // --stopbits 2 replace the rest, giving 7N2. In its row -p stands before --framing and must
    // still win, so the single options cannot simply be applied in the order they are read.
    StartRequest overridden = framed;
    overridden.parity = 'N';
    overridden.stopBits = 2;
    // No device or host is set: options alone are enough to start. Its row also fixes spellings
    // that must be accepted, "ANSI" in capitals and "latin-1" with a hyphen.
    StartRequest terminal;
    terminal.flow = Flow::Software;
    terminal.emulation = Emulation::Ansi;
    terminal.characters = Charset::Latin1;
    StartRequest hardware;
    hardware.flow = Flow::Hardware;
    hardware.characters = Charset::Cp437;
    StartRequest logged = Telnet("bbs.example.org:23");
    logged.logPath = "s.log";
    logged.logTimestamps = true;
    StartRequest quiet;
    quiet.noInit = true;
    // The "/o" in this row begins with a slash as a device path does, and comes first. It must set
    // noInit and leave the one place for a device to /dev/ttyACM0.
    StartRequest profile = Device("/dev/ttyACM0");
    profile.profilePath = "/tmp/board.INI";
    profile.noInit = true;

    // The first row is no arguments at all, which must start with a request equal to a default
    // one.
    const Row rows[] = {
        {{}, {}},
        {{"/dev/ttyUSB0"}, Device("/dev/ttyUSB0")},
        {{"ttyUSB0"}, Device("/dev/ttyUSB0")},
        {{"./pty"}, Device("./pty")},
        // An option before or after the device, in each of its forms.
        {{"/dev/ttyUSB0", "-b", "921600"}, fast},
        {{"-b921600", "/dev/ttyUSB0"}, fast},
        {{"--baud=921600", "/dev/ttyUSB0"}, fast},
        {{"--baud", "9600", "--baud", "921600", "/dev/ttyUSB0"}, fast},
        {{"--framing", "7e1", "/dev/ttyS1"}, framed},
        {{"-d", "7", "-p", "even", "-s", "1", "/dev/ttyS1"}, framed},
        // -d, -p and -s change what --framing said, in any order.
        {{"-p", "n", "--framing=7E1", "--stopbits", "2", "/dev/ttyS1"}, overridden},
        {{"--flow", "sw", "--emulation", "ANSI", "--charset", "latin-1"}, terminal},
        {{"--flow=hw", "--charset=cp437"}, hardware},
        {{"telnet://bbs.example.org", "--log", "s.log", "--log-timestamps"}, logged},
        {{"telnet://bbs.example.org:6400/"}, Telnet("bbs.example.org:6400")},
        {{"TELNET://[::1]:2323"}, Telnet("[::1]:2323")},
        {{"telnet://[::1]"}, Telnet("[::1]:23")},
        {{"localhost:6400"}, Telnet("localhost:6400")},
        // An SSH host is dialed by the same modem, on port 22 unless given.
        {{"ssh://me@host.example"}, Telnet("ssh://me@host.example:22")},
        {{"SSH://host.example:2222/"}, Telnet("ssh://host.example:2222")},
        {{"ssh://j.doe@[::1]"}, Telnet("ssh://j.doe@[::1]:22")},
        // "/o" keeps the modem quiet wherever it stands, and is no device.
        {{"/o"}, quiet},
        {{"--no-init"}, quiet},
        {{"/o", "/dev/ttyACM0", "--profile", "/tmp/board.INI"}, profile},
        // After "--" a name that looks like an option is a device.
        {{"--", "-weird"}, Device("/dev/-weird")},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& argument : row.arguments)
            shown += " " + argument;
        // The rows share the checks below, so the trace is what tells which command line failed.
        SCOPED_TRACE("kvtw" + shown);
        const CommandLineOutcome outcome = Read(row.arguments);
        // The request is only worth comparing when the action is Start, so a row that fails here
        // ends the test; the text printed with it is the message the reader gave instead.
        ASSERT_EQ(outcome.action, Action::Start) << outcome.text;
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.request, row.request);
    }
}

// A message quotes the value as typed but names the option by its long form: -b 12345 is reported
// as "--baud 12345". An argument that is a device or host is quoted whole and followed by ": ",
// which is why "host:" shows two colons in a row.
TEST(CommandLine, WhatCannotBeUsedIsSaidWithExitCodeTwo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string message; // the first line on standard error
    };
    // "-o" is here because only "/o" is known. The byte 0xFF cannot occur in UTF-8, so that
    // argument is named by its position, counted from 1, and not by its text.
    const Row rows[] = {
        {{"--bogus"}, "kvtw: Unknown option 'bogus'."},
        {{"-o"}, "kvtw: Unknown option 'o'."},
        {{"-b"}, "kvtw: Missing value after '-b'."},
        {{"-b", "12345"},
         "kvtw: --baud 12345: not a speed the line settings hold (300, 1200, 2400, 4800, 9600, "
         "19200, 38400, 57600, 115200, 230400, 460800, 921600)"},
        {{"-b", "fast"},
         "kvtw: --baud fast: not a speed the line settings hold (300, 1200, 2400, 4800, 9600, "
         "19200, 38400, 57600, 115200, 230400, 460800, 921600)"},
        {{"--framing", "8N"},
         "kvtw: --framing 8N: write data bits (7 or 8), parity (N, E, O, M or S) and stop bits "
         "(1 or 2), as 8N1"},
        {{"--framing", "5N1"},
         "kvtw: --framing 5N1: write data bits (7 or 8), parity (N, E, O, M or S) and stop bits "
         "(1 or 2), as 8N1"},
        {{"-d", "6"}, "kvtw: --databits 6: 7 or 8 data bits"},
        {{"-p", "x"}, "kvtw: --parity x: none, even, odd, mark or space"},
        {{"-s", "1.5"}, "kvtw: --stopbits 1.5: 1 or 2 stop bits"},
        {{"--flow", "rtscts"}, "kvtw: --flow rtscts: none, hw (RTS/CTS) or sw (XON/XOFF)"},
        {{"--emulation", "vt52"}, "kvtw: --emulation vt52: ansi or vt"},
        {{"--charset", "koi8-r"}, "kvtw: --charset koi8-r: utf-8, latin1 or cp437"},
        {{"--log-timestamps"}, "kvtw: --log-timestamps needs --log FILE"},
        {{"--log="}, "kvtw: --log: no file named"},
        {{"/dev/ttyUSB0", "/dev/ttyUSB1"},
         "kvtw: one device or host only: /dev/ttyUSB0 and /dev/ttyUSB1"},
        {{""}, "kvtw: an empty argument is no device or host"},
        {{"telnet://"}, "kvtw: telnet://: no host named"},
        {{"telnet://host:99999"},
         "kvtw: telnet://host:99999: the port is not a number from 1 "
         "to 65535"},
        {{"host:"}, "kvtw: host:: the port is not a number from 1 to 65535"},
        {{"::1:23"}, "kvtw: ::1:23: write an IPv6 address in brackets, [::1]:23"},
        {{"fe80::1:23"}, "kvtw: fe80::1:23: write an IPv6 address in brackets, [::1]:23"},
        {{"telnet://[::1]x"}, "kvtw: telnet://[::1]x: what follows the address is not :PORT"},
        {{"telnet://" + std::string(300, 'h')},
         "kvtw: telnet://" + std::string(300, 'h') + ": the host's name is too long"},
        {{"/dev/\xff"}, "kvtw: argument 1 is not text in UTF-8"},
        {{"ssh://"}, "kvtw: ssh://: no host named"},
        {{"ssh://-oProxyCommand=x@host"},
         "kvtw: ssh://-oProxyCommand=x@host: the user name may hold only letters, digits, '.', "
         "'_' and '-' (not first)"},
        {{"ssh://@host"},
         "kvtw: ssh://@host: the user name may hold only letters, digits, '.', '_' and '-' (not "
         "first)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const CommandLineOutcome outcome = Read(row.arguments);
        EXPECT_EQ(outcome.action, Action::Fail);
        EXPECT_EQ(outcome.exitCode, 2);
        // The whole text is compared: the message, then the hint on a line of its own, both ended
        // by a newline.
        EXPECT_EQ(outcome.text,
                  std::string(row.message) + "\nTry 'kvtw --help' for the options.\n");
    }
}

// These outcomes end the program without a request. Help wins over --version even when it comes
// second. For --list the text stays empty, and the action alone says what is wanted.
TEST(CommandLine, HelpVersionAndListEndTheProgram) {
    struct Row {
        std::vector<std::string> arguments;
        Action action;
        std::string text;
    };
    const Row rows[] = {
        {{"--help"}, Action::Print, HelpText()},
        {{"-h", "/dev/ttyUSB0"}, Action::Print, HelpText()},
        {{"--version"}, Action::Print, "KVTW 1.01\n"},
        {{"--version", "--help"}, Action::Print, HelpText()},
        {{"--list"}, Action::List, ""},
        // Help goes before a value that cannot be used, not before an option that is unknown.
        {{"--help", "-b", "7"}, Action::Print, HelpText()},
        {{"--help", "--bogus"},
         Action::Fail,
         "kvtw: Unknown option 'bogus'.\n"
         "Try 'kvtw --help' for the options.\n"},
    };
    for (const Row& row : rows) {
        const CommandLineOutcome outcome = Read(row.arguments);
        // The first argument labels a failure, so a row added here needs at least one argument; an
        // empty list would be read past its end.
        EXPECT_EQ(outcome.action, row.action) << row.arguments[0];
        EXPECT_EQ(outcome.text, row.text) << row.arguments[0];
        // Fail is the one action in the table that exits with 2; Print and List exit with 0.
        EXPECT_EQ(outcome.exitCode, row.action == Action::Fail ? 2 : 0) << row.arguments[0];
    }
}

// The names come from the program's own option table, so an option added there without a line in
// the help fails this test.
TEST(CommandLine, TheHelpNamesEveryOption) {
    const std::string help = HelpText();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help begins with the usage text; anything else gives npos.
    EXPECT_EQ(help.rfind("Usage: kvtw [options] [DEVICE | telnet://HOST[:PORT] | "
                         "ssh://[USER@]HOST[:PORT] |\n                       HOST:PORT]\n",
                         0),
              0u);
    for (const ProgramOption& option : ProgramOptions())
        for (const std::string& name : option.names) {
            // One letter takes one dash and a longer name two: "b" is looked for as "-b", "baud"
            // as "--baud".
            const std::string written = (name.size() == 1 ? "-" : "--") + name;
            // The space in front matters: without it "-b" would be found inside "--baud", and a
            // short option absent from the help would go unnoticed.
            EXPECT_NE(help.find(" " + written), std::string::npos) << written;
        }
}
} // namespace
