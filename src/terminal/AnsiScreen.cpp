/*
 * Converts between the terminal's byte planes and the cells that the history and the painter work
 * with. Row builds each cell from a glyph byte and an attribute byte through Of, remaking the
 * whole row on every call because the planes change between calls. Glyph goes the other way, by
 * binary search in a table sorted once on first use.
 */
#include "terminal/AnsiScreen.h"
#include "platform/TerminalFont.h"
#include <algorithm>
#include <array>
#include <utility>

namespace {
// The code page 437 codes by the character their glyph shows, in order of the character.
using CodeByCharacter = std::array<std::pair<char32_t, std::uint8_t>, 256>;

const CodeByCharacter& CodesByCharacter() {
    static const CodeByCharacter codes = [] {
        CodeByCharacter sorted{};
        for (int code = 0; code < 256; ++code)
            sorted[std::size_t(code)] = {kCp437ToUnicode[std::size_t(code)], std::uint8_t(code)};
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return codes;
}

// For attribute 0x17, foreground 7 is the default and becomes kDefaultColour, while background 1
// is not and becomes palette colour 1.
std::uint32_t PaletteOrDefault(int index, int byDefault) {
    return index == byDefault ? ScreenCell::kDefaultColour
                              : ScreenCell::kPaletteColour | std::uint32_t(index);
}
} // namespace

ScreenCell AnsiCell::Of(std::uint8_t glyph, std::uint8_t attr) {
    ScreenCell cell;
    cell.ch = kCp437ToUnicode[glyph];
    cell.fg = PaletteOrDefault(attr & 0x0F, kDefaultForeground);
    cell.bg = PaletteOrDefault(attr >> 4, kDefaultBackground);
    return cell;
}

std::uint8_t AnsiCell::Glyph(const ScreenCell& cell) {
    // The printable ASCII characters are their own codes.
    if (cell.ch >= 0x20 && cell.ch < 0x7F) return std::uint8_t(cell.ch);
    const CodeByCharacter& codes = CodesByCharacter();
    // The search pair carries code 0, the lowest, so lower_bound stops at the character's first
    // entry if it has one; the comparison below rejects a mere neighbour.
    const auto found =
        std::lower_bound(codes.begin(), codes.end(), std::pair<char32_t, std::uint8_t>{cell.ch, 0});
    return found != codes.end() && found->first == cell.ch ? found->second : 0;
}

const ScreenCell* AnsiScreen::Row(int row) const {
    ScreenCell* cells = rows_[row];
    for (int column = 0; column < kScreenColumns; ++column)
        cells[column] = AnsiCell::Of(chars_[row][column], attrs_[row][column]);
    return cells;
}

ScreenCursor AnsiScreen::Cursor() const {
    ScreenCursor cursor;
    cursor.row = curY_;
    cursor.column = std::min<int>(curX_, kLastColumn);
    cursor.style = ScreenCursor::Style::Underline;
    return cursor;
}
