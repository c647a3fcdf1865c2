#pragma once
// The host output the VT emulation's throughput benchmark feeds to it and to libvterm: six kinds
// of stream, each about kVtStreamSize bytes, made the same way on every run (no randomness but a
// fixed linear congruential sequence). Each ends with the screen in a plain state (SGR 0, the
// scrolling region whole), so a stream can be fed again and again to the same terminal. A
// generator given a size makes a stream of about that many bytes instead.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {
inline constexpr std::size_t kVtStreamSize = 4 * 1024 * 1024;

enum class VtStream : int { Ascii, Utf8, Sgr256, TrueColour, Cursor, Scroll, Count };

inline const char* VtStreamName(VtStream which) {
    switch (which) {
    case VtStream::Ascii: return "ascii";
    case VtStream::Utf8: return "utf8";
    case VtStream::Sgr256: return "sgr256";
    case VtStream::TrueColour: return "truecolour";
    case VtStream::Cursor: return "cursor";
    case VtStream::Scroll: return "scroll";
    case VtStream::Count: break;
    }
    return "?";
}

// A fixed pseudo-random sequence (Knuth's MMIX constants), the upper bits used.
class VtRandom {
public:
    std::uint32_t Next(std::uint32_t below) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state_ >> 33) % below;
    }

private:
    std::uint64_t state_ = 0x4b565457ull;
};

namespace detail {
inline void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

// A word of 2..9 lower-case letters and the space after it.
inline void AppendWord(std::string& s, VtRandom& random) {
    const std::uint32_t length = 2 + random.Next(8);
    for (std::uint32_t i = 0; i < length; ++i)
        s += char('a' + random.Next(26));
    s += ' ';
}

inline std::string Csi(int a) {
    return "\x1b[" + std::to_string(a);
}
} // namespace detail

// Lines of printable ASCII, 20 to columns - 1 characters long, each ending in CR LF.
inline std::string VtAscii(int columns, std::size_t size = kVtStreamSize) {
    std::string s;
    VtRandom random;
    for (int line = 0; s.size() < size; ++line) {
        const int length = 20 + int(random.Next(std::uint32_t(columns - 20)));
        for (int c = 0; c < length; ++c)
            s += char('!' + (line + c) % 94);
        s += "\r\n";
    }
    return s;
}

// Lines of mixed text: ASCII words, Latin-1 and Greek letters (two bytes each), CJK ideographs
// and kana (three bytes, two cells each) and letters with a combining acute or diaeresis after
// them (a zero-width mark to join). Each line fits in columns cells, then CR LF.
inline std::string VtUtf8(int columns, std::size_t size = kVtStreamSize) {
    std::string s;
    VtRandom random;
    int cells = 0;
    while (s.size() < size) {
        int width = 0;
        std::string word;
        switch (random.Next(6)) {
        case 0:
        case 1: {
            const std::size_t before = word.size();
            detail::AppendWord(word, random);
            width = int(word.size() - before);
            break;
        }
        case 2: // Latin-1 letters and Greek
            for (int i = 0, n = 2 + int(random.Next(5)); i < n; ++i, ++width)
                detail::AppendUtf8(word, random.Next(2) ? char32_t(0xE0 + random.Next(31))
                                                        : char32_t(0x3B1 + random.Next(24)));
            break;
        case 3: // CJK unified ideographs
            for (int i = 0, n = 1 + int(random.Next(6)); i < n; ++i, width += 2)
                detail::AppendUtf8(word, char32_t(0x4E00 + random.Next(0x5000)));
            break;
        case 4: // hiragana
            for (int i = 0, n = 1 + int(random.Next(4)); i < n; ++i, width += 2)
                detail::AppendUtf8(word, char32_t(0x3041 + random.Next(0x56)));
            break;
        default: // base letters with combining marks
            for (int i = 0, n = 2 + int(random.Next(5)); i < n; ++i, ++width) {
                word += char('a' + random.Next(26));
                detail::AppendUtf8(word, random.Next(2) ? U'\u0301' : U'\u0308');
            }
            break;
        }
        if (cells + width + 1 > columns) {
            s += "\r\n";
            cells = 0;
        }
        s += word;
        s += ' ';
        cells += width + 1;
    }
    s += "\r\n";
    return s;
}

