#include "app/TermApp.h"
#include "app/CommandLine.h"
#include "common/Caption.h"
#include "settings/ProfileSettings.h"

TTermApp::TTermApp(Host& host, CommDriver& comm) : host_(host), comm_(comm) {}

void TTermApp::InitMainWindow() {
    mainWindow_ = std::make_unique<TTermWindow>(host_, comm_, Records);
    host_.SetWindowText(kProgramCaption);
    host_.Attach(mainWindow_.get());
    mainWindow_->SetupWindow();
}

void TTermApp::LoadProfile() {
    std::string unreadable; // an unreadable profile gives every default
    Records.Profile.Load(Records.Paths.ProfilePath, unreadable);
    profileLoaded_ = true;
}

void TTermApp::Start(const std::string& commandLine) {
    if (!profileLoaded_) LoadProfile();
    LoadSettings(Records.Profile, Records.Settings);
    InitMainWindow();
    host_.ShowWindow();
    if (HasNoModemInitOption(commandLine)) Records.State.InitModem = false;
    mainWindow_->SendModemInit();
}
