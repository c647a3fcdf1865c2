/*
 * Turns the program's arguments into a StartRequest and lays such a request over the settings read
 * from the profile. ReadCommandLine drives the reading: the parser sorts the arguments by the
 * table in ProgramOptions, RequestReader checks the options' values, and ReadLine takes the device
 * or host. The first value that cannot be used ends the reading with a message, and the
 * half-filled request is dropped. The numbers of the enum Option tie the parts together, as they
 * index both the option table and the parsed values. ApplyStartRequest needs the profile's
 * settings in place first, since it overwrites only what the request names.
 */
#include "app/CommandLine.h"
#include "common/Caption.h"
#include "settings/PortDevices.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

// Starts at 1 to leave out argv[0], the program's name, and puts a blank before each argument but
// the first: kvtw -b 9600 gives "-b 9600". Without arguments the text is empty.
std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

// Walks the text in runs: bytes up to 32 are skipped, then the bytes above 32 are taken as one
// argument. "/dev/ttyS0 /o" gives runs of 10 and 2 characters, and the second matches; "/other"
// and "/O" do not.
bool HasNoModemInitOption(const std::string& commandLine) {
    bool found = false;
    std::size_t i = 0;
    while (i < commandLine.size()) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, pass
        // for a blank and split the argument.
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= 32)
            ++i;
        const std::size_t start = i;
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) > 32)
            ++i;
        // After trailing blanks start equals the text's size; compare accepts that position and
        // sees an empty run, which does not match.
        if (commandLine.compare(start, i - start, "/o") == 0 && i - start == 2) found = true;
    }
    return found;
}

namespace {
// The options' places in ProgramOptions().
enum Option : std::size_t {
    kBaud,
    kFraming,
    kDataBits,
    kParity,
    kStopBits,
    kFlow,
    kEmulation,
    kCharset,
    kLog,
    kLogTimestamps,
    kList,
    kProfile,
    kNoInit,
    kHelp,
    kVersion,
    // Stays last, as it is the number of options. A new option goes above it and needs its own
    // entry in ProgramOptions, or its slot there would have no name for Fail to print.
    kOptionCount
};

// The speeds the line settings hold.
constexpr std::uint32_t kSpeeds[] = {300,   1200,  2400,   4800,   9600,   19200,
                                     38400, 57600, 115200, 230400, 460800, 921600};
// Must be one of the speeds in kBaudFlags, or a direct line would end up with no speed flag set.
constexpr std::uint32_t kDirectLineSpeed = 115200;

// The old option that keeps the modem quiet, an argument of its own.
constexpr std::string_view kNoInitArgument = "/o";
constexpr std::string_view kTelnetScheme = "telnet://";
constexpr std::string_view kSshScheme = "ssh://";
constexpr unsigned kLargestTcpPort = 65535;
// The virtual modem keeps a command line of 255 characters: "ATDT" and the target fit in it.
constexpr std::size_t kLongestDialTarget = 250;
// The device name that makes a COM port the virtual modem, which dials telnet hosts.
const std::string kVirtualModemName = "telnet";

// Keeps the length, so an offset into the lower-cased text is right in the original too; ReadLine
// counts on that when it cuts off a URL's scheme. The cast keeps the argument within the range
// tolower is defined for.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A whole number of decimal digits only, at most max; nothing for anything else.
std::optional<unsigned long> Digits(std::string_view text, unsigned long max) {
    // Nine digits make at most 999999999, which fits an unsigned long of 32 bits, so the sum below
    // cannot overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return std::nullopt;
    unsigned long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + unsigned(c - '0');
    }
    if (number > max) return std::nullopt;
    return number;
}

std::string SpeedList() {
    std::string list;
    for (const std::uint32_t speed : kSpeeds)
        list += (list.empty() ? "" : ", ") + std::to_string(speed);
    return list;
}

// A value of an option as words the user may write (any case), each with what it means.
template <typename T> struct Word {
    const char* text;
    T value;
};

// Only the user's text is lower-cased, so the words in a table must be written in lower case:
// "EVEN" finds "even". An unknown or empty word gives nothing.
template <typename T, std::size_t N>
std::optional<T> WordNamed(const Word<T> (&words)[N], std::string_view text) {
    const std::string lower = Lower(text);
    for (const Word<T>& word : words)
        if (lower == word.text) return word.value;
    return std::nullopt;
}

