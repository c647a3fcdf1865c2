/*
 * Builds PSF1 and PSF2 console fonts in memory, feeds them to the font loaders and compares the
 * result pixel by pixel with a computed pattern. ExpectedInk is the shared definition:
 * AppendGlyphs encodes it into font bytes, and ExpectTestPattern evaluates it again on the loaded
 * font. Parser tests pass bytes directly, while file tests write them, plain or gzipped, into a
 * temporary directory made for each test. Tests of damaged input look for a fragment of the error
 * text and expect the font to stay invalid. The last tests read console fonts installed on the
 * system and are skipped where those are absent.
 */
#include "platform/TerminalFont.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The picture every test font carries: capitals are a bar ending four rows above the bottom
// (so their baseline is height - 4), every other code a pattern that differs from code to code.
bool ExpectedInk(int code, int x, int y, int width, int height) {
    // For a height of 14 the bar covers rows 1 to 9, so the baseline is 10. The column follows the
    // code, so neighbouring capitals differ: with width 8, 'A' (65) has its bar in column 1 and
    // 'B' in column 2.
    if (code >= 'A' && code <= 'Z') return x == code % width && y >= 1 && y <= height - 5;
    return (code * 7 + x * 3 + y) % 4 == 0;
}

// Glyph rows as PSF stores them: most significant bit leftmost, each row padded to whole bytes.
void AppendGlyphs(Bytes& out, int width, int height, int count) {
    // Rounds up to whole bytes: a row 10 pixels wide takes 2 bytes, so a 10x20 glyph takes 40.
    const int rowBytes = (width + 7) / 8;
    for (int code = 0; code < count; ++code)
        for (int y = 0; y < height; ++y)
            for (int byte = 0; byte < rowBytes; ++byte) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // Glyphs past the first 256 are solid, so using one of them would show.
                    const bool ink = code >= 256 || ExpectedInk(code, x, y, width, height);
                    // The x < width test leaves padding bits clear, even in the solid glyphs.
                    // Pixel 0 maps to 0x80 and pixel 7 to 0x01.
                    if (x < width && ink) bits |= std::uint8_t(0x80 >> bit);
                }
                out.push_back(bits);
            }
}

// The third byte is the mode: bit 0x01 means 512 glyphs instead of 256, and bit 0x02 announces a
// Unicode table. The fourth byte is the height, which is also the glyph size in bytes because PSF1
// glyphs are 8 pixels wide.
Bytes MakePsf1(int height, bool has512) {
    Bytes out = {0x36, 0x04, std::uint8_t(has512 ? 0x03 : 0x02), std::uint8_t(height)};
    AppendGlyphs(out, 8, height, has512 ? 512 : 256);
    out.insert(out.end(), {0xff, 0xff}); // a unicode table follows and is ignored
    return out;
}

// Overwrites four bytes in place, least significant first, so 256 becomes 00 01 00 00. It doesn't
// grow the vector: out must already hold at + 4 bytes.
void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

struct Psf2Header {
    std::uint32_t headerSize = 36; // four bytes more than the minimum, which must be skipped
    std::uint32_t length = 256;
    std::uint32_t charSize = 0; // 0: the right size for width x height
    std::uint32_t height = 20;
    std::uint32_t width = 10;
};

