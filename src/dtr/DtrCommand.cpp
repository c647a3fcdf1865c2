/*
 * Runs one dtr command line and returns its output texts and exit code, leaving the printing to
 * the caller. The first argument picks the target: a device path or a port number, each wrapped as
 * a pair of read and write functions. One shared routine then reads the register through that pair
 * and either writes it back with DTR changed or reports the bit. Help, version and syntax answers
 * return before any register is touched.
 */
#include "dtr/DtrCommand.h"

#include "dtr/DtrArguments.h"
#include "dtr/PortBase.h"

#include <functional>
#include <optional>

#ifndef DTR_VERSION
#error "DTR_VERSION names the command's version; the build defines it"
#endif

const char* const kDtrVersion = DTR_VERSION;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// What --help prints, one line each.
constexpr std::string_view kUsage[] = {
    "Usage: dtr {1-4|DEVICE} [on|off]",
    "       dtr --help | --version",
    "Raises (on), lowers (off) or reports the DTR line of a serial port.",
    "",
    "  1-4        COM1-COM4: /dev/ttyS0-/dev/ttyS3, or what DTR_COM1-DTR_COM4 name",
    "  DEVICE     a serial device by its path (any argument with a /): /dev/ttyUSB0",
    "  on | off   raise or lower DTR and print nothing",
    "             (neither: print \"DTR is ON\" or \"DTR is OFF\")",
    "  --help     show this help",
    "  --version  show the version",
    "",
    "Exit codes: 0 done, 1 the syntax message, 2 the port could not be used,",
    "3 the state cannot be seen (the port's speed is not 0). See dtr(1).",
};

void AddLine(std::string& stream, std::string_view text) {
    stream += text;
    stream += kLineEnd;
}

DtrResult Syntax() {
    DtrResult result;
    AddLine(result.standardOutput, "SYNTAX: DTR {1-4} [on|off]");
    result.exitCode = kExitSyntax;
    return result;
}

DtrResult Usage() {
    DtrResult result;
    for (std::string_view line : kUsage)
        AddLine(result.standardOutput, line);
    return result;
}

DtrResult Version() {
    DtrResult result;
    AddLine(result.standardOutput, std::string("dtr ") + kDtrVersion);
    return result;
}

// Failures go to standard error with a "dtr: " prefix, while the syntax message goes to standard
// output.
DtrResult Problem(std::string_view text, int exitCode) {
    DtrResult result;
    std::string line = "dtr: ";
    line += text;
    AddLine(result.standardError, line);
    result.exitCode = exitCode;
    return result;
}

// The register of the line the first argument chose, a COM port's or a device's.
struct LineAccess {
    std::function<RegisterRead()> read;
    // An empty text means the write succeeded; anything else is the reason shown to the user.
    std::function<std::string(std::uint8_t value)> write;
};

// The match is exact and case-sensitive, so "ON", an unknown word or no action at all gives a
// report and never a write.
DtrResult SwitchOrReport(const LineAccess& line, std::string_view action) {
    const RegisterRead read = line.read();
    if (!read.failure.empty()) return Problem(read.failure, kExitFailure);

    if (action == "on" || action == "off") {
        // Only the DTR bit changes and the other bits are written back as read: with 0x0A, "on"
        // writes 0x0B; with 0x0B, "off" writes 0x0A.
        const std::uint8_t value = action == "on"
                                       ? static_cast<std::uint8_t>(read.value | kMcrDtr)
                                       : static_cast<std::uint8_t>(read.value & ~kMcrDtr);
        const std::string failure = line.write(value);
        if (!failure.empty()) return Problem(failure, kExitFailure);
        return {};
    }

    // A state that only shows what the access itself did is not reported as the line's.
    if (!read.dtrNotAsFound.empty()) return Problem(read.dtrNotAsFound, kExitDtrNotVisible);
    DtrResult result;
    AddLine(result.standardOutput, (read.value & kMcrDtr) != 0 ? "DTR is ON" : "DTR is OFF");
    return result;
}

} // namespace

DtrResult RunDtrCommand(std::string_view commandLine, ModemControlRegister& modemControl,
                        DeviceModemLines& devices) {
    const std::vector<std::string_view> arguments = SplitArguments(commandLine);
    if (arguments.empty()) return Syntax();
    const std::string_view first = arguments[0];
    const std::string_view action = arguments.size() > 1 ? arguments[1] : std::string_view{};
    if (first == "--help") return Usage();
    if (first == "--version") return Version();

    if (IsDevicePath(first)) {
        // The lambdas below hold this string by reference, which works because SwitchOrReport
        // calls them before it returns.
        const std::string path(first);
        return SwitchOrReport(
            {[&] { return devices.ReadDevice(path); },
             [&](std::uint8_t value) { return devices.WriteDevice(path, value); }},
            action);
    }
    const std::optional<int> portNumber = ParsePortNumber(first);
    // "0", "5" and "2x" end here, while "$3" gives port 3, so the address lookup only gets 1 to 4.
    if (!portNumber) return Syntax();
    const std::uint16_t address = ModemControlAddress(*portNumber);
    return SwitchOrReport({[&] { return modemControl.Read(address); },
                           [&](std::uint8_t value) { return modemControl.Write(address, value); }},
                          action);
}