constexpr Word<char> kParities[] = {{"n", 'N'}, {"none", 'N'}, {"e", 'E'}, {"even", 'E'},
                                    {"o", 'O'}, {"odd", 'O'},  {"m", 'M'}, {"mark", 'M'},
                                    {"s", 'S'}, {"space", 'S'}};
constexpr Word<StartRequest::Flow> kFlows[] = {{"none", StartRequest::Flow::None},
                                               {"hw", StartRequest::Flow::Hardware},
                                               {"sw", StartRequest::Flow::Software}};
constexpr Word<TerminalOptions::Emulation> kEmulations[] = {
    {"ansi", TerminalOptions::Emulation::Ansi}, {"vt", TerminalOptions::Emulation::Vt}};
constexpr Word<TerminalOptions::CharacterSet> kCharsets[] = {
    {"utf-8", TerminalOptions::CharacterSet::Utf8},
    {"utf8", TerminalOptions::CharacterSet::Utf8},
    {"latin1", TerminalOptions::CharacterSet::Latin1},
    {"latin-1", TerminalOptions::CharacterSet::Latin1},
    {"iso-8859-1", TerminalOptions::CharacterSet::Latin1},
    {"cp437", TerminalOptions::CharacterSet::Cp437}};

// Reads the options' values into the request; false with the reason in error for a value the
// program cannot use.
class RequestReader {
public:
    RequestReader(const ParsedArguments& parsed, StartRequest& request, std::string& error)
        : parsed_(parsed), request_(request), error_(error) {}

    // An option counts as given when the parser has stored at least one value for it, and that
    // holds for options without a value too, such as --no-init. Value() may be called only after
    // this is true, as back() on an empty list is undefined.
    bool Given(Option option) const { return !parsed_.values[option].empty(); }
    // The value given last counts.
    const std::string& Value(Option option) const { return parsed_.values[option].back(); }

    // Takes the last of the option's names, so the long name must stand last in ProgramOptions: -b
    // 123 is reported as "--baud 123: not a speed ...". An empty value leaves out the blank, as in
    // "--log: no file named". The result is always false, so that callers can return it directly.
    bool Fail(Option option, const std::string& why) {
        const std::string& value = Value(option);
        error_ = "--" + ProgramOptions()[option].names.back() + (value.empty() ? "" : " ") + value +
                 ": " + why;
        return false;
    }

    // Reads --framing before the single options, so those win wherever they stand on the command
    // line: --parity none --framing 7E1 ends as 7 data bits, no parity and 1 stop bit. Fields of
    // options not given stay empty, which ApplyStartRequest takes as "leave the setting alone".
    bool ReadLineSettings() {
        if (Given(kBaud)) {
            // The last entry of kSpeeds serves as the limit, so the table must stay in rising
            // order. The limit alone is not enough: 9601 passes Digits and is refused by the
            // search.
            const auto speed = Digits(Value(kBaud), kSpeeds[std::size(kSpeeds) - 1]);
            if (!speed ||
                std::find(std::begin(kSpeeds), std::end(kSpeeds), *speed) == std::end(kSpeeds))
                return Fail(kBaud, "not a speed the line settings hold (" + SpeedList() + ")");
            request_.baud = std::uint32_t(*speed);
        }
        if (Given(kFraming)) {
            const std::string& framing = Value(kFraming);
            // For a text that is not three characters long parity stays empty, and the test below
            // stops there before it reads a character by index. "8e2" gives 8, 'E' and 2, since
            // WordNamed ignores case.
            const std::optional<char> parity =
                framing.size() == 3 ? WordNamed(kParities, framing.substr(1, 1)) : std::nullopt;
            if (!parity || (framing[0] != '7' && framing[0] != '8') ||
                (framing[2] != '1' && framing[2] != '2'))
                return Fail(kFraming, "write data bits (7 or 8), parity (N, E, O, M or S) and "
                                      "stop bits (1 or 2), as 8N1");
            request_.dataBits = framing[0] - '0';
            request_.parity = *parity;
            request_.stopBits = framing[2] - '0';
        }
        if (Given(kDataBits)) {
            const std::string& bits = Value(kDataBits);
            if (bits != "7" && bits != "8") return Fail(kDataBits, "7 or 8 data bits");
            request_.dataBits = bits[0] - '0';
        }
        if (Given(kParity)) {
            // An unknown word leaves the field empty, and the next line turns that into the
            // failure; the same pattern serves for flow, emulation and charset.
            request_.parity = WordNamed(kParities, Value(kParity));
            if (!request_.parity) return Fail(kParity, "none, even, odd, mark or space");
        }
        if (Given(kStopBits)) {
            const std::string& bits = Value(kStopBits);
            if (bits != "1" && bits != "2") return Fail(kStopBits, "1 or 2 stop bits");
            request_.stopBits = bits[0] - '0';
        }
        if (Given(kFlow)) {
            request_.flow = WordNamed(kFlows, Value(kFlow));
            if (!request_.flow) return Fail(kFlow, "none, hw (RTS/CTS) or sw (XON/XOFF)");
        }
        return true;
    }

