// A host that sends a continuous stream to the terminal under test, for the receive benchmark
// (bench/StreamBench.sh): a pseudo-terminal whose far end is linked at PATH for the terminal to
// open as its serial port, and a command (the terminal) run beside it.
//
//   kvtw_stream_pacer [--baud N] [--seconds S] [--stream plain|scroll|colour | --file FILE]
//                     [--keys [--key-log FILE]] [--setup SHELL-COMMAND] [--watch PID]
//                     --link PATH -- COMMAND ARGS...
//
// With --baud N (N > 0) the stream goes out as a line without flow control carries it: N / 10
// bytes a second, each millisecond what is due. What the terminal has not taken when it is due
// (the pseudo-terminal's buffer is full) is lost, as a UART's receive buffer overflows: counted,
// not sent. With --baud 0 the stream goes out as fast as the terminal takes it. Once the command
// has opened the line, the stream runs for S seconds (10 unless given); then the line is given
// two seconds to empty, the command is ended with SIGTERM, and one line is printed:
//
//   sent=<bytes> lost=<bytes> left=<bytes not read at the end> seconds=<s> rate=<bytes/s>
//   cpu=<percent of one core> rss_start_kb=<kB> rss_end_kb=<kB>
//
// cpu and rss are the command's and its children's (a terminal emulator and the serial program
// it runs count together), over the streaming time. With --keys (an X display with the
// terminal's window focused, xdotool installed) a key "x" is typed every 200 ms, on the quiet
// line before the stream and during it, and the time from running `xdotool key x` to the byte
// arriving on the line is measured; the line then goes on with
//
//   key_idle_ms=<median on the quiet line> key_flood_ms=<median during the stream> keys=<n>
//
// (both include xdotool's own start, which the quiet figure shows), and key_flood_p95_ms.
// --key-log appends each key's time to FILE, a line each: "quiet MS" or "stream MS".
//
// With --file the stream is the file's bytes, over and over; when the S seconds are up the pass
// under way is sent to its end, then the end mark: SGR 0, the screen erased, the cursor home,
// the text "end of N passes" and a cursor position request (CSI 6n), then the cursor as far
// down and right as it goes (two-digit moves, which the ANSI terminal takes too: CSI 99;99H,
// 99B, 99C) and a second request. The streaming time runs until the answer to the first
// arrives (the terminal has taken and carried out everything before it), and the line goes on
// with
//
//   verified=<1 when the first answer puts the cursor just after the text on row 1>
//   screen=<columns>x<rows, from the second answer> rss_hwm_kb=<peak RSS at the end>
//   cpu_s=<CPU seconds of the command's tree over the streaming time>
//
// --setup runs a shell command once the command has opened the line (before any key or
// stream), and waits for it: a window resized, say. --watch PID adds server_cpu=<percent of one
// core> of that process over the same time (the X server, which draws for some terminals).
#include "Streams.h"
#include "support/RawPty.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Options {
    long baud = 115200;
    double seconds = 10;
    std::string stream = "scroll";
    std::string link;
    bool keys = false;
    std::string file;
    std::string keyLog;
    std::string setup;
    pid_t watch = 0;
    std::vector<std::string> command;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--keys") {
            options.keys = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--baud")
            options.baud = std::strtol(value.c_str(), nullptr, 10);
        else if (arg == "--seconds")
            options.seconds = std::strtod(value.c_str(), nullptr);
        else if (arg == "--stream")
            options.stream = value;
        else if (arg == "--link")
            options.link = value;
        else if (arg == "--file")
            options.file = value;
        else if (arg == "--key-log")
            options.keyLog = value;
        else if (arg == "--setup")
            options.setup = value;
        else if (arg == "--watch")
            options.watch = pid_t(std::strtol(value.c_str(), nullptr, 10));
        else
            return std::nullopt;
    }
    for (++i; i < argc; ++i)
        options.command.emplace_back(argv[i]);
    if (options.link.empty() || options.command.empty() || options.baud < 0 || options.seconds <= 0)
        return std::nullopt;
    if (options.stream != "plain" && options.stream != "scroll" && options.stream != "colour")
        return std::nullopt;
    return options;
}

