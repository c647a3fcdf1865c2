// modem_fixture: a Hayes modem on a pseudo-terminal, for testing the terminal by hand and from
// tests. Prints the slave device's path; the terminal opens that device (or the --link path) as
// its serial port and talks to the modem model of ModemFixture.h on the master side.
#include "modem_fixture/ModemFixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Carries bytes between a pseudo-terminal and the modem model, which does no I/O and knows no
// time. main parses the arguments, blocks the ending signals, opens the pseudo-terminal, the link
// and the logs, and only then prints the device path and enters Serve. Serve is one poll loop:
// bytes read from the master go to the raw log and the modem, and the modem's output collects in a
// string that is written back as the terminal takes it. The same loop reports quiet spells to the
// modem and samples the line settings. Its normal return lets the destructors remove the link and
// close the descriptors.
constexpr std::string_view kUsage =
    "usage: modem_fixture [options]\n"
    "  --link PATH              symlink PATH to the slave device (removed on exit)\n"
    "  --dial NUMBER=RESULT[,RESULT...]\n"
    "                           results of successive dials of NUMBER; the last repeats.\n"
    "                           RESULT: BUSY, NO ANSWER, NO CARRIER, NO DIALTONE, ERROR,\n"
    "                           CONNECT or CONNECT <speed>. Other numbers: NO CARRIER\n"
    "  --greeting-file FILE     bytes the host sends on CONNECT (default: an ANSI screen)\n"
    "  --log FILE               append every byte received from the terminal, raw\n"
    "  --termios-log FILE       append a line describing the line settings at start, on\n"
    "                           each change and on each command line\n"
    "  --exit-after-idle SECS   exit after SECS seconds without traffic\n"
    "  --guard-time SECS        quiet time around \"+++\" (default 1)\n"
    "Prints the slave device's path on standard output. Ends on SIGTERM, SIGINT or SIGHUP.\n";

// The pending output is bounded: past this the fixture stops reading from the terminal until
// the terminal has read what is waiting for it.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;
// How often the line settings are compared with the last ones logged.
constexpr std::chrono::milliseconds kTermiosCheckInterval{50};

// An empty path means that link or log is not wanted. greeting and exitAfterIdle are optional
// because an empty greeting file and an idle time of 0 are values of their own, different from
// leaving the option out.
struct Options {
    std::string linkPath;
    std::vector<ModemFixture::DialScript> dialScripts;
    std::optional<std::string> greeting;
    std::string logPath;
    std::string termiosLogPath;
    std::optional<Clock::duration> exitAfterIdle;
    Clock::duration guardTime = std::chrono::seconds(1);
};

// Accepts fractions: "0.25" gives 250 ms. The whole text must be a number, so "", "1s" and "nan"
// have no value.
std::optional<Clock::duration> ParseSeconds(const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an old value would
    // reject a good number.
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 1e6)
        return std::nullopt;
    // The limit of 1e6 seconds keeps this cast in range: it is 1e15 ns, far below the 9.2e18 that
    // a 64-bit nanosecond count holds.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Binary mode keeps the bytes as they are. An empty file gives an empty string, which is a value;
// a file that cannot be opened gives none.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

// Returns the options, or nothing after printing what is wrong.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        // Every option but --help takes a value, so this test comes before the name is looked at.
        // An unknown option in last place is therefore reported as lacking a value.
        if (i + 1 >= argc) {
            std::cerr << "modem_fixture: " << option << " needs a value\n" << kUsage;
            return std::nullopt;
        }
        // Steps over the value, whatever it looks like: in "--log --link" the log file is named
        // "--link".
        const std::string value = argv[++i];
        if (option == "--link") {
            options.linkPath = value;
        } else if (option == "--dial") {
            const auto script = ModemFixture::ParseDialScript(value);
            if (!script) {
                std::cerr << "modem_fixture: bad --dial \"" << value << "\"\n";
                return std::nullopt;
            }
            // --dial may be repeated; the scripts are kept in the order given and handed to the
            // modem in that order.
            options.dialScripts.push_back(*script);
        } else if (option == "--greeting-file") {
            options.greeting = ReadWholeFile(value);
            if (!options.greeting) {
                std::cerr << "modem_fixture: cannot read " << value << "\n";
                return std::nullopt;
            }
        } else if (option == "--log") {
            options.logPath = value;
        } else if (option == "--termios-log") {
            options.termiosLogPath = value;
        } else if (option == "--exit-after-idle" || option == "--guard-time") {
            const auto duration = ParseSeconds(value);
            if (!duration) {
                std::cerr << "modem_fixture: bad number of seconds \"" << value << "\"\n";
                return std::nullopt;
            }
            if (option == "--guard-time")
                options.guardTime = *duration;
            else
                options.exitAfterIdle = *duration;
        } else {
            std::cerr << "modem_fixture: unknown option " << option << "\n" << kUsage;
            return std::nullopt;
        }
    }
    return options;
}

