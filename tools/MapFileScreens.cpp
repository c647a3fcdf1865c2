/*
 * Draws seven 80 x 25 text screens in memory and turns them into one byte sequence, a character
 * and an attribute per cell. Each builder paints its background first and then layers boxes and
 * text over it, since a later write replaces an earlier one. Text goes through PutChar, which
 * clips at the edges and clears a cell's line arms. Lines go through AddArms, which merges arms
 * and asks BoxGlyph for the matching glyph, so crossing lines join by themselves. BuildMapFile
 * runs the builders in screen order and passes the result to Serialise, which drops the arms.
 */
#include "MapFileScreens.h"
#include <algorithm>
#include <string>

namespace MapFile {
namespace {

// Code page 437 glyphs used by name.
constexpr std::uint8_t kLightShade = 176;  // ░
constexpr std::uint8_t kMediumShade = 177; // ▒
constexpr std::uint8_t kDarkShade = 178;   // ▓
constexpr std::uint8_t kFullBlock = 219;   // █
constexpr std::uint8_t kLowerHalf = 220;   // ▄
constexpr std::uint8_t kLeftHalf = 221;    // ▌
constexpr std::uint8_t kRightHalf = 222;   // ▐
constexpr std::uint8_t kUpperHalf = 223;   // ▀
constexpr std::uint8_t kMiddleDot = 250;   // ·
// The box glyphs fill 179 to 218 without a gap, so the table's size of 40 and the glyph list on
// screen 4 can both be worked out from these two ends.
constexpr std::uint8_t kFirstBoxGlyph = 179;
constexpr std::uint8_t kLastBoxGlyph = 218;

constexpr std::uint8_t kSpace = ' ';
constexpr int kLastRow = kRows - 1;
constexpr int kLastColumn = kColumns - 1;
constexpr int kHexBase = 16;

// Only the low four bits count, so Hex2 can pass the whole value for its second digit: 0x1E gives
// '1' from value >> 4 and then 'E'.
char HexDigit(int value) {
    return "0123456789ABCDEF"[value & 0xF];
}

std::string Hex2(int value) {
    return {HexDigit(value >> 4), HexDigit(value)};
}

// One entry of the table BoxGlyph searches: a code, and the weight of the line leaving the cell on
// each of its four sides.
struct BoxGlyphArms {
    std::uint8_t code;
    LineArms arms;
};

// Short aliases that keep the table below in readable columns; BoxGlyph also compares with N.
constexpr Line N = Line::None;
constexpr Line S = Line::Single;
constexpr Line D = Line::Double;

// Every glyph of 179-218 with its arms (up, down, left, right).
constexpr std::array<BoxGlyphArms, kLastBoxGlyph - kFirstBoxGlyph + 1> kBoxGlyphs{{
    {179, {S, S, N, N}}, {180, {S, S, S, N}}, {181, {S, S, D, N}}, {182, {D, D, S, N}},
    {183, {N, D, S, N}}, {184, {N, S, D, N}}, {185, {D, D, D, N}}, {186, {D, D, N, N}},
    {187, {N, D, D, N}}, {188, {D, N, D, N}}, {189, {D, N, S, N}}, {190, {S, N, D, N}},
    {191, {N, S, S, N}}, {192, {S, N, N, S}}, {193, {S, N, S, S}}, {194, {N, S, S, S}},
    {195, {S, S, N, S}}, {196, {N, N, S, S}}, {197, {S, S, S, S}}, {198, {S, S, N, D}},
    {199, {D, D, N, S}}, {200, {D, N, N, D}}, {201, {N, D, N, D}}, {202, {D, N, D, D}},
    {203, {N, D, D, D}}, {204, {D, D, N, D}}, {205, {N, N, D, D}}, {206, {D, D, D, D}},
    {207, {S, N, D, D}}, {208, {D, N, S, S}}, {209, {N, S, D, D}}, {210, {N, D, S, S}},
    {211, {D, N, N, S}}, {212, {S, N, N, D}}, {213, {N, S, N, D}}, {214, {N, D, N, S}},
    {215, {D, D, S, S}}, {216, {S, S, D, D}}, {217, {S, N, S, N}}, {218, {N, S, N, S}},
}};

// Takes the larger enumerator, so the merging of lines relies on Line being ordered None, Single,
// Double.
Line Heavier(Line a, Line b) {
    return std::max(a, b);
}

// PutChar, AddArms and Shadow ask this before they index the cells, so a shape that runs off the
// screen is clipped and needs no check by its caller.
bool InScreen(int row, int column) {
    return row >= 0 && row < kRows && column >= 0 && column < kColumns;
}

// Adds arms to the cell, keeping the ones already drawn there.
void AddArms(Screen& screen, int row, int column, LineArms add, std::uint8_t attribute) {
    if (!InScreen(row, column)) return;
    Cell& cell = screen.cells[row][column];
    // Side by side merging makes the glyph independent of the order in which lines are drawn. A
    // cell with single arms up and down that is given double arms left and right becomes 216,
    // whichever came first.
    cell.arms = {Heavier(cell.arms.up, add.up), Heavier(cell.arms.down, add.down),
                 Heavier(cell.arms.left, add.left), Heavier(cell.arms.right, add.right)};
    cell.character = BoxGlyph(cell.arms);
    // The colour is not merged: the last line drawn through a cell colours the whole junction.
    cell.attribute = attribute;
}

Rect WholeScreen() {
    return {0, 0, kRows, kColumns};
}

// "Map screen N of 7", and with the screen's name after it.
std::string NumberText(int number) {
    return "Map screen " + std::to_string(number) + " of " + std::to_string(kScreenCount);
}

// The number counts from 1, as in ESC M n, so it must lie between 1 and kScreenCount; the name
// table is indexed from 0.
std::string TitleText(int number) {
    return NumberText(number) + " - " + std::string(kScreenNames[number - 1]);
}

// A title bar across row 0.
void TitleBar(Screen& screen, int number, std::uint8_t attribute) {
    // The fill covers all of row 0, so anything else meant for that row has to be written after
    // this call, as the menu screen does with its clock.
    Fill(screen, {0, 0, 1, kColumns}, kSpace, attribute);
    PutCentred(screen, 0, 0, kLastColumn, TitleText(number), attribute);
}

// Darkens the cells to the right of and below a box, as if it cast a shadow.
void Shadow(Screen& screen, Rect box) {
    // Only attributes change, so the characters under the shadow stay, in dark grey. Anything
    // drawn there later brings its own attribute and removes the shadow, so the background must be
    // filled before this is called.
    constexpr std::uint8_t kShadow = Attribute(DarkGrey, Black);
    constexpr int kShadowWidth = 2; // cells are twice as tall as wide
    // The strip on the right starts one row down and runs one row past the bottom, which takes in
    // the corner. For the menu box {4, 6, 13, 38} it covers rows 5 to 17 of columns 44 and 45; the
    // strip below then covers row 17, columns 8 to 43.
    for (int row = box.top + 1; row <= box.Bottom() + 1; ++row)
        for (int column = box.Right() + 1; column <= box.Right() + kShadowWidth; ++column)
            if (InScreen(row, column)) screen.cells[row][column].attribute = kShadow;
    for (int column = box.left + kShadowWidth; column <= box.Right(); ++column)
        if (InScreen(box.Bottom() + 1, column))
            screen.cells[box.Bottom() + 1][column].attribute = kShadow;
}

// ---- Screen 1: title -------------------------------------------------------------------------

// Big letters as pixel bitmaps ('#' set). Each text cell shows two pixels, one above the other,
// with the half-block glyphs; cells are twice as tall as wide, so the pixels come out square.
constexpr int kLetterHeight = 10; // pixels: five text rows
using LetterBitmap = std::array<std::string_view, kLetterHeight>;

// All rows of a letter must be as long as its first one, because MakeBanner takes the width from
// row 0 and indexes the others with it. The letters themselves may differ: these are 8, 10, 10 and
// 12 pixels wide.
constexpr LetterBitmap kLetterK{
    "##....##", "##...##.", "##..##..", "##.##...", "####....",
    "####....", "##.##...", "##..##..", "##...##.", "##....##",
};
constexpr LetterBitmap kLetterV{
    "##......##", "##......##", "##......##", ".##....##.", ".##....##.",
    "..##..##..", "..##..##..", "...####...", "...####...", "....##....",
};
constexpr LetterBitmap kLetterT{
    "##########", "##########", "....##....", "....##....", "....##....",
    "....##....", "....##....", "....##....", "....##....", "....##....",
};
constexpr LetterBitmap kLetterW{
    "##........##", "##........##", "##........##", "##...##...##", "##...##...##",
    "##..####..##", "##.##..##.##", "####....####", "###......###", "##........##",
};

constexpr int kLetterGap = 2; // pixels between letters

// Pixel colours of a banner: index by pixel row, then pixel column.
struct Banner {
    // The shadow of the lowest letter row falls on pixel row 10. Twelve rows make the count even,
    // so each pixel row has a partner when DrawBanner takes them in pairs, giving six text rows.
    static constexpr int kHeight = kLetterHeight + 2; // one spare pixel row for the shadow
    // The storage is fixed; width tells how many of these columns are in use.
    static constexpr int kWidth = 60;
    std::array<std::array<std::uint8_t, kWidth>, kHeight> pixels{};
    int width = 0;
};

// Lays out the letters with a one-pixel shadow below and to the right.
Banner MakeBanner(std::initializer_list<const LetterBitmap*> letters, Colour ink, Colour shade,
                  Colour paper) {
    Banner banner;
    // The array starts as zeros, which is a colour too. Setting it to paper matters because
    // PutPixelPair recognises an empty pixel by comparing it with paper.
    for (auto& row : banner.pixels)
        row.fill(paper);
    int x = 0;
    for (const LetterBitmap* letter : letters) {
        const int letterWidth = int((*letter)[0].size());
        for (int y = 0; y < kLetterHeight; ++y)
            for (int i = 0; i < letterWidth; ++i)
                if ((*letter)[y][i] == '#' && x + i + 1 < Banner::kWidth) {
                    // The condition above asks for room for the shadow pixel as well, so both
                    // writes stay inside the row; pixels too far right are dropped.
                    banner.pixels[y][x + i] = ink;
                    std::uint8_t& shadow = banner.pixels[y + 1][x + i + 1];
                    // Ink wins over shade in either order: this test leaves ink that is already
                    // there alone, and ink drawn later overwrites the shade.
                    if (shadow != ink) shadow = shade;
                }
        x += letterWidth + kLetterGap;
    }
    // For the four letters x ends at 8 + 10 + 10 + 12 plus four gaps of 2, which is 48. Taking off
    // the last gap and adding the shadow column gives 47.
    banner.width = x - kLetterGap + 1; // + the shadow column
    return banner;
}

// Two stacked pixels in one cell, with the fewest colours the half blocks need.
void PutPixelPair(Screen& screen, int row, int column, Colour top, Colour bottom, Colour paper) {
    // Two equal pixels need no half block: a blank serves when both are paper, a full block
    // otherwise.
    if (top == bottom) {
        if (top == paper)
            PutChar(screen, row, column, kSpace, Attribute(paper, paper));
        else
            PutChar(screen, row, column, kFullBlock, Attribute(top, paper));
    } else if (bottom == paper) {
        // When one half is paper, the other pixel becomes the foreground and paper the background,
        // so the half block chosen here is the one on the coloured pixel's side.
        PutChar(screen, row, column, kUpperHalf, Attribute(top, paper));
    } else if (top == paper) {
        PutChar(screen, row, column, kLowerHalf, Attribute(bottom, paper));
    } else {
        // Neither half is paper, as where yellow ink sits above its black shadow. The top pixel
        // becomes the foreground and the bottom one the background, so the cell shows no paper at
        // all.
        PutChar(screen, row, column, kUpperHalf, Attribute(top, bottom));
    }
}

void DrawBanner(Screen& screen, int row, int column, const Banner& banner, Colour paper) {
    // y counts pixels: rows 0 and 1 go to the first text row, rows 10 and 11 to the sixth. Testing
    // y + 1 keeps the lower pixel of each pair inside the array.
    for (int y = 0; y + 1 < Banner::kHeight; y += 2)
        for (int x = 0; x < banner.width; ++x)
            PutPixelPair(screen, row + y / 2, column + x, Colour(banner.pixels[y][x]),
                         Colour(banner.pixels[y + 1][x]), paper);
}

} // namespace

// ---- Drawing helpers -------------------------------------------------------------------------

void PutChar(Screen& screen, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    if (!InScreen(row, column)) return;
    // The empty arms make the cell forget any line that passed through it. A line drawn here later
    // starts afresh and does not join up with what the character covered.
    screen.cells[row][column] = {character, attribute, {}};
}

void PutText(Screen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
    // There is no wrapping: text that reaches the right edge is cut off by PutChar. The cast keeps
    // codes above 127, such as \xC4, as the byte 196 even where char is signed.
    for (char c : text)
        PutChar(screen, row, column++, std::uint8_t(c), attribute);
}

void PutCentred(Screen& screen, int row, int left, int right, std::string_view text,
                std::uint8_t attribute) {
    // Both ends are inclusive. An odd spare cell goes to the right: " Main menu " has 11
    // characters in a box 38 wide, so 13 cells stay free before it and 14 after. Text wider than
    // the space is not cut and spills over on both sides.
    const int width = right - left + 1;
    PutText(screen, row, left + (width - int(text.size())) / 2, text, attribute);
}

void Fill(Screen& screen, Rect area, std::uint8_t character, std::uint8_t attribute) {
    // Bottom() and Right() are the last row and column inside the area, hence <=. Since it writes
    // through PutChar, a fill also erases line arms, so it belongs before any box on the same
    // cells.
    for (int row = area.top; row <= area.Bottom(); ++row)
        for (int column = area.left; column <= area.Right(); ++column)
            PutChar(screen, row, column, character, attribute);
}

void HorizontalLine(Screen& screen, int row, int left, int right, Line weight,
                    std::uint8_t attribute) {
    // The end cells get only the arm that points into the line. That is what lets a corner come
    // out as a corner, and not as a tee, when a vertical line ends in the same cell.
    for (int column = left; column <= right; ++column)
        AddArms(screen, row, column,
                {Line::None, Line::None, column > left ? weight : Line::None,
                 column < right ? weight : Line::None},
                attribute);
}

void VerticalLine(Screen& screen, int column, int top, int bottom, Line weight,
                  std::uint8_t attribute) {
    // The same scheme turned upright: the top cell has no arm up and the bottom cell none down, so
    // this line can end on a horizontal one and form a tee there.
    for (int row = top; row <= bottom; ++row)
        AddArms(screen, row, column,
                {row > top ? weight : Line::None, row < bottom ? weight : Line::None, Line::None,
                 Line::None},
                attribute);
}

// The four edges overlap in the corner cells, where AddArms combines one horizontal and one
// vertical arm. With double lines across and single ones down, the top left corner has arms down
// and right and becomes 213. The inside is left untouched, so callers that want it blank fill it
// first.
void Box(Screen& screen, Rect frame, FrameStyle style, std::uint8_t attribute) {
    HorizontalLine(screen, frame.top, frame.left, frame.Right(), style.across, attribute);
    HorizontalLine(screen, frame.Bottom(), frame.left, frame.Right(), style.across, attribute);
    VerticalLine(screen, frame.left, frame.top, frame.Bottom(), style.down, attribute);
    VerticalLine(screen, frame.Right(), frame.top, frame.Bottom(), style.down, attribute);
}

std::uint8_t BoxGlyph(LineArms arms) {
    // Code page 437 has one weight per direction: both vertical arms alike, both horizontal
    // arms alike. Where they differ the heavier wins.
    const Line vertical = Heavier(arms.up, arms.down);
    const Line horizontal = Heavier(arms.left, arms.right);
    // An arm that is absent stays absent, and one that is present takes the weight of its
    // direction: single up with double down is looked up as double both ways. The weights in
    // cell.arms are not changed by this.
    LineArms want{arms.up == N ? N : vertical, arms.down == N ? N : vertical,
                  arms.left == N ? N : horizontal, arms.right == N ? N : horizontal};
    const int armCount = (want.up != N) + (want.down != N) + (want.left != N) + (want.right != N);
    // A line only one cell long adds no arms at all, so an otherwise empty cell stays blank.
    if (armCount == 0) return kSpace;
    if (armCount == 1) { // a line's end: draw the line through it
        // The first cell of a free-standing single rule has just its right arm. Adding the left
        // one makes it 196, so the rule starts with a full dash.
        if (vertical != N)
            want.up = want.down = vertical;
        else
            want.left = want.right = horizontal;
    }
    // At least two arms are left here, with one weight per direction. That allows a straight line
    // each way in two weights, and nine junctions (four corners, four tees and a cross) in four
    // weight pairs: 4 + 36 = 40, the size of the table.
    for (const BoxGlyphArms& glyph : kBoxGlyphs)
        if (glyph.arms.up == want.up && glyph.arms.down == want.down &&
            glyph.arms.left == want.left && glyph.arms.right == want.right)
            return glyph.code;
    return '+'; // not reached: the table has every combination
}

// ---- The screens -----------------------------------------------------------------------------

Screen BuildTitleScreen() {
    constexpr Colour kPaper = Blue;
    constexpr std::uint8_t kFrame = Attribute(BrightCyan, kPaper);
    constexpr std::uint8_t kText = Attribute(LightGrey, kPaper);
    constexpr std::uint8_t kBright = Attribute(White, kPaper);
    constexpr std::uint8_t kKey = Attribute(Yellow, kPaper);
    // The rows are shared out by hand: banner 2 to 7, subtitle and its rule 9 and 10, legend 11 to
    // 19, notes 21 and 22, with the outer frame on 0 and 24. Moving one part means checking its
    // neighbours.
    constexpr int kBannerRow = 2;
    constexpr int kSubtitleRow = 9;
    // The height of 9 is seven names and two frame rows, so it has to grow if kScreenCount does.
    constexpr Rect kLegend{11, 20, 9, 40};
    constexpr int kKeyColumn = kLegend.left + 3;
    constexpr int kNameColumn = kLegend.left + 14;
    constexpr int kNotesRow = 21;

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kText);
    Box(screen, WholeScreen(), kDoubleFrame, kFrame);
    // Written after the box, so that it replaces part of the top line; the other way round the
    // line would run over the text. The spaces at both ends keep the frame off the letters.
    PutCentred(screen, 0, 0, kLastColumn, " " + NumberText(1) + " ", kBright);

