#pragma once
// The telnet test host (tools/telnet_host) on 127.0.0.1, for tests of the virtual modem.
#include "support/SpawnedProgram.h"
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The host program, running (with its sessions and their lrzsz peers, one process group) until
// the object goes. It sends files from directory and receives into directory/received; its log
// is directory/host.log. Options go to the program as they are ("--raw", "--text").
class TelnetHostProcess {
public:
    TelnetHostProcess(const char* program, const std::string& directory,
                      const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {program, "--log", directory + "/host.log", "--dir",
                                         directory};
        args.insert(args.end(), options.begin(), options.end());
        // It prints its port once it listens.
        std::string text;
        pid_ = SpawnReadingFirstLine(std::move(args), true, text);
        if (!text.empty()) port_ = std::stoi(text);
    }
    ~TelnetHostProcess() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TelnetHostProcess(const TelnetHostProcess&) = delete;
    TelnetHostProcess& operator=(const TelnetHostProcess&) = delete;

    // The port it listens on, 0 when it did not start.
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 nobody listens on: bound, then let go, so a connection to it is refused.
inline int RefusingPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}