// Reads errno, so it must follow the failed call directly, before another call can change it. It
// returns nothing, which lets callers write "return Fail(...), false": the comma drops the void
// and yields the result.
void Fail(const char* what) {
    std::cerr << "modem_fixture: " << what << ": " << std::strerror(errno) << "\n";
}

// Writes until nothing is left, since write may take only part of the bytes or be interrupted by a
// signal. On false, some of the bytes may already be out.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// The pseudo-terminal pair. One slave descriptor stays open for the fixture's whole life, so
// that the master never sees a hang-up when the terminal closes its port, the terminal can open
// the device again, and the line settings it made stay readable.
struct PseudoTerminal {
    // -1 marks a descriptor that was not opened, so the destructor also suits an
    // OpenPseudoTerminal that stopped half way. The object owns both descriptors; a copy would
    // close them twice, so pass it by reference.
    int master = -1;
    int slave = -1;
    std::string slavePath;

    ~PseudoTerminal() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

bool OpenPseudoTerminal(PseudoTerminal& pty) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0) return Fail("posix_openpt"), false;
    // The slave cannot be opened until the master has been unlocked, so this stays ahead of the
    // open below.
    if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return Fail("grantpt"), false;
    const char* name = ptsname(pty.master);
    if (name == nullptr) return Fail("ptsname"), false;
    // ptsname returns a buffer that a later call may overwrite, hence the copy.
    pty.slavePath = name;
    // O_NOCTTY keeps the device from becoming the fixture's controlling terminal.
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) return Fail("open slave"), false;

    // Raw: no echo, no translation, no signals, until the terminal sets its own.
    termios settings{};
    if (tcgetattr(pty.slave, &settings) != 0) return Fail("tcgetattr"), false;
    cfmakeraw(&settings);
    if (tcsetattr(pty.slave, TCSANOW, &settings) != 0) return Fail("tcsetattr"), false;

    // The master must not block: Serve writes whatever is pending in one call and relies on a
    // short count or EAGAIN when the terminal is slow. Reading the flags first keeps those already
    // set.
    const int flags = fcntl(pty.master, F_GETFL);
    if (flags < 0 || fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("fcntl"), false;
    return true;
}

// The symlink at --link. An existing symlink there (from a run that did not end cleanly) is
// replaced; anything else there is left alone and refused. On exit the link is removed only if it
// still points at this fixture's device.
class DeviceLink {
public:
    bool Create(const std::string& linkPath, const std::string& target) {
        struct stat existing {};
        // lstat looks at the link itself, so a link whose device is gone still counts as a symlink
        // and can be replaced.
        if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
            std::cerr << "modem_fixture: " << linkPath << " exists and is not a symlink\n";
            return false;
        }
        // The link is made under a temporary name and renamed into place, so linkPath switches in
        // one step and is at no moment missing. The process id keeps two fixtures from using the
        // same temporary name.
        const std::string temporary = linkPath + ".tmp" + std::to_string(getpid());
        // symlink fails if the name exists, so a leftover with the same process id has to go
        // first.
        unlink(temporary.c_str());
        if (symlink(target.c_str(), temporary.c_str()) != 0) return Fail("symlink"), false;
        if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
            // Reported before the unlink, which could change errno.
            Fail("rename");
            unlink(temporary.c_str());
            return false;
        }
        // Set only after success: an empty path_ tells the destructor that there is nothing to
        // remove.
        path_ = linkPath;
        target_ = target;
        return true;
    }

    ~DeviceLink() {
        if (path_.empty()) return;
        // readlink cuts a long target short without saying so. The extra room makes a longer
        // target compare unequal: for "/dev/pts/5" the buffer has 12 bytes, so a link to
        // "/dev/pts/57" reads as 11 bytes and is left alone.
        std::vector<char> buffer(target_.size() + 2);
        const ssize_t length = readlink(path_.c_str(), buffer.data(), buffer.size());
        if (length >= 0 && std::string_view(buffer.data(), std::size_t(length)) == target_)
            unlink(path_.c_str());
    }

private:
    std::string path_;
    std::string target_;
};

