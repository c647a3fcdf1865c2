#pragma once
// The Hayes modem fixture program on a pseudo-terminal, for tests that talk to it through the
// real serial driver.
#include "support/SpawnedProgram.h"
#include "support/TempDir.h"
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The fixture program, running until the object goes. Its line is the link dir/modem; it logs
// what it receives to dir/modem.log and the line settings to dir/termios.log. Each dial is
// "NUMBER=RESULT[,RESULT...]".
class ModemProcess {
public:
    ModemProcess(const char* program, const TempDir& dir, const std::vector<std::string>& dials) {
        std::vector<std::string> args = {program,
                                         "--link",
                                         dir / "modem",
                                         "--log",
                                         dir / "modem.log",
                                         "--termios-log",
                                         dir / "termios.log",
                                         "--exit-after-idle",
                                         "60"};
        for (const std::string& dial : dials) {
            args.push_back("--dial");
            args.push_back(dial);
        }
        // It prints the device once the pty and the link are in place.
        pid_ = SpawnReadingFirstLine(std::move(args), false, device_);
    }
    ~ModemProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ModemProcess(const ModemProcess&) = delete;
    ModemProcess& operator=(const ModemProcess&) = delete;
    // The pty device, or "" when the fixture did not start.
    const std::string& Device() const { return device_; }

private:
    pid_t pid_ = -1;
    std::string device_;
};
