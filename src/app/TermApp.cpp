#include "app/TermApp.h"
#include "app/CommandLine.h"
#include "common/Caption.h"
#include "common/ProgramMessage.h"
#include "settings/ProfileSettings.h"

TTermApp::TTermApp(Host& host, CommDriver& comm) : host_(host), comm_(comm) {}

void TTermApp::InitMainWindow() {
    mainWindow_ = std::make_unique<TTermWindow>(host_, comm_, Records);
    host_.SetWindowText(kProgramCaption);
    host_.Attach(mainWindow_.get());
    mainWindow_->SetupWindow();
}

void TTermApp::LoadProfile() {
    profileLoaded_ = true;
    std::string unreadable;
    if (Records.Profile.Load(Records.Paths.ProfilePath, unreadable)) return;
    // The profile reads as empty, so every setting takes its default; the user is told, or the
    // program would quietly use a port and an initialisation string nobody chose.
    ShowProgramMessage(host_,
                       "Profile not read: " + unreadable + ". Every setting takes its default.");
}

void TTermApp::Start(const std::string& commandLine) {
    if (!profileLoaded_) LoadProfile();
    LoadSettings(Records.Profile, Records.Settings);
    // The devices the profile names; the others keep the driver's own.
    for (int i = 0; i < kComPorts; ++i)
        if (Records.Settings.Ports.Device[i][0] != '\0')
            comm_.SetDevicePath(i + 1, Records.Settings.Ports.Device[i]);
    InitMainWindow();
    host_.ShowWindow();
    if (HasNoModemInitOption(commandLine)) Records.State.InitModem = false;
    mainWindow_->SendModemInit();
}