// One line for the termios log: the speed and the settings a serial line's peer cares about.
std::string DescribeLine(const termios& settings) {
    // The B constants are codes, not necessarily the speeds themselves, so they need a table. A
    // speed outside it is shown as "code" and the raw number.
    static constexpr std::pair<speed_t, int> kSpeeds[] = {
        {B0, 0},          {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
        {B150, 150},      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
        {B1800, 1800},    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400},  {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
        {B921600, 921600}};
    const auto baud = [](speed_t speed) {
        for (const auto& [code, value] : kSpeeds)
            if (code == speed) return std::to_string(value);
        return "code" + std::to_string(speed);
    };
    // A cleared flag gets a minus sign as in stty, so a plain 9600 line reads "speed=9600
    // ispeed=9600 cs8 -parenb -parodd -cmspar -cstopb -crtscts -ixon -ixoff".
    const auto flag = [](bool set, const char* name) {
        return std::string(set ? " " : " -") + name;
    };

    // The character size is a field of several bits, so it is masked out and compared as a whole;
    // testing CS5, CS6 or CS7 as single flags would mix them up.
    const tcflag_t size = settings.c_cflag & CSIZE;
    const int dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    std::ostringstream line;
    line << "speed=" << baud(cfgetospeed(&settings)) << " ispeed=" << baud(cfgetispeed(&settings))
         << " cs" << dataBits << flag(settings.c_cflag & PARENB, "parenb")
         << flag(settings.c_cflag & PARODD, "parodd") << flag(settings.c_cflag & CMSPAR, "cmspar")
         << flag(settings.c_cflag & CSTOPB, "cstopb") << flag(settings.c_cflag & CRTSCTS, "crtscts")
         << flag(settings.c_iflag & IXON, "ixon") << flag(settings.c_iflag & IXOFF, "ixoff");
    return line.str();
}

// Appends a line to the termios log when the settings differ from the last logged, or always
// for a command line. tcgetattr on the master reports the slave's settings.
class TermiosLog {
public:
    // With an empty path fd_ stays -1, which turns the other methods into no-ops, so Serve can
    // call them without asking whether the log is wanted. The master is borrowed and must stay
    // open as long as this object is used.
    bool Open(const std::string& path, int master) {
        master_ = master;
        if (path.empty()) return true;
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) return Fail(path.c_str()), false;
        Write("start");
        return true;
    }
    ~TermiosLog() {
        if (fd_ >= 0) close(fd_);
    }

    // Compares samples, so settings that change and change back between two calls leave no line.
    // If they cannot be read, last_ stays and the next call tries again.
    void CheckForChange() {
        if (fd_ < 0) return;
        const auto line = Current();
        if (line && *line != last_) Write("change", *line);
    }
    void CommandLine() { Write("command"); }

private:
    std::optional<std::string> Current() const {
        termios settings{};
        if (tcgetattr(master_, &settings) != 0) return std::nullopt;
        return DescribeLine(settings);
    }
    void Write(const char* reason) {
        if (fd_ < 0) return;
        if (const auto line = Current()) Write(reason, *line);
    }
    void Write(const char* reason, const std::string& line) {
        // Remembered for every reason, so settings first logged with a "command" line are not
        // logged again as a "change".
        last_ = line;
        WriteAll(fd_, std::string(reason) + " " + line + "\n");
    }

    int master_ = -1;
    int fd_ = -1;
    std::string last_;
};

