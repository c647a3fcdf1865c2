#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The terminal's fixed-pitch font: 256 bitmap glyphs, one per byte value, indexed by the IBM PC
// (code page 437) character code. Painting blits these bitmaps; no font engine runs per cell.
class TerminalFont {
public:
    static constexpr int kGlyphCount = 256;
    static constexpr int kMaxWidth = 32; // wider or taller glyphs are refused by the loaders
    static constexpr int kMaxHeight = 64;
    static_assert(kMaxWidth <= 32, "a glyph row is kept as one 32-bit mask");

    TerminalFont() = default;
    // A font of blank glyphs of the given cell size; the loaders fill it in.
    TerminalFont(int width, int height, int ascent);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Distance from the top of the cell to the baseline, in pixels.
    int Ascent() const { return ascent_; }
    bool IsValid() const { return width_ > 0 && height_ > 0; }
    // Where the glyphs came from, for messages ("/usr/share/consolefonts/...", "DejaVu Sans Mono").
    const std::string& Source() const { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }
    void SetAscent(int ascent) { ascent_ = ascent; }

    // The glyph's rows top to bottom, Height() of them, each a bit mask of its pixels: bit x is
    // set where pixel x is ink. Painting expands whole rows from these without a test per pixel.
    const std::uint32_t* GlyphRows(std::uint8_t code) const {
        return rows_.data() + std::size_t(code) * std::size_t(height_);
    }
    void SetPixel(std::uint8_t code, int x, int y, bool ink) {
        stamp_ = 0;
        std::uint32_t& row = rows_[std::size_t(code) * std::size_t(height_) + std::size_t(y)];
        const std::uint32_t bit = std::uint32_t(1) << x;
        const bool hadInk = row != 0;
        row = ink ? row | bit : row & ~bit;
        inkRows_[code] = std::uint16_t(inkRows_[code] + (row != 0) - hadInk);
    }
    // Stands for the glyphs as they are now: it changes when a glyph does, and two fonts with
    // the same stamp have the same glyphs (a copy keeps it). Never 0.
    std::uint64_t Stamp() const;
    // The glyph has no ink at all (a space): painting it is filling its cell.
    bool IsBlank(std::uint8_t code) const { return inkRows_[code] == 0; }
    bool Ink(std::uint8_t code, int x, int y) const { return (GlyphRows(code)[y] >> x & 1) != 0; }

    // The baseline of Latin capitals: the row below the one where most of A–Z end (a tail like
    // Q's does not count), at most height - 2 so a two-pixel caret fits in the cell. Used where a
    // font file states no ascent (PSF fonts do not).
    int MeasureCapitalBaseline() const;

private:
    int width_ = 0;
    int height_ = 0;
    int ascent_ = 0;
    std::string source_;
    std::vector<std::uint32_t> rows_; // kGlyphCount glyphs of height_ rows; width_ <= 32 bits
    std::array<std::uint16_t, kGlyphCount> inkRows_{}; // rows with ink, per glyph
    mutable std::uint64_t stamp_ = 0;                  // 0: changed since the last Stamp()
};

// The largest whole factor, up to limit, by which font can be scaled and stay within the glyph
// size a font may have (0 for a font that is not valid).
int LargestScale(const TerminalFont& font, int limit);
// font with each pixel made a factor x factor block and the baseline moved with it; the font
// itself for a factor of 1 or one it cannot be scaled by (LargestScale).
TerminalFont ScaledFont(const TerminalFont& font, int factor);

// The console font shipped by Debian's console-data: CP437 glyphs, 8 x 16.
inline constexpr const char* kDefaultConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Reads a PSF1 or PSF2 font, gzip-compressed or plain, of at least 256 glyphs. A font without a
// Unicode table gives its first 256 glyphs in order; one with a table gives, for each code page
// 437 code, the glyph the table names for the character that code shows (☺ for 0x01, ╔ for
// 0xC9), and is refused when a character has none. On failure returns false and says why in
// error.
bool LoadPsfFont(const std::string& path, TerminalFont& font, std::string& error);

// Reads PSF data already in memory (uncompressed).
bool ParsePsfFont(const std::uint8_t* data, std::size_t size, TerminalFont& font,
                  std::string& error);

// The Unicode character each CP437 code stands for, for rasterising a fallback font.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The byte a typed or pasted character stands for: ASCII and control characters as themselves;
// any other character as the code page 437 code whose glyph it is (é is 0x82, ü 0x81, £ 0x9C,
// ░ 0xB0); nothing for characters code page 437 does not have (€).
std::optional<std::uint8_t> Cp437CodeFor(char32_t character);
