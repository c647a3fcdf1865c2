// One file transfer through the program's own window code and its real serial driver, in real
// time, for the transfer benchmark. The program runs on the fake host, whose clock is moved on
// with the real one, so its timers fire when a real host's would.
//
//   kvtw_transfer_driver --device PATH (--download | --upload FILE) [--xmodem] [--to FILE]
//                        [--zmodem] [--dir DIR] [--limit SECONDS]
//
// COM1 is PATH. A YMODEM or ZMODEM download lands in DIR (the current directory by default),
// named as the sender names it; --zmodem picks ZMODEM from the menu instead of YMODEM; an XMODEM
// download goes into the file --to names, as if chosen in the file dialog; an upload sends FILE,
// likewise. Prints
//
//   seconds=<from the command to the transfer's end> message=<the message box shown, if any>
//
// and exits with 0 when the transfer ended without a message.
#include "app/MenuResource.h"
#include "app/ProgramPaths.h"
#include "app/TermApp.h"
#include "common/Timers.h"
#include "lines/serial/TermiosComm.h"
#include "platform/fake/FakeHost.h"
#include "terminal/MapFile.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

struct Options {
    std::string device;
    bool download = false;
    std::string file; // the upload's file, or an XMODEM download's
    bool xmodem = false;
    bool zmodem = false;
    std::string directory;
    long limitSeconds = 300;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    bool direction = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--download") {
            options.download = direction = true;
            continue;
        }
        if (arg == "--xmodem") {
            options.xmodem = true;
            continue;
        }
        if (arg == "--zmodem") {
            options.zmodem = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--device") {
            options.device = value;
        } else if (arg == "--upload") {
            options.file = value;
            direction = true;
        } else if (arg == "--to") {
            options.file = value;
        } else if (arg == "--dir") {
            options.directory = value;
        } else if (arg == "--limit") {
            options.limitSeconds = std::strtol(value.c_str(), nullptr, 10);
        } else {
            return std::nullopt;
        }
    }
    if (options.device.empty() || !direction) return std::nullopt;
    if ((!options.download || options.xmodem) && options.file.empty()) return std::nullopt;
    if (options.xmodem && options.zmodem) return std::nullopt;
    return options;
}

// The program's directory: a blank map file (so set-up shows no message) and an empty profile.
// Path() is "" when the directory could not be made.
class ProgramDirectory {
public:
    ProgramDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvtw-driver-XXXXXX");
        if (!mkdtemp(pattern.data())) return;
        path_ = pattern;
        std::ofstream(path_ + "/quv.clr", std::ios::binary) << std::string(kMapFileSize, '\0');
        std::ofstream(path_ + "/kvtw.INI") << "[COMMUNICATIONS]\n";
    }
    ~ProgramDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: kvtw_transfer_driver --device PATH (--download | --upload "
                             "FILE) [--xmodem | --zmodem] [--to FILE] [--dir DIR] "
                             "[--limit SECONDS]\n");
        return 2;
    }
    // Paths given are taken before the current directory moves.
    const std::string file =
        options->file.empty() ? "" : std::filesystem::absolute(options->file).string();
    if (!options->directory.empty()) std::filesystem::current_path(options->directory);

    ProgramDirectory program;
    if (program.Path().empty()) {
        std::perror("kvtw_transfer_driver: program directory");
        return 2;
    }
    FakeHost host{FakeHost::TestFont()};
    TermiosComm comm;
    comm.SetDevicePath(1, options->device);
    TTermApp app(host, comm);
    app.Records.Paths = DeriveProgramPaths(program.Path() + "/kvtw");
    app.Records.State.InitModem = false; // nothing but the transfer on the line
    app.Start("");
    if (app.Records.State.PortId < 0) {
        std::fprintf(stderr, "kvtw_transfer_driver: COM1 did not open on %s\n",
                     options->device.c_str());
        return 2;
    }
    host.ClearCalls();
    host.RecordTextOut(false);

    host.ScriptFileDialog([file](FakeHost&, std::string& path) {
        path = file;
        return true;
    });
    TTermWindow& window = app.MainWindow();
    window.WMCommand(options->xmodem   ? MenuId::Xmodem
                     : options->zmodem ? MenuId::Zmodem
                                       : MenuId::Ymodem);
    const auto start = Clock::now();
    window.WMCommand(options->download ? MenuId::Download : MenuId::Upload);

    // The clock follows real time to the millisecond; a step that comes due fires then. As on
    // the Qt host, a step whose wake is armed fires as soon as the port has bytes waiting.
    const unsigned step = options->download ? TimerId::Download : TimerId::Upload;
    const auto limit = start + std::chrono::seconds(options->limitSeconds);
    auto end = Clock::now();
    while (app.Records.State.TransferActive && Clock::now() < limit) {
        pollfd wake{host.WakeHandle(step), POLLIN, 0};
        const bool woken = poll(&wake, 1, 1) == 1 && (wake.revents & POLLIN) != 0 &&
                           (wake.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (std::uint64_t(elapsed) > host.Now()) host.Advance(std::uint64_t(elapsed) - host.Now());
        if (woken && host.WakeHandle(step) >= 0) host.FireNow(step);
        end = Clock::now();
    }
    const bool ended = !app.Records.State.TransferActive;
    // Every message box, in order: a transfer that ends after others were shown is told apart.
    std::string message;
    for (const HostCall& box : host.CallsOf(HostCall::Kind::MessageBox))
        message += (message.empty() ? "" : " | ") + box.text;
    if (!ended) message = "the transfer did not end within the limit";
    std::printf("seconds=%.3f message=%s\n", std::chrono::duration<double>(end - start).count(),
                message.c_str());
    window.CanClose();
    return message.empty() ? 0 : 1;
}
