#pragma once

// The command ids of the main window's menu: the menu resource binds its entries to them, the
// main window dispatches on them, and the parts that change an entry's text, check mark or
// gray state name the entry by them.
namespace MenuId {
inline constexpr unsigned Communications = 110;
inline constexpr unsigned CurrentDirectory = 120;
inline constexpr unsigned Keys = 130;
inline constexpr unsigned Modem = 140;
inline constexpr unsigned SaveSettings = 150;
// Added later: what COM1..COM4 name (placed before Save Settings, numbered after it).
inline constexpr unsigned Ports = 160;
inline constexpr unsigned Dial = 210;
inline constexpr unsigned SaveDirectory = 220;
inline constexpr unsigned Mouse = 300;
inline constexpr unsigned Port = 400;
inline constexpr unsigned ClearScreen = 500;
inline constexpr unsigned Abort = 610;
inline constexpr unsigned Download = 620;
inline constexpr unsigned Upload = 630;
inline constexpr unsigned Xmodem = 641;
inline constexpr unsigned Ymodem = 642;
inline constexpr unsigned Zmodem = 643;
inline constexpr unsigned ZmodemAutoStart = 650;
// Added later: the View popup (zoom and palette).
inline constexpr unsigned ZoomIn = 710;
inline constexpr unsigned ZoomOut = 711;
inline constexpr unsigned ZoomNormal = 712;
inline constexpr unsigned VgaColours = 720;
inline constexpr unsigned ScrollBar = 721;
inline constexpr unsigned HelpIndex = 910;
inline constexpr unsigned About = 920;
// Added later: the ANSI cursor and editing keys (a check item of Settings) and Send Break (Edit).
inline constexpr unsigned AnsiKeys = 730;
inline constexpr unsigned SendBreak = 740;
inline constexpr unsigned Log = 750;
// Added later: how many rows of history are kept (Settings).
inline constexpr unsigned HistorySize = 170;
// Added later: copying the selection and pasting (Edit).
inline constexpr unsigned Copy = 760;
inline constexpr unsigned Paste = 761;
// Added later: stopping a paste under way (Edit; Esc does the same while a paste runs).
inline constexpr unsigned CancelPaste = 762;
// Added later: which terminal the screen is (View / Terminal), and the VT terminal's character
// set.
inline constexpr unsigned EmulationAnsi = 770;
inline constexpr unsigned EmulationVt = 771;
inline constexpr unsigned CharsetUtf8 = 780;
inline constexpr unsigned CharsetLatin1 = 781;
inline constexpr unsigned CharsetCp437 = 782;
// The VT terminal's sizes to pick (View / Terminal), in the order of kVtSizes.
inline constexpr unsigned VtSizeFirst = 790;
inline constexpr unsigned VtSizeCount = 6;
inline constexpr unsigned VtFontSize = 800;
inline constexpr unsigned HostClipboard = 801;
} // namespace MenuId
