#pragma once
#include "terminal/AnsiWindow.h"

// The program's caption, also the caption of every message box.
inline constexpr const char* kProgramCaption = "KVTW 1.01";

// The main window: the terminal window with the program's menu commands and message handlers.
class TTermWindow : public TAnsiWindow {
public:
    TTermWindow(Host& host, CommDriver& comm, TermState& state, const MapScreens& maps);

    void SetupWindow() override;
    bool CanClose() override;
    void WMSetFocus() override;
    void WMTimer(unsigned id) override;
    void WMCommand(unsigned id) override;

    // Own virtual operations, continuing the terminal window's.
    virtual void EndTransfer();
    virtual void ShowCursorCaret();

    // Menu commands.
    void CmMouse();
    void CmClearScreen();

private:
    struct CommandBinding {
        unsigned id;
        void (TTermWindow::*handler)();
    };
    static const CommandBinding kCommands[];
};