// Writes the header fields exactly as given, even contradictory ones, so that tests can describe
// broken fonts. A negative glyphsWritten means as many glyphs as the header claims; another value
// lets the data disagree with the claim.
Bytes MakePsf2(const Psf2Header& header, int glyphsWritten = -1) {
    // At least 32 bytes are allocated even when the header claims fewer, because the fields below
    // reach up to offset 31. The 0xAA filler remains in any extra header bytes, so a loader that
    // took them for glyph rows would show wrong pixels.
    Bytes out(header.headerSize < 32 ? 32 : header.headerSize, 0xAA);
    out[0] = 0x72, out[1] = 0xb5, out[2] = 0x4a, out[3] = 0x86;
    Put32(out, 4, 0);
    Put32(out, 8, header.headerSize);
    Put32(out, 12, 0);
    Put32(out, 16, header.length);
    // The default 10x20 cell gives 20 * 2 = 40 bytes per glyph, which is why a test passing 41 has
    // a mismatch.
    const std::uint32_t charSize =
        header.charSize ? header.charSize : header.height * ((header.width + 7) / 8);
    Put32(out, 20, charSize);
    Put32(out, 24, header.height);
    Put32(out, 28, header.width);
    if (header.width <= 64 && header.height <= 128)
        AppendGlyphs(out, int(header.width), int(header.height),
                     glyphsWritten >= 0 ? glyphsWritten : int(header.length));
    return out;
}

// The ASSERT inside the loops stops at the first wrong pixel instead of reporting thousands. It
// leaves only this helper, so the calling test carries on.
void ExpectTestPattern(const TerminalFont& font) {
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code)
        for (int y = 0; y < font.Height(); ++y)
            for (int x = 0; x < font.Width(); ++x)
                ASSERT_EQ(font.Ink(std::uint8_t(code), x, y),
                          ExpectedInk(code, x, y, font.Width(), font.Height()))
                    << "code " << code << " at " << x << "," << y;
    EXPECT_EQ(font.Ascent(), font.Height() - 4);
}

class PsfFontFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // holds the real directory name only after the call. dir_ is therefore assigned last.
        std::string pattern = (std::filesystem::temp_directory_path() / "psffont-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string WritePlain(const std::string& name, const Bytes& content) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the path is handed to a loader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        return path;
    }
    std::string WriteGzip(const std::string& name, const Bytes& content) {
        const std::string path = (dir_ / name).string();
        gzFile file = gzopen(path.c_str(), "wb");
        // EXPECT is used rather than ASSERT because a fatal assertion needs a function returning
        // void, and this one returns the path.
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(gzwrite(file, content.data(), unsigned(content.size())), int(content.size()));
        // Closing writes out the remaining compressed data and the gzip trailer, so the file is
        // complete only after this call.
        EXPECT_EQ(gzclose(file), Z_OK);
        return path;
    }
    static Bytes ReadBack(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir_;
};

struct FontCase {
    const char* name;
    Bytes content;
    int width, height;
};

TEST_F(PsfFontFile, LoadsPlainAndCompressedPsf1AndPsf2) {
    // The cases cover both header sizes, 36 bytes by default and 32 in the last one, and 32x64 is
    // the largest cell accepted: width 33 and height 65 are refused in a later test.
    const FontCase cases[] = {
        {"psf1-8x14.psf", MakePsf1(14, false), 8, 14},
        {"psf1-512.psf", MakePsf1(16, true), 8, 16},
        {"psf2-10x20.psf", MakePsf2({}), 10, 20},
        {"psf2-32x64.psf", MakePsf2({.headerSize = 32, .height = 64, .width = 32}), 32, 64},
    };
    for (const FontCase& fontCase : cases)
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(fontCase.name) + (compressed ? " gzip" : " plain"));
            const std::string path =
                compressed ? WriteGzip(std::string(fontCase.name) + ".gz", fontCase.content)
                           : WritePlain(fontCase.name, fontCase.content);
            TerminalFont font;
            std::string error;
            ASSERT_TRUE(LoadPsfFont(path, font, error)) << error;
            EXPECT_EQ(font.Width(), fontCase.width);
            EXPECT_EQ(font.Height(), fontCase.height);
            EXPECT_EQ(font.Source(), path);
            ExpectTestPattern(font);
        }
}

// errorPart is only a fragment that the message must contain, so the rest of the wording may
// change without breaking the test.
struct BadData {
    const char* what;
    Bytes content;
    const char* errorPart;
};

