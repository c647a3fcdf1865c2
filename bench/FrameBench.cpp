// How soon a terminal's window shows what the line brought, read from the window's own pixels
// (bench/FrameBench.sh): start-up to a mapped window, the memory it holds then, and the time
// from a marker written to the line to the marker in the window, on a quiet line and under a
// cursor-addressed flood at a set baud rate.
//
//   kvtw_frame_bench [--baud N] [--seconds S] [--markers N] --link PATH -- COMMAND ARGS...
//
// A pseudo-terminal's far end is linked at PATH for the command (the terminal, or a terminal
// emulator running a serial program) to open. The command is started and the first top-level
// window mapped after that (the window manager's frame, as the screen shows it) is its window:
// the time from the start to that is start_ms, and the resident memory of the command and its
// children then is rss_start_kb. Once the command has opened the line, the top left cells are
// painted red and then green (ESC [ 41 m, ESC [ 42 m, ten spaces, home) and the window's pixels
// are searched for where both show: the marker's pixel. Then markers alternate between the two
// colours, each time written after a random pause, and the pixel is read (XGetImage) until it
// shows the marker's colour: the time from the write to that, first on a quiet line, then while
// a flood of cursor-addressed coloured text (rows 3 to 24, N / 10 bytes a second, each
// millisecond what is due) goes to the rest of the screen. One line is printed:
//
//   start_ms=<ms> rss_start_kb=<kB> quiet_median_ms=<ms> quiet_p95_ms=<ms>
//   flood_median_ms=<ms> flood_p95_ms=<ms> markers=<n> missed=<markers not seen in 1 s>
#include "support/RawPty.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Options {
    long baud = 921600;
    double seconds = 10;
    int markers = 100;
    std::string link;
    std::vector<std::string> command;
};

bool Parse(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return false;
        if (arg == "--baud")
            options.baud = std::atol(argv[++i]);
        else if (arg == "--seconds")
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--markers")
            options.markers = std::atoi(argv[++i]);
        else if (arg == "--link")
            options.link = argv[++i];
        else
            return false;
    }
    for (; i < argc; ++i)
        options.command.emplace_back(argv[i]);
    return !options.link.empty() && !options.command.empty();
}

// The resident memory of pid and every process below it.
long TreeRssKb(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t at = 0; at < tree.size(); ++at) {
        std::ifstream children("/proc/" + std::to_string(tree[at]) + "/task/" +
                               std::to_string(tree[at]) + "/children");
        pid_t child;
        while (children >> child)
            tree.push_back(child);
    }
    long total = 0;
    for (pid_t pid : tree) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) total += std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return total;
}

// Whether a process of the tree below root has device open.
bool TreeHasOpen(pid_t root, const std::string& device) {
    std::vector<pid_t> tree{root};
    for (std::size_t at = 0; at < tree.size(); ++at) {
        std::ifstream children("/proc/" + std::to_string(tree[at]) + "/task/" +
                               std::to_string(tree[at]) + "/children");
        pid_t child;
        while (children >> child)
            tree.push_back(child);
    }
    for (pid_t pid : tree) {
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        DIR* dir = opendir(fds.c_str());
        if (!dir) continue;
        bool found = false;
        while (dirent* entry = readdir(dir)) {
            char target[512];
            const std::string path = fds + "/" + entry->d_name;
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            if (n > 0 && device == std::string(target, std::size_t(n))) found = true;
        }
        closedir(dir);
        if (found) return true;
    }
    return false;
}

pid_t Spawn(const std::vector<std::string>& command) {
    std::vector<char*> args;
    for (const std::string& arg : command)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The deepest first child of a frame: the client window the window manager put in it.
Window ClientOf(Display* display, Window frame) {
    Window window = frame;
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        const Window next = count > 0 ? children[count - 1] : 0;
        if (children) XFree(children);
        if (!next) break;
        XWindowAttributes attributes;
        XGetWindowAttributes(display, next, &attributes);
        if (attributes.map_state != IsViewable) break;
        window = next;
        // A client with children of its own (Qt's, xterm's vt100 widget) is the one to read.
        Atom type;
        int format;
        unsigned long items, rest;
        unsigned char* data = nullptr;
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, AnyPropertyType, &type,
                               &format, &items, &rest, &data) == Success &&
            data) {
            XFree(data);
            if (items > 0) break;
        }
    }
    return window;
}

unsigned long PixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