    bool ReadTerminal() {
        if (Given(kEmulation)) {
            request_.emulation = WordNamed(kEmulations, Value(kEmulation));
            if (!request_.emulation) return Fail(kEmulation, "ansi or vt");
        }
        if (Given(kCharset)) {
            request_.characters = WordNamed(kCharsets, Value(kCharset));
            if (!request_.characters) return Fail(kCharset, "utf-8, latin1 or cp437");
        }
        return true;
    }

    bool ReadFiles() {
        if (Given(kLog)) {
            if (Value(kLog).empty()) return Fail(kLog, "no file named");
            request_.logPath = Value(kLog);
        }
        request_.logTimestamps = Given(kLogTimestamps);
        if (request_.logTimestamps && !Given(kLog)) {
            error_ = "--log-timestamps needs --log FILE";
            return false;
        }
        if (Given(kProfile)) {
            if (Value(kProfile).empty()) return Fail(kProfile, "no file named");
            request_.profilePath = Value(kProfile);
        }
        // This assigns the flag, so ReadCommandLine must look for "/o" after this call; done
        // earlier, its result would be overwritten here.
        request_.noInit = Given(kNoInit);
        return true;
    }

private:
    // The reader holds references only: the parsed arguments, the request and the error text must
    // outlive it, as the locals of ReadCommandLine do.
    const ParsedArguments& parsed_;
    StartRequest& request_;
    std::string& error_;
};

// HOST[:PORT] of a telnet URL, or HOST:PORT (portRequired), as the virtual modem dials it;
// false with the reason in error.
bool ReadHost(std::string_view text, bool portRequired, std::string& dialTarget,
              std::string& error) {
    // Starts as the whole text and is cut down to its front part, while port takes what follows
    // the colon. The brackets stay with the host: "[::1]:2323" splits into "[::1]" and "2323".
    std::string_view host = text;
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            error = "an IPv6 address without its closing ]";
            return false;
        }
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') {
                error = "what follows the address is not :PORT";
                return false;
            }
            // For "[::1]:" this position equals the size, and substr gives an empty port, which
            // Digits refuses below.
            port = host.substr(close + 2);
        }
        host = host.substr(0, close + 1);
        if (host.size() == 2) {
            error = "no host named";
            return false;
        }
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            // With a second colon, host and port cannot be told apart, as in "fe80::1:23". The
            // test comes before the one for an empty host, so "::1" gets the hint about brackets
            // and not "no host named".
            if (port.find(':') != std::string_view::npos) {
                error = "write an IPv6 address in brackets, [::1]:23";
                return false;
            }
        }
        if (host.empty()) {
            error = "no host named";
            return false;
        }
    }
    // Compares lengths because an empty port would not tell the two cases apart: "host:" is longer
    // than its host, so a port counts as given and is refused as no number, while "host" gets 23.
    const bool portGiven = text.size() > host.size();
    if (portRequired && !portGiven) {
        error = "no port";
        return false;
    }
    unsigned long number = 23;
    if (portGiven) {
        const auto given = Digits(port, kLargestTcpPort);
        if (!given || *given == 0) {
            error = "the port is not a number from 1 to 65535";
            return false;
        }
        number = *given;
    }
    dialTarget = std::string(host) + ":" + std::to_string(number);
    // The limit covers the port as well: the 4 characters of "ATDT" and 250 more make 254, within
    // the modem's 255.
    if (dialTarget.size() > kLongestDialTarget) {
        error = "the host's name is too long";
        return false;
    }
    return true;
}