Bytes Cut(Bytes content, std::size_t size) {
    content.resize(size);
    return content;
}

// Patches the header size of a finished font. Asking MakePsf2 for the same 1 GiB header would make
// it allocate that much memory.
Bytes WithHeaderSize(Bytes content, std::uint32_t headerSize) {
    Put32(content, 8, headerSize);
    return content;
}

TEST(ParsePsfFont, RefusesDamagedOrUnusableData) {
    const Bytes psf1 = MakePsf1(16, false);
    const Bytes psf2 = MakePsf2({});
    // Each cut is chosen to hit one check. For example, 4 + 255 * 16 keeps the PSF1 header and all
    // but the last glyph, while 4 + 256 * 16 satisfies a 256-glyph font but not the 512 announced
    // by the mode byte. The absurd count claims 4294967295 glyphs of 40 bytes with only 256
    // present; the explicit 256 is needed because that count doesn't fit the int used for writing.
    const BadData cases[] = {
        {"empty", {}, "not a PSF font"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PSF font"},
        {"PSF1 header cut", Cut(psf1, 3), "truncated"},
        {"PSF1 glyphs cut", Cut(psf1, 4 + 255 * 16), "truncated"},
        {"PSF1 512 glyphs, 256 present", Cut(MakePsf1(16, true), 4 + 256 * 16), "truncated"},
        {"PSF1 zero height", {0x36, 0x04, 0x00, 0x00}, "empty"},
        {"PSF2 header cut", Cut(psf2, 20), "truncated"},
        {"PSF2 glyphs cut", Cut(psf2, psf2.size() - 1), "truncated"},
        {"PSF2 128 glyphs", MakePsf2({.length = 128}), "128 glyphs"},
        {"PSF2 too wide", MakePsf2({.width = 33}), "larger"},
        {"PSF2 too tall", MakePsf2({.height = 65}), "larger"},
        {"PSF2 zero width", MakePsf2({.width = 0}), "empty"},
        {"PSF2 wrong glyph size", MakePsf2({.charSize = 41}), "does not match"},
        {"PSF2 short header size", MakePsf2({.headerSize = 16}), "header size"},
        {"PSF2 header beyond data", WithHeaderSize(psf2, 1u << 30), "truncated"},
        {"PSF2 absurd glyph count", MakePsf2({.length = 0xFFFFFFFFu}, 256), "truncated"},
    };
    for (const BadData& bad : cases) {
        SCOPED_TRACE(bad.what);
        TerminalFont font;
        std::string error;
        EXPECT_FALSE(ParsePsfFont(bad.content.data(), bad.content.size(), font, error));
        EXPECT_NE(error.find(bad.errorPart), std::string::npos) << error;
        EXPECT_FALSE(font.IsValid());
    }
}

TEST_F(PsfFontFile, ReportsFilesThatCannotBeUsed) {
    Bytes bomb(3u << 20, 0); // compresses to a few KiB, inflates past the limit
    // These bytes form a valid PSF1 header for 256 glyphs of 16 rows, with mode 0 from the fill.
    // The data thus starts like a usable font, and its inflated size is what has to be refused.
    bomb[0] = 0x36, bomb[1] = 0x04, bomb[3] = 16;
    const std::string compressed = WriteGzip("font.psf.gz", MakePsf1(16, false));
    Bytes cutStream = ReadBack(compressed);
    // Half the file keeps the gzip header, so the data is still recognised as compressed but the
    // stream ends early.
    cutStream.resize(cutStream.size() / 2);
    Bytes corrupt = ReadBack(compressed);
    // The gzip header written by gzopen takes ten bytes, so starting at 12 leaves it intact and
    // damages the compressed data behind it. XOR with a nonzero value changes each byte it
    // touches.
    for (std::size_t i = 12; i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;

    // The files are created while this array is initialised, so they exist before the loop runs.
    // The huge file is one byte over 1 MiB, to test the limit at its edge.
    const struct {
        std::string path;
        std::string errorPart;
    } cases[] = {
        {(dir_ / "absent.psf").string(),
         "cannot open " + (dir_ / "absent.psf").string() + ": No such file or directory"},
        {dir_.string(), "not a regular file"},
        {WritePlain("text.psf", {'a', 'b', 'c', '\n'}), "text.psf: not a PSF font"},
        {WriteGzip("text.gz", {'a', 'b', 'c', '\n'}), "text.gz: not a PSF font"},
        {WritePlain("huge.psf", Bytes((1u << 20) + 1, 0)), "larger than 1 MiB"},
        {WriteGzip("bomb.gz", bomb), "bomb.gz: decompresses to more than 1 MiB"},
        {WritePlain("cut.gz", cutStream), "cut.gz: compressed data is truncated"},
        {WritePlain("corrupt.gz", corrupt), "corrupt.gz: compressed data is corrupt"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.path);
        TerminalFont font;
        std::string error;
        EXPECT_FALSE(LoadPsfFont(bad.path, font, error));
        EXPECT_NE(error.find(bad.errorPart), std::string::npos) << error;
        EXPECT_FALSE(font.IsValid());
    }
}

TEST(TerminalFont, CapitalBaselineLeavesRoomForTheCaret) {
    struct Case {
        const char* what;
        int lastInkedRow; // of every capital; -1 for none
        bool tailOnQ;
        int expected;
    };
    // On this 16-row cell the baseline is the row after the last inked one, 11 + 1 = 12, but no
    // lower than 14: ink down to row 15 would give 16. With no capitals inked the result is 14 as
    // well.
    const Case cases[] = {
        {"no capitals inked", -1, false, 14},
        {"capitals end on row 11", 11, false, 12},
        {"a descending Q does not count", 11, true, 12},
        {"capitals reach the bottom row", 15, false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalFont font(8, 16, 0);
        for (int code = 'A'; code <= 'Z' && c.lastInkedRow >= 0; ++code)
            for (int y = 2; y <= c.lastInkedRow; ++y)
                font.SetPixel(std::uint8_t(code), 1, y, true);
        // The tail lands on row 13, below a blank row 12. If it counted, the baseline would be 14
        // instead of 12.
        if (c.tailOnQ) font.SetPixel('Q', 5, c.lastInkedRow + 2, true);
        EXPECT_EQ(font.MeasureCapitalBaseline(), c.expected);
    }
}

TEST(TerminalFont, RefusesCellSizesTheLoadersRefuse) {
    // The maximum itself is accepted and one more is refused, so the limits are inclusive. Zero
    // and negative sizes must give an invalid font too.
    EXPECT_TRUE(TerminalFont(TerminalFont::kMaxWidth, TerminalFont::kMaxHeight, 10).IsValid());
    EXPECT_FALSE(TerminalFont(TerminalFont::kMaxWidth + 1, 16, 10).IsValid());
    EXPECT_FALSE(TerminalFont(8, 0, 0).IsValid());
    EXPECT_FALSE(TerminalFont(-8, 16, 0).IsValid());
}

bool RowFullyInked(const TerminalFont& font, std::uint8_t code, int y) {
    for (int x = 0; x < font.Width(); ++x)
        if (!font.Ink(code, x, y)) return false;
    return true;
}

int InkCount(const TerminalFont& font, std::uint8_t code) {
    int count = 0;
    for (int y = 0; y < font.Height(); ++y)
        for (int x = 0; x < font.Width(); ++x)
            count += font.Ink(code, x, y);
    return count;
}

// A font whose glyphs are not in code page 437 order, as the Unicode console fonts are: 512
// glyphs, the first 256 solid and named in the table by private-use characters, glyph 256 + n
// the test pattern of code n, named by the character code n shows. The table is UTF-8 (PSF2)
// or UCS-2 (PSF1); skip leaves a character out of it.
struct UnicodeFontOptions {
    bool psf1 = false;
    // The default matches no entry of the code page table, so nothing is left out.
    char32_t skip = 0xFFFFFFFF;
    bool sequences = true; // glyph 300 also names a sequence holding 'A', which counts for nothing
};

// Handles code points up to 0xFFFF only, as there is no four-byte UTF-8 form here and UCS-2 keeps
// just 16 bits, low byte first. For example, U+2554 becomes E2 95 94 in UTF-8 and 54 25 in UCS-2.
void AppendCodePoint(Bytes& out, char32_t code, bool utf8) {
    if (!utf8) {
        out.push_back(std::uint8_t(code));
        out.push_back(std::uint8_t(code >> 8));
    } else if (code < 0x80) {
        out.push_back(std::uint8_t(code));
    } else if (code < 0x800) {
        out.push_back(std::uint8_t(0xC0 | code >> 6));
        out.push_back(std::uint8_t(0x80 | (code & 0x3F)));
    } else {
        out.push_back(std::uint8_t(0xE0 | code >> 12));
        out.push_back(std::uint8_t(0x80 | (code >> 6 & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (code & 0x3F)));
    }
}

Bytes MakeUnicodeFont(const UnicodeFontOptions& options) {
    const int width = 8, height = options.psf1 ? 16 : 20;
    Bytes out;
    if (options.psf1) {
        out = {0x36, 0x04, 0x03, std::uint8_t(height)};
    } else {
        // Asks for no glyphs, so out holds just the 32-byte header claiming 512; the glyphs are
        // appended below in a different order.
        out = MakePsf2({.headerSize = 32, .length = 512, .height = 20, .width = 8}, 0);
        Put32(out, 12, 1); // has a Unicode table
    }
    Bytes pattern;
    AppendGlyphs(pattern, width, height, 256);
    Bytes solid;
    AppendGlyphs(solid, width, height, 512);
    // The second half of a 512-glyph run is codes 256 to 511, which AppendGlyphs draws solid.
    // Putting it first means a loader that ignored the table would show solid blocks instead of
    // the pattern.
    out.insert(out.end(), solid.begin() + std::ptrdiff_t(solid.size() / 2), solid.end());
    out.insert(out.end(), pattern.begin(), pattern.end());
    const bool utf8 = !options.psf1;
    // The table markers are single bytes in PSF2 but 16-bit values in PSF1, where the added 0xFF
    // makes them 0xFFFE and 0xFFFF, low byte first.
    const auto mark = [&](std::uint8_t byte) {
        out.push_back(byte);
        if (!utf8) out.push_back(0xFF);
    };
    for (int glyph = 0; glyph < 512; ++glyph) {
        if (glyph < 256) {
            AppendCodePoint(out, 0xE000 + char32_t(glyph), utf8);
        } else if (kCp437ToUnicode[std::size_t(glyph - 256)] != options.skip) {
            AppendCodePoint(out, kCp437ToUnicode[std::size_t(glyph - 256)], utf8);
        }
        // Glyph 300 carries the pattern of code 44, the comma. A parser that took the 'A' inside
        // the sequence for a plain mapping could give 'A' the comma's picture.
        if (glyph == 300 && options.sequences) {
            mark(0xFE);
            AppendCodePoint(out, 'A', utf8);
            AppendCodePoint(out, 0x0301, utf8);
        }
        // The terminator is written for a skipped character too. Entries are matched to glyphs by
        // position, so leaving it out would shift the names of all later glyphs.
        mark(0xFF);
    }
    return out;
}

TEST(ParsePsfFont, AUnicodeTableChoosesTheGlyphOfEachCharacter) {
    for (const bool psf1 : {false, true}) {
        SCOPED_TRACE(psf1 ? "PSF1, UCS-2 table" : "PSF2, UTF-8 table");
        const Bytes content = MakeUnicodeFont({.psf1 = psf1});
        TerminalFont font;
        std::string error;
        ASSERT_TRUE(ParsePsfFont(content.data(), content.size(), font, error)) << error;
        ExpectTestPattern(font);
    }
}

TEST(ParsePsfFont, AUnicodeTableWithoutACharacterOfCodePage437IsRefused) {
    struct Case {
        char32_t skip;
        bool loads;
        const char* errorPart;
        int blankCode; // a code that shows a blank glyph, or -1
    };
    const Case cases[] = {
        {0x2554, false, "no glyph for U+2554 (code page 437 code 0xC9)", -1},
        {0x263A, false, "no glyph for U+263A (code page 437 code 0x01)", -1},
        {0x0000, true, "", 0},    // code 0 is blank then
        {0x00A0, true, "", 0xFF}, // the no-break space takes the space's glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        const Bytes content = MakeUnicodeFont({.skip = c.skip});
        TerminalFont font;
        std::string error;
        EXPECT_EQ(ParsePsfFont(content.data(), content.size(), font, error), c.loads);
        if (!c.loads) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            EXPECT_FALSE(font.IsValid()) << "nothing loaded";
            continue;
        }
        // The test pattern makes both substitutions visible. At pixel (0, 0) the pattern of code 0
        // is inked, so a blank glyph differs from it; the space is inked there too (32 * 7 is
        // divisible by 4), while 0xFF is not (255 * 7 leaves 1).
        for (int y = 0; y < font.Height(); ++y)
            for (int x = 0; x < font.Width(); ++x)
                ASSERT_EQ(font.Ink(std::uint8_t(c.blankCode), x, y),
                          c.blankCode == 0 ? false : font.Ink(' ', x, y));
        EXPECT_EQ(font.Ink('A', 'A' % 8, 1), true) << "the rest as the table says";
    }
}

// A console-setup font of the Uni2 set has no PC symbols (☺ and the like): it is refused, with
// the first one it lacks named, rather than shown with the wrong glyphs.
TEST(ConsoleFont, AUni2FontWithoutThePcSymbolsIsRefused) {
    const char* path = "/usr/share/consolefonts/Uni2-VGA32x16.psf.gz";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    TerminalFont font;
    std::string error;
    EXPECT_FALSE(LoadPsfFont(path, font, error));
    EXPECT_NE(error.find("no glyph for U+263A (code page 437 code 0x01)"), std::string::npos)
        << error;
}

TEST(ConsoleFont, DebianDefaultFontGivesTheIbmCharacterSet) {
    if (!std::filesystem::exists(kDefaultConsoleFontPath))
        GTEST_SKIP() << kDefaultConsoleFontPath << " is not installed";
    TerminalFont font;
    std::string error;
    ASSERT_TRUE(LoadPsfFont(kDefaultConsoleFontPath, font, error)) << error;
    // The size is asserted first because the pixel counts and ascent bounds below hold only for an
    // 8x16 cell.
    ASSERT_EQ(font.Width(), 8);
    ASSERT_EQ(font.Height(), 16);
    // Code 219 is the full block of code page 437, so all 128 pixels must be inked.
    EXPECT_EQ(InkCount(font, 219), 8 * 16);
    EXPECT_EQ(InkCount(font, 0), 0);
    EXPECT_EQ(InkCount(font, ' '), 0);
    EXPECT_GT(InkCount(font, 'A'), 0);
    EXPECT_GE(font.Ascent(), 10);
    EXPECT_LE(font.Ascent(), 14);
    // Any row will do: the line's height within the cell isn't fixed, only that it leaves no gap
    // between neighbouring cells.
    bool lineAcross = false;
    for (int y = 0; y < font.Height(); ++y)
        lineAcross = lineAcross || RowFullyInked(font, 0xC4, y);
    EXPECT_TRUE(lineAcross) << "0xC4 should be a line from edge to edge";
}

} // namespace
