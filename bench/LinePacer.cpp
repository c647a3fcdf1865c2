// A serial line at a set speed between two programs, for the transfer benchmark. A pseudo-terminal
// carries bytes as fast as the programs move them; this relay carries them as a line does: each
// way one byte per byte time (10 bits, 8N1, at the baud rate), handed over when its last bit would
// have arrived.
//
//   kvtw_line_pacer [--baud N] [FAULTS] --link PATH [--cwd DIR] -- COMMAND ARGS...
//   kvtw_line_pacer [--baud N] [FAULTS] --run-a "COMMAND ARGS" [--cwd-a DIR] [--cwd DIR]
//                   -- COMMAND ARGS...
//
// End B runs COMMAND (an lrzsz program) in DIR. End A is a pseudo-terminal whose device is linked
// at PATH for another program to open (the terminal under test), or a second command run like B
// (its words split at blanks). When the commands have ended and the line is empty, it prints
//
//   span_s=<first byte handed over to the last> a_to_b=<bytes> b_to_a=<bytes> status=<status>
//
// and exits with the status: 0 when every command exited with 0.
//
// FAULTS make it a noisy line. Each byte, as its last bit arrives, is lost with the probability
// --drop gives, else has one of its bits (chosen at random) flipped with the probability --flip
// gives; with the probability --noise gives a random byte arrives before it, and with the
// probability --burst gives a burst of 1 to 8 random bytes does (a noise event on a real line
// hits several byte times, not one). Each way, and each kind of fault, has draws of its own;
// --drop-a-to-b RATE, --drop-b-to-a RATE (and likewise for flip, noise and burst) set one way
// only. --seed N (1 unless given) seeds the draws: with the same seed the faults fall on the
// same bytes, counted from the start of each way (which bytes those are may still differ from
// run to run, as the programs' timing does). --lose-a-to-b N and
// --lose-b-to-a N lose exactly the Nth byte (from 1) of that way: one fault at a known place, to
// time the recovery from it. --timeout S ends the run
// after S seconds whatever the commands are doing: they are killed and the status is "hang".
// With any of these options the final line goes on with
//
//   dropped=<bytes> flipped=<bytes> inserted=<bytes> exit_a=<status> exit_b=<status>
//   end_a_s=<seconds> end_b_s=<seconds> quiet_s=<seconds>
//
// the faults of both ways together, each command's exit status and when it ended (seconds from
// the relay's start; "-" for a linked end), and how long the line had been quiet when the relay
// stopped; a hang exits with 124. The inserted bytes take no line time of their own and are
// counted in a_to_b and b_to_a.
//
// An lrzsz program reads from a pseudo-terminal of its own, where its line settings and its
// flushes of unread input act as on a serial port, and writes into a pipe: it ends by writing its
// last ACK, draining its tty and flushing both queues, and a pty's output "drains" at once, so
// the flush would throw that ACK away before the relay has read it.
#include "support/RawPty.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// 8 data bits, a start and a stop bit.
constexpr int kBitsPerByte = 10;
// Once the commands have ended and the line is empty, the program on a linked end gets this long
// to read what it was handed last, before the pty goes away.
constexpr auto kLinger = std::chrono::milliseconds(500);
// The longest the relay sleeps while the line is idle, to notice a command's end.
constexpr int kIdlePollMs = 50;
// A command still running when the relay stops gets this long after SIGTERM before SIGKILL.
constexpr auto kTermGrace = std::chrono::seconds(1);
// The exit status of a run that hit its timeout, as timeout(1) has it.
constexpr int kHangStatus = 124;

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) {
    stopRequested = 1;
}

// The faults of one way: the probability, per byte carried, of each.
struct FaultRates {
    double drop = 0;
    double flip = 0;
    double noise = 0;
    double burst = 0;
    std::uint64_t loseAt = 0; // the one byte lost, counted from 1 (0: none)
    bool Any() const { return drop > 0 || flip > 0 || noise > 0 || burst > 0 || loseAt > 0; }
};