    const Banner banner =
        MakeBanner({&kLetterK, &kLetterV, &kLetterT, &kLetterW}, Yellow, Black, kPaper);
    // The banner is 47 cells wide, so it starts at column (80 - 47) / 2 = 16.
    DrawBanner(screen, kBannerRow, (kColumns - banner.width) / 2, banner, kPaper);

    constexpr std::string_view kSubtitle = "Serial terminal - map screens";
    PutCentred(screen, kSubtitleRow, 0, kLastColumn, kSubtitle, kBright);
    // This repeats the sum PutCentred does for the full row, so the rule sits exactly under the
    // subtitle: 29 characters, columns 25 to 53.
    const int ruleLeft = (kColumns - int(kSubtitle.size())) / 2;
    HorizontalLine(screen, kSubtitleRow + 1, ruleLeft, ruleLeft + int(kSubtitle.size()) - 1,
                   Line::Single, kFrame);

    Box(screen, kLegend, kSingleFrame, kFrame);
    PutCentred(screen, kLegend.top, kLegend.left, kLegend.Right(), " Screens in this file ",
               kBright);
    for (int i = 0; i < kScreenCount; ++i) {
        const int row = kLegend.top + 1 + i;
        PutText(screen, row, kKeyColumn, "ESC M " + std::to_string(i + 1), kKey);
        PutText(screen, row, kNameColumn, kScreenNames[i], kBright);
    }
    // This goes on the row of the first entry, straight after that screen's name, so it follows
    // the name if its length changes.
    PutText(screen, kLegend.top + 1, kNameColumn + int(kScreenNames[0].size()), " (this one)",
            kText);

