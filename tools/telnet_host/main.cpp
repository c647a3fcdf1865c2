// A telnet host on 127.0.0.1, for the tests and for trying kvtw's virtual modem by hand.
//
//   telnet_host --port-file FILE [--port N] [--log FILE] [--dir DIR] [--raw | --text]
//
// Listens on 127.0.0.1 (port N, or one the system picks) and writes the port to FILE. Each
// connection gets a process of its own: telnet negotiation (the host echoes, go-ahead
// suppressed, binary both ways, terminal type and window size asked for), an ANSI greeting and
// a prompt, then lines typed by the caller (echoed):
//   send NAME...   sends the files DIR/NAME... with YMODEM (lrzsz sb -q)
//   receive        receives files with YMODEM into DIR/received (lrzsz rb -q)
//   xsend NAME     sends the file DIR/NAME with XMODEM, 1024-byte blocks (lrzsz sx -q -k)
//   xreceive NAME  receives a file with XMODEM (CRC-16) into DIR/received/NAME (lrzsz rx -q -c)
//   zsend [-r] NAME...
//                  sends the files DIR/NAME... with ZMODEM (lrzsz sz -q; -r: asks the caller
//                  to continue a file it has part of)
//   zreceive       receives files with ZMODEM into DIR/received (lrzsz rz -q)
//   quit           closes the connection
//   cut N          the line is cut (the connection closed, the peer killed) once N bytes of
//                  the next peer's output have gone to the caller: a hang-up in a transfer
//   storm          negotiates without end (IAC DO, WILL, DONT and WONT for every option,
//                  over and over), reading and dropping what the caller answers, until the
//                  caller hangs up: a hostile or broken host
// The bytes of the lrzsz peers pass through telnet, so an IAC in them is doubled on the wire.
// With --text the host refuses binary mode both ways, as a host that only speaks telnet's text
// mode: a CR it sends goes as CR NUL, and a CR NUL from the caller is a CR. With --raw there is
// no telnet: a plain TCP stream. What happens is written to the log, a line each.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Accepts callers in main and forks a process for each, in which one Session runs until the caller
// leaves or quits. Bytes from the socket pass through libtelnet, whose callback Event hands the
// decoded data to Data; with --raw they go to Data directly. Data either edits and runs a command
// line or, while a transfer program runs, passes the bytes on to it. What the session or that
// program says goes through Send, and libtelnet returns the encoded bytes to Event for the socket.
// peer_ decides between the two modes.
extern char** environ;

namespace {
// Sent with sizeof minus 1, which leaves out the closing zero byte.
const char kGreeting[] =
    "\x1b[0m\x1b[2J\x1b[H\x1b[1;36mWelcome to the KVTW telnet test host\x1b[0m\r\n"
    "\x1b[33mANSI: \x1b[31mred \x1b[32mgreen \x1b[34mblue\x1b[0m\r\n";
const char kPrompt[] = "\r\nCommand: ";

const telnet_telopt_t kBinaryOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},   {-1, 0, 0}};
// Text mode only: binary refused both ways.
const telnet_telopt_t kTextOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WONT, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},   {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},     {-1, 0, 0}};

enum class Mode { Binary, Text, Raw };

// Set by main before the first fork, so each session's process has its own copy of both.
std::string logPath;
std::string directory = ".";

// Opens the file in append mode and closes it for each line, so the processes of several callers
// can add to one log and a line is in the file when Log returns.
void Log(const std::string& text) {
    if (logPath.empty()) return;
    if (FILE* file = std::fopen(logPath.c_str(), "a")) {
        std::fprintf(file, "%s\n", text.c_str());
        std::fclose(file);
    }
}

// Gives up without a report on an error; a caller that has gone is noticed by the read in Run.
void WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= std::size_t(n);
    }
}

class Session {
public:
    Session(int socket, Mode mode) : socket_(socket), text_(mode == Mode::Text) {
        if (mode != Mode::Raw)
            telnet_ = telnet_init(text_ ? kTextOptions : kBinaryOptions, &Session::Event, 0, this);
    }
    ~Session() {
        if (telnet_) telnet_free(telnet_);
    }