// The device or host an argument names; false with the reason in error.
bool ReadLine(const std::string& argument, StartRequest& request, std::string& error) {
    // The order of the tests decides what an argument is. The schemes come first, as they hold
    // both ':' and '/'. Then a '/' makes it a path, so "/dev/serial/by-path/pci-0:1" is a device
    // despite its colon. After that a ':' means HOST:PORT, and what is left is a bare name, taken
    // in /dev: "ttyUSB0" becomes "/dev/ttyUSB0".
    std::string why;
    if (Lower(argument).starts_with(kSshScheme)) {
        std::string_view rest = std::string_view(argument).substr(kSshScheme.size());
        if (rest.ends_with('/')) rest.remove_suffix(1);
        std::string user;
        const std::size_t at = rest.rfind('@');
        if (at != std::string_view::npos) {
            user = std::string(rest.substr(0, at));
            rest.remove_prefix(at + 1);
            if (user.empty() || user.front() == '-' ||
                user.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789._-") != std::string::npos) {
                error = argument + ": the user name may hold only letters, digits, '.', '_' "
                                   "and '-' (not first)";
                return false;
            }
        }
        std::string target;
        if (!ReadHost(rest, false, target, why)) {
            error = argument + ": " + why;
            return false;
        }
        // ReadHost gives telnet's port when none is named; SSH's is 22.
        const bool portGiven = rest.starts_with('[') ? rest.find("]:") != std::string_view::npos
                                                     : rest.find(':') != std::string_view::npos;
        if (!portGiven) target = target.substr(0, target.rfind(':')) + ":22";
        request.dialTarget = std::string(kSshScheme) + (user.empty() ? "" : user + "@") + target;
        // ReadHost measured only the host and port. The scheme adds 6 characters and the user some
        // more, so the whole target is measured again.
        if (request.dialTarget.size() > kLongestDialTarget) {
            error = argument + ": the host's name is too long";
            return false;
        }
        request.line = StartRequest::Line::TelnetHost;
        return true;
    }
    if (Lower(argument).starts_with(kTelnetScheme)) {
        std::string_view rest = std::string_view(argument).substr(kTelnetScheme.size());
        if (rest.ends_with('/')) rest.remove_suffix(1);
        if (!ReadHost(rest, false, request.dialTarget, why)) {
            error = argument + ": " + why;
            return false;
        }
        request.line = StartRequest::Line::TelnetHost;
        return true;
    }
    if (argument.find('/') != std::string::npos) {
        request.line = StartRequest::Line::Device;
        request.device = argument;
    } else if (argument.find(':') != std::string::npos) {
        if (!ReadHost(argument, true, request.dialTarget, why)) {
            error = argument + ": " + why;
            return false;
        }
        request.line = StartRequest::Line::TelnetHost;
        return true;
    } else if (!argument.empty()) {
        request.line = StartRequest::Line::Device;
        request.device = "/dev/" + argument;
    } else {
        error = "an empty argument is no device or host";
        return false;
    }
    // A path cut to fit would name another device.
    if (request.device.size() >= kDevicePathCapacity) {
        // A path of exactly kDevicePathCapacity characters fails too, since the settings field
        // also needs room for the closing zero.
        error = argument + ": the device's path is too long";
        return false;
    }
    return true;
}

CommandLineOutcome Failure(std::string message) {
    // Starts from a fresh outcome, so nothing of a partly read request goes out with the failure.
    CommandLineOutcome outcome;
    outcome.action = CommandLineOutcome::Action::Fail;
    outcome.text = "kvtw: " + std::move(message) + "\nTry 'kvtw --help' for the options.\n";
    outcome.exitCode = kExitBadCommandLine;
    return outcome;
}
} // namespace