    PutCentred(screen, kNotesRow, 0, kLastColumn,
               "The host calls a screen up with ESC M n: the bytes 27, 77 and '1' to '7'.", kText);
    PutCentred(screen, kNotesRow + 1, 0, kLastColumn,
               "Each screen: 80 x 25 cells, a character byte and an attribute byte each.", kText);
    return screen;
}

Screen BuildAttributeChartScreen() {
    constexpr std::uint8_t kText = Attribute(LightGrey, Black);
    constexpr std::uint8_t kLabel = Attribute(Yellow, Black);
    constexpr std::array<std::string_view, kColourCount> kColourNames{
        "black",      "blue",           "green",     "cyan",        "red",          "magenta",
        "brown",      "light grey",     "dark grey", "bright blue", "bright green", "bright cyan",
        "bright red", "bright magenta", "yellow",    "white",
    };
    constexpr ChartLayout chart = kAttributeChart;
    constexpr int kCellPadding = 1; // blank cell before the two hex digits and after them
    // The chart uses Row(0) to Row(15), so Row(16) is the first place past it, and the legend
    // starts one row beyond that.
    constexpr int kLegendTop = chart.Row(kHexBase) + 1;
    constexpr int kLegendColumns = 4;
    // Swatch, digit and their gaps take 5 columns and the longest name, "bright magenta", takes
    // 14, which is just 19. Four such columns starting at 3 end at column 78.
    constexpr int kLegendStep = 19;
    constexpr int kLegendLeft = 3;
    constexpr int kDownLabelColumn = 3;

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kText);
    TitleBar(screen, 2, Attribute(White, Blue));
    PutCentred(screen, 1, 0, kLastColumn,
               "Attribute = 16 x background + foreground; each cell shows its own value in hex",
               kText);
    // Each value is two digits wide, so the last chart column ends at Column(15) + 1. The \x1A is
    // code 26, a right arrow in code page 437.
    PutCentred(screen, chart.labelRow - 1, chart.Column(0), chart.Column(kHexBase - 1) + 1,
               "Foreground (low hex digit) \x1A", kLabel);
    constexpr std::string_view kDownLabel = "Background";
    // One letter per chart row: ten letters among sixteen rows start at chart row (16 - 10) / 2 =
    // 3 and end at 12.
    for (int i = 0; i < int(kDownLabel.size()); ++i)
        PutChar(screen, chart.Row((kHexBase - int(kDownLabel.size())) / 2 + i), kDownLabelColumn,
                std::uint8_t(kDownLabel[i]), kLabel);

    // Column(j) is where a value's first digit stands. Adding 1 puts the label above the second
    // digit, which is the foreground it names.
    for (int j = 0; j < kHexBase; ++j)
        PutChar(screen, chart.labelRow, chart.Column(j) + 1, std::uint8_t(HexDigit(j)), kLabel);
    for (int background = 0; background < kHexBase; ++background) {
        const int row = chart.Row(background);
        PutChar(screen, row, chart.labelColumn, std::uint8_t(HexDigit(background)), kLabel);
        for (int foreground = 0; foreground < kHexBase; ++foreground) {
            // Background 1 with foreground 14 gives 1 x 16 + 14 = 30, shown as 1E in yellow on
            // blue. Where both digits match, as in 77, ink and paper are the same colour and the
            // value cannot be seen.
            const int attribute = background * kHexBase + foreground;
            const int column = chart.Column(foreground);
            // The coloured cell is four wide, a blank on either side of the two digits. It must be
            // filled before the digits are written, or it would wipe them out.
            Fill(screen, {row, column - kCellPadding, 1, 2 + 2 * kCellPadding}, kSpace,
                 std::uint8_t(attribute));
            PutText(screen, row, column, Hex2(attribute), std::uint8_t(attribute));
        }
    }

    // Legend: a swatch two cells wide, the colour number and its name.
    for (int colour = 0; colour < kColourCount; ++colour) {
        // Colours run along the rows, four to each: colour 13 lands on the fourth legend row (13 /
        // 4 = 3) at column 3 + 1 x 19 = 22.
        const int row = kLegendTop + colour / kLegendColumns;
        const int column = kLegendLeft + (colour % kLegendColumns) * kLegendStep;
        // Two blanks show only the background, so the foreground given here has no effect on the
        // swatch.
        PutText(screen, row, column, "  ", Attribute(LightGrey, Colour(colour)));
        PutChar(screen, row, column + 3, std::uint8_t(HexDigit(colour)), kLabel);
        PutText(screen, row, column + 5, kColourNames[colour], kText);
    }
    return screen;
}

