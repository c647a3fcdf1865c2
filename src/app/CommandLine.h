#pragma once
#include "common/SettingsRecords.h"
#include "platform/ArgumentParser.h"
#include "platform/CommDriver.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's command line as one text: the arguments joined by blanks.
std::string JoinArguments(int argc, const char* const* argv);

// Whether the command line holds the argument "/o" (exactly those two characters, lower-case o):
// arguments are the runs of characters between blanks or control characters (bytes up to 32).
bool HasNoModemInitOption(const std::string& commandLine);

// kvtw [options] [DEVICE | telnet://HOST[:PORT] | ssh://[USER@]HOST[:PORT] | HOST:PORT]
//
// What the command line asks the program to start with. Started without a device or host, the
// program opens the port its profile chooses, set up as the profile says; the options change
// only what they name, for this run. A device or host makes the run a direct line: COM1 names
// it for this run, at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, no local
// echo, in the VT terminal with UTF-8, and no modem initialisation string goes out; the options
// change that. A telnet host is COM1 on the virtual modem ("telnet"), which dials it at start.
// Nothing of it reaches the profile unless the user saves the settings.
struct StartRequest {
    enum class Line { Profile, Device, TelnetHost };
    Line line = Line::Profile;
    // Line::Device: the device's path ("/dev/ttyUSB0"; a bare name "ttyUSB0" is taken in /dev).
    std::string device;
    // Line::TelnetHost: what the virtual modem dials, "host:port" ("[v6 address]:port"), or
    // "ssh://[user@]host:port" for an SSH host.
    std::string dialTarget;

    std::optional<std::uint32_t> baud;
    std::optional<int> dataBits; // 7 or 8
    std::optional<char> parity;  // 'N', 'E', 'O', 'M' or 'S'
    std::optional<int> stopBits; // 1 or 2
    enum class Flow { None, Hardware, Software };
    std::optional<Flow> flow;
    std::optional<TerminalOptions::Emulation> emulation;
    std::optional<TerminalOptions::CharacterSet> characters;

    std::string logPath; // a text log of the session from the start, "" for none
    bool logTimestamps = false;
    std::string profilePath; // the profile to read and save instead of the program's, "" for that
    bool noInit = false;     // --no-init or "/o": no modem initialisation string

    bool DirectLine() const { return line != Line::Profile; }
    bool operator==(const StartRequest&) const = default;
};

// What the command line leads to.
struct CommandLineOutcome {
    enum class Action {
        Start, // the program starts with request
        Print, // text goes to standard output, then the program ends with exitCode (0)
        List,  // the serial devices go to standard output, then the program ends with 0
        Fail,  // text (one line) goes to standard error, the program ends with exitCode (2)
    };
    Action action = Action::Start;
    StartRequest request;
    std::string text;
    int exitCode = 0;
};

// The exit code of a command line that cannot be used (an unknown option, a bad value).
inline constexpr int kExitBadCommandLine = 2;

// The options the program takes, for the parser and the help.
const std::vector<ProgramOption>& ProgramOptions();

// Reads the arguments (the program's name not among them) with parser: --help and --version
// print, --list lists, anything the program cannot use fails with a message that names it.
// "/o" keeps its meaning (no modem initialisation string) and is no device.
CommandLineOutcome ReadCommandLine(const std::vector<std::string>& arguments,
                                   const ArgumentParser& parser);

std::string HelpText();
std::string VersionText();

// The serial devices as --list prints them: a line each, as the Serial Ports dialog shows it
// (uncut), or a line that says there is none.
std::string DeviceListing(const std::vector<SerialDevice>& devices);

// Relative paths of the request (device, log, profile) made absolute against directory, the
// directory the program was started in: the profile may name another current directory.
void MakePathsAbsolute(StartRequest& request, const std::string& directory);

// The settings of the run: those read from the profile, with the direct line's and the
// options' in their place (see StartRequest).
void ApplyStartRequest(const StartRequest& request, SettingsRecords& settings);
