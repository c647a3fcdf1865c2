#include "platform/TerminalFont.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

// Glyph storage for a cell size; a size the loaders would refuse gives an invalid (empty) font
// rather than a huge or negative allocation.
TerminalFont::TerminalFont(int width, int height, int ascent) {
    if (width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight) return;
    width_ = width;
    height_ = height;
    ascent_ = std::clamp(ascent, 0, height);
    rows_.assign(std::size_t(kGlyphCount) * std::size_t(height), 0);
}

std::uint64_t TerminalFont::Stamp() const {
    static std::atomic<std::uint64_t> last{0};
    if (stamp_ == 0) stamp_ = ++last;
    return stamp_;
}

int LargestScale(const TerminalFont& font, int limit) {
    if (!font.IsValid()) return 0;
    return std::max(1, std::min({limit, TerminalFont::kMaxWidth / font.Width(),
                                 TerminalFont::kMaxHeight / font.Height()}));
}

TerminalFont ScaledFont(const TerminalFont& font, int factor) {
    if (factor <= 1 || factor > LargestScale(font, factor)) return font;
    TerminalFont scaled(font.Width() * factor, font.Height() * factor, font.Ascent() * factor);
    scaled.SetSource(font.Source());
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code)
        for (int y = 0; y < scaled.Height(); ++y)
            for (int x = 0; x < scaled.Width(); ++x)
                if (font.Ink(std::uint8_t(code), x / factor, y / factor))
                    scaled.SetPixel(std::uint8_t(code), x, y, true);
    return scaled;
}

int TerminalFont::MeasureCapitalBaseline() const {
    // The caret is two rows high and sits on the baseline, so the baseline must leave two rows.
    const int limit = std::max(height_ - 2, 0);
    // Each capital votes for the row below its lowest ink; the row most of them share is the
    // baseline, so that the tail of a Q or J (which descends in many fonts) does not move it.
    std::array<int, kMaxHeight + 1> votes{};
    bool anyInk = false;
    for (int code = 'A'; code <= 'Z'; ++code) {
        int bottom = -1;
        for (int y = height_ - 1; y >= 0 && bottom < 0; --y)
            for (int x = 0; x < width_; ++x)
                if (Ink(std::uint8_t(code), x, y)) {
                    bottom = y;
                    break;
                }
        if (bottom < 0) continue;
        ++votes[std::size_t(bottom + 1)];
        anyInk = true;
    }
    if (!anyInk) return limit;
    int baseline = 0;
    for (int row = 0; row <= height_; ++row)
        if (votes[std::size_t(row)] >= votes[std::size_t(baseline)]) baseline = row;
    return std::min(baseline, limit);
}

namespace {

constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint32_t kPsf2FlagHasTable = 0x01;
constexpr std::size_t kPsf2MinHeaderSize = 32;
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xb5, 0x4a, 0x86};

// The most a font file may hold, compressed or not; real console fonts are a few KiB.
constexpr std::size_t kMaxFontFileSize = std::size_t(1) << 20;

std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// How a font's Unicode table is written, if it has one.
enum class UnicodeTable { None, Ucs2, Utf8 };

// The glyph of each code page 437 code: -1 for a blank one.
using GlyphIndex = std::array<std::int64_t, TerminalFont::kGlyphCount>;

// One code point of a UTF-8 table entry at p (before end); moves p past it. A malformed
// sequence gives U+FFFD and moves one byte.
char32_t NextUtf8(const std::uint8_t*& p, const std::uint8_t* end) {
    const std::uint8_t lead = *p++;
    int more = 0;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        more = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        return 0xFFFD;
    }
    if (end - p < more) return 0xFFFD;
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (p[i] & 0x3F);
    }
    p += more;
    return code;
}

// Reads the Unicode table that follows the glyphs: for each glyph in turn the code points it
// shows, then (after a sequence mark) combining sequences, which are passed over, and an end
// mark. A table cut short gives what it holds.
struct UnicodeGlyphs {
    std::unordered_map<char32_t, std::int64_t> first;    // the first glyph showing each character
    std::array<bool, TerminalFont::kGlyphCount> named{}; // of the first 256 glyphs: named at all
    void Add(char32_t code, std::int64_t glyph) {
        first.emplace(code, glyph);
        if (glyph < TerminalFont::kGlyphCount) named[std::size_t(glyph)] = true;
    }
};