struct Options {
    long baud = 38400;
    FaultRates toB; // A to B
    FaultRates toA; // B to A
    std::uint64_t seed = 1;
    double timeoutSeconds = 0; // 0: none
    bool longReport = false;   // a fault, --seed or --timeout given: the longer final line
    std::string link;
    std::vector<std::string> commandA;
    std::string directoryA = ".";
    std::vector<std::string> commandB;
    std::string directoryB = ".";
};

std::vector<std::string> SplitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A probability from 0 to 1, or nothing.
std::optional<double> ParseRate(const std::string& text) {
    char* end = nullptr;
    const double rate = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(rate >= 0 && rate <= 1)) return std::nullopt;
    return rate;
}

// Takes --drop, --flip, --noise, --burst and their one-way forms: nothing when arg is none of
// them, else whether its value is a rate.
std::optional<bool> ParseFault(const std::string& arg, const std::string& value, Options& options) {
    static constexpr struct {
        const char* name;
        double FaultRates::*rate;
    } kFaults[] = {{"drop", &FaultRates::drop},
                   {"flip", &FaultRates::flip},
                   {"noise", &FaultRates::noise},
                   {"burst", &FaultRates::burst}};
    if (arg == "--lose-a-to-b" || arg == "--lose-b-to-a") {
        char* end = nullptr;
        const unsigned long long at = std::strtoull(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || at == 0) return false;
        (arg == "--lose-a-to-b" ? options.toB : options.toA).loseAt = at;
        options.longReport = true;
        return true;
    }
    for (const auto& fault : kFaults) {
        const std::string option = std::string("--") + fault.name;
        const bool both = arg == option;
        const bool toB = both || arg == option + "-a-to-b";
        const bool toA = both || arg == option + "-b-to-a";
        if (!toB && !toA) continue;
        const std::optional<double> rate = ParseRate(value);
        if (!rate) return false;
        if (toB) options.toB.*fault.rate = *rate;
        if (toA) options.toA.*fault.rate = *rate;
        options.longReport = true;
        return true;
    }
    return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (const std::optional<bool> fault = ParseFault(arg, value, options)) {
            if (!*fault) return std::nullopt;
        } else if (arg == "--seed") {
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
            options.longReport = true;
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::strtod(value.c_str(), nullptr);
            if (!(options.timeoutSeconds > 0)) return std::nullopt;
            options.longReport = true;
        } else if (arg == "--baud") {
            options.baud = std::strtol(value.c_str(), nullptr, 10);
        } else if (arg == "--link") {
            options.link = value;
        } else if (arg == "--run-a") {
            options.commandA = SplitWords(value);
        } else if (arg == "--cwd-a") {
            options.directoryA = value;
        } else if (arg == "--cwd") {
            options.directoryB = value;
        } else {
            return std::nullopt;
        }
    }
    for (++i; i < argc; ++i)
        options.commandB.emplace_back(argv[i]);
    if (options.baud <= 0 || options.commandB.empty()) return std::nullopt;
    if (options.link.empty() == options.commandA.empty()) return std::nullopt;
    return options;
}

// One end of the line: a pty the end's program reads from, and where its output is read.
struct End {
    int master = -1;
    int slave = -1;
    std::string device;
    int output = -1; // the master, or the read end of the command's pipe
    bool outputOpen = true;
    pid_t pid = -1;
    bool ended = true;
    int status = 0;
    Clock::time_point endedAt{}; // when its command was seen to have ended
};

bool OpenEnd(End& end) {
    if (!OpenRawPty(end.master, end.slave, end.device)) return false;
    end.output = end.master;
    return true;
}

bool Spawn(End& end, std::vector<std::string> args, const std::string& directory) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, end.slave, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int result = posix_spawnp(&end.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]); // the command holds the write end; its exit ends the pipe
    if (result != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "kvtw_line_pacer: cannot run %s: %s\n", argv[0],
                     std::strerror(result));
        return false;
    }
    end.output = pipeFds[0];
    fcntl(end.output, F_SETFL, fcntl(end.output, F_GETFL) | O_NONBLOCK);
    end.ended = false;
    return true;
}

