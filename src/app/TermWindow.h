#pragma once
#include "app/ProgramRecords.h"
#include "common/Caption.h"
#include "terminal/AnsiWindow.h"

// The main window: the terminal window with the program's menu commands and message handlers.
class TTermWindow : public TAnsiWindow {
public:
    TTermWindow(Host& host, CommDriver& comm, ProgramRecords& records);

    void SetupWindow() override;
    bool CanClose() override;
    void WMSetFocus() override;
    void WMTimer(unsigned id) override;
    void WMCommand(unsigned id) override;

    // Own virtual operations, continuing the terminal window's.
    virtual void EndTransfer();
    virtual void ShowCursorCaret();

    // Loads the map screens the profile names (blank, after a message, when it cannot).
    void LoadMapScreens();

    // Menu commands.
    void CmSaveSettings();
    void CmSaveDirectory();
    void CmMouse();
    void CmClearScreen();

protected:
    ProgramRecords& Records;

private:
    struct CommandBinding {
        unsigned id;
        void (TTermWindow::*handler)();
    };
    static const CommandBinding kCommands[];
};
