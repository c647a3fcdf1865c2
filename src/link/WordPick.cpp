#include "link/WordPick.h"

namespace {
bool IsWordChar(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.';
}
bool IsPickChar(std::uint8_t b) {
    return IsWordChar(b) || b == ':';
}
} // namespace

PickedWord PickWord(const std::uint8_t* s, int c, int columns) {
    if (c < 0 || c >= columns || !IsPickChar(s[c])) return {0, 0, true};
    // Back to the start of the word.
    bool scanning = true;
    while (c > 0 && scanning) {
        if (IsWordChar(s[c])) {
            --c;
        } else if (s[c] == ' ') {
            if (s[c - 1] == '.') {
                --c; // a blank after a full stop belongs to the word
            } else {
                if (c < columns - 1) ++c;
                scanning = false;
            }
        } else if (s[c] == ':') {
            return {c - 1, c, false}; // the single byte before the colon
        } else {
            ++c;
            scanning = false;
        }
    }
    if (c == 0 && !IsWordChar(s[0])) c = 1;
    const int start = c;
    // On to its end.
    scanning = true;
    while (c < columns && scanning) {
        if (IsWordChar(s[c]))
            ++c;
        else if (s[c] == ' ' && c < columns - 1 && s[c - 1] == '.' && IsWordChar(s[c + 1]))
            ++c;
        else
            scanning = false;
    }
    return {start, c, false};
}
