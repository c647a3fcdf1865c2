#include "app/TermApp.h"
#include "common/Caption.h"
#include "common/ProgramMessage.h"
#include "platform/FileSystem.h"
#include "settings/ProfileSettings.h"
#include <filesystem>
#include <system_error>

TTermApp::TTermApp(Host& host, CommDriver& comm) : host_(host), comm_(comm) {}

void TTermApp::InitMainWindow() {
    mainWindow_ = std::make_unique<TTermWindow>(host_, comm_, Records);
    if (waitForDevice_) mainWindow_->Link.WaitForMissingDevice();
    host_.SetWindowText(kProgramCaption);
    host_.Attach(mainWindow_.get());
    mainWindow_->SetupWindow();
}

void TTermApp::LoadProfile() {
    profileLoaded_ = true;
    const ProgramPaths& paths = Records.Paths;
    // The user's own profile once saved; until then the program directory's gives the defaults.
    const std::string& path =
        paths.SharedProfilePath.empty() || NameExists(paths.ProfilePath.c_str())
            ? paths.ProfilePath
            : paths.SharedProfilePath;
    std::string unreadable;
    if (Records.Profile.Load(path, unreadable)) return;
    // The profile reads as empty, so every setting takes its default; the user is told, or the
    // program would quietly use a port and an initialisation string nobody chose.
    ShowProgramMessage(host_,
                       "Profile not read: " + unreadable + ". Every setting takes its default.");
}

void TTermApp::Start(const std::string& commandLine, const StartRequest& request) {
    if (!profileLoaded_) LoadProfile();
    // The user's data directory is where downloads and logs go while the profile names none;
    // it is made when it is first needed. One that cannot be made leaves the program where it
    // was started.
    const std::string& data = Records.Paths.DataDirectory;
    const bool dataDirectory =
        !data.empty() && Records.Profile.Find("CURRENT DIRECTORY", "Path") == nullptr;
    if (dataDirectory) {
        std::error_code ignored;
        std::filesystem::create_directories(data, ignored);
    }
    LoadSettings(Records.Profile, Records.Settings, dataDirectory ? data.c_str() : ".");
    ApplyStartRequest(request, Records.Settings);
    // The devices the profile names; the others keep the driver's own.
    for (int i = 0; i < kComPorts; ++i)
        if (Records.Settings.Ports.Device[i][0] != '\0')
            comm_.SetDevicePath(i + 1, Records.Settings.Ports.Device[i]);
    waitForDevice_ = request.line == StartRequest::Line::Device;
    InitMainWindow();
    host_.ShowWindow();
    if (HasNoModemInitOption(commandLine) || request.noInit || request.DirectLine())
        Records.State.InitModem = false;
    mainWindow_->SendModemInit();
    if (request.line == StartRequest::Line::TelnetHost)
        mainWindow_->Dialing.DialAtStart(request.dialTarget);
    if (!request.logPath.empty()) {
        LogOptions options;
        options.Timestamps = request.logTimestamps ? 1 : 0;
        std::string error;
        if (!mainWindow_->Log.Start(request.logPath, options, error))
            ShowProgramMessage(host_, "The log will not open: " + request.logPath + ": " + error);
    }
}