Screen BuildCharacterChartScreen() {
    constexpr std::uint8_t kText = Attribute(LightGrey, Black);
    constexpr std::uint8_t kLabel = Attribute(Yellow, Black);
    constexpr std::uint8_t kNote = Attribute(White, Black);
    constexpr ChartLayout chart = kCharacterChart;
    constexpr int kNotesLeft = 56;

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kText);
    TitleBar(screen, 3, Attribute(White, Blue));
    PutCentred(screen, 1, 0, kLastColumn,
               "All 256 codes: row = high hex digit, column = low hex digit", kText);

    for (int i = 0; i < kHexBase; ++i) {
        // Rows and columns both stand for one hex digit, so a single loop labels the two axes.
        PutChar(screen, chart.labelRow, chart.Column(i), std::uint8_t(HexDigit(i)), kLabel);
        PutChar(screen, chart.Row(i), chart.labelColumn, std::uint8_t(HexDigit(i)), kLabel);
    }
    // Cells alternate black and blue so each glyph's whole cell, and blank glyphs, can be seen.
    for (int high = 0; high < kHexBase; ++high)
        for (int low = 0; low < kHexBase; ++low) {
            // Code 41 hex has 4 + 1 = 5, which is odd, so its cell is blue and the neighbours on
            // all four sides are black.
            const Colour paper = (high + low) % 2 == 0 ? Black : Blue;
            const std::uint8_t attribute = Attribute(LightGrey, paper);
            const int column = chart.Column(low);
            // The cell starts one column before its glyph and is a whole columnStep wide, so
            // neighbouring cells touch and the two colours form an unbroken board.
            Fill(screen, {chart.Row(high), column - 1, 1, chart.columnStep}, kSpace, attribute);
            // high * 16 + low runs from 0 to 255, so the cast loses nothing. Codes below 32 go
            // into the cell like any other character.
            PutChar(screen, chart.Row(high), column, std::uint8_t(high * kHexBase + low),
                    attribute);
        }

    constexpr std::array<std::string_view, 15> kNotes{
        "Reading the chart:",
        "a code is its row digit",
        "then its column digit,",
        "in hex: row 4, column 1",
        "is 41 hex = 65 = 'A'.",
        "",
        "Blank glyphs:",
        " 00 (0)    null",
        " 20 (32)   space",
        " FF (255)  blank",
        "",
        "In a map screen every",
        "code, 00-1F too, is",
        "shown as its glyph.",
        "",
    };
    PutCentred(screen, chart.Row(kHexBase) + 1, 0, kLastColumn,
               "Cells alternate black and blue to show where each glyph's cell ends.", kText);
    for (int i = 0; i < int(kNotes.size()); ++i) {
        // The test for an empty note has to come first, because back() on an empty string_view is
        // undefined. A final colon is what marks a heading, so a plain note must not end in one.
        const bool heading = !kNotes[i].empty() && kNotes[i].back() == ':';
        PutText(screen, chart.Row(i), kNotesLeft, kNotes[i], heading ? kLabel : kNote);
    }
    return screen;
}

