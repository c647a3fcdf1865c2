#pragma once
#include "terminal/ScreenGeometry.h"
#include "terminal/ScreenModel.h"
#include <cstdint>

// A cell of the ANSI screen as a ScreenCell, and back. The character is the one the code
// page 437 glyph shows (☺ for 0x01, ░ for 0xB0, U+0000 for the blank glyph 0x00); the colours
// are the attribute's nibbles as palette indices 0..15, except that foreground 7 and background
// 0, the terminal's default colours, are kDefaultColour. So the blank of the default colours is
// ScreenCell{} (the history keeps no such cells at the end of a row), and any cell made here
// gives back the very glyph and attribute byte it was made from.
namespace AnsiCell {
inline constexpr int kDefaultForeground = 7;
inline constexpr int kDefaultBackground = 0;

ScreenCell Of(std::uint8_t glyph, std::uint8_t attr);
// The glyph a cell shows: the code page 437 code of its character (0x00 for one that code
// page 437 has no glyph for).
std::uint8_t Glyph(const ScreenCell& cell);
// The attribute byte of a cell's colours: background * 16 + foreground.
inline std::uint8_t Attr(const ScreenCell& cell) {
    const auto index = [](std::uint32_t colour, int byDefault) {
        return (colour & ScreenCell::kColourKind) == ScreenCell::kPaletteColour ? int(colour & 0x0F)
                                                                                : byDefault;
    };
    return std::uint8_t(index(cell.bg, kDefaultBackground) * 16 +
                        index(cell.fg, kDefaultForeground));
}
} // namespace AnsiCell

// The ANSI terminal's planes offered as a ScreenModel: 80 x 25 cells made from the characters
// and attributes as they are now, the cursor where CurX and CurY put it, and the rows the
// terminal's operations changed since the last look. The planes stay the terminal's own; this
// only reads them.
class AnsiScreen : public ScreenModel {
public:
    using Plane = std::uint8_t[kPlaneRows][kPlaneColumns];

    AnsiScreen(const Plane& chars, const Plane& attrs, const std::int16_t& curX,
               const std::int16_t& curY)
        : chars_(chars), attrs_(attrs), curX_(curX), curY_(curY) {}
    AnsiScreen(const AnsiScreen&) = delete;
    AnsiScreen& operator=(const AnsiScreen&) = delete;

    int Columns() const override { return kScreenColumns; }
    int Rows() const override { return kScreenRows; }
    // The cells of row, made afresh from the planes; valid until the next call for that row.
    const ScreenCell* Row(int row) const override;
    // An underline on the cursor's cell (the caret's shape); past the last column, on the last.
    ScreenCursor Cursor() const override;
    bool Damaged(int row) const override { return (damaged_ >> row & 1) != 0; }
    void TakeDamage() override { damaged_ = 0; }

    // The terminal changed rows fromRow..toRow, or all of them.
    void Damage(int fromRow, int toRow) {
        damaged_ |= (kAllRows >> (kScreenRows - 1 - toRow)) & (kAllRows << fromRow);
    }
    void DamageAll() { damaged_ = kAllRows; }

private:
    static constexpr std::uint32_t kAllRows = (std::uint32_t(1) << kScreenRows) - 1;

    const Plane& chars_;
    const Plane& attrs_;
    const std::int16_t& curX_;
    const std::int16_t& curY_;
    std::uint32_t damaged_ = kAllRows; // bit r: row r; all of them at first
    mutable ScreenCell rows_[kScreenRows][kScreenColumns];
};
