#pragma once
// The telnet test host (tools/telnet_host) on 127.0.0.1, for tests of the virtual modem.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The host program, running (with its sessions and their lrzsz peers, one process group) until
// the object goes. It sends files from directory and receives into directory/received; its log
// is directory/host.log.
class TelnetHostProcess {
public:
    TelnetHostProcess(const char* program, const std::string& directory, bool raw = false) {
        std::vector<std::string> args = {program, "--log", directory + "/host.log", "--dir",
                                         directory};
        if (raw) args.push_back("--raw");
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
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // It prints its port once it listens.
        std::string text;
        char c;
        while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        close(out[0]);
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
