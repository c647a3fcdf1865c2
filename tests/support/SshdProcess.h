#pragma once
#include "support/TempDir.h"

#include <chrono>
#include <crypt.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// OpenSSH's sshd on 127.0.0.1, for one test: a host key and a client key made for it with
// ssh-keygen (the client key's public half its only authorised key), its own configuration,
// in the foreground (-D -e) until the fixture ends. It logs in the user it runs as, so it needs
// root to run at all: Unavailable() says why not.
class SshdProcess {
public:
    static constexpr const char* kSshd = "/usr/sbin/sshd";

    // Why no sshd can be started here, or "" when one can.
    static std::string Unavailable() {
        if (access(kSshd, X_OK) != 0) return "sshd is not installed (openssh-server)";
        if (std::system("command -v ssh-keygen >/dev/null 2>&1") != 0)
            return "ssh-keygen is not installed (openssh-client)";
        if (geteuid() != 0) return "sshd's privilege separation needs root";
        return "";
    }

    // Why the host cannot be given a password of the test's (rootPassword below) here, or "":
    // it runs in a mount namespace of its own, where a copy of the password file is put over
    // /etc/shadow for it alone.
    static std::string NoOwnPassword() {
        if (std::system("unshare -m --propagation private true 2>/dev/null") != 0)
            return "no mount namespace can be made here (unshare -m)";
        return "";
    }

    // How the host lets its users in beside their keys: passwords (checked by sshd itself), or
    // keyboard-interactive (PAM asking for the password).
    enum class Login { KeysOnly, Password, KeyboardInteractive };

    // With rootPassword, root's password is that one, for this host only (see NoOwnPassword).
    SshdProcess(const TempDir& dir, const std::string& home, Login login = Login::KeysOnly,
                const std::string& rootPassword = "") {
        const std::string d = dir.Path();
        mkdir("/run/sshd", 0755);
        Run("ssh-keygen -q -t ed25519 -N '' -C test-host -f " + d + "/host_key");
        Run("mkdir -p " + home + "/.ssh && chmod 700 " + home + "/.ssh");
        Run("ssh-keygen -q -t ed25519 -N '' -C test-client -f " + home + "/.ssh/id_ed25519");
        Run("cp " + home + "/.ssh/id_ed25519.pub " + d + "/authorized_keys");
        port_ = FreePort();
        std::ofstream(d + "/sshd_config")
            << "ListenAddress 127.0.0.1\n"
            << "HostKey " << d << "/host_key\n"
            << "AuthorizedKeysFile " << d << "/authorized_keys\n"
            << "PidFile none\nStrictModes no\nPermitRootLogin yes\n"
            << "PubkeyAuthentication yes\n"
            << "UsePAM " << (login == Login::KeyboardInteractive ? "yes" : "no") << "\n"
            << "PasswordAuthentication " << (login == Login::Password ? "yes" : "no") << "\n"
            << "KbdInteractiveAuthentication "
            << (login == Login::KeyboardInteractive ? "yes" : "no") << "\n"
            << "PrintMotd no\nPrintLastLog no\n"
            << "Banner none\nMaxAuthTries 10\nUseDNS no\n";
        if (!rootPassword.empty()) WriteShadow(d + "/shadow", rootPassword);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string port = std::to_string(port_);
            const std::string log = d + "/sshd.log";
            const std::string config = d + "/sshd_config";
            if (rootPassword.empty()) {
                execl(kSshd, kSshd, "-D", "-e", "-f", config.c_str(), "-p", port.c_str(), "-E",
                      log.c_str(), static_cast<char*>(nullptr));
            } else {
                // unshare and sh exec in turn, so the process stays the one to end.
                const std::string script = "mount --bind \"$1\" /etc/shadow && exec " +
                                           std::string(kSshd) +
                                           " -D -e -f \"$2\" -p \"$3\" -E \"$4\"";
                execlp("unshare", "unshare", "-m", "--propagation", "private", "sh", "-c",
                       script.c_str(), "sh", (d + "/shadow").c_str(), config.c_str(), port.c_str(),
                       log.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        // Started when it takes a connection.
        for (int i = 0; i < 200 && !Listening(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hostKey_ = ReadLine(d + "/host_key.pub");
    }
    ~SshdProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SshdProcess(const SshdProcess&) = delete;
    SshdProcess& operator=(const SshdProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    bool Listening() const {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return ok;
    }
    // "ssh-ed25519 AAAA... test-host", the host's public key line.
    const std::string& HostKey() const { return hostKey_; }

    static void Run(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
    static std::string ReadLine(const std::string& path) {
        std::ifstream file(path);
        std::string line;
        std::getline(file, line);
        return line;
    }

private:
    // /etc/shadow with root's password hash replaced by one of password.
    static void WriteShadow(const std::string& path, const std::string& password) {
        std::ifstream in("/etc/shadow");
        std::ofstream out(path);
        chmod(path.c_str(), 0600);
        const char* hash = crypt(password.c_str(), "$6$kvtwtest$");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("root:", 0) == 0) {
                const std::size_t end = line.find(':', 5);
                line = "root:" + std::string(hash ? hash : "!") + line.substr(end);
            }
            out << line << "\n";
        }
    }

    static std::uint16_t FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string hostKey_;
};
