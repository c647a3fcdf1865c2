#pragma once
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "link/Dialer.h"
#include "link/SerialLink.h"
#include "platform/CommDriver.h"
#include "platform/Geometry.h"
#include "platform/Host.h"
#include "terminal/AnsiWindow.h"
#include "terminal/TerminalInput.h"
#include <cstdint>
#include <deque>
#include <string>

// The sequence a key sends with the ANSI keys on, by the window system's virtual-key code:
// Up ESC [ A, Down ESC [ B, Right ESC [ C, Left ESC [ D, Home ESC [ H, End ESC [ F, Insert
// ESC [ 2 ~, Delete ESC [ 3 ~, Page Up ESC [ 5 ~, Page Down ESC [ 6 ~, F9 ESC [ 2 0 ~, F10
// ESC [ 2 1 ~, F11 ESC [ 2 3 ~, F12 ESC [ 2 4 ~; nullptr for every other key.
const char* AnsiKeySequence(unsigned virtualKey);

// What the keyboard and mouse send: typed characters, the function-key macros, the word under
// a left click, a carriage return on a right click. Nothing at all while a transfer runs;
// anything sent ends a dialing in progress. With the ANSI keys turned on, the cursor and editing
// keys and F9..F12 send their ANSI sequences (AnsiKeySequence), not echoed.
class KeyMouseOutput {
public:
    // The parts of the host the output uses: the paste's timer, the message box that says a
    // paste was stopped, and the beep and the Cancel Paste menu item. Made from the whole host.
    struct HostParts {
        HostParts(Host& host) : timers(host), dialogs(host), desktop(host) {}
        TimerHost& timers;
        DialogHost& dialogs;
        DesktopHost& desktop;
    };

    KeyMouseOutput(TAnsiWindow& terminal, Dialer& dialer, const SerialLink& link, HostParts host,
                   CommDriver& comm, const TermState& state, const SettingsRecords& settings);

    // A typed character goes out (and is echoed with local echo on). Esc while a paste runs
    // only cancels the paste: it is neither sent nor echoed.
    void WMChar(std::uint8_t character);
    // A key went down: virtualKey says which for the ANSI keys, scanCode for the macros of F1..F8.
    void WMKeyDown(unsigned virtualKey, unsigned scanCode);
    // Picks the word shown under point: on the live screen, or in the history where the view
    // is back.
    void WMLButtonDown(TPoint point);
    void WMRButtonDown();
    // What a key of the VT terminal sends (its text in the terminal's character set, or a key's
    // sequence): out to the port as a typed key is, not echoed here. Esc while a paste runs
    // only cancels the paste.
    void SendKeyBytes(const std::uint8_t* bytes, int count);

    // Sends text as if typed: each character as its code page 437 byte ("?" for one the code
    // page lacks), every line end (CR LF, LF or CR) as one CR, echoed when local echo is on.
    // The bytes go out at the line's speed, a few each time step, never more than the line has
    // taken by then, so a host reading at the line's speed misses nothing and the transmit
    // queue never fills; a paste made while one is going on follows it. Nothing is sent while a
    // transfer runs or no port is open (the rest of a paste is dropped then; when the port was
    // lost, a message box says so). "Cancel Paste" (MenuId::CancelPaste) is enabled while a
    // paste runs.
    void Paste(const std::u32string& text);
    // A paste of the VT terminal, as the bytes to send (in its character set, bracketed when
    // the host asked for it): paced and cancelled as Paste is.
    void PasteBytes(const std::string& bytes);
    // Where pasted bytes are echoed with local echo on: the VT terminal (nullptr: the ANSI
    // terminal).
    void EchoPasteTo(TerminalInput* echo) { pasteEcho_ = echo; }
    // Runs on the paste timer (TimerId::Paste), while bytes of a paste wait.
    void PasteStep();
    // Drops what is left of the pastes under way; nothing when none runs.
    void CancelPaste();
    // The bytes of pastes not yet sent.
    std::size_t PastePending() const { return paste_.size(); }

private:
    void Send(const std::uint8_t* bytes, int count);
    void DropPaste();

    TAnsiWindow& terminal_;
    Dialer& dialer_;
    const SerialLink& link_;
    HostParts host_;
    CommDriver& comm_;
    const TermState& state_;
    const SettingsRecords& settings_;
    std::deque<std::uint8_t> paste_;
    TerminalInput* pasteEcho_ = nullptr;
};