namespace {

// A table of text cells: the frame and header rule double, the other lines single.
struct TableSpec {
    int top;
    int left;
    std::vector<int> columnWidths;                   // inside widths, without the lines
    std::vector<std::vector<std::string_view>> rows; // rows[0] is the header
};

void DrawTable(Screen& screen, const TableSpec& table, std::uint8_t lines, std::uint8_t header,
               std::uint8_t body) {
    // The 1 is the left frame line; each column then adds its inside width and the line on its
    // right. Widths 6, 7, 8 and 11 give 1 + 7 + 8 + 9 + 12 = 37.
    int width = 1;
    for (int w : table.columnWidths)
        width += w + 1;
    // Each row of text has a line above it, and one more line closes the table: four rows make 9.
    const int height = 2 * int(table.rows.size()) + 1;
    const Rect frame{table.top, table.left, height, width};
    Box(screen, frame, kDoubleFrame, lines);
    int column = table.left;
    // The last column is skipped because its right side is the frame itself. Writing j + 1 <
    // size() also copes with an empty list, where size() - 1 would wrap round to a huge number.
    for (std::size_t j = 0; j + 1 < table.columnWidths.size(); ++j) {
        column += table.columnWidths[j] + 1;
        VerticalLine(screen, column, frame.top, frame.Bottom(), Line::Single, lines);
    }
    // The line above row i lies at top + 2 x i. Running from frame to frame lets the ends merge
    // into tees: on the left, the double rule under the header gives 204 and a single one gives
    // 199.
    for (std::size_t i = 1; i < table.rows.size(); ++i)
        HorizontalLine(screen, table.top + 2 * int(i), frame.left, frame.Right(),
                       i == 1 ? Line::Double : Line::Single, lines);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        column = table.left + 1;
        for (std::size_t j = 0; j < table.columnWidths.size(); ++j) {
            // A row may have fewer texts than there are columns; its remaining cells stay blank. A
            // text starts after one blank and is not cut at the cell's edge, so it has to be
            // shorter than the column's width or it runs into the line.
            if (j < table.rows[i].size())
                PutText(screen, table.top + 1 + 2 * int(i), column + 1, table.rows[i][j],
                        i == 0 ? header : body);
            column += table.columnWidths[j] + 1;
        }
    }
}

} // namespace