const std::vector<ProgramOption>& ProgramOptions() {
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid. Each entry is placed by its Option number, whatever the order of these lines; that
    // number also sets the order in which HelpText prints the options.
    static const std::vector<ProgramOption> options = [] {
        std::vector<ProgramOption> list(kOptionCount);
        list[kBaud] = {{"b", "baud"}, "RATE", "the line's speed, 300 to 921600"};
        list[kFraming] = {
            {"framing"}, "FRAMING", "data bits, parity and stop bits at once, as 8N1 or 7E1"};
        list[kDataBits] = {{"d", "databits"}, "BITS", "data bits: 7 or 8"};
        list[kParity] = {{"p", "parity"}, "PARITY", "parity: none, even, odd, mark or space"};
        list[kStopBits] = {{"s", "stopbits"}, "BITS", "stop bits: 1 or 2"};
        list[kFlow] = {{"flow"}, "FLOW", "flow control: none, hw (RTS/CTS) or sw (XON/XOFF)"};
        list[kEmulation] = {{"emulation"}, "EMULATION", "the terminal: ansi or vt"};
        list[kCharset] = {
            {"charset"}, "CHARSET", "the VT terminal's character set: utf-8, latin1 or cp437"};
        list[kLog] = {{"log"}, "FILE", "log the text of the session to FILE from the start"};
        list[kLogTimestamps] = {{"log-timestamps"}, "", "begin each line of the log with its time"};
        list[kList] = {{"list"}, "", "list the serial devices and end"};
        list[kProfile] = {{"profile"}, "FILE", "read and save the settings in FILE"};
        list[kNoInit] = {{"no-init"}, "", "send no modem initialisation string (as /o)"};
        list[kHelp] = {{"h", "help"}, "", "show this help and end"};
        list[kVersion] = {{"version"}, "", "show the version and end"};
        return list;
    }();
    return options;
}

CommandLineOutcome ReadCommandLine(const std::vector<std::string>& arguments,
                                   const ArgumentParser& parser) {
    // "/o" is the old option, not a device, wherever it stands; other arguments go to the
    // parser as they are (an option's value "/o" is the value).
    const ParsedArguments parsed = parser.Parse(ProgramOptions(), arguments);
    if (!parsed.error.empty()) return Failure(parsed.error);

    CommandLineOutcome outcome;
    // Answered before any value is checked, so --help works beside a bad --baud; only the parser's
    // own errors come earlier. If both are given, the help is printed and not the version.
    if (!parsed.values[kHelp].empty() || !parsed.values[kVersion].empty()) {
        outcome.action = CommandLineOutcome::Action::Print;
        outcome.text = parsed.values[kHelp].empty() ? VersionText() : HelpText();
        return outcome;
    }
    // Also ends before the values and the device are read, so these are not checked when --list is
    // given.
    if (!parsed.values[kList].empty()) {
        outcome.action = CommandLineOutcome::Action::List;
        return outcome;
    }

    StartRequest& request = outcome.request;
    std::string error;
    RequestReader reader(parsed, request, error);
    if (!reader.ReadLineSettings() || !reader.ReadTerminal() || !reader.ReadFiles())
        return Failure(error);
    std::string lineArgument;
    for (const std::string& argument : parsed.positional) {
        if (argument == kNoInitArgument) {
            request.noInit = true;
            continue;
        }
        // DirectLine() is true as soon as ReadLine has accepted one argument, so a second device
        // or host fails even if it repeats the first. lineArgument keeps the first one for this
        // message.
        if (request.DirectLine())
            return Failure("one device or host only: " + lineArgument + " and " + argument);
        if (!ReadLine(argument, request, error)) return Failure(error);
        lineArgument = argument;
    }
    return outcome;
}

