#pragma once
#include <cstddef>
#include <cstring>

// A text as sent to the line: each "|" becomes a carriage return. Copies at most capacity - 1
// bytes of text into out, zero-terminated, and returns the length.
inline std::size_t ToLineText(const char* text, char* out, std::size_t capacity) {
    std::size_t n = 0;
    for (; text[n] && n + 1 < capacity; ++n)
        out[n] = text[n] == '|' ? '\r' : text[n];
    out[n] = 0;
    return n;
}
