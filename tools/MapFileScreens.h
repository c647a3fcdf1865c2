#pragma once
// The seven demonstration screens of the map file the terminal loads at start-up, and the file's
// byte image. The host calls a screen up with ESC M 1 .. ESC M 7.
//
// File layout: screen 1 first, then 2 .. 7; within a screen row 0 (top) to 24; within a row
// column 0 to 79; each cell a character byte (an IBM PC code page 437 glyph) and an attribute
// byte (low nibble foreground, high nibble background).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace MapFile {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScreenCount = 7;
inline constexpr std::size_t kCellBytes = 2; // character, attribute
inline constexpr std::size_t kScreenBytes = std::size_t(kRows) * kColumns * kCellBytes;
inline constexpr std::size_t kFileBytes = kScreenCount * kScreenBytes;

// The sixteen text-mode colours, in the order of the attribute nibbles.
enum Colour : std::uint8_t {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    LightGrey,
    DarkGrey,
    BrightBlue,
    BrightGreen,
    BrightCyan,
    BrightRed,
    BrightMagenta,
    Yellow,
    White,
};
inline constexpr int kColourCount = 16;

constexpr std::uint8_t Attribute(Colour foreground, Colour background) {
    return std::uint8_t(background << 4 | foreground);
}

enum class Line : std::uint8_t { None, Single, Double };

// The lines that leave a cell towards each neighbour.
struct LineArms {
    Line up = Line::None;
    Line down = Line::None;
    Line left = Line::None;
    Line right = Line::None;
};

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = Attribute(LightGrey, Black);
    // The lines drawn through this cell, so that lines drawn later join them; not in the file.
    LineArms arms{};
};

struct Screen {
    std::array<std::array<Cell, kColumns>, kRows> cells{};
};

// Where a 16 x 16 chart sits on its screen: chart row i is screen row Row(i); chart column j
// has its content (the glyph, or the first hex digit) at screen column Column(j). The row
// labels stand in labelColumn, the column labels in labelRow.
struct ChartLayout {
    int top;
    int left;
    int columnStep;
    int labelRow;
    int labelColumn;

    constexpr int Row(int i) const { return top + i; }
    constexpr int Column(int j) const { return left + j * columnStep; }
};

// Screen 2: background 0-F down, foreground 0-F across, each cell its attribute in hex.
inline constexpr ChartLayout kAttributeChart{4, 10, 4, 3, 7};
// Screen 3: all 256 codes, high hex digit down, low hex digit across.
inline constexpr ChartLayout kCharacterChart{4, 7, 3, 3, 4};

// The screens' names, in screen order, as the title screen lists them.
inline constexpr std::array<std::string_view, kScreenCount> kScreenNames{
    "Title screen",      "Attribute chart",    "Character chart", "Box drawing",
    "Blocks and shades", "Sample menu screen", "Test pattern",
};

// Drawing helpers. Everything outside the screen is clipped away.
struct Rect {
    int top;
    int left;
    int height;
    int width;

    constexpr int Bottom() const { return top + height - 1; }
    constexpr int Right() const { return left + width - 1; }
};

// The line weights of a frame: of its top and bottom edges, and of its sides.
struct FrameStyle {
    Line across;
    Line down;
};
inline constexpr FrameStyle kSingleFrame{Line::Single, Line::Single};
inline constexpr FrameStyle kDoubleFrame{Line::Double, Line::Double};
inline constexpr FrameStyle kDoubleAcrossFrame{Line::Double, Line::Single};
inline constexpr FrameStyle kDoubleDownFrame{Line::Single, Line::Double};

void PutChar(Screen& screen, int row, int column, std::uint8_t character, std::uint8_t attribute);
void PutText(Screen& screen, int row, int column, std::string_view text, std::uint8_t attribute);
// Text centred between columns left and right (inclusive).
void PutCentred(Screen& screen, int row, int left, int right, std::string_view text,
                std::uint8_t attribute);
void Fill(Screen& screen, Rect area, std::uint8_t character, std::uint8_t attribute);
// Line drawing merges with the lines already drawn, so crossing and touching lines get the right
// corner, tee or cross glyph. Writing a character over a line removes it.
void HorizontalLine(Screen& screen, int row, int left, int right, Line weight,
                    std::uint8_t attribute);
void VerticalLine(Screen& screen, int column, int top, int bottom, Line weight,
                  std::uint8_t attribute);
void Box(Screen& screen, Rect frame, FrameStyle style, std::uint8_t attribute);

// The box-drawing glyph (codes 179-218) with arms of the given weights. A lone arm gives the
// straight line through it; no arms gives a space.
std::uint8_t BoxGlyph(LineArms arms);

Screen BuildTitleScreen();
Screen BuildAttributeChartScreen();
Screen BuildCharacterChartScreen();
Screen BuildBoxDrawingScreen();
Screen BuildBlocksAndShadesScreen();
Screen BuildMenuScreen();
Screen BuildTestPatternScreen();

std::array<Screen, kScreenCount> BuildScreens();
std::vector<std::uint8_t> Serialise(const std::array<Screen, kScreenCount>& screens);
// The whole map file: kFileBytes bytes.
std::vector<std::uint8_t> BuildMapFile();

} // namespace MapFile
