#pragma once
#include "platform/CommDriver.h"
#include <climits>
#include <cstddef>
#include <cstdint>

// The user's settings, laid out as the transfer records of the dialogs that edit them: one field
// per dialog control, in the order the controls are made. A check box or radio button is one
// 16-bit word (1 checked, 0 not); an edit field is a zero-terminated text of fixed capacity.

// The line settings: 31 flags; within each group exactly one is 1. The speeds above 38400 came
// later: they belong to the baud group but follow the first 26 flags, which keep their places.
struct CommSettings {
    std::uint16_t Port1, Port2, Port3, Port4;
    std::uint16_t Baud300, Baud1200, Baud2400, Baud4800, Baud9600, Baud19200, Baud38400;
    std::uint16_t ParityNone, ParityEven, ParityOdd, ParityMark, ParitySpace;
    std::uint16_t DataBits7, DataBits8;
    std::uint16_t StopBits1, StopBits15, StopBits2;
    std::uint16_t LocalEcho;
    std::uint16_t FlowNone, FlowXonXoff, FlowCtsRts, FlowDsrDtr;
    std::uint16_t Baud57600, Baud115200, Baud230400, Baud460800, Baud921600;
};
static_assert(sizeof(CommSettings) == 31 * 2);

// A function-key macro or modem string: at most 80 characters and the terminating zero.
inline constexpr std::size_t kMacroCapacity = 81;
// A directory entry's name or phone number: at most 32 characters and the terminating zero.
inline constexpr std::size_t kEntryCapacity = 33;
inline constexpr int kFunctionKeys = 8;
inline constexpr int kDirectoryEntries = 8;

// What F1 to F8 send (F[0] is F1); a "|" stands for a carriage return.
struct KeyMacros {
    char F[kFunctionKeys][kMacroCapacity];
};

struct ModemStrings {
    char InitString[kMacroCapacity]; // sent once at start-up
    char DialPrefix[kMacroCapacity]; // sent before the phone number
    char DialSuffix[kMacroCapacity]; // sent after the phone number
};

// Eight entries; Selected[i] = 1 when entry i + 1 takes part in dialing.
struct DialDirectory {
    std::uint16_t Selected[kDirectoryEntries];
    char Name[kDirectoryEntries][kEntryCapacity];
    char PhoneNumber[kDirectoryEntries][kEntryCapacity];
};
static_assert(sizeof(DialDirectory) == 8 * 2 + 2 * 8 * 33);

// A device path: as long as the system allows, so a path is never cut to name another device.
inline constexpr std::size_t kDevicePathCapacity = PATH_MAX;

// The devices COM1..COM4 name (Device[0] is COM1); "" for the port's default device.
struct PortDevices {
    char Device[kComPorts][kDevicePathCapacity];
};

// How the terminal shows: the zoom (cells scaled by 1 to 4) and the palette.
struct ViewSettings {
    std::uint16_t Zoom = 1;
    std::uint16_t VgaColours = 0; // 1: the VGA palette instead of the standard one
    // 1: the history's scroll bar beside the screen (the window is wider by it).
    std::uint16_t ScrollBar = 0;
};

// Terminal options that came later, each off unless the user turns it on.
struct TerminalOptions {
    // The cursor and editing keys and F9..F12 send their ANSI sequences (ESC [ A and so on).
    bool AnsiKeys = false;
    // Rows kept of what scrolled off the top of the screen (0: none, and no scroll bar).
    std::int32_t Scrollback = 10000;
    // Which terminal the screen is: the ANSI one (80 x 25, code page 437, map screens), or VT
    // (xterm: any size, UTF-8 or another character set).
    enum class Emulation : std::uint8_t { Ansi, Vt };
    Emulation Kind = Emulation::Ansi;
    // The VT terminal's character set, both ways.
    enum class CharacterSet : std::uint8_t { Utf8, Latin1, Cp437 };
    CharacterSet Characters = CharacterSet::Utf8;
    // What Backspace sends in the VT terminal: DEL (0x7F), as xterm does, or BS (0x08).
    bool BackspaceDelete = true;
    // The VT terminal's font size in pixels at zoom 1 (kMinFontSize to kMaxFontSize).
    static constexpr int kDefaultFontSize = 16;
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 72;
    std::int32_t FontSize = kDefaultFontSize;
    // Whether the host may set the clipboard in the VT terminal (OSC 52): off unless the user
    // turns it on.
    bool HostClipboard = false;
    // What a host's ZMODEM program (sz, rz) starting does: Ask, its start shows as text and
    // the caption offers the transfer, which Download or Upload takes; Auto, the transfer
    // starts by itself (a download at once, the Upload dialog for an upload); Never, only the
    // text.
    enum class ZmodemStart : std::uint8_t { Ask, Auto, Never };
    ZmodemStart ZmodemStarts = ZmodemStart::Ask;
};

// The records together, as the program holds them: the four of the settings dialogs, then the
// port devices, the view and the terminal options, which came later.
struct SettingsRecords {
    CommSettings Comm{};
    KeyMacros Keys{};
    ModemStrings Modem{};
    DialDirectory Directory{};
    PortDevices Ports{};
    ViewSettings View{};
    TerminalOptions Terminal{};
};