    void Run() {
        Log("connected");
        if (telnet_) {
            telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
            telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
            telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
            if (!text_) {
                telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
                telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
            }
            telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
            telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
        }
        Send(kGreeting, sizeof kGreeting - 1);
        Send(kPrompt, sizeof kPrompt - 1);
        while (!quit_) {
            pollfd fds[2] = {{socket_, POLLIN, 0}, {master_, POLLIN, 0}};
            const int count = master_ >= 0 ? 2 : 1;
            if (poll(fds, nfds_t(count), 100) < 0 && errno != EINTR) break;
            if (fds[0].revents != 0) {
                char buffer[8192];
                const ssize_t n = read(socket_, buffer, sizeof buffer);
                if (n <= 0) {
                    Log("caller closed");
                    break;
                }
                if (telnet_)
                    telnet_recv(telnet_, buffer, std::size_t(n));
                else
                    Data(buffer, std::size_t(n));
            }
            if (count == 2 && fds[1].revents != 0) {
                char buffer[8192];
                ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0 && cutAfter_ > 0 && std::size_t(n) >= cutAfter_) {
                    Send(buffer, cutAfter_);
                    Log("line cut");
                    break;
                }
                if (n > 0 && cutAfter_ > 0) cutAfter_ -= std::size_t(n);
                if (n > 0) Send(buffer, std::size_t(n));
            }
            if (peer_ > 0) CheckPeer();
        }
        if (peer_ > 0) {
            kill(peer_, SIGKILL);
            waitpid(peer_, nullptr, 0);
        }
        Log("closed");
    }