UnicodeGlyphs ReadUnicodeTable(const std::uint8_t* p, const std::uint8_t* end,
                               std::uint64_t glyphCount, UnicodeTable form) {
    UnicodeGlyphs found;
    const char32_t endMark = form == UnicodeTable::Utf8 ? 0xFF : 0xFFFF;
    const char32_t sequenceMark = form == UnicodeTable::Utf8 ? 0xFE : 0xFFFE;
    for (std::uint64_t glyph = 0; glyph < glyphCount && p < end; ++glyph) {
        bool inSequence = false;
        while (p < end) {
            char32_t code = 0;
            if (form == UnicodeTable::Utf8) {
                // The marks are bytes no UTF-8 sequence holds.
                if (*p == 0xFF || *p == 0xFE) {
                    code = *p++;
                } else {
                    code = NextUtf8(p, end);
                    if (inSequence) continue;
                    found.Add(code, std::int64_t(glyph));
                    continue;
                }
            } else {
                if (end - p < 2) {
                    p = end;
                    break;
                }
                code = char32_t(p[0] | p[1] << 8);
                p += 2;
            }
            if (code == endMark) break;
            if (code == sequenceMark) {
                inSequence = true;
                continue;
            }
            if (!inSequence) found.Add(code, std::int64_t(glyph));
        }
    }
    return found;
}

std::string CodePointText(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
    return text;
}

// The glyph each code page 437 code takes through the font's Unicode table: the first glyph
// that shows its character. A character the table does not name takes the glyph at its code's
// position when the table says nothing about that glyph either (a table that lists only some
// glyphs, as the old code page fonts have); after that, code 0 is blank and code 0xFF (no-break
// space) takes the space. Fails, and says which, when a character code page 437 shows has no
// glyph: the font shows another character set, and by position it would show wrong letters.
bool MapThroughUnicodeTable(const std::uint8_t* table, const std::uint8_t* end,
                            std::uint64_t glyphCount, UnicodeTable form, GlyphIndex& index,
                            std::string& error) {
    const auto found = ReadUnicodeTable(table, end, glyphCount, form);
    const auto glyphOf = [&found](char32_t code) -> std::int64_t {
        const auto at = found.first.find(code);
        return at == found.first.end() ? -1 : at->second;
    };
    const auto named = [&found](int glyph) { return found.named[std::size_t(glyph)]; };
    int missing = 0;
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code) {
        const char32_t character = kCp437ToUnicode[std::size_t(code)];
        std::int64_t glyph = glyphOf(character);
        if (glyph < 0 && !named(code)) glyph = code;
        if (glyph < 0 && character == 0x00A0) glyph = glyphOf(0x0020);
        index[std::size_t(code)] = glyph;
        if (glyph >= 0 || character == 0) continue;
        if (missing++ == 0) {
            char codeText[8];
            std::snprintf(codeText, sizeof codeText, "0x%02X", unsigned(code));
            error = "PSF font's Unicode table has no glyph for " + CodePointText(character) +
                    " (code page 437 code " + codeText + ")";
        }
    }
    if (missing > 1) error += " nor for " + std::to_string(missing - 1) + " more";
    return missing == 0;
}

