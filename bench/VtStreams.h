#pragma once
// The streams the VT parser benchmarks feed, besides the terminal's plain and cursor streams
// (Streams.h), each about 256 KiB.
#include "Streams.h"
#include <string>

namespace bench {
// The read size of a fast line.
inline constexpr std::size_t kVtRead = 4096;

inline std::string Utf8Text() {
    std::string s;
    for (int line = 0; s.size() < kStreamSize; ++line) {
        for (int c = 0; c < 26; ++c)
            s += (c + line) % 3 ? "\xc3\xa9" : "\xe2\x94\x80"; // é and a box-drawing line
        s += "\r\n";
    }
    return s;
}

// Foreground and background from the 256-colour palette, three characters each.
inline std::string Sgr256() {
    std::string s;
    for (int i = 0; s.size() < kStreamSize; ++i) {
        s += "\x1b[38;5;" + std::to_string(i % 256) + ";48;5;" + std::to_string((i * 7) % 256) +
             "mabc";
        if (i % 20 == 19) s += "\r\n";
    }
    return s;
}

// Direct colour as SGR 38:2::r:g:b, one character each.
inline std::string SgrDirect() {
    std::string s;
    for (int i = 0; s.size() < kStreamSize; ++i) {
        s += "\x1b[38:2::" + std::to_string(i % 256) + ":" + std::to_string((i * 3) % 256) + ":" +
             std::to_string((i * 5) % 256) + "mx";
        if (i % 80 == 79) s += "\r\n";
    }
    return s;
}

// 0 plain, 1 UTF-8, 2 256-colour, 3 direct colour, 4 cursor.
inline const std::string& VtStream(int which) {
    static const std::string streams[5] = {PlainText(), Utf8Text(), Sgr256(), SgrDirect(),
                                           CursorHeavy()};
    return streams[which];
}
} // namespace bench