// Blocking the signals keeps them from ending the process at once; they wait on a descriptor that
// Serve polls, and the link is then removed on the way out. One that arrives before Serve starts
// stays pending and ends its first round.
int SignalDescriptor() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// Rounds up, because 0.4 ms cut to 0 would make poll return at once and the loop spin until the
// time is reached. Negative values become 0, since poll takes a negative time-out as no limit.
int Milliseconds(Clock::duration duration) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return int(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

// Serves the modem on the master until a signal or the idle time-out. Returns the exit code.
int Serve(const Options& options, const PseudoTerminal& pty, ModemFixture::HayesModem& modem,
          TermiosLog& termiosLog, int logFd, int signalFd) {
    std::string pending; // modem output the terminal has not taken yet
    std::array<char, 4096> buffer{};
    // Traffic counts bytes in both directions and serves the idle time-out. The guard time runs on
    // lastReceived alone, so the host's output does not disturb the silence around "+++".
    Clock::time_point lastTraffic = Clock::now();
    Clock::time_point lastReceived = lastTraffic;
    // Makes each quiet spell reach the modem once; the next received bytes clear it.
    bool guardReported = false;

    while (true) {
        const Clock::time_point now = Clock::now();
        if (options.exitAfterIdle && now - lastTraffic >= *options.exitAfterIdle) return 0;
        if (!guardReported && now - lastReceived >= options.guardTime) {
            modem.GuardTimeElapsed();
            guardReported = true;
            // The end of a quiet spell can complete "+++", which may produce a reply, so the
            // output is collected here as well.
            pending += modem.TakeOutput();
        }

        // The settings give no event to wait for, so a round lasts at most 50 ms. An earlier guard
        // or idle deadline shortens it.
        Clock::duration wait = kTermiosCheckInterval;
        if (!guardReported) wait = std::min(wait, lastReceived + options.guardTime - now);
        if (options.exitAfterIdle)
            wait = std::min(wait, lastTraffic + *options.exitAfterIdle - now);

        pollfd fds[2] = {{pty.master, 0, 0}, {signalFd, POLLIN, 0}};
        // Leaving out POLLIN is what bounds the output: at 65536 pending bytes no more input is
        // read, so the modem produces no more, until a write brings the size below the limit.
        if (pending.size() < kMaxPendingOutput) fds[0].events |= POLLIN;
        if (!pending.empty()) fds[0].events |= POLLOUT;
        const int ready = poll(fds, 2, Milliseconds(wait));
        if (ready < 0 && errno != EINTR) return Fail("poll"), 1;

        // The signal is not read from the descriptor, as the function ends here. Output still
        // pending is dropped.
        if (fds[1].revents & POLLIN) return 0;
        termiosLog.CheckForChange();

        if (fds[0].revents & POLLIN) {
            const ssize_t count = read(pty.master, buffer.data(), buffer.size());
            if (count > 0) {
                const std::string_view bytes(buffer.data(), std::size_t(count));
                if (logFd >= 0) WriteAll(logFd, bytes);
                modem.Receive(bytes);
                // One "command" line for each command line in these bytes. ClearRecords below
                // makes the next round count only new ones and keeps the modem's record of
                // received bytes from growing.
                for (std::size_t i = 0; i < modem.CommandLines().size(); ++i)
                    termiosLog.CommandLine();
                modem.ClearRecords();
                pending += modem.TakeOutput();
                // Takes the time afresh, because now dates from before the poll and may be up to a
                // whole wait old.
                lastTraffic = lastReceived = Clock::now();
                guardReported = false;
            } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return Fail("read"), 1;
            }
        }
        if ((fds[0].revents & POLLOUT) && !pending.empty()) {
            const ssize_t count = write(pty.master, pending.data(), pending.size());
            if (count > 0) {
                // The terminal may take only part; the rest stays in order for the next POLLOUT.
                pending.erase(0, std::size_t(count));
                lastTraffic = Clock::now();
            } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return Fail("write"), 1;
            }
        }
        // With the slave held open a hang-up should not come; if it does, do not spin on it.
        if (fds[0].revents & (POLLHUP | POLLERR))
            poll(nullptr, 0, int(kTermiosCheckInterval.count()));
    }
}

} // namespace

// Returns 2 for a bad command line, 1 when the setup or the serving fails, and 0 after a signal or
// the idle time-out.
int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) return 2;
    // With SIGPIPE ignored, a reader that closed standard output does not end the fixture.
    std::signal(SIGPIPE, SIG_IGN);

    const int signalFd = SignalDescriptor();
    if (signalFd < 0) return Fail("signalfd"), 1;

    PseudoTerminal pty;
    if (!OpenPseudoTerminal(pty)) return 1;

    // Declared after pty and so destroyed before it: the link is checked and removed while the
    // device it names is still held open.
    DeviceLink link;
    if (!options->linkPath.empty() && !link.Create(options->linkPath, pty.slavePath)) return 1;

    int logFd = -1;
    if (!options->logPath.empty()) {
        logFd = open(options->logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0) return Fail(options->logPath.c_str()), 1;
    }
    TermiosLog termiosLog;
    if (!termiosLog.Open(options->termiosLogPath, pty.master)) return 1;

    ModemFixture::HayesModem modem;
    for (const auto& script : options->dialScripts)
        modem.SetDialScript(script.number, script.results);
    if (options->greeting) modem.SetGreeting(*options->greeting);

    // Printed after the link and the logs are in place, so a test that waits for this line can use
    // them. endl flushes, which matters when standard output is a pipe.
    std::cout << pty.slavePath << std::endl;

    const int status = Serve(*options, pty, modem, termiosLog, logFd, signalFd);
    if (logFd >= 0) close(logFd);
    close(signalFd);
    return status;
}
