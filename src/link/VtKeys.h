#pragma once
#include "platform/Window.h"
#include "terminal/CharsetDecoder.h"
#include <string>

// The modes of the VT emulation that change what a key sends.
struct VtKeyModes {
    bool applicationCursor = false;   // DECCKM: the cursor keys, Home and End send SS3, not CSI
    bool applicationKeypad = false;   // DECKPAM: the keypad sends SS3 sequences, not its text
    bool backspaceSendsDelete = true; // Backspace sends DEL (0x7F); off: BS (0x08)
};

// The bytes a key sends in the VT emulation, as xterm sends them (its PC-style function keys):
// - typed text in charset (é is C3 A9 in UTF-8, E9 in Latin-1, 82 in code page 437; what the set
//   lacks is '?'); with Ctrl, as the X keyboard turns it into a control character: @, A..Z,
//   [ \ ] ^ _ `, a..z and { | } ~ give their low five bits (Ctrl+A 01, Ctrl+[ 1B), Space and 2
//   NUL, 3..7 1B..1F, 8 DEL, / 1F, the rest stay themselves; Alt puts ESC before it;
// - Enter CR, Tab HT, Shift+Tab CSI Z, Escape ESC, Backspace DEL or BS (backspaceSendsDelete;
//   Ctrl swaps them), each with ESC before it under Alt;
// - the cursor keys CSI A/B/C/D (up, down, right, left), Home and End CSI H/F, SS3 instead of
//   CSI under DECCKM; Insert, Delete, Page Up, Page Down CSI 2~ 3~ 5~ 6~; F1..F4 SS3 P/Q/R/S;
//   F5..F12 CSI 15~ 17~ 18~ 19~ 20~ 21~ 23~ 24~. With Shift, Alt or Ctrl these carry the
//   modifier parameter m = 1 + Shift + 2 Alt + 4 Ctrl: CSI 1;m A (whatever DECCKM says),
//   CSI 1;m P for F1..F4, CSI 3;m ~, CSI 15;m ~;
// - the keypad under DECKPAM, without modifiers: 0..9 SS3 p..y, Enter SS3 M, + - * / . , =
//   SS3 k m j o n l X; otherwise its keys send what the main keys do;
// - nothing for a key that types nothing and has no sequence (Shift, Ctrl or Alt alone, Caps
//   Lock, Pause, F13 and up).
// Meta (the Super key) changes nothing. Deciding what else a key does (the macros of F1..F8,
// Shift+Page Up scrolling) is the caller's.
std::string VtKeyBytes(const KeyEvent& key, const VtKeyModes& modes, Charset charset);

// The bytes a paste of text sends in the VT emulation: the text in charset, every line end
// (CR LF, LF or CR) one CR. With bracketed (the host asked for ?2004) it goes between ESC [ 200 ~
// and ESC [ 201 ~, and the controls in it but tab and CR are left out, so that the text cannot
// end the bracket early or send keys of its own.
std::string VtPasteBytes(const std::u32string& text, Charset charset, bool bracketed);

// What the host asked to hear of the mouse (?9, ?1000, ?1002, ?1003), and how (?1006: SGR).
struct VtMouseModes {
    enum class Report { Off, Press, PressRelease, ButtonMotion, AnyMotion };
    Report report = Report::Off;
    bool sgr = false;
};

// The bytes that report mouse over the cell at row, column (from 0) to the host, as xterm
// sends them; empty when the mode reports no such event. Buttons are 0 left, 1 middle, 2 right,
// the wheel 64 (up) and 65 (down), 32 added for a move; with ?1000 and up Shift adds 4, Alt 8 and
// Ctrl 16 (?9 reports presses only, without modifiers). SGR: CSI < b ; column+1 ; row+1, then M
// (press, move) or m (release); otherwise CSI M and three bytes of 32 + b, column+1, row+1, a
// release as button 3, and nothing where a place is beyond 223.
std::string VtMouseBytes(const MouseEvent& mouse, int row, int column, const VtMouseModes& modes);
