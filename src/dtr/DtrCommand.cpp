/*
 * Turns a command line into a result in a fixed order: the port number is checked before the
 * register is touched, then one read serves both switching and reporting. Texts and exit code go
 * back in DtrResult instead of being printed, so the caller decides when they go out.
 */
#include "dtr/DtrCommand.h"

#include "dtr/DtrArguments.h"
#include "dtr/PortBase.h"

#include <optional>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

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

DtrResult Problem(std::string_view text, int exitCode) {
    DtrResult result;
    std::string line = "dtr: ";
    line += text;
    AddLine(result.standardError, line);
    result.exitCode = exitCode;
    return result;
}

} // namespace

DtrResult RunDtrCommand(std::string_view commandLine, ModemControlRegister& modemControl) {
    const std::vector<std::string_view> arguments = SplitArguments(commandLine);
    if (arguments.empty()) return Syntax();
    const std::optional<int> portNumber = ParsePortNumber(arguments[0]);
    if (!portNumber) return Syntax();
    // The comparison below is exact, so "ON" or a missing word leads to the report, and further
    // arguments are ignored.
    const std::string_view action = arguments.size() > 1 ? arguments[1] : std::string_view{};

    const std::uint16_t address = ModemControlAddress(*portNumber);
    const RegisterRead read = modemControl.Read(address);
    if (!read.failure.empty()) return Problem(read.failure, kExitFailure);

    if (action == "on" || action == "off") {
        // Starts from the byte just read so that the other bits go back unchanged: from 0x0B,
        // "off" writes 0x0A. Bit 0 is replaced anyway, so dtrNotAsFound does not matter on this
        // path.
        const std::uint8_t value = action == "on"
                                       ? static_cast<std::uint8_t>(read.value | kMcrDtr)
                                       : static_cast<std::uint8_t>(read.value & ~kMcrDtr);
        const std::string failure = modemControl.Write(address, value);
        if (!failure.empty()) return Problem(failure, kExitFailure);
        return {};
    }

    // A state that only shows what the access itself did is not reported as the line's.
    if (!read.dtrNotAsFound.empty()) return Problem(read.dtrNotAsFound, kExitDtrNotVisible);
    DtrResult result;
    AddLine(result.standardOutput, (read.value & kMcrDtr) != 0 ? "DTR is ON" : "DTR is OFF");
    return result;
}