std::string Marker(int colour) {
    return "\x1b[0m\x1b[1;1H\x1b[" + std::to_string(colour) + "m          \x1b[0m";
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size())));
    return values[at];
}
} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: kvtw_frame_bench [--baud N] [--seconds S] [--markers N] "
                             "--link PATH -- COMMAND ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kvtw_frame_bench: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    int master = -1, slave = -1;
    std::string device;
    if (!OpenRawPty(master, slave, device)) {
        std::perror("kvtw_frame_bench: openpty");
        return 2;
    }
    unlink(options.link.c_str());
    if (symlink(device.c_str(), options.link.c_str()) != 0) {
        std::perror("kvtw_frame_bench: symlink");
        return 2;
    }

    const auto started = Clock::now();
    const pid_t child = Spawn(options.command);
    if (child < 0) {
        std::fprintf(stderr, "kvtw_frame_bench: cannot run %s\n", options.command[0].c_str());
        return 2;
    }
    auto finish = [&](int code) {
        kill(-child, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        unlink(options.link.c_str());
        return code;
    };
    // The first sizeable top-level window mapped from now on.
    Window frame = 0;
    double startMs = -1;
    long rssStart = 0;
    const auto mapLimit = started + std::chrono::seconds(20);
    while (!frame && Clock::now() < mapLimit) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || frame) continue;
            const auto mapped = Clock::now();
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, event.xmap.window, &attributes) ||
                attributes.override_redirect || attributes.width < 100 || attributes.height < 100)
                continue;
            frame = event.xmap.window;
            startMs = Ms(mapped - started);
            rssStart = TreeRssKb(child);
        }
        if (!frame) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!frame) {
        std::fprintf(stderr, "kvtw_frame_bench: no window was mapped\n");
        return finish(2);
    }
    const auto openLimit = Clock::now() + std::chrono::seconds(20);
    while (!TreeHasOpen(child, device) && Clock::now() < openLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // its start-up settles
    const Window window = ClientOf(display, frame);

    // Whatever the terminal answers is read and dropped.
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        char sink[4096];
        while (!stop) {
            if (read(master, sink, sizeof sink) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // The marker's pixel: where red and then green show, in the top left of the window.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const int width = std::min(attributes.width, 400), height = std::min(attributes.height, 200);
    auto grab = [&] { return XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap); };
    WriteAll(master, "\x1b[0m\x1b[2J" + Marker(41));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XImage* red = grab();
    WriteAll(master, Marker(42));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XImage* green = grab();
    int probeX = -1, probeY = -1;
    unsigned long colours[2] = {0, 0};
    if (red && green) {
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long r = XGetPixel(red, x, y) & 0xFFFFFF;
                const unsigned long g = XGetPixel(green, x, y) & 0xFFFFFF;
                // Red: more red than green; green: the other way round.
                if (((r >> 16) & 0xFF) > ((r >> 8) & 0xFF) + 30 &&
                    ((g >> 8) & 0xFF) > ((g >> 16) & 0xFF) + 30) {
                    sumX += x, sumY += y, ++count;
                }
            }
        if (count > 0) {
            probeX = int(sumX / count);
            probeY = int(sumY / count);
            colours[0] = XGetPixel(red, probeX, probeY) & 0xFFFFFF;
            colours[1] = XGetPixel(green, probeX, probeY) & 0xFFFFFF;
        }
    }
    if (red) XDestroyImage(red);
    if (green) XDestroyImage(green);
    if (probeX < 0) {
        stop = true;
        drain.join();
        std::fprintf(stderr, "kvtw_frame_bench: the marker was not found in the window\n");
        return finish(2);
    }

    std::mt19937 random(1);
    int missed = 0;
    int state = 1; // green shows now
    // One marker: the other colour written with mutex held by the writer of the flood, then
    // the pixel read until it shows.
    std::mutex line;
    auto marker = [&](std::vector<double>& times) {
        state = 1 - state;
        const std::string bytes = Marker(state == 0 ? 41 : 42);
        Clock::time_point written;
        {
            std::lock_guard<std::mutex> hold(line);
            WriteAll(master, bytes);
            written = Clock::now();
        }
        const auto limit = written + std::chrono::seconds(1);
        while (Clock::now() < limit) {
            if (PixelAt(display, window, probeX, probeY) == colours[state]) {
                times.push_back(Ms(Clock::now() - written));
                return;
            }
        }
        ++missed;
    };
    auto pause = [&] {
        std::this_thread::sleep_for(
            std::chrono::microseconds(20000 + random() % 30000)); // 20 to 50 ms
    };

    std::vector<double> quiet, flood;
    for (int i = 0; i < options.markers / 2; ++i) {
        pause();
        marker(quiet);
    }

    // The flood: cursor-addressed coloured runs over rows 3 to 24.
    std::atomic<bool> flooding{true};
    std::thread writer([&] {
        std::mt19937 text(2);
        std::string pending;
        const double perSecond = double(options.baud) / 10.0;
        const auto begin = Clock::now();
        unsigned long long due = 0;
        while (flooding) {
            const auto target =
                static_cast<unsigned long long>(Ms(Clock::now() - begin) / 1000.0 * perSecond);
            while (pending.size() < target - due) {
                pending += "\x1b[" + std::to_string(3 + text() % 22) + ";" +
                           std::to_string(1 + text() % 70) + "H\x1b[" +
                           std::to_string(31 + text() % 7) + "m";
                for (int k = 0; k < 8; ++k)
                    pending += char('a' + text() % 26);
            }
            const std::size_t run = std::size_t(target - due);
            {
                std::lock_guard<std::mutex> hold(line);
                // What the terminal has no room for waits: a marker is never lost behind it.
                WriteAll(master, pending.substr(0, run));
            }
            pending.erase(0, run);
            due = target;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto floodEnd = Clock::now() + std::chrono::duration<double>(options.seconds);
    for (int i = 0; i < options.markers / 2 || Clock::now() < floodEnd; ++i) {
        pause();
        marker(flood);
        if (Clock::now() >= floodEnd && i >= options.markers / 2) break;
    }
    flooding = false;
    writer.join();
    stop = true;
    drain.join();
    std::printf("start_ms=%.1f rss_start_kb=%ld quiet_median_ms=%.2f quiet_p95_ms=%.2f "
                "flood_median_ms=%.2f flood_p95_ms=%.2f markers=%zu missed=%d\n",
                startMs, rssStart, Percentile(quiet, 0.5), Percentile(quiet, 0.95),
                Percentile(flood, 0.5), Percentile(flood, 0.95), quiet.size() + flood.size(),
                missed);
    XCloseDisplay(display);
    return finish(0);
}
