#include "app/TermApp.h"
#include "app/CommandLine.h"
#include "settings/ProfileSettings.h"

TTermApp::TTermApp(Host& host, CommDriver& comm) : host_(host), comm_(comm) {}

void TTermApp::InitMainWindow() {
    mainWindow_ = std::make_unique<TTermWindow>(host_, comm_, Records);
    host_.SetWindowText(kProgramCaption);
    host_.Attach(mainWindow_.get());
    mainWindow_->SetupWindow();
}

void TTermApp::Start(const std::string& commandLine) {
    LoadSettings(Records.Paths.ProfilePath, Records.Settings, Records.State);
    InitMainWindow();
    host_.ShowWindow();
    if (HasNoModemInitOption(commandLine)) Records.State.InitModem = false;
    mainWindow_->SendModemInit();
}
