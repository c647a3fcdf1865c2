#pragma once
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "link/Dialer.h"
#include "platform/CommDriver.h"
#include "platform/Geometry.h"
#include "platform/Host.h"
#include "terminal/AnsiWindow.h"
#include <cstdint>

// What the keyboard and mouse send: typed characters, the function-key macros, the word under
// a left click, a carriage return on a right click. Nothing at all while a transfer runs;
// anything sent ends a dialing in progress.
class KeyMouseOutput {
public:
    KeyMouseOutput(TAnsiWindow& terminal, Dialer& dialer, Host& host, CommDriver& comm,
                   const TermState& state, const SettingsRecords& settings);

    void WMChar(std::uint8_t character);
    void WMKeyDown(unsigned scanCode);
    void WMLButtonDown(TPoint point);
    void WMRButtonDown();

private:
    void Send(const std::uint8_t* bytes, int count);

    TAnsiWindow& terminal_;
    Dialer& dialer_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    const SettingsRecords& settings_;
};