// The faults of one way, each kind drawn byte by byte from a generator of its own (so a drop and
// a flip given the same seed hit different bytes).
class Faults {
public:
    // The longest burst of noise bytes: 8 byte times of a disturbed line.
    static constexpr unsigned kMaxBurst = 8;

    Faults(const FaultRates& rates, std::uint64_t seed, std::uint32_t way)
        : rates_(rates), dropDraws_(SeedOf(seed, way, 0)), flipDraws_(SeedOf(seed, way, 1)),
          noiseDraws_(SeedOf(seed, way, 2)), burstDraws_(SeedOf(seed, way, 3)) {}

    bool Any() const { return rates_.Any(); }
    // Appends to `to` what arrives of the byte that was sent as `byte`.
    void Carry(char byte, std::string& to) {
        if (++carried_ == rates_.loseAt) {
            ++dropped_;
            return;
        }
        if (rates_.noise > 0 && Chance(noiseDraws_, rates_.noise)) {
            to.push_back(char(noiseDraws_() & 0xFF));
            ++inserted_;
        }
        if (rates_.burst > 0 && Chance(burstDraws_, rates_.burst)) {
            const unsigned length = 1 + unsigned(burstDraws_() % kMaxBurst);
            for (unsigned i = 0; i < length; ++i)
                to.push_back(char(burstDraws_() & 0xFF));
            inserted_ += length;
        }
        if (rates_.drop > 0 && Chance(dropDraws_, rates_.drop)) {
            ++dropped_;
            return;
        }
        if (rates_.flip > 0 && Chance(flipDraws_, rates_.flip)) {
            byte = char(std::uint8_t(byte) ^ (1u << (flipDraws_() % 8)));
            ++flipped_;
        }
        to.push_back(byte);
    }
    std::uint64_t Dropped() const { return dropped_; }
    std::uint64_t Flipped() const { return flipped_; }
    std::uint64_t Inserted() const { return inserted_; }

private:
    // The generator and the seeding sequence are fixed by the standard, so a seed means the same
    // draws on every build.
    static std::mt19937_64 SeedOf(std::uint64_t seed, std::uint32_t way, std::uint32_t kind) {
        std::seed_seq sequence{std::uint32_t(seed), std::uint32_t(seed >> 32), way, kind};
        return std::mt19937_64(sequence);
    }
    // True with probability p: the top 53 bits of a draw as a fraction of 1.
    static bool Chance(std::mt19937_64& draws, double p) {
        return double(draws() >> 11) * 0x1.0p-53 < p;
    }

    FaultRates rates_;
    std::mt19937_64 dropDraws_;
    std::mt19937_64 flipDraws_;
    std::mt19937_64 noiseDraws_;
    std::mt19937_64 burstDraws_;
    std::uint64_t carried_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t flipped_ = 0;
    std::uint64_t inserted_ = 0;
};

// One way along the line.
class Wire {
public:
    Wire(End& from, End& to, Clock::duration byteTime, Faults faults)
        : from_(from), to_(to), byteTime_(byteTime), faults_(std::move(faults)) {}

    // Takes what the sending end wrote.
    void Take(Clock::time_point now) {
        if (!from_.outputOpen) return;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(from_.output, buffer, sizeof buffer);
            if (got > 0) {
                // An idle line starts sending at once; a busy one sends after what it holds.
                if (sending_.empty()) lineFree_ = std::max(lineFree_, now);
                sending_.append(buffer, std::size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of a command's pipe; a master reads EIO while nothing has the tty open.
                if (from_.output != from_.master) from_.outputOpen = false;
            }
            return;
        }
    }

