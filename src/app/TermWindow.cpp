#include "app/TermWindow.h"
#include "app/MenuResource.h"

const TTermWindow::CommandBinding TTermWindow::kCommands[] = {
    {MenuId::Mouse, &TTermWindow::CmMouse},
    {MenuId::ClearScreen, &TTermWindow::CmClearScreen},
};

TTermWindow::TTermWindow(Host& host, CommDriver& comm, TermState& state, const MapScreens& maps)
    : TAnsiWindow(host, comm, state, maps) {}

void TTermWindow::SetupWindow() {
    ResetTerminal();
}

bool TTermWindow::CanClose() {
    return true;
}

void TTermWindow::WMSetFocus() {
    if (State.PortId >= 0) ShowCursorCaret();
}

void TTermWindow::WMTimer(unsigned id) {
    (void)id;
}

void TTermWindow::WMCommand(unsigned id) {
    for (const CommandBinding& binding : kCommands) {
        if (binding.id == id) {
            (this->*binding.handler)();
            return;
        }
    }
}

void TTermWindow::EndTransfer() {}

void TTermWindow::ShowCursorCaret() {
    PlaceCaret();
}

void TTermWindow::CmMouse() {
    HostWindow.ModifyMenu(MenuId::Mouse, State.MouseEnabled ? "&Mouse [off]" : "&Mouse [on]");
    HostWindow.DrawMenuBar();
    State.MouseEnabled = !State.MouseEnabled;
}

void TTermWindow::CmClearScreen() {
    ClearScreen();
    if (State.PortId < 0) HostWindow.DestroyCaret();
}
