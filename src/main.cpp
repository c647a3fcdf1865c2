// The kvtw program: the terminal on the Qt host and the serial ports of this machine.
#include "app/CommandLine.h"
#include "app/IconResource.h"
#include "app/MenuResource.h"
#include "app/ProgramCheck.h"
#include "app/ProgramPaths.h"
#include "app/TermApp.h"
#include "common/Caption.h"
#include "lines/PortRouter.h"
#include "lines/serial/TermiosComm.h"
#include "platform/FileSystem.h"
#include "platform/qt/DisplayFont.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtArgumentParser.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/TerminationSignals.h"
#include <QApplication>
#include <QMessageBox>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Without a display and without a chosen platform, Qt would abort with a long message; say
// plainly what is missing instead.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// While the platform plugin starts: a display that cannot be reached is a fatal message to Qt,
// which would abort; the program says so and ends with exit code 1 instead.
QtMessageHandler previousHandler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "kvtw: cannot open the display: %s\n", qPrintable(message));
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The exit code of a program file that fails its damage check.
constexpr int kExitDamaged = 2;

// A program file whose checksum does not match is not run: the user is told, on the terminal
// and, where there is a display, in a message box.
int ReportDamage(int argc, char** argv, const std::string& programPath, const std::string& detail) {
    const std::string text = "The program file " + programPath + " is damaged and cannot be run (" +
                             detail + "). Install KVTW again.";
    std::fprintf(stderr, "kvtw: %s\n", text.c_str());
    if (HasDisplay()) {
        previousHandler = qInstallMessageHandler(StartupMessageHandler);
        QApplication application(argc, argv);
        const TerminationSignals termination; // a signal closes the box; the program ends as now
        QMessageBox::critical(nullptr, kProgramCaption, QString::fromUtf8(text.c_str()));
    }
    return kExitDamaged;
}

// The user's home: $HOME, or the password database's when it is not set.
const char* HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    return entry ? entry->pw_dir : nullptr;
}

// Where the profile, downloads and logs are for this user and this run.
ProgramPaths PathsOfThisRun(const std::string& programPath, const StartRequest& request) {
    ProgramPaths paths = DeriveProgramPaths(programPath);
    paths = PathsForUser(paths, DirectoryWritable(paths.ProgramDirectory),
                         UserDirectoriesFrom(std::getenv("XDG_CONFIG_HOME"),
                                             std::getenv("XDG_DATA_HOME"), HomeDirectory()));
    if (!request.profilePath.empty()) {
        paths.ProfilePath = request.profilePath;
        paths.SharedProfilePath.clear();
    }
    return paths;
}
} // namespace

int main(int argc, char** argv) {
    const std::string programPath = ProgramFilePath();
    std::string detail;
    if (CheckProgramFile(programPath, detail) != ProgramCheckResult::Intact)
        return ReportDamage(argc, argv, programPath, detail);

    // The command line is read before anything needs a display: --help, --version, --list and
    // a command line that cannot be used end here.
    const CommandLineOutcome outcome =
        ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), QtArgumentParser());
    switch (outcome.action) {
    case CommandLineOutcome::Action::Print:
        std::fputs(outcome.text.c_str(), stdout);
        return outcome.exitCode;
    case CommandLineOutcome::Action::Fail:
        std::fputs(outcome.text.c_str(), stderr);
        return outcome.exitCode;
    case CommandLineOutcome::Action::List: {
        TermiosComm serial;
        PortRouter ports(serial, [] { return std::uint32_t(0); });
        std::fputs(DeviceListing(ports.ListDevices()).c_str(), stdout);
        return 0;
    }
    case CommandLineOutcome::Action::Start: break;
    }
    StartRequest request = outcome.request;
    MakePathsAbsolute(request, GetCurrentDirectory());
    const ProgramPaths paths = PathsOfThisRun(programPath, request);

    if (!HasDisplay()) {
        std::fputs("kvtw: no display: set DISPLAY (or WAYLAND_DISPLAY), or run with "
                   "QT_QPA_PLATFORM=offscreen\n",
                   stderr);
        return 1;
    }
    previousHandler = qInstallMessageHandler(StartupMessageHandler);
    // The command line is the program's alone: Qt is given only the program's name, so none of
    // its own options (-platform, -style) is taken from it.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    qInstallMessageHandler(previousHandler);
    // From here on a termination signal ends the program the ordinary way, also while a box
    // of the start is open.
    TerminationSignals termination;

    // When a font other than the one asked for is in use, the user is told why.
    std::string notice;
    bool fellBack = false;
    TerminalFont font = LoadDisplayFont(notice, &fellBack);
    if (fellBack) std::fprintf(stderr, "kvtw: %s\n", notice.c_str());

    QtHost host(std::move(font), MainMenu(), ProgramIcons());
    termination.SetMainWindow(&host.Window());
    // The serial ports, and a virtual modem on each COM port [PORTS] names "telnet".
    TermiosComm serial;
    PortRouter comm(serial, [&host] { return host.GetTickCount(); });
    TTermApp app(host, comm);
    app.Records.Paths = paths;
    app.LoadProfile();
    comm.SetPhonebook(ReadPhonebook(app.Records.Profile));
    // A signal during the profile's message box: the program ends before it opens a port.
    if (!termination.Requested()) {
        // Gives the driver the devices of [PORTS] (a device on the command line as COM1).
        app.Start(JoinArguments(argc, argv), request);
    }
    termination.Exec();
    host.Attach(nullptr); // the window object ends before the host that shows it
    return 0;
}
