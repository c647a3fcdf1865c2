#pragma once
#include "dtr/DeviceModemLines.h"
#include "dtr/ModemControlRegister.h"

#include <string>
#include <string_view>

// Exit codes of the command.
inline constexpr int kExitDone = 0;   // DTR set, cleared or reported
inline constexpr int kExitSyntax = 1; // the syntax message was shown
// The register could not be read or written (no such device, no permission, no modem lines),
// or the answer could not be printed.
inline constexpr int kExitFailure = 2;
// The state was not reported: reaching the register changed DTR, so the state it had before
// cannot be seen.
inline constexpr int kExitDtrNotVisible = 3;

// What the command printed and how it ended. Every line ends with CR LF.
struct DtrResult {
    std::string standardOutput;
    std::string standardError;
    int exitCode = kExitDone;
};

// The command's version, as --version prints it after "dtr ".
extern const char* const kDtrVersion;

// The DTR command over a command line (the arguments after the program name, as one text):
// "<port 1-4> [on|off]". "on" and "off" read the modem control register of the port, set or
// clear bit 0 (DTR) and write the register back, printing nothing; anything else reports
// "DTR is ON" or "DTR is OFF". A missing or unusable port number shows the syntax message.
//
// Beside the port number the first argument may be:
// - a device path (an argument with a slash, IsDevicePath): the same for that device's lines,
//   reached through devices;
// - "--help": the usage on standard output, exit code 0, no port touched;
// - "--version": "dtr <version>" on standard output, exit code 0, no port touched.
DtrResult RunDtrCommand(std::string_view commandLine, ModemControlRegister& modemControl,
                        DeviceModemLines& devices);