Screen BuildBoxDrawingScreen() {
    constexpr std::uint8_t kText = Attribute(LightGrey, Black);
    constexpr std::uint8_t kLabel = Attribute(Yellow, Black);
    constexpr std::uint8_t kLines = Attribute(BrightCyan, Black);
    constexpr int kGridTop = 3;
    constexpr int kGridCellWidth = 6;
    constexpr int kGridCellHeight = 2;
    // Two cells and three lines each way make a grid 15 wide and 7 high. With a step of 20 from
    // column 3, the four grids end at column 77.
    constexpr int kGridWidth = 2 * kGridCellWidth + 3;
    constexpr int kGridHeight = 2 * kGridCellHeight + 3;
    constexpr int kGridStep = 20;
    constexpr int kGridLeft = 3;
    struct Sample {
        FrameStyle style;
        std::string_view label;
    };
    constexpr std::array<Sample, 4> kSamples{{
        {kSingleFrame, "Single \xC4 \xB3"},
        {kDoubleFrame, "Double \xCD \xBA"},
        {kDoubleAcrossFrame, "Mixed \xCD \xB3"},
        {kDoubleDownFrame, "Mixed \xC4 \xBA"},
    }};
    constexpr int kTableTop = 13;
    constexpr int kCodesTop = 13;
    constexpr int kCodesLeft = 48;
    constexpr int kCodesPerColumn = 10;
    constexpr int kCodesStep = 7;

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kText);
    TitleBar(screen, 4, Attribute(White, Blue));
    PutCentred(screen, 1, 0, kLastColumn,
               "Codes 179-218: corners, tees and crosses in single, double and mixed lines", kText);

    // A 2 x 2 grid per style: four corners, four tees, a cross and both straight lines.
    for (int i = 0; i < int(kSamples.size()); ++i) {
        const Rect grid{kGridTop, kGridLeft + i * kGridStep, kGridHeight, kGridWidth};
        PutCentred(screen, grid.top - 1, grid.left, grid.Right(), kSamples[i].label, kLabel);
        Box(screen, grid, kSamples[i].style, kLines);
        // The middle lines run right up to the outer ones, so their ends merge into the tees and
        // their crossing into the cross. Double across with single down, for example, gives 216 in
        // the centre.
        HorizontalLine(screen, grid.top + kGridCellHeight + 1, grid.left, grid.Right(),
                       kSamples[i].style.across, kLines);
        VerticalLine(screen, grid.left + kGridCellWidth + 1, grid.top, grid.Bottom(),
                     kSamples[i].style.down, kLines);
    }

    PutText(screen, kTableTop - 2, 2, "A table: double frame, single inside", kLabel);
    // Four rows of text from row 13 reach down to row 21, and the widths take columns 2 to 38,
    // clear of the code list that starts at column 48.
    const TableSpec table{kTableTop,
                          2,
                          {6, 7, 8, 11},
                          {{"Port", "Speed", "Format", "Use"},
                           {"COM1", "9600", "8N1", "Modem"},
                           {"COM2", "19200", "8N1", "Host link"},
                           {"COM3", "2400", "7E1", "Printer"}}};
    DrawTable(screen, table, Attribute(White, Black), Attribute(Yellow, Black), kText);

    PutText(screen, kCodesTop - 2, kCodesLeft, "Every glyph, by code", kLabel);
    for (int code = kFirstBoxGlyph; code <= kLastBoxGlyph; ++code) {
        // Ten codes go in each column: 197 has index 18, so it lands on row 13 + 8 = 21 at column
        // 48 + 7 = 55, with its glyph at 59. The glyphs are written with PutChar, without arms, so
        // no line can alter them by merging.
        const int index = code - kFirstBoxGlyph;
        const int row = kCodesTop + index % kCodesPerColumn;
        const int column = kCodesLeft + (index / kCodesPerColumn) * kCodesStep;
        PutText(screen, row, column, std::to_string(code), kText);
        // Alternate backgrounds keep glyphs that join their neighbours apart.
        PutChar(screen, row, column + 4, std::uint8_t(code),
                Attribute(BrightCyan, index % 2 == 0 ? Black : Blue));
    }
    return screen;
}

Screen BuildBlocksAndShadesScreen() {
    constexpr std::uint8_t kText = Attribute(LightGrey, Black);
    constexpr std::uint8_t kLabel = Attribute(Yellow, Black);
    constexpr std::array<std::uint8_t, 8> kBlocks{kLightShade, kMediumShade, kDarkShade,
                                                  kFullBlock,  kLowerHalf,   kLeftHalf,
                                                  kRightHalf,  kUpperHalf};
    struct Swatch {
        Colour ink;
        Colour paper;
        std::string_view label;
    };
    constexpr std::array<Swatch, 4> kSwatches{{
        {Yellow, Blue, "yellow on blue"},
        {BrightCyan, Black, "cyan on black"},
        {White, Red, "white on red"},
        {BrightGreen, Green, "green on green"},
    }};
    constexpr int kSwatchLeft = 16;
    // Eight swatches, 8 apart and 7 wide, run from column 16 to column 78 with a blank column
    // between them. The labels on the left have columns 1 to 14.
    constexpr int kSwatchStep = 8;
    constexpr int kSwatchWidth = 7;
    constexpr int kSwatchHeight = 2;
    constexpr int kSwatchTop = 3;
    constexpr int kBarLabelRow = 15;
    // 80 / 16 gives 5 cells a colour with nothing left over, so the bars fill the row exactly.
    constexpr int kBarWidth = kColumns / kColourCount;
    constexpr int kGradientLabelRow = 20;
    // Each step from one colour to the next: the old colour, then a quarter, a half and three
    // quarters of the new one.
    constexpr std::array<std::uint8_t, 4> kRamp{kSpace, kLightShade, kMediumShade, kDarkShade};
    // The lists may differ in length, because the loop below works out the number of steps for
    // each one. Each needs at least one colour.
    const std::array<std::vector<Colour>, 3> gradients{{
        {Black, Blue, BrightBlue, BrightCyan, White},
        {Black, Red, BrightRed, Yellow, White},
        {Black, DarkGrey, LightGrey, White},
    }};

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kText);
    TitleBar(screen, 5, Attribute(White, Blue));

    for (int k = 0; k < int(kBlocks.size()); ++k)
        PutText(screen, kSwatchTop - 1, kSwatchLeft + k * kSwatchStep,
                std::to_string(kBlocks[k]) + " " + Hex2(kBlocks[k]), kLabel);
    for (int i = 0; i < int(kSwatches.size()); ++i) {
        // Two rows of swatch and one blank row per colour pair put the tops at rows 3, 6, 9 and
        // 12, which ends just above the colour bars' label.
        const int top = kSwatchTop + i * (kSwatchHeight + 1);
        PutText(screen, top, 1, kSwatches[i].label, kText);
        for (int k = 0; k < int(kBlocks.size()); ++k)
            Fill(screen, {top, kSwatchLeft + k * kSwatchStep, kSwatchHeight, kSwatchWidth},
                 kBlocks[k], Attribute(kSwatches[i].ink, kSwatches[i].paper));
    }

    PutText(screen, kBarLabelRow, 1, "The 16 colours, 0-F", kLabel);
    for (int colour = 0; colour < kColourCount; ++colour) {
        const int left = colour * kBarWidth;
        Fill(screen, {kBarLabelRow + 1, left, 2, kBarWidth}, kFullBlock,
             Attribute(Colour(colour), Black));
        PutCentred(screen, kBarLabelRow + 3, left, left + kBarWidth - 1,
                   std::string(1, HexDigit(colour)), kText);
    }

    PutText(screen, kGradientLabelRow, 1, "Gradients with the shades 176 177 178", kLabel);
    for (int g = 0; g < int(gradients.size()); ++g) {
        const std::vector<Colour>& colours = gradients[g];
        // Four steps lead from each colour to the next, and one more shows the last colour pure:
        // five colours give 4 x 4 + 1 = 17 steps, four colours give 13.
        const int steps = int(kRamp.size()) * (int(colours.size()) - 1) + 1;
        const int row = kGradientLabelRow + 1 + g;
        for (int column = 0; column < kColumns; ++column) {
            // Spreads the steps over the 80 columns by integer division. With 17 steps, column 30
            // gives 510 / 80 = step 6, so from is 1 and shade is 2: in the first gradient, bright
            // blue ink on blue with the medium shade.
            const int step = column * steps / kColumns;
            // The last step, 16 of 17, gives the index of the last colour. It has no successor, so
            // it takes the solid branch below; reading colours[from + 1] there would go past the
            // end.
            const int from = step / int(kRamp.size());
            const int shade = step % int(kRamp.size());
            if (from + 1 == int(colours.size()))
                PutChar(screen, row, column, kSpace, Attribute(colours[from], colours[from]));
            else
                PutChar(screen, row, column, kRamp[shade],
                        Attribute(colours[from + 1], colours[from]));
        }
    }
    return screen;
}