std::string HelpText() {
    std::string text =
        "Usage: kvtw [options] [DEVICE | telnet://HOST[:PORT] | ssh://[USER@]HOST[:PORT] |\n"
        "                       HOST:PORT]\n"
        "\n"
        "A serial-line terminal. Without a device or host it opens the port its profile\n"
        "chooses, set up as the profile says, and sends the modem's initialisation string.\n"
        "A device (/dev/ttyUSB0, or ttyUSB0) or a telnet or SSH host (port 23 or 22 unless\n"
        "given; SSH logs in as USER, or as you) makes it\n"
        "a direct line instead: 115200 baud, 8N1, no flow control, the VT terminal in UTF-8,\n"
        "and no initialisation string. A device that is not there yet is waited for. The\n"
        "options change only what they name, for this run: nothing is saved unless you\n"
        "choose Save Settings.\n"
        "\n"
        "Options:\n";
    constexpr std::size_t kDescriptionColumn = 26;
    for (const ProgramOption& option : ProgramOptions()) {
        // The two blanks also mark the start: while the text is only 2 long no name has been
        // added, so no comma is put in front.
        std::string names = "  ";
        for (const std::string& name : option.names)
            names +=
                (names.size() > 2 ? ", " : "") + std::string(name.size() == 1 ? "-" : "--") + name;
        if (!option.valueName.empty()) names += " " + option.valueName;
        // "  -b, --baud RATE" has 17 characters and is padded to 26. Names of 25 characters or
        // more get a single blank, which moves their description to the right and cuts nothing
        // off.
        names.resize(std::max(names.size() + 1, kDescriptionColumn), ' ');
        text += names + option.description + "\n";
    }
    text += "\n"
            "Examples:\n"
            "  kvtw /dev/ttyUSB0                    a board's console at 115200 8N1\n"
            "  kvtw /dev/ttyS0 -b 9600 --framing 7E1 --emulation ansi\n"
            "  kvtw telnet://bbs.example.org        a telnet host, dialed by the virtual modem\n"
            "  kvtw ssh://me@host.example.org       an SSH host, dialed by the virtual modem\n"
            "  kvtw --list                          the serial devices of this machine\n"
            "\n"
            "Exit codes: 0 when the window was closed, 1 when there is no display, 2 for a\n"
            "command line that cannot be used or a damaged program file.\n";
    return text;
}

std::string VersionText() {
    return std::string(kProgramCaption) + "\n";
}

std::string DeviceListing(const std::vector<SerialDevice>& devices) {
    std::string listing;
    for (const SerialDevice& device : devices)
        listing += PortDeviceLine(device) + "\n";
    // Each device adds at least its newline, so the listing is empty only when there are no
    // devices.
    return listing.empty() ? "No serial device found.\n" : listing;
}

// Empty paths stay empty, because that means "not given", and absolute ones are kept, so a second
// call changes nothing. "logs/a.txt" started from "/home/me" becomes "/home/me/logs/a.txt"; the
// directory "/" gets no second slash.
void MakePathsAbsolute(StartRequest& request, const std::string& directory) {
    for (std::string* path : {&request.device, &request.logPath, &request.profilePath})
        if (!path->empty() && path->front() != '/')
            *path = directory + (directory.ends_with('/') ? "" : "/") + *path;
}

