/*
 * Each generator appends whole units until the string reaches the target size, so the bytes are
 * the same on every run. Stream() builds all four on its first call and then hands out references
 * to them.
 */
#pragma once
// The four kinds of host output the benchmarks feed the terminal, each 256 KiB.
#include "platform/TerminalFont.h"
#include <cstddef>
#include <string>

namespace bench {
// The size of one receive poll's read.
inline constexpr std::size_t kBatch = 511;
inline constexpr std::size_t kStreamSize = 256 * 1024;

inline std::string PlainText() {
    std::string s;
    // The size is tested only between lines, so the result can overshoot: 3277 lines of 80 bytes
    // give 262160.
    for (int line = 0; s.size() < kStreamSize; ++line) {
        for (int c = 0; c < 78; ++c)
            s += char('!' + (line + c) % 94);
        s += "\r\n";
    }
    return s;
}

inline std::string ColourHeavy() {
    std::string s;
    for (int i = 0; s.size() < kStreamSize; ++i) {
        // The background steps once per eight foregrounds: i = 9 gives ESC[1;31;41m.
        s += "\x1b[" + std::to_string(i % 2) + ";3" + std::to_string(i % 8) + ";4" +
             std::to_string((i / 8) % 8) + "m";
        s += "abc";
        if (i % 12 == 11) s += "\r\n";
    }
    return s;
}

inline std::string CursorHeavy() {
    std::string s;
    for (int i = 0; s.size() < kStreamSize; ++i) {
        // As 7 and 80 share no factor, the column visits all 80 positions before repeating; i = 12
        // gives row 13, column 5.
        s += "\x1b[" + std::to_string(1 + i % 25) + ";" + std::to_string(1 + (i * 7) % 80) + "H";
        s += "xy";
        s += "\x1b[" + std::to_string(1 + i % 3) + "ABCD"[i % 4];
        s += "z";
    }
    return s;
}

inline std::string ScrollHeavy() {
    std::string s;
    for (int i = 0; s.size() < kStreamSize; ++i) {
        s.append(std::size_t(1 + i % 3), char('a' + i % 26));
        s += "\r\n";
    }
    return s;
}

// 0 plain, 1 colour, 2 cursor, 3 scroll.
inline const std::string& Stream(int which) {
    // Callers may keep the reference; which must be 0 to 3, as nothing checks it.
    static const std::string streams[4] = {PlainText(), ColourHeavy(), CursorHeavy(),
                                           ScrollHeavy()};
    return streams[which];
}

inline TerminalFont BenchFont() {
    TerminalFont font;
    std::string error;
    if (LoadPsfFont(kDefaultConsoleFontPath, font, error)) return font;
    return TerminalFont(8, 16, 12);
}
} // namespace bench
