#include "link/VtKeys.h"
#include <cstdint>

namespace {
constexpr char kEsc = 0x1B;
constexpr char kDel = 0x7F;
constexpr char kBs = 0x08;

// The modifier parameter of a key's sequence: 1 for none, then 1 + Shift + 2 Alt + 4 Ctrl.
int ModifierParameter(const KeyEvent& key) {
    return 1 + (key.shift ? 1 : 0) + (key.alt ? 2 : 0) + (key.ctrl ? 4 : 0);
}

// A cursor key, Home or End: CSI final, or SS3 final in application mode; with modifiers
// CSI 1;m final in either mode.
std::string CursorKey(char final, int modifier, bool application) {
    if (modifier > 1) return std::string{kEsc, '['} + "1;" + std::to_string(modifier) + final;
    return std::string{kEsc, application ? 'O' : '[', final};
}

// A key of the editing group or F5..F12: CSI number ~, with modifiers CSI number;m ~.
std::string TildeKey(int number, int modifier) {
    std::string bytes{kEsc, '['};
    bytes += std::to_string(number);
    if (modifier > 1) bytes += ';' + std::to_string(modifier);
    return bytes + '~';
}

// F1..F4: SS3 final, with modifiers CSI 1;m final.
std::string Ss3FunctionKey(char final, int modifier) {
    if (modifier > 1) return std::string{kEsc, '['} + "1;" + std::to_string(modifier) + final;
    return std::string{kEsc, 'O', final};
}

// The sequence of a cursor, editing or function key; empty for the other keys.
std::string SpecialKey(const KeyEvent& key, const VtKeyModes& modes) {
    const int modifier = ModifierParameter(key);
    const bool application = modes.applicationCursor;
    switch (key.virtualKey) {
    case VirtualKey::kUp: return CursorKey('A', modifier, application);
    case VirtualKey::kDown: return CursorKey('B', modifier, application);
    case VirtualKey::kRight: return CursorKey('C', modifier, application);
    case VirtualKey::kLeft: return CursorKey('D', modifier, application);
    case VirtualKey::kHome: return CursorKey('H', modifier, application);
    case VirtualKey::kEnd: return CursorKey('F', modifier, application);
    case VirtualKey::kInsert: return TildeKey(2, modifier);
    case VirtualKey::kDelete: return TildeKey(3, modifier);
    case VirtualKey::kPageUp: return TildeKey(5, modifier);
    case VirtualKey::kPageDown: return TildeKey(6, modifier);
    default: break;
    }
    if (key.virtualKey >= VirtualKey::kF1 && key.virtualKey < VirtualKey::kF1 + 4)
        return Ss3FunctionKey(char('P' + (key.virtualKey - VirtualKey::kF1)), modifier);
    // F5..F12 skip 16 and 22, as the VT220's keys did.
    static constexpr int kFunctionKeyNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    if (key.virtualKey >= VirtualKey::kF1 + 4 && key.virtualKey < VirtualKey::kF1 + 12)
        return TildeKey(kFunctionKeyNumbers[key.virtualKey - VirtualKey::kF1 - 4], modifier);
    return {};
}

// The final byte of SS3 that a keypad key sends in application mode, by the character it
// types; 0 for one it has none for.
char ApplicationKeypadFinal(char32_t character) {
    if (character >= '0' && character <= '9') return char('p' + (character - '0'));
    switch (character) {
    case '+': return 'k';
    case '-': return 'm';
    case '*': return 'j';
    case '/': return 'o';
    case '.': return 'n';
    case ',': return 'l';
    case '=': return 'X';
    default: return 0;
    }
}

// The character Ctrl makes of a typed one, as the X keyboard makes it (xterm sends what X
// gives): control characters already made stay as they are.
char32_t ControlCharacter(char32_t character) {
    if (character >= '@' && character <= '~') return character & 0x1F;
    if (character == ' ' || character == '2') return 0;
    if (character >= '3' && character <= '7') return 0x1B + (character - '3');
    if (character == '8') return 0x7F;
    if (character == '/') return 0x1F;
    return character;
}

bool IsModifierOrLockKey(unsigned virtualKey) {
    return virtualKey >= VirtualKey::kShift && virtualKey <= VirtualKey::kCapsLock;
}

// A key that sends one control byte, with ESC before it under Alt.
std::string Control(char byte, bool alt) {
    return alt ? std::string{kEsc, byte} : std::string(1, byte);
}
} // namespace

