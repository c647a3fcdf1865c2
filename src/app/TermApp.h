#pragma once
#include "app/CommandLine.h"
#include "app/ProgramRecords.h"
#include "app/TermWindow.h"
#include <memory>

// The program: its records and its main window, on a given host and comm driver. A test can
// make as many independent ones as it likes.
class TTermApp {
public:
    TTermApp(Host& host, CommDriver& comm);

    // Reads the profile file at Records.Paths.ProfilePath into Records.Profile, once: every
    // reader at start takes its keys from there. While that file does not exist, a shared
    // profile (Records.Paths.SharedProfilePath) is read in its place. A missing or unreadable
    // file reads as empty, so every setting takes its default; one that exists but cannot be
    // used (too large, not a regular file, unreadable) is reported in a message box that names
    // it and the reason. Start reads it when this was not called before.
    void LoadProfile();

    // The program's start, after its paths are known and the program file was checked: the
    // settings (with what request asks for in their place; the port devices [PORTS] names go to
    // the comm driver; a port it does not name keeps the driver's device), the main window (set
    // up, then shown), the command line, the modem's initialisation string (not for a direct
    // line). Then a host named on the command line is dialed and its log started. Then the
    // host's message loop runs.
    void Start(const std::string& commandLine, const StartRequest& request = {});

    // Creates the main window: sets its caption, attaches it to the host (which asks its size
    // limits) and runs its set-up.
    void InitMainWindow();
    TTermWindow& MainWindow() { return *mainWindow_; }

    ProgramRecords Records;

private:
    Host& host_;
    CommDriver& comm_;
    std::unique_ptr<TTermWindow> mainWindow_;
    bool profileLoaded_ = false;
    bool waitForDevice_ = false; // a device named on the command line is waited for
};
