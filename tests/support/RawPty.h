#pragma once
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>

// A pseudo-terminal pair set up as a serial line before either side uses it: raw, no echo,
// no line editing; the master non-blocking; neither end inherited by child processes.
inline bool OpenRawPty(int& master, int& slave, std::string& device) {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    device = name;
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}