// Fills font from the glyph table of a PSF file once the header has been checked: rows of
// bytes, most significant bit leftmost, each row padded to whole bytes. Without a Unicode table
// the glyphs are taken by position (glyph n for code n); with one, by the character each code
// page 437 code shows.
bool DecodeGlyphs(const std::uint8_t* data, std::size_t size, std::size_t glyphOffset,
                  std::uint64_t glyphCount, std::uint64_t glyphBytes, std::uint64_t width,
                  std::uint64_t height, UnicodeTable table, TerminalFont& font,
                  std::string& error) {
    if (glyphCount < std::uint64_t(TerminalFont::kGlyphCount)) {
        error = "PSF font has " + std::to_string(glyphCount) + " glyphs, " +
                std::to_string(TerminalFont::kGlyphCount) + " needed";
        return false;
    }
    if (width == 0 || height == 0) {
        error = "PSF font has an empty glyph size of " + SizeText(width, height);
        return false;
    }
    if (width > std::uint64_t(TerminalFont::kMaxWidth) ||
        height > std::uint64_t(TerminalFont::kMaxHeight)) {
        error = "PSF glyphs of " + SizeText(width, height) + " are larger than the " +
                SizeText(TerminalFont::kMaxWidth, TerminalFont::kMaxHeight) + " allowed";
        return false;
    }
    const std::uint64_t rowBytes = (width + 7) / 8;
    if (glyphBytes != rowBytes * height) {
        error = "PSF glyph size of " + std::to_string(glyphBytes) + " bytes does not match " +
                SizeText(width, height) + " pixels";
        return false;
    }
    // Both factors are bounded (count by 32 bits, bytes by the size checks), so no overflow.
    const std::uint64_t tableBytes = glyphCount * glyphBytes;
    if (glyphOffset > size || tableBytes > size - glyphOffset) {
        error = "PSF font is truncated: " + std::to_string(tableBytes) +
                " bytes of glyphs declared, " +
                std::to_string(size > glyphOffset ? size - glyphOffset : 0) + " present";
        return false;
    }
    GlyphIndex index;
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code)
        index[std::size_t(code)] = code;
    if (table != UnicodeTable::None &&
        !MapThroughUnicodeTable(data + glyphOffset + tableBytes, data + size, glyphCount, table,
                                index, error))
        return false;
    TerminalFont decoded(int(width), int(height), 0);
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code) {
        if (index[std::size_t(code)] < 0) continue; // a blank glyph
        const std::uint8_t* glyph =
            data + glyphOffset + std::size_t(index[std::size_t(code)]) * glyphBytes;
        for (int y = 0; y < int(height); ++y)
            for (int x = 0; x < int(width); ++x) {
                const std::uint8_t byte = glyph[std::size_t(y) * rowBytes + std::size_t(x / 8)];
                decoded.SetPixel(std::uint8_t(code), x, y, (byte & (0x80 >> (x % 8))) != 0);
            }
    }
    decoded.SetAscent(decoded.MeasureCapitalBaseline());
    font = std::move(decoded);
    return true;
}

// Inflates gzip data (one or more members) into out, refusing output beyond kMaxFontFileSize.
bool Gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out,
            std::string& error) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot start decompression";
        return false;
    }
    out.assign(kMaxFontFileSize + 1, 0);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = uInt(in.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    bool ok = true;
    for (;;) {
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            // gzip allows several members back to back; read on while another one follows.
            if (stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b &&
                inflateReset(&stream) == Z_OK)
                continue;
            break;
        }
        if (result == Z_OK && stream.avail_out > 0) continue;
        if (result == Z_OK || result == Z_BUF_ERROR) {
            if (stream.avail_out == 0) {
                error =
                    "decompresses to more than " + std::to_string(kMaxFontFileSize >> 20) + " MiB";
            } else {
                error = "compressed data is truncated";
            }
        } else {
            error = std::string("compressed data is corrupt") +
                    (stream.msg ? std::string(" (") + stream.msg + ")" : std::string());
        }
        ok = false;
        break;
    }
    // total_out restarts with each member, so count the output by where it has reached.
    const std::size_t produced = std::size_t(stream.next_out - out.data());
    if (ok && produced > kMaxFontFileSize) {
        error = "decompresses to more than " + std::to_string(kMaxFontFileSize >> 20) + " MiB";
        ok = false;
    }
    out.resize(ok ? produced : 0);
    inflateEnd(&stream);
    return ok;
}

