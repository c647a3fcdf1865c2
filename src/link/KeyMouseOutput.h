#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "platform/Geometry.h"
#include "platform/Host.h"
#include "settings/SettingsRecords.h"
#include <cstdint>

class TTermWindow;

// The span of a row that a click on a column picks: bytes [start, end) are sent, unless only
// beep is set.
struct PickedWord {
    int start = 0;
    int end = 0;
    bool beep = false;
};

// The word under a click on column of row (80 bytes): letters, digits and full stops, a blank
// after a full stop joining two parts, or the single byte before a ":".
PickedWord PickWord(const std::uint8_t* row, int column);

// What the keyboard and mouse send: typed characters, the function-key macros, the word under
// a left click, a carriage return on a right click. Nothing at all while a transfer runs.
class UserOutput {
public:
    UserOutput(TTermWindow& window, Host& host, CommDriver& comm, TermState& state,
               const SettingsRecords& settings);

    void WMChar(std::uint8_t character);
    void WMKeyDown(unsigned scanCode);
    void WMLButtonDown(TPoint point);
    void WMRButtonDown();

private:
    void Send(const std::uint8_t* bytes, int count);

    TTermWindow& window_;
    Host& host_;
    CommDriver& comm_;
    TermState& state_;
    const SettingsRecords& settings_;
};