private:
    static void Event(telnet_t*, telnet_event_t* event, void* self) {
        auto& session = *static_cast<Session*>(self);
        switch (event->type) {
        case TELNET_EV_DATA: session.TelnetData(event->data.buffer, event->data.size); break;
        case TELNET_EV_SEND: WriteAll(session.socket_, event->data.buffer, event->data.size); break;
        case TELNET_EV_WILL:
            if (event->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(session.telnet_);
            Log("caller will " + std::to_string(event->neg.telopt));
            break;
        case TELNET_EV_DO: Log("caller do " + std::to_string(event->neg.telopt)); break;
        case TELNET_EV_WONT: Log("caller wont " + std::to_string(event->neg.telopt)); break;
        case TELNET_EV_DONT: Log("caller dont " + std::to_string(event->neg.telopt)); break;
        case TELNET_EV_TTYPE:
            if (event->ttype.cmd == TELNET_TTYPE_IS)
                Log(std::string("terminal type ") + (event->ttype.name ? event->ttype.name : ""));
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(event->sub.buffer);
                Log("window size " + std::to_string(b[0] * 256 + b[1]) + "x" +
                    std::to_string(b[2] * 256 + b[3]));
            }
            break;
        case TELNET_EV_IAC: Log("caller iac " + std::to_string(event->iac.cmd)); break;
        case TELNET_EV_ERROR: Log(std::string("telnet error ") + event->error.msg); break;
        default: break;
        }
    }

    void Send(const char* bytes, std::size_t size) {
        if (!telnet_) {
            WriteAll(socket_, bytes, size);
        } else if (!text_) {
            telnet_send(telnet_, bytes, size);
        } else {
            // Text mode: a CR not followed by LF goes as CR NUL (also at the end of what is
            // sent: the receiver drops the NUL either way).
            std::string wire;
            for (std::size_t i = 0; i < size; ++i) {
                wire += bytes[i];
                if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n')) wire += '\0';
            }
            telnet_send(telnet_, wire.data(), wire.size());
        }
    }

    // The caller's data: in text mode the NUL of a CR NUL is none.
    void TelnetData(const char* bytes, std::size_t size) {
        if (!text_) {
            Data(bytes, size);
            return;
        }
        std::string data;
        for (std::size_t i = 0; i < size; ++i) {
            const bool dropped = afterCr_ && bytes[i] == '\0';
            afterCr_ = bytes[i] == '\r';
            if (!dropped) data += bytes[i];
        }
        Data(data.data(), data.size());
    }

    // Takes decoded bytes in pieces of any size; an unfinished command line waits in line_ for the
    // next call.
    void Data(const char* bytes, std::size_t size) {
        if (peer_ > 0) {
            WriteAll(master_, bytes, size);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            const char c = bytes[i];
            // Carriage return alone runs the line. The line feed or zero byte that may follow it
            // is skipped below, so "quit\r\n" and "quit\r\0" each run one command.
            if (c == '\r') {
                Send("\r\n", 2);
                Command(line_);
                line_.clear();
                // No prompt here: after "quit" there is none, and after a transfer CheckPeer sends
                // it.
                if (quit_ || peer_ > 0) {
                    // What follows the command line in the same read belongs to the peer.
                    if (peer_ > 0 && i + 1 < size) WriteAll(master_, bytes + i + 1, size - i - 1);
                    return;
                }
                Send(kPrompt, sizeof kPrompt - 1);
            } else if (c == '\n' || c == '\0') {
                // the rest of a line end
            } else if (c == 8 || c == 127) {
                // On an empty line nothing is sent back, so the prompt cannot be rubbed out.
                if (!line_.empty()) {
                    line_.pop_back();
                    // Steps back, overwrites the character with a blank and steps back again.
                    Send("\b \b", 3);
                }
            } else {
                line_ += c;
                Send(&c, 1); // the host echoes
            }
        }
    }

    void Command(const std::string& line) {
        Log("line " + line);
        std::vector<std::string> words;
        std::size_t start = 0;
        while (start < line.size()) {
            const std::size_t end = line.find(' ', start);
            const std::string word = line.substr(start, end - start);
            if (!word.empty()) words.push_back(word);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (words.empty()) return;
        if (words[0] == "quit") {
            Send("Goodbye\r\n", 9);
            quit_ = true;
        } else if (words[0] == "storm") {
            Storm();
            quit_ = true;
        } else if (words[0] == "send" && words.size() > 1) {
            std::vector<std::string> args = {"sb", "-q"};
            for (std::size_t i = 1; i < words.size(); ++i)
                args.push_back(directory + "/" + words[i]);
            StartPeer(args, directory);
        } else if (words[0] == "receive") {
            const std::string into = directory + "/received";
            mkdir(into.c_str(), 0755);
            StartPeer({"rb", "-q"}, into);
        } else if (words[0] == "zsend" && words.size() > 1) {
            std::vector<std::string> args = {"sz", "-q"};
            std::size_t first = 1;
            if (words[1] == "-r") {
                args.push_back("-r");
                ++first;
            }
            for (std::size_t i = first; i < words.size(); ++i)
                args.push_back(directory + "/" + words[i]);
            StartPeer(args, directory);
        } else if (words[0] == "cut" && words.size() == 2) {
            cutAfter_ = std::strtoul(words[1].c_str(), nullptr, 10);
            Send("OK\r\n", 4);
        } else if (words[0] == "zreceive") {
            const std::string into = directory + "/received";
            mkdir(into.c_str(), 0755);
            StartPeer({"rz", "-q"}, into);
        } else if (words[0] == "xsend" && words.size() == 2) {
            StartPeer({"sx", "-q", "-k", directory + "/" + words[1]}, directory);
        } else if (words[0] == "xreceive" && words.size() == 2 &&
                   words[1].find('/') == std::string::npos) {
            const std::string into = directory + "/received";
            mkdir(into.c_str(), 0755);
            StartPeer({"rx", "-q", "-c", words[1]}, into); // rx takes no absolute path
        } else {
            Send("Unknown command\r\n", 17);
        }
    }

    void Storm() {
        std::string round;
        for (unsigned char command : {TELNET_DO, TELNET_WILL, TELNET_DONT, TELNET_WONT})
            for (int option = 0; option < 256; ++option)
                round += {char(TELNET_IAC), char(command), char(option)};
        Log("storm");
        std::size_t sent = 0;
        for (;;) {
            pollfd fd{socket_, POLLIN | POLLOUT, 0};
            if (poll(&fd, 1, 100) < 0 && errno != EINTR) break;
            if ((fd.revents & POLLIN) != 0) {
                char buffer[8192];
                if (read(socket_, buffer, sizeof buffer) <= 0) break;
            }
            if ((fd.revents & POLLOUT) != 0) {
                const ssize_t n = send(socket_, round.data() + sent, round.size() - sent,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EINTR) break;
                if (n > 0) sent = (sent + std::size_t(n)) % round.size();
            }
            if ((fd.revents & (POLLERR | POLLHUP)) != 0) break;
        }
        Log("storm ended");
    }

    // Runs a program with one end of a socket pair as its standard input and output. On success
    // peer_ is positive and Data passes bytes on from then on. args is a copy because the argument
    // list needs writable strings, which must live until the spawn returns.
    void StartPeer(std::vector<std::string> args, const std::string& where) {
        // A socket pair, not a pseudo-terminal: lrzsz flushes its terminal as it ends, and on a
        // pseudo-terminal that can drop its own last answer before the host has read it.
        int pair[2];
        // Both ends close on exec; the copies that dup2 makes for descriptors 0 and 1 do not, and
        // those are what the program uses.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            Send("No socket pair\r\n", 16);
            return;
        }
        master_ = pair[0];
        int& slave = slave_;
        slave = pair[1];
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, slave, 0);
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        // The actions run in the order added, so this file is opened before the change of
        // directory and a relative path counts from the host's own directory.
        const std::string peerLog = directory + "/peer.log";
        posix_spawn_file_actions_addopen(&actions, 2, peerLog.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
        posix_spawn_file_actions_addclose(&actions, master_);
        posix_spawn_file_actions_addclose(&actions, slave);
        // In the host's process group, so that ending the group ends every peer.
        if (posix_spawnp(&peer_, argv[0], &actions, nullptr, argv.data(), environ) != 0) peer_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        Log(std::string("started ") + args[0]);
        // Without a program the pair is closed at once and the session stays in line mode, so Data
        // goes on to send the next prompt.
        if (peer_ <= 0) {
            close(master_);
            close(slave_);
            master_ = slave_ = -1;
        }
    }

    // Asks without waiting whether the peer has ended. This needs SIGCHLD at its default: while it
    // is ignored, the system reaps children itself and waitpid would not return the peer.
    void CheckPeer() {
        int status = 0;
        if (waitpid(peer_, &status, WNOHANG) != peer_) return;
        // What the peer wrote last is still in the pseudo-terminal.
        char buffer[8192];
        // slave_ is still open here, so the socket pair gives no end of file. The loop ends
        // instead when 100 ms pass without a byte.
        for (;;) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0 || (fd.revents & POLLIN) == 0) break;
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            Send(buffer, std::size_t(n));
        }
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
        // Puts Data back into line mode, ready for the prompt below.
        peer_ = -1;
        // A peer ended by a signal has no exit status and is logged as -1.
        Log("peer ended " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
        Send(kPrompt, sizeof kPrompt - 1);
    }

    int socket_;
    bool text_;
    bool afterCr_ = false; // text mode: the caller's last data byte was a CR
    telnet_t* telnet_ = nullptr;
    std::string line_;
    bool quit_ = false;
    std::size_t cutAfter_ = 0; // bytes of the peer's output the line still carries; 0: no cut
    // This session's end of the socket pair, or -1 while no peer runs.
    int master_ = -1;
    // The peer's end, held open here as well, so a peer that exits causes no hang-up on master_;
    // waitpid is what notices it.
    int slave_ = -1;
    // Above 0 while a transfer program runs, and -1 otherwise.
    pid_t peer_ = -1;
};
} // namespace