std::string StreamOf(const std::string& name) {
    if (name == "plain") return bench::PlainText();
    if (name == "colour") return bench::ColourHeavy();
    return bench::ScrollHeavy();
}

// Runs command; with ownGroup in a process group of its own, whose id is its own, so that the
// processes it starts go with it when the group is ended.
pid_t Spawn(const std::vector<std::string>& command, bool ownGroup = false) {
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return failed != 0 ? -1 : pid;
}

// The process and every process below it (a terminal emulator and the program it runs).
std::vector<pid_t> Tree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents; // (pid, parent)
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = pid_t(std::strtol(entry->d_name, nullptr, 10));
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)),
                             std::istreambuf_iterator<char>());
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(text.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            parents.emplace_back(pid, parent);
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i]) tree.push_back(pid);
    return tree;
}

// Whether a process of the tree under root has device open.
bool HasOpen(pid_t root, const std::string& device) {
    for (const pid_t pid : Tree(root)) {
        const std::string directory = "/proc/" + std::to_string(pid) + "/fd/";
        for (int fd = 0; fd < 256; ++fd) {
            char target[256];
            const ssize_t n =
                readlink((directory + std::to_string(fd)).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (device == target) return true;
        }
    }
    return false;
}

// The user and system time of the tree under root, in seconds.
double CpuSeconds(pid_t root) {
    double total = 0;
    for (const pid_t pid : Tree(root)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
            if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
        }
        total += double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// The sum of a /proc/PID/status field (VmRSS:, VmHWM:) over the tree under root, in kB.
long StatusKb(pid_t root, const std::string& key = "VmRSS:") {
    long total = 0;
    for (const pid_t pid : Tree(root)) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0)
                total += std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return total;
}

long RssKb(pid_t root) {
    return StatusKb(root);
}

// The user and system time of the one process, in seconds.
double OwnCpuSeconds(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::strtoull(field.c_str(), nullptr, 10);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// Types "x" now and then and times its arrival on the line.
class KeyProbe {
public:
    explicit KeyProbe(bool on) : on_(on) {}
    // Looks at what the terminal sent; types the next key when its time has come.
    void Step(const char* bytes, std::size_t count, std::vector<double>& latencies) {
        if (!on_) return;
        const auto now = Clock::now();
        if (pending_ && std::memchr(bytes, 'x', count) != nullptr) {
            latencies.push_back(std::chrono::duration<double, std::milli>(now - typed_).count());
            pending_ = false;
            next_ = now + std::chrono::milliseconds(200);
        }
        if (pending_ && now - typed_ > std::chrono::seconds(3)) pending_ = false; // lost
        if (typist_ > 0 && waitpid(typist_, nullptr, WNOHANG) == typist_) typist_ = -1;
        if (!pending_ && typist_ < 0 && now >= next_) {
            const char* argv[] = {"xdotool", "key", "x", nullptr};
            if (posix_spawnp(&typist_, "xdotool", nullptr, nullptr, const_cast<char**>(argv),
                             environ) == 0) {
                typed_ = now;
                pending_ = true;
            } else {
                typist_ = -1;
            }
        }
    }

private:
    bool on_;
    bool pending_ = false;
    pid_t typist_ = -1; // the xdotool typing the key, until it has ended
    Clock::time_point typed_{};
    Clock::time_point next_{};
};

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The nearest-rank 95th percentile.
double Percentile95(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t rank = (values.size() * 95 + 99) / 100;
    return values[std::max<std::size_t>(rank, 1) - 1];
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first cursor position report (ESC [ row ; column R) in text, taken out of it.
std::optional<std::pair<int, int>> TakePositionReport(std::string& text) {
    for (std::size_t at = text.find("\x1b["); at != std::string::npos;
         at = text.find("\x1b[", at + 1)) {
        int row = 0, column = 0, length = 0;
        if (std::sscanf(text.c_str() + at, "\x1b[%d;%dR%n", &row, &column, &length) == 2 &&
            length > 0) {
            text.erase(0, at + std::size_t(length));
            return std::make_pair(row, column);
        }
    }
    return std::nullopt;
}

int Waiting(int fd) {
    int count = 0;
    ioctl(fd, FIONREAD, &count);
    return count;
}
} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: kvtw_stream_pacer [--baud N] [--seconds S] "
                             "[--stream plain|scroll|colour | --file FILE] [--keys] "
                             "[--setup COMMAND] [--watch PID] --link PATH -- COMMAND ARGS...\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    int master = -1, slave = -1;
    std::string device;
    if (!OpenRawPty(master, slave, device)) {
        std::perror("kvtw_stream_pacer: openpty");
        return 2;
    }
    unlink(options->link.c_str());
    if (symlink(device.c_str(), options->link.c_str()) != 0) {
        std::perror("kvtw_stream_pacer: symlink");
        return 2;
    }
    // The command and whatever it starts (a terminal's shell, a dialog of its own) make one
    // process group, ended together.
    const pid_t child = Spawn(options->command, true);
    if (child < 0) {
        std::fprintf(stderr, "kvtw_stream_pacer: cannot run %s\n", options->command[0].c_str());
        return 2;
    }
    const auto openLimit = Clock::now() + std::chrono::seconds(20);
    while (!HasOpen(child, device) && Clock::now() < openLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!HasOpen(child, device)) {
        std::fprintf(stderr, "kvtw_stream_pacer: the command never opened %s\n", device.c_str());
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // its start-up settles
    if (!options->setup.empty()) {
        const pid_t setup = Spawn({"sh", "-c", options->setup});
        if (setup > 0) waitpid(setup, nullptr, 0);
    }
    KeyProbe probe(options->keys);
    std::vector<double> idleKeys, floodKeys;
    std::vector<double>* keys = &idleKeys;
    // What the terminal sends: typed keys (and answers, which must not fill the other way).
    std::string answers; // what it sent, kept for the end mark's answers
    const auto drainAnswers = [&] {
        char sink[4096];
        ssize_t n;
        while ((n = read(master, sink, sizeof sink)) > 0) {
            probe.Step(sink, std::size_t(n), *keys);
            if (answers.size() < 4096) answers.append(sink, std::size_t(n));
        }
        probe.Step("", 0, *keys);
    };
    if (options->keys) {
        const auto quietEnd = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < quietEnd) {
            drainAnswers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        keys = &floodKeys;
    }

    std::string stream = StreamOf(options->stream);
    if (!options->file.empty()) {
        const std::optional<std::string> bytes = ReadFile(options->file);
        if (!bytes || bytes->empty()) {
            std::fprintf(stderr, "kvtw_stream_pacer: cannot read %s\n", options->file.c_str());
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 2;
        }
        stream = *bytes;
    }
    const double bytesPerSecond = double(options->baud) / 10.0;
    unsigned long long sent = 0, lost = 0, due = 0;
    std::size_t position = 0;
    const double cpuStart = CpuSeconds(child);
    const double serverStart = OwnCpuSeconds(options->watch);
    const long rssStart = RssKb(child);
    unsigned long long passes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(options->seconds);
    while (Clock::now() < end) {
        drainAnswers();
        std::size_t want = 64 * 1024;
        if (options->baud > 0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const auto target = static_cast<unsigned long long>(elapsed * bytesPerSecond);
            want = std::size_t(target - due);
            due = target;
        }
        std::size_t put = 0;
        while (put < want) {
            const std::size_t run = std::min(want - put, stream.size() - position);
            const ssize_t n = write(master, stream.data() + position, run);
            if (n <= 0) break;
            put += std::size_t(n);
            position = (position + std::size_t(n)) % stream.size();
            if (position == 0) ++passes;
        }
        sent += put;
        if (options->baud > 0) {
            lost += want - put;
            position = (position + (want - put)) % stream.size(); // a lost byte is gone
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (put < want) {
            // Until there is room, or the terminal sends (a typed key is timed when it comes).
            pollfd room{master, POLLOUT | POLLIN, 0};
            poll(&room, 1, 5);
        }
    }
    // Writes all of bytes, as fast as the terminal takes them.
    const auto writeAll = [&](const char* bytes, std::size_t count) {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (count > 0 && Clock::now() < limit) {
            drainAnswers();
            const ssize_t n = write(master, bytes, count);
            if (n > 0) {
                bytes += n;
                count -= std::size_t(n);
                continue;
            }
            pollfd room{master, POLLOUT | POLLIN, 0};
            poll(&room, 1, 5);
        }
        return count;
    };
    // Waits for the next cursor position report among the answers.
    const auto awaitReport = [&] {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        std::optional<std::pair<int, int>> report;
        while (!(report = TakePositionReport(answers)) && Clock::now() < limit) {
            drainAnswers();
            pollfd answer{master, POLLIN, 0};
            poll(&answer, 1, 2);
        }
        return report;
    };
    bool verified = false;
    std::optional<std::pair<int, int>> size;
    if (!options->file.empty()) {
        if (position != 0) {
            sent += stream.size() - position;
            writeAll(stream.data() + position, stream.size() - position);
            ++passes;
        }
        const std::string mark = "end of " + std::to_string(passes) + " passes";
        const std::string end = "\x1b[0m\x1b[2J\x1b[H" + mark + "\x1b[6n";
        answers.clear();
        writeAll(end.data(), end.size());
        const std::optional<std::pair<int, int>> report = awaitReport();
        verified = report && report->first == 1 && report->second == int(mark.size()) + 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(child) - cpuStart;
    const double serverCpu = OwnCpuSeconds(options->watch) - serverStart;
    const long rssEnd = RssKb(child);
    const long rssPeak = StatusKb(child, "VmHWM:");
    if (!options->file.empty()) {
        const std::string corner = "\x1b[99;99H\x1b[99B\x1b[99C\x1b[6n";
        writeAll(corner.data(), corner.size());
        size = awaitReport();
    }
    // The terminal takes what is still in the line.
    const auto emptyLimit = Clock::now() + std::chrono::seconds(2);
    while (Waiting(slave) > 0 && Clock::now() < emptyLimit) {
        drainAnswers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int left = Waiting(slave);
    kill(-child, SIGTERM);
    const auto endLimit = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        drainAnswers();
        if (Clock::now() > endLimit) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-child, SIGKILL); // what it left behind
    unlink(options->link.c_str());
    std::printf("sent=%llu lost=%llu left=%d seconds=%.2f rate=%.0f cpu=%.1f rss_start_kb=%ld "
                "rss_end_kb=%ld",
                sent, lost, left, seconds, double(sent) / seconds, 100.0 * cpu / seconds, rssStart,
                rssEnd);
    if (options->keys)
        std::printf(" key_idle_ms=%.1f key_flood_ms=%.1f keys=%zu key_flood_p95_ms=%.1f",
                    Median(idleKeys), Median(floodKeys), floodKeys.size(), Percentile95(floodKeys));
    if (!options->keyLog.empty()) {
        std::ofstream log(options->keyLog, std::ios::app);
        for (const double ms : idleKeys)
            log << "quiet " << ms << "\n";
        for (const double ms : floodKeys)
            log << "stream " << ms << "\n";
    }
    if (options->watch > 0) std::printf(" server_cpu=%.1f", 100.0 * serverCpu / seconds);
    if (!options->file.empty())
        std::printf(" verified=%d screen=%dx%d rss_hwm_kb=%ld cpu_s=%.2f", verified ? 1 : 0,
                    size ? size->second : 0, size ? size->first : 0, rssPeak, cpu);
    std::printf("\n");
    return 0;
}