// Reads a whole regular file of at most kMaxFontFileSize bytes.
bool ReadSmallFile(const std::string& path, std::vector<std::uint8_t>& content,
                   std::string& error) {
    // O_NONBLOCK keeps a FIFO from hanging the open; it is refused just below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool ok = true;
    if (::fstat(fd, &status) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        ok = false;
    } else if (!S_ISREG(status.st_mode)) {
        error = "cannot read " + path + ": not a regular file";
        ok = false;
    }
    content.clear();
    std::uint8_t buffer[16384];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (content.size() + std::size_t(got) > kMaxFontFileSize) {
            error = path + " is larger than " + std::to_string(kMaxFontFileSize >> 20) +
                    " MiB, too large for a console font";
            ok = false;
        } else {
            content.insert(content.end(), buffer, buffer + got);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

bool ParsePsfFont(const std::uint8_t* data, std::size_t size, TerminalFont& font,
                  std::string& error) {
    if (data && size >= sizeof kPsf1Magic && data[0] == kPsf1Magic[0] && data[1] == kPsf1Magic[1]) {
        if (size < kPsf1HeaderSize) {
            error = "PSF font is truncated: header of " + std::to_string(size) + " bytes";
            return false;
        }
        const std::uint8_t mode = data[2];
        const std::uint8_t height = data[3];
        const std::uint64_t glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
        const UnicodeTable table =
            (mode & kPsf1ModeHasTable) ? UnicodeTable::Ucs2 : UnicodeTable::None;
        return DecodeGlyphs(data, size, kPsf1HeaderSize, glyphCount, height, 8, height, table, font,
                            error);
    }
    if (data && size >= sizeof kPsf2Magic &&
        std::memcmp(data, kPsf2Magic, sizeof kPsf2Magic) == 0) {
        if (size < kPsf2MinHeaderSize) {
            error = "PSF font is truncated: header of " + std::to_string(size) + " bytes";
            return false;
        }
        const std::uint32_t headerSize = ReadLittleEndian32(data + 8);
        const std::uint32_t flags = ReadLittleEndian32(data + 12);
        const std::uint32_t glyphCount = ReadLittleEndian32(data + 16);
        const std::uint32_t glyphBytes = ReadLittleEndian32(data + 20);
        const std::uint32_t height = ReadLittleEndian32(data + 24);
        const std::uint32_t width = ReadLittleEndian32(data + 28);
        if (headerSize < kPsf2MinHeaderSize) {
            error = "PSF font has a header size of " + std::to_string(headerSize) +
                    " bytes, less than " + std::to_string(kPsf2MinHeaderSize);
            return false;
        }
        const UnicodeTable table =
            (flags & kPsf2FlagHasTable) ? UnicodeTable::Utf8 : UnicodeTable::None;
        return DecodeGlyphs(data, size, headerSize, glyphCount, glyphBytes, width, height, table,
                            font, error);
    }
    error = "not a PSF font (no PSF1 or PSF2 signature)";
    return false;
}

bool LoadPsfFont(const std::string& path, TerminalFont& font, std::string& error) {
    std::vector<std::uint8_t> content;
    if (!ReadSmallFile(path, content, error)) return false;
    if (content.size() >= 2 && content[0] == 0x1f && content[1] == 0x8b) {
        std::vector<std::uint8_t> inflated;
        if (!Gunzip(content, inflated, error)) {
            error = path + ": " + error;
            return false;
        }
        content.swap(inflated);
    }
    TerminalFont loaded;
    if (!ParsePsfFont(content.data(), content.size(), loaded, error)) {
        error = path + ": " + error;
        return false;
    }
    loaded.SetSource(path);
    font = std::move(loaded);
    return true;
}

// Code page 437 as the IBM PC displays it: the control codes 0x01-0x1F and 0x7F show as the
// PC's graphic symbols, 0x00 as a blank (kept as U+0000 so that it is not mistaken for a space),
// 0xFF as a no-break space.
const std::array<char32_t, 256> kCp437ToUnicode = {
    // 0x00-0x0F: blank ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, //
    // 0x10-0x1F: ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, //
    // 0x20-0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, //
    // 0x78-0x7F: x y z { | } ~ ⌂
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, //
    // 0x80-0x8F: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    // 0x90-0x9F: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    // 0xA0-0xAF: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    // 0xB0-0xBF: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    // 0xC0-0xCF: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    // 0xD0-0xDF: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    // 0xE0-0xEF: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    // 0xF0-0xFF: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ no-break space
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

std::optional<std::uint8_t> Cp437CodeFor(char32_t character) {
    if (character < 0x80) return std::uint8_t(character);
    // The screen shows code page 437: a character is sent as the code whose glyph it is, so
    // that echo and host show what was typed.
    for (int code = 0x80; code <= 0xFF; ++code)
        if (kCp437ToUnicode[std::size_t(code)] == character) return std::uint8_t(code);
    return std::nullopt;
}