int main(int argc, char** argv) {
    std::string portFile;
    int port = 0;
    Mode mode = Mode::Binary;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port-file" && i + 1 < argc)
            portFile = argv[++i];
        else if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--log" && i + 1 < argc)
            logPath = argv[++i];
        else if (arg == "--dir" && i + 1 < argc)
            directory = argv[++i];
        else if (arg == "--raw")
            mode = Mode::Raw;
        else if (arg == "--text")
            mode = Mode::Text;
        else {
            std::fprintf(stderr, "usage: telnet_host --port-file FILE [--port N] [--log FILE] "
                                 "[--dir DIR] [--raw | --text]\n");
            return 2;
        }
    }
    std::signal(SIGCHLD, SIG_IGN); // the sessions end on their own
    std::signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // this machine only
    address.sin_port = htons(std::uint16_t(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        std::perror("telnet_host");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (!portFile.empty()) {
        const std::string temporary = portFile + ".new";
        if (FILE* file = std::fopen(temporary.c_str(), "w")) {
            std::fprintf(file, "%d\n", ntohs(address.sin_port));
            std::fclose(file);
            std::rename(temporary.c_str(), portFile.c_str());
        }
    } else {
        std::printf("%d\n", ntohs(address.sin_port));
        std::fflush(stdout);
    }
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(listener);
            std::signal(SIGCHLD, SIG_DFL); // the session waits for its peer
            const int nodelay = 1;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
            Session(connection, mode).Run();
            close(connection);
            _exit(0);
        }
        close(connection);
    }
}