namespace {
using Flag = std::uint16_t CommSettings::*;

// The flags of one group of the line settings, with what each means.
template <typename T> struct Choice {
    // A pointer to a member, so that the one function Choose can set and clear the fields of
    // whichever group it is handed.
    Flag flag;
    T value;
};
// Must hold each speed of kSpeeds: one accepted on the command line but absent here would leave
// the whole group at 0.
constexpr Choice<std::uint32_t> kBaudFlags[] = {
    {&CommSettings::Baud300, 300},       {&CommSettings::Baud1200, 1200},
    {&CommSettings::Baud2400, 2400},     {&CommSettings::Baud4800, 4800},
    {&CommSettings::Baud9600, 9600},     {&CommSettings::Baud19200, 19200},
    {&CommSettings::Baud38400, 38400},   {&CommSettings::Baud57600, 57600},
    {&CommSettings::Baud115200, 115200}, {&CommSettings::Baud230400, 230400},
    {&CommSettings::Baud460800, 460800}, {&CommSettings::Baud921600, 921600}};
constexpr Choice<char> kParityFlags[] = {{&CommSettings::ParityNone, 'N'},
                                         {&CommSettings::ParityEven, 'E'},
                                         {&CommSettings::ParityOdd, 'O'},
                                         {&CommSettings::ParityMark, 'M'},
                                         {&CommSettings::ParitySpace, 'S'}};
constexpr Choice<int> kDataBitFlags[] = {{&CommSettings::DataBits7, 7},
                                         {&CommSettings::DataBits8, 8}};
// The value 15 cannot come from the command line, which accepts 1 and 2. Its entry is here so that
// Choose clears the flag when the profile had it set.
constexpr Choice<int> kStopBitFlags[] = {
    {&CommSettings::StopBits1, 1}, {&CommSettings::StopBits15, 15}, {&CommSettings::StopBits2, 2}};
// DSR/DTR flow control is not offered on the command line; its flag is cleared with the rest.
constexpr std::optional<StartRequest::Flow> kNotOffered;
// An empty optional equals another empty one, so Choose called without a flow would set
// FlowDsrDtr. ApplyStartRequest therefore calls it only when a flow was given.
constexpr Choice<std::optional<StartRequest::Flow>> kFlowFlags[] = {
    {&CommSettings::FlowNone, StartRequest::Flow::None},
    {&CommSettings::FlowXonXoff, StartRequest::Flow::Software},
    {&CommSettings::FlowCtsRts, StartRequest::Flow::Hardware},
    {&CommSettings::FlowDsrDtr, kNotOffered}};

// Sets the group's flag for value alone (exactly one of a group is set).
template <typename T, std::size_t N>
void Choose(CommSettings& comm, const Choice<T> (&group)[N], T value) {
    // Clears the group before setting one flag, so what the profile had set does not matter:
    // choosing 9600 over a profile at 115200 leaves only Baud9600 at 1. A value that is not in the
    // group leaves all its flags at 0.
    for (const Choice<T>& choice : group)
        comm.*choice.flag = 0;
    for (const Choice<T>& choice : group)
        if (choice.value == value) {
            comm.*choice.flag = 1;
            return;
        }
}
} // namespace

// Writes the direct line's defaults first and the options over them; the other way round the
// defaults would undo the options. kvtw ttyUSB0 -b 9600 thus ends at 9600 baud, 8N1. Without a
// device or host the first block is skipped, and the profile's values hold except where an option
// was given.
void ApplyStartRequest(const StartRequest& request, SettingsRecords& settings) {
    CommSettings& comm = settings.Comm;
    if (request.DirectLine()) {
        comm.Port1 = 1;
        comm.Port2 = comm.Port3 = comm.Port4 = 0;
        Choose(comm, kBaudFlags, kDirectLineSpeed);
        Choose(comm, kDataBitFlags, 8);
        Choose(comm, kParityFlags, 'N');
        Choose(comm, kStopBitFlags, 1);
        Choose(comm, kFlowFlags, std::optional(StartRequest::Flow::None));
        comm.LocalEcho = 0; // the far end of a console echoes what it is sent
        // For a host only the modem's name goes into the settings; the address itself stays in
        // request.dialTarget.
        const std::string& device =
            request.line == StartRequest::Line::Device ? request.device : kVirtualModemName;
        // std::string::copy writes no closing zero, so the field is zeroed first; otherwise
        // "/dev/ttyS0" over "/dev/ttyUSB0" would keep the old tail. Copying at most one character
        // less than the capacity leaves the last byte zero.
        std::memset(settings.Ports.Device[0], 0, kDevicePathCapacity);
        device.copy(settings.Ports.Device[0], kDevicePathCapacity - 1);
        settings.Terminal.Kind = TerminalOptions::Emulation::Vt;
        settings.Terminal.Characters = TerminalOptions::CharacterSet::Utf8;
    }
    if (request.baud) Choose(comm, kBaudFlags, *request.baud);
    if (request.dataBits) Choose(comm, kDataBitFlags, *request.dataBits);
    if (request.parity) Choose(comm, kParityFlags, *request.parity);
    if (request.stopBits) Choose(comm, kStopBitFlags, *request.stopBits);
    // Passes the optional itself, unlike the calls above, because the values in kFlowFlags are
    // optionals and T must come out the same for both arguments.
    if (request.flow) Choose(comm, kFlowFlags, request.flow);
    if (request.emulation) settings.Terminal.Kind = *request.emulation;
    if (request.characters) settings.Terminal.Characters = *request.characters;
}
