#pragma once
#include "platform/Host.h"

// The parts of the host a transfer uses: the timers its steps run on and the clock they are
// measured by, the file dialogs and the message boxes, and around the window the caption, the
// progress display, the File Transfer menu and the beep. Made from the whole host.
struct TransferHost {
    TransferHost(Host& host) : timers(host), dialogs(host), desktop(host) {}
    TimerHost& timers;
    DialogHost& dialogs;
    DesktopHost& desktop;
};