std::string VtKeyBytes(const KeyEvent& key, const VtKeyModes& modes, Charset charset) {
    if (IsModifierOrLockKey(key.virtualKey)) return {};
    if (std::string sequence = SpecialKey(key, modes); !sequence.empty()) return sequence;

    const bool modified = key.shift || key.ctrl || key.alt;
    if (key.keypad && modes.applicationKeypad && !modified) {
        if (key.virtualKey == VirtualKey::kEnter) return {kEsc, 'O', 'M'};
        if (key.text.size() == 1)
            if (const char final = ApplicationKeypadFinal(key.text[0])) return {kEsc, 'O', final};
    }

    switch (key.virtualKey) {
    case VirtualKey::kEnter: return Control('\r', key.alt);
    case VirtualKey::kEscape: return Control(kEsc, key.alt);
    case VirtualKey::kTab:
        if (key.shift) return key.alt ? std::string{kEsc, kEsc, '[', 'Z'} : "\x1b[Z";
        return Control('\t', key.alt);
    case VirtualKey::kBackspace: {
        // Ctrl sends the other of the two.
        const bool deleteByte = modes.backspaceSendsDelete != key.ctrl;
        return Control(deleteByte ? kDel : kBs, key.alt);
    }
    default: break;
    }

    if (key.text.empty()) return {};
    std::string bytes;
    if (key.alt) bytes += kEsc;
    for (char32_t character : key.text) {
        if (key.ctrl) character = ControlCharacter(character);
        std::uint8_t encoded[kMaxEncodedBytes];
        const std::size_t count = EncodeCodePoint(character, charset, encoded);
        bytes.append(reinterpret_cast<const char*>(encoded), count);
    }
    return bytes;
}

std::string VtPasteBytes(const std::u32string& text, Charset charset, bool bracketed) {
    std::string bytes = bracketed ? "\x1b[200~" : "";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t character = text[i];
        if (character == U'\r' || character == U'\n') {
            bytes += '\r';
            if (character == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            continue;
        }
        const bool control =
            character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0);
        if (bracketed && control && character != U'\t') continue;
        std::uint8_t encoded[kMaxEncodedBytes];
        const std::size_t n = EncodeCodePoint(character, charset, encoded);
        bytes.append(reinterpret_cast<const char*>(encoded), n);
    }
    if (bracketed) bytes += "\x1b[201~";
    return bytes;
}

std::string VtMouseBytes(const MouseEvent& mouse, int row, int column, const VtMouseModes& modes) {
    using Report = VtMouseModes::Report;
    using Kind = MouseEvent::Kind;
    if (modes.report == Report::Off) return {};
    int code = 0;
    switch (mouse.kind) {
    case Kind::Press:
        if (mouse.button == MouseEvent::kNone) return {};
        code = mouse.button;
        break;
    case Kind::Release:
        if (modes.report == Report::Press || mouse.button == MouseEvent::kNone) return {};
        code = modes.sgr ? mouse.button : 3;
        break;
    case Kind::Move:
        if (modes.report == Report::AnyMotion) {
            code = 32 + (mouse.buttonHeld ? mouse.heldButton : 3);
        } else if (modes.report == Report::ButtonMotion && mouse.buttonHeld) {
            code = 32 + mouse.heldButton;
        } else {
            return {};
        }
        break;
    case Kind::WheelUp:
    case Kind::WheelDown:
        if (modes.report == Report::Press) return {};
        code = mouse.kind == Kind::WheelUp ? 64 : 65;
        break;
    }
    if (modes.report != Report::Press)
        code += (mouse.shift ? 4 : 0) + (mouse.alt ? 8 : 0) + (mouse.ctrl ? 16 : 0);
    if (modes.sgr)
        return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" +
               std::to_string(row + 1) + (mouse.kind == Kind::Release ? "m" : "M");
    if (column + 1 > 223 || row + 1 > 223) return {};
    return std::string("\x1b[M") + char(32 + code) + char(32 + column + 1) + char(32 + row + 1);
}