// Lines of short runs (1 to 6 characters), each after an ESC[38;5;Nm, every fourth also with
// an ESC[48;5;Nm background; SGR 0 and CR LF at each line's end.
inline std::string VtSgr256(int columns, std::size_t size = kVtStreamSize) {
    std::string s;
    VtRandom random;
    while (s.size() < size) {
        int cells = 0;
        for (int run = 0;; ++run) {
            const int length = 1 + int(random.Next(6));
            if (cells + length >= columns) break;
            s += detail::Csi(38) + ";5;" + std::to_string(random.Next(256)) + "m";
            if (run % 4 == 3) s += detail::Csi(48) + ";5;" + std::to_string(random.Next(256)) + "m";
            for (int i = 0; i < length; ++i)
                s += char('A' + random.Next(58));
            cells += length;
        }
        s += "\x1b[0m\r\n";
    }
    return s;
}

// As VtSgr256 with true colours: ESC[38;2;r;g;bm before each run, every fourth run also a
// ESC[48;2;r;g;bm background.
inline std::string VtTrueColour(int columns, std::size_t size = kVtStreamSize) {
    std::string s;
    VtRandom random;
    auto rgb = [&random] {
        return std::to_string(random.Next(256)) + ";" + std::to_string(random.Next(256)) + ";" +
               std::to_string(random.Next(256)) + "m";
    };
    while (s.size() < size) {
        int cells = 0;
        for (int run = 0;; ++run) {
            const int length = 1 + int(random.Next(6));
            if (cells + length >= columns) break;
            s += detail::Csi(38) + ";2;" + rgb();
            if (run % 4 == 3) s += detail::Csi(48) + ";2;" + rgb();
            for (int i = 0; i < length; ++i)
                s += char('A' + random.Next(58));
            cells += length;
        }
        s += "\x1b[0m\r\n";
    }
    return s;
}

// ESC[row;colH anywhere on the screen, then 1 to 8 characters (never past the right margin, so
// nothing wraps or scrolls).
inline std::string VtCursor(int columns, int rows, std::size_t size = kVtStreamSize) {
    std::string s;
    VtRandom random;
    while (s.size() < size) {
        const int row = 1 + int(random.Next(std::uint32_t(rows)));
        const int column = 1 + int(random.Next(std::uint32_t(columns - 8)));
        s += detail::Csi(row) + ";" + std::to_string(column) + "H";
        for (int i = 0, n = 1 + int(random.Next(8)); i < n; ++i)
            s += char('0' + random.Next(75));
    }
    return s;
}

// A scrolling region of rows 5 to 20 (ESC[5;20r), and in it short lines ending in CR LF that
// scroll it at its bottom, now and then a jump into the region (CUP), an insert (IL) or delete
// (DL) of one to three lines; the region whole again at the end.
inline std::string VtScroll(int columns, std::size_t size = kVtStreamSize) {
    std::string s = "\x1b[5;20r\x1b[20;1H";
    VtRandom random;
    while (s.size() < size) {
        const int length = 5 + int(random.Next(std::uint32_t(columns / 2)));
        for (int c = 0; c < length; ++c)
            s += char('a' + random.Next(26));
        s += "\r\n";
        switch (random.Next(8)) {
        case 0:
            s += detail::Csi(5 + int(random.Next(16))) + "H" +
                 detail::Csi(1 + int(random.Next(3))) + "L";
            break;
        case 1:
            s += detail::Csi(5 + int(random.Next(16))) + "H" +
                 detail::Csi(1 + int(random.Next(3))) + "M";
            break;
        case 2: s += "\x1b[20H"; break;
        default: break;
        }
    }
    s += "\x1b[r";
    return s;
}

inline std::string MakeVtStream(VtStream which, int columns, int rows,
                                std::size_t size = kVtStreamSize) {
    switch (which) {
    case VtStream::Ascii: return VtAscii(columns, size);
    case VtStream::Utf8: return VtUtf8(columns, size);
    case VtStream::Sgr256: return VtSgr256(columns, size);
    case VtStream::TrueColour: return VtTrueColour(columns, size);
    case VtStream::Cursor: return VtCursor(columns, rows, size);
    case VtStream::Scroll: return VtScroll(columns, size);
    case VtStream::Count: break;
    }
    return {};
}
} // namespace bench