Screen BuildMenuScreen() {
    constexpr std::uint8_t kPaper = Attribute(LightGrey, Blue);
    constexpr std::uint8_t kBar = Attribute(Black, Cyan);
    constexpr std::uint8_t kBarKey = Attribute(Yellow, Cyan);
    constexpr std::uint8_t kFrame = Attribute(Yellow, Blue);
    constexpr std::uint8_t kNumber = Attribute(Yellow, Blue);
    constexpr std::uint8_t kOption = Attribute(White, Blue);
    constexpr std::uint8_t kChosen = Attribute(Black, LightGrey);
    // The 13 rows are counted out: frame, blank, seven options, rule, last option, blank, frame.
    // Another option needs another row here.
    constexpr Rect kMenu{4, 6, 13, 38};
    constexpr Rect kInfo{4, 50, 8, 24};
    constexpr int kChosenOption = 3;
    constexpr int kFirstOptionRow = kMenu.top + 2;
    constexpr int kNumberColumn = kMenu.left + 4;
    constexpr int kOptionColumn = kMenu.left + 8;
    constexpr int kHighlightInset = 2; // the highlight bar stops short of the frame
    constexpr std::string_view kClock = "12:34:56";
    constexpr std::string_view kPrompt = "Select an option (1-8): ";
    // The space after each \xB3 also ends the hex escape, which would otherwise swallow any hex
    // digits that follow it.
    constexpr std::string_view kLineState = "\xB3 Online 00:12 \xB3 9600 8N1 ";
    struct KeyHint {
        std::string_view key;
        std::string_view action;
    };
    constexpr std::array<KeyHint, 3> kHints{{{"F1", "Help"}, {"Esc", "Back"}, {"Enter", "Select"}}};
    constexpr std::array<std::string_view, 8> kOptions{
        "Read new messages", "Post a message", "File library",     "Download a file",
        "Upload a file",     "Bulletins",      "Account settings", "Log off",
    };

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kPaper);
    TitleBar(screen, 6, kBar);
    PutText(screen, 0, 1, "HOST SERVICE", kBarKey);
    // TitleBar has just filled row 0, so the clock has to come after it. It takes columns 71 to 78
    // and leaves the last cell blank.
    PutText(screen, 0, kLastColumn - int(kClock.size()), kClock, kBar);

    Fill(screen, kMenu, kSpace, kPaper);
    Box(screen, kMenu, kDoubleFrame, kFrame);
    Shadow(screen, kMenu);
    PutCentred(screen, kMenu.top, kMenu.left, kMenu.Right(), " Main menu ", kOption);
    const int lastOption = int(kOptions.size()) - 1;
    for (int i = 0; i < int(kOptions.size()); ++i) {
        // The last option stands apart, below a rule.
        const int row = kFirstOptionRow + i + (i == lastOption ? 1 : 0);
        // The highlight is filled before the number and the name are written, or it would blank
        // them. It covers columns 8 to 41, so the frame at 6 and 43 keeps its glyphs and its arms.
        const bool chosen = i + 1 == kChosenOption;
        if (chosen)
            Fill(screen, {row, kMenu.left + kHighlightInset, 1, kMenu.width - 2 * kHighlightInset},
                 kSpace, kChosen);
        PutText(screen, row, kNumberColumn, std::to_string(i + 1), chosen ? kChosen : kNumber);
        PutText(screen, row, kOptionColumn, kOptions[i], chosen ? kChosen : kOption);
    }
    // The last option has index 7, so this is row 6 + 7 = 13, left free by the extra row added
    // above; that option itself is on row 14. The rule reaches both sides of the double frame and
    // joins it with the tees 199 and 182.
    HorizontalLine(screen, kFirstOptionRow + lastOption, kMenu.left, kMenu.Right(), Line::Single,
                   kFrame);

    // This box starts at column 50 and the menu's shadow ends at 45, so the fill does not wipe the
    // shadow away.
    Fill(screen, kInfo, kSpace, kPaper);
    Box(screen, kInfo, kSingleFrame, Attribute(BrightCyan, Blue));
    Shadow(screen, kInfo);
    PutCentred(screen, kInfo.top, kInfo.left, kInfo.Right(), " Caller ", kOption);
    constexpr std::array<std::string_view, 5> kInfoLines{
        "Name:      GUEST", "Time left: 42 min",   "Messages:  3 new",
        "Files:     128",   "Speed:     9600 bps",
    };
    for (int i = 0; i < int(kInfoLines.size()); ++i)
        PutText(screen, kInfo.top + 1 + i, kInfo.left + 2, kInfoLines[i], kOption);

    // The menu ends on row 16 and its shadow takes row 17, so the prompt goes on row 19 with a
    // blank row above it.
    const int promptRow = kMenu.Bottom() + 3;
    PutText(screen, promptRow, kMenu.left, kPrompt, kOption);
    // The prompt ends in a space, so the underscore stands one cell clear of the colon.
    PutChar(screen, promptRow, kMenu.left + int(kPrompt.size()), '_', kNumber);

    // The status line: key hints on the left, the line's state on the right.
    Fill(screen, {kLastRow, 0, 1, kColumns}, kSpace, kBar);
    // column moves along by the length of each text, plus 1 after a key and 2 after an action: F1
    // at 1, Help at 4, Esc at 10, Back at 14, Enter at 20, Select at 26.
    int column = 1;
    for (const KeyHint& hint : kHints) {
        PutText(screen, kLastRow, column, hint.key, kBarKey);
        column += int(hint.key.size()) + 1;
        PutText(screen, kLastRow, column, hint.action, kBar);
        column += int(hint.action.size()) + 2;
    }
    // Aligned to the right by its length: 26 characters start at column 54, and the space at its
    // end keeps the last column blank.
    PutText(screen, kLastRow, kColumns - int(kLineState.size()), kLineState, kBar);
    return screen;
}

