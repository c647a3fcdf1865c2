#include "app/MenuResource.h"

namespace {
using K = MenuEntry::Kind;

constexpr MenuEntry kSettings[] = {
    {K::Command, MenuId::Communications, "&Communications...", {}},
    {K::Command, MenuId::CurrentDirectory, "Current &Directory...", {}},
    {K::Command, MenuId::Keys, "&Keys...", {}},
    {K::Command, MenuId::Modem, "&Modem...", {}},
    {K::Command, MenuId::Ports, "Serial &Ports...", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::SaveSettings, "&Save Settings", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::AnsiKeys, "&ANSI Keys", {}, false, true},
    {K::Command, MenuId::HistorySize, "&History Size...", {}},
};

constexpr MenuEntry kDirectory[] = {
    {K::Command, MenuId::Dial, "&Dial...", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::SaveDirectory, "&Save Directory", {}},
};

constexpr MenuEntry kProtocol[] = {
    {K::Command, MenuId::Xmodem, "&Xmodem", {}, false, true},
    {K::Command, MenuId::Ymodem, "&Ymodem", {}, true, true},
    {K::Command, MenuId::Zmodem, "&Zmodem", {}, false, true},
};

constexpr MenuEntry kFileTransfer[] = {
    {K::Command, MenuId::Abort, "&Abort", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::Download, "&Download...", {}},
    {K::Command, MenuId::Upload, "&Upload...", {}},
    {K::Separator, 0, "", {}},
    {K::Popup, 0, "&Protocol", kProtocol},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::ZmodemAutoStart, "Start &ZMODEM by Itself", {}, false, true},
};

constexpr MenuEntry kEdit[] = {
    {K::Command, MenuId::Copy, "&Copy\tCtrl+Shift+C", {}},
    {K::Command, MenuId::Paste, "&Paste\tCtrl+Shift+V", {}},
    // Grayed while no paste runs; Esc works as its shortcut only then, and otherwise goes to
    // the line as typed.
    {K::Command, MenuId::CancelPaste, "Cancel Pa&ste\tEsc", {}, false, false, true},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::SendBreak, "Send &Break", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::Log, "Start &Log...", {}},
};

// Which terminal the screen is; switching resets the screen. The character set is the VT
// terminal's (the ANSI one is code page 437 throughout).
constexpr MenuEntry kTerminal[] = {
    {K::Command, MenuId::EmulationAnsi, "&ANSI (80 x 25)", {}, true, true},
    {K::Command, MenuId::EmulationVt, "&VT / xterm", {}, false, true},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::CharsetUtf8, "&UTF-8", {}, true, true},
    {K::Command, MenuId::CharsetLatin1, "&Latin-1", {}, false, true},
    {K::Command, MenuId::CharsetCp437, "Code Page 43&7", {}, false, true},
    {K::Separator, 0, "", {}},
    // Sizes of the VT terminal (grayed in the ANSI one), as a board or a program expects them.
    {K::Command, MenuId::VtSizeFirst + 0, "80 x 2&4", {}, false, false, true},
    {K::Command, MenuId::VtSizeFirst + 1, "80 x 2&5", {}, false, false, true},
    {K::Command, MenuId::VtSizeFirst + 2, "132 x 24", {}, false, false, true},
    {K::Command, MenuId::VtSizeFirst + 3, "80 x 43", {}, false, false, true},
    {K::Command, MenuId::VtSizeFirst + 4, "80 x 50", {}, false, false, true},
    {K::Command, MenuId::VtSizeFirst + 5, "132 x 50", {}, false, false, true},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::VtFontSize, "&Font Size...", {}, false, false, true},
    // Off unless chosen: a host that may set the clipboard can put a command there to be
    // pasted.
    {K::Command, MenuId::HostClipboard, "&Host May Set the Clipboard", {}, false, true, true},
};

// The text after a tab names the item's shortcut key, which works wherever the window has the
// focus.
constexpr MenuEntry kView[] = {
    {K::Command, MenuId::ZoomIn, "Zoom &In\tCtrl+=", {}},
    {K::Command, MenuId::ZoomOut, "Zoom &Out\tCtrl+-", {}},
    {K::Command, MenuId::ZoomNormal, "&Normal Size\tCtrl+0", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::VgaColours, "&VGA Colours", {}, false, true},
    {K::Command, MenuId::ScrollBar, "Scroll &Bar", {}, false, true},
    {K::Separator, 0, "", {}},
    {K::Popup, 0, "&Terminal", kTerminal},
};

constexpr MenuEntry kHelp[] = {
    {K::Command, MenuId::HelpIndex, "&Index", {}},
    {K::Separator, 0, "", {}},
    {K::Command, MenuId::About, "&About", {}},
};

// The letters marked with & differ across the bar (S, D, M, P, C, F, E, V, H), so each picks one
// entry; a new entry needs a letter still free.
constexpr MenuEntry kMainMenu[] = {
    {K::Popup, 0, "&Settings", kSettings},
    {K::Popup, 0, "&Directory", kDirectory},
    {K::Command, MenuId::Mouse, "&Mouse [on]", {}},
    {K::Command, MenuId::Port, "&Port [on]", {}},
    {K::Command, MenuId::ClearScreen, "&Clear Screen", {}},
    {K::Popup, 0, "&File Transfer", kFileTransfer},
    {K::Popup, 0, "&Edit", kEdit},
    {K::Popup, 0, "&View", kView},
    {K::Popup, 0, "&Help", kHelp},
};
} // namespace

std::span<const MenuEntry> MainMenu() {
    // The span takes its length from the array, and the table lives as long as the program, so a
    // caller may keep the result.
    return kMainMenu;
}
