#pragma once
// Key events as the tests write them: a key, a set of modifiers as bits, its text.
#include "platform/Window.h"
#include <string>

inline constexpr unsigned kShiftHeld = 1, kAltHeld = 2, kCtrlHeld = 4, kMetaHeld = 8,
                          kOnKeypad = 16;

inline KeyEvent KeyWith(unsigned virtualKey, unsigned modifiers, std::u32string text = {},
                        unsigned scanCode = 0, bool repeat = false) {
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.repeat = repeat;
    key.shift = modifiers & kShiftHeld;
    key.alt = modifiers & kAltHeld;
    key.ctrl = modifiers & kCtrlHeld;
    key.meta = modifiers & kMetaHeld;
    key.keypad = modifiers & kOnKeypad;
    key.text = std::move(text);
    return key;
}
