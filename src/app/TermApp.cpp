#include "app/TermApp.h"

TTermApp::TTermApp(Host& host, CommDriver& comm) : host_(host), comm_(comm) {}

void TTermApp::InitMainWindow() {
    mainWindow_ = std::make_unique<TTermWindow>(host_, comm_, Records);
    host_.SetWindowText(kProgramCaption);
    host_.Attach(mainWindow_.get());
    mainWindow_->SetupWindow();
}