    // Moves the bytes whose last bit has arrived to the receiving end.
    void Deliver(Clock::time_point now) {
        std::size_t arrivedNow = 0;
        while (arrivedNow < sending_.size() && lineFree_ + byteTime_ <= now) {
            lineFree_ += byteTime_;
            ++arrivedNow;
        }
        if (faults_.Any()) {
            for (std::size_t i = 0; i < arrivedNow; ++i)
                faults_.Carry(sending_[i], arrived_);
        } else {
            arrived_.append(sending_, 0, arrivedNow);
        }
        sending_.erase(0, arrivedNow);
        if (arrived_.empty()) return;
        const ssize_t put = write(to_.master, arrived_.data(), arrived_.size());
        if (put <= 0) return; // the tty is full; the bytes wait, as in a receiver's buffer
        arrived_.erase(0, std::size_t(put));
        carried_ += std::uint64_t(put);
        if (!first_) first_ = now;
        last_ = now;
    }

    bool Empty() const { return sending_.empty() && arrived_.empty(); }
    // When the next byte is due, if one is on the way.
    std::optional<Clock::time_point> NextDue() const {
        if (!arrived_.empty()) return Clock::now();
        if (sending_.empty()) return std::nullopt;
        return lineFree_ + byteTime_;
    }
    int Output() const { return from_.outputOpen ? from_.output : -1; }
    std::uint64_t Carried() const { return carried_; }
    std::optional<Clock::time_point> First() const { return first_; }
    Clock::time_point Last() const { return last_; }
    const Faults& InjectedFaults() const { return faults_; }

private:
    End& from_;
    End& to_;
    Clock::duration byteTime_;
    Faults faults_;
    std::string sending_; // taken, still on the wire
    std::string arrived_; // off the wire, not yet taken by the receiving tty
    Clock::time_point lineFree_{};
    std::uint64_t carried_ = 0;
    std::optional<Clock::time_point> first_;
    Clock::time_point last_{};
};

void Reap(End& end) {
    if (end.ended || end.pid <= 0) return;
    if (waitpid(end.pid, &end.status, WNOHANG) == end.pid) {
        end.ended = true;
        end.endedAt = Clock::now();
    }
}

int ExitStatus(const End& end) {
    if (end.pid <= 0) return 0;
    if (!end.ended) return 1;
    return WIFEXITED(end.status) ? WEXITSTATUS(end.status) : 128 + WTERMSIG(end.status);
}

