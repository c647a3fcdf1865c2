// The dtr command: raises, lowers or reports the DTR line of COM1..COM4, or of a serial device
// named by its path, through the modem control lines of their tty devices.
#include "dtr/ComDevicePath.h"
#include "dtr/DtrArguments.h"
#include "dtr/DtrCommand.h"
#include "dtr/TtyModemLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes all of text to stream; false when the stream did not take it.
bool WriteAll(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv) {
    DtrResult result;
    {
        // Closed before the output goes out, so the port is released when the command's
        // answer arrives.
        TtyModemLines modemLines([](int portNumber) {
            return ComDevicePath(portNumber, [](const char* name) { return std::getenv(name); });
        });
        result = RunDtrCommand(JoinArguments(argc, argv), modemLines, modemLines);
    }
    const bool printed = WriteAll(stdout, result.standardOutput);
    const int writeError = errno;
    WriteAll(stderr, result.standardError);
    if (!printed) {
        std::fprintf(stderr, "dtr: cannot write the output: %s\r\n", std::strerror(writeError));
        return kExitFailure;
    }
    return result.exitCode;
}
