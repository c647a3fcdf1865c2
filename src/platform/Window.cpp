#include "platform/Window.h"
#include "platform/TerminalFont.h"
#include <optional>

namespace {
// Ctrl with a letter or one of @ [ \ ] ^ _ types the control character, also on platforms
// whose key events carry the plain letter.
char32_t WithControl(char32_t character) {
    if ((character >= 0x40 && character <= 0x5F) || (character >= 'a' && character <= 'z'))
        return character & 0x1F;
    return character;
}
} // namespace

bool TWindow::WMKey(const KeyEvent& key) {
    // Alt combinations are the menu's (its mnemonics) and the window manager's.
    if (key.alt) return false;
    // Shift with Page Up or Page Down moves the view through the history; Shift+Insert pastes.
    // Only Shift: with Ctrl, or on the keypad, they are keys like the others.
    if (key.shift && !key.ctrl && !key.meta && !key.keypad) {
        if (key.virtualKey == VirtualKey::kPageUp || key.virtualKey == VirtualKey::kPageDown) {
            WMVScroll(key.virtualKey == VirtualKey::kPageUp ? ScrollRequest::PageUp
                                                            : ScrollRequest::PageDown,
                      0);
            return true;
        }
        if (key.virtualKey == VirtualKey::kInsert) {
            WMPaste(false);
            return true;
        }
    }
    WMKeyDown(key.virtualKey, key.scanCode, key.repeat);
    for (char32_t character : key.text) {
        if (key.ctrl) character = WithControl(character);
        if (const std::optional<std::uint8_t> byte = Cp437CodeFor(character)) WMChar(*byte);
    }
    return true;
}