// Ends a command that is still running: SIGTERM to its process group (it leads one of its own),
// then SIGKILL if it has not gone within kTermGrace.
void Stop(End& end) {
    if (end.ended || end.pid <= 0) return;
    kill(-end.pid, SIGTERM);
    const auto deadline = Clock::now() + kTermGrace;
    while (Clock::now() < deadline) {
        Reap(end);
        if (end.ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-end.pid, SIGKILL);
    waitpid(end.pid, &end.status, 0);
    end.ended = true;
    end.endedAt = Clock::now();
}
} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: kvtw_line_pacer [--baud N] "
                     "[--drop|--flip|--noise|--burst[-a-to-b|-b-to-a] "
                     "RATE]... [--lose-a-to-b|--lose-b-to-a N] [--seed N] [--timeout S] (--link "
                     "PATH | --run-a \"COMMAND\" "
                     "[--cwd-a DIR]) [--cwd DIR] -- COMMAND ARGS...\n");
        return 2;
    }
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);

    const auto started = Clock::now();
    End a, b;
    if (!OpenEnd(a) || !OpenEnd(b)) {
        std::perror("kvtw_line_pacer: openpty");
        return 2;
    }
    if (!options->link.empty()) {
        unlink(options->link.c_str());
        if (symlink(a.device.c_str(), options->link.c_str()) != 0) {
            std::perror("kvtw_line_pacer: symlink");
            return 2;
        }
    } else if (!Spawn(a, options->commandA, options->directoryA)) {
        return 2;
    }
    if (!Spawn(b, options->commandB, options->directoryB)) return 2;

    const auto byteTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBitsPerByte) / double(options->baud)));
    Wire toB(a, b, byteTime, Faults(options->toB, options->seed, 0));
    Wire toA(b, a, byteTime, Faults(options->toA, options->seed, 1));
    const auto deadline =
        options->timeoutSeconds > 0
            ? started + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(options->timeoutSeconds))
            : Clock::time_point::max();
    bool hung = false;
    // Since when the line has been done (commands ended, line empty); max() while it is not.
    Clock::time_point doneSince = Clock::time_point::max();
    while (!stopRequested) {
        const auto now = Clock::now();
        if (now >= deadline) {
            hung = true;
            break;
        }
        for (Wire* wire : {&toB, &toA}) {
            wire->Take(now);
            wire->Deliver(now);
        }
        Reap(a);
        Reap(b);
        const bool done = a.ended && b.ended && toA.Empty() && toB.Empty() &&
                          (a.pid > 0 ? !a.outputOpen : true) && !b.outputOpen;
        if (!done) {
            doneSince = Clock::time_point::max();
        } else if (a.pid > 0) {
            break;
        } else {
            doneSince = std::min(doneSince, now);
            if (now - doneSince > kLinger) break;
        }

        int timeoutMs = kIdlePollMs;
        if (deadline != Clock::time_point::max())
            timeoutMs = std::min<int>(
                timeoutMs,
                int(std::max<long long>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count())));
        for (const Wire* wire : {&toB, &toA})
            if (const auto due = wire->NextDue())
                timeoutMs = std::min<int>(
                    timeoutMs,
                    int(std::max<long long>(
                        0, std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now())
                               .count())));
        std::vector<pollfd> watch;
        for (const Wire* wire : {&toB, &toA})
            if (wire->Output() >= 0) watch.push_back({wire->Output(), POLLIN, 0});
        poll(watch.data(), watch.size(), timeoutMs);
    }

    if (!options->link.empty()) unlink(options->link.c_str());
    const auto stopped = Clock::now();
    for (End* end : {&a, &b})
        Stop(*end);
    std::optional<Clock::time_point> first;
    Clock::time_point last{};
    for (const Wire* wire : {&toB, &toA}) {
        if (wire->First() && (!first || *wire->First() < *first)) first = wire->First();
        last = std::max(last, wire->Last());
    }
    const double span = first ? std::chrono::duration<double>(last - *first).count() : 0.0;
    const int status = ExitStatus(b) != 0 ? ExitStatus(b) : ExitStatus(a);
    std::printf("span_s=%.3f a_to_b=%llu b_to_a=%llu ", span,
                static_cast<unsigned long long>(toB.Carried()),
                static_cast<unsigned long long>(toA.Carried()));
    if (hung)
        std::printf("status=hang");
    else
        std::printf("status=%d", status);
    if (options->longReport) {
        const Faults& one = toB.InjectedFaults();
        const Faults& other = toA.InjectedFaults();
        const auto seconds = [started](Clock::time_point t) {
            return std::chrono::duration<double>(t - started).count();
        };
        const auto endOf = [&](const End& end) {
            char text[32] = "-";
            if (end.pid > 0) std::snprintf(text, sizeof text, "%.3f", seconds(end.endedAt));
            return std::string(text);
        };
        std::printf(" dropped=%llu flipped=%llu inserted=%llu exit_a=%s exit_b=%d end_a_s=%s "
                    "end_b_s=%s quiet_s=%.3f",
                    static_cast<unsigned long long>(one.Dropped() + other.Dropped()),
                    static_cast<unsigned long long>(one.Flipped() + other.Flipped()),
                    static_cast<unsigned long long>(one.Inserted() + other.Inserted()),
                    a.pid > 0 ? std::to_string(ExitStatus(a)).c_str() : "-", ExitStatus(b),
                    endOf(a).c_str(), endOf(b).c_str(),
                    std::chrono::duration<double>(stopped - (first ? last : started)).count());
    }
    std::printf("\n");
    return hung ? kHangStatus : status;
}
