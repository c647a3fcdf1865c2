#pragma once
// The Hayes modem fixture program on a pseudo-terminal, for tests that talk to it through the
// real serial driver.
#include "support/TempDir.h"
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // It prints the device once the pty and the link are in place.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            device_ += c;
        close(out[0]);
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