Screen BuildTestPatternScreen() {
    constexpr std::uint8_t kBorder = Attribute(BrightGreen, Black);
    constexpr std::uint8_t kCorner = Attribute(White, BrightRed);
    constexpr std::uint8_t kUnits = Attribute(LightGrey, Black);
    constexpr std::uint8_t kTens = Attribute(Yellow, Black);
    constexpr std::uint8_t kText = Attribute(White, Black);
    constexpr int kCornerArm = 3; // cells of each edge, from the corner, in the corner colour
    constexpr int kTensRow = 1;   // the column ruler, counting columns from 1
    constexpr int kUnitsRow = 2;
    constexpr int kFirstNumberedRow = 3; // row numbers below the ruler, counting rows from 1
    constexpr int kDecade = 10;
    constexpr int kStandOutEvery = 5; // rows whose number stands out
    // Nine rows hold the frame, the title, a blank row and five lines of text, so another line
    // needs a taller box.
    constexpr Rect kNote{8, 12, 9, 56};

    Screen screen;
    Fill(screen, WholeScreen(), kSpace, kUnits);
    Box(screen, WholeScreen(), kDoubleFrame, kBorder);
    // Corner markers: each corner and the first cells of its two edges.
    for (int row : {0, kLastRow})
        for (int column : {0, kLastColumn}) {
            // The steps lead inwards from whichever corner this is, so the direct indexing below
            // stays on the screen: from column 79, three steps reach 76.
            const int across = column == 0 ? 1 : -1;
            const int down = row == 0 ? 1 : -1;
            for (int i = 0; i <= kCornerArm; ++i) {
                // Only the attribute is set, so the frame's glyphs stay. This must come after Box,
                // whose lines would put the border colour back.
                screen.cells[row][column + across * i].attribute = kCorner;
                screen.cells[row + down * i][column].attribute = kCorner;
            }
        }

    // Columns 0 and 79 belong to the border, so the ruler shows the numbers 2 to 79.
    for (int column = 1; column < kLastColumn; ++column) {
        const int number = column + 1;
        // Index 19 is column 20: the upper row shows '2' and the lower one '0', both yellow.
        // Between the tens the upper row has only dots.
        const bool decade = number % kDecade == 0;
        PutChar(screen, kTensRow, column,
                decade ? std::uint8_t('0' + number / kDecade % kDecade) : kMiddleDot, kTens);
        PutChar(screen, kUnitsRow, column, std::uint8_t('0' + number % kDecade),
                decade ? kTens : kUnits);
    }
    // Row numbers down both sides, every fifth one standing out.
    constexpr int kNumberWidth = 2;
    // The border and the two ruler rows take the first three rows, so the numbers here run from 4
    // to 24.
    for (int row = kFirstNumberedRow; row < kLastRow; ++row) {
        const int number = row + 1;
        // The blank keeps one-digit numbers aligned with two-digit ones. The copy on the right
        // takes columns 77 and 78, just inside the border.
        const std::string text = (number < kDecade ? " " : "") + std::to_string(number);
        const std::uint8_t attribute = number % kStandOutEvery == 0 ? kTens : kUnits;
        PutText(screen, row, 1, text, attribute);
        PutText(screen, row, kLastColumn - kNumberWidth, text, attribute);
    }

    // The fill clears the ruler's row numbers nowhere, as it stays within columns 12 to 67, but it
    // does erase arms, so the box has to be drawn after it.
    Fill(screen, kNote, kSpace, kText);
    Box(screen, kNote, kSingleFrame, kBorder);
    PutCentred(screen, kNote.top + 1, kNote.left, kNote.Right(), TitleText(7), kTens);
    constexpr std::array<std::string_view, 5> kLines{
        "The border runs along the very edges of the screen:",
        "rows 1 and 25, columns 1 and 80. If a corner marker",
        "or part of the border is missing, the window is not",
        "showing all 80 x 25 cells.",
        "Rows and columns count from 1, as in ESC[row;colH.",
    };
    for (int i = 0; i < int(kLines.size()); ++i)
        PutText(screen, kNote.top + 3 + i, kNote.left + 2, kLines[i], kText);
    return screen;
}

// Position i holds screen i + 1. The builders pass their own numbers to the titles as constants,
// so changing the order here means changing those numbers and kScreenNames as well.
std::array<Screen, kScreenCount> BuildScreens() {
    return {BuildTitleScreen(),      BuildAttributeChartScreen(),  BuildCharacterChartScreen(),
            BuildBoxDrawingScreen(), BuildBlocksAndShadesScreen(), BuildMenuScreen(),
            BuildTestPatternScreen()};
}

std::vector<std::uint8_t> Serialise(const std::array<Screen, kScreenCount>& screens) {
    std::vector<std::uint8_t> bytes;
    // Reserving only saves reallocations; the length comes from the loops: 7 x 25 x 80 x 2 = 28000
    // bytes.
    bytes.reserve(kFileBytes);
    for (const Screen& screen : screens)
        for (const auto& row : screen.cells)
            for (const Cell& cell : row) {
                // There is no header or separator, so a cell is found by position alone: screen n,
                // row r, column c starts at byte 2 x ((n - 1) x 2000 + r x 80 + c). Screen 2, row
                // 1, column 0 is at 4160. The character must come before the attribute.
                bytes.push_back(cell.character);
                bytes.push_back(cell.attribute);
            }
    return bytes;
}

std::vector<std::uint8_t> BuildMapFile() {
    return Serialise(BuildScreens());
}

} // namespace MapFile
