// The map file's seven demonstration screens, checked in the bytes the file
// holds.
#include "MapFileScreens.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {
using namespace MapFile;

// Each test gets its own freshly built file, and reads it by byte offset only. That way the tests
// check the layout a reader of the file depends on, not the structures the builder works with.
class MapFileBytes : public ::testing::Test {
protected:
    const std::vector<std::uint8_t> bytes = BuildMapFile();

    // Offsets as the terminal reads the file: screens, then rows, then cells of
    // two bytes.
    std::size_t Offset(int screen, int row, int column) const {
        // Screens count from 1 here, rows and columns from 0. Screen 2, row 1, column 3 lies at
        // 4000 + 160 + 6 = 4166.
        return std::size_t(screen - 1) * kScreenBytes + std::size_t(row) * kColumns * kCellBytes +
               std::size_t(column) * kCellBytes;
    }
    std::uint8_t Char(int screen, int row, int column) const {
        // at() throws when the offset is past the end, so a file that is too short fails the test
        // instead of reading stray memory.
        return bytes.at(Offset(screen, row, column));
    }
    std::uint8_t Attr(int screen, int row, int column) const {
        // The attribute is the second byte of a cell, right behind its character.
        return bytes.at(Offset(screen, row, column) + 1);
    }
    std::string RowText(int screen, int row) const {
        std::string text;
        // One char is added per column, so a position found in the text is also the screen column.
        // The attribute chart test relies on this.
        for (int column = 0; column < kColumns; ++column)
            text += char(Char(screen, row, column));
        return text;
    }
};

TEST_F(MapFileBytes, IsExactlySevenScreensOf4000Bytes) {
    // 7 screens * 25 rows * 80 columns * 2 bytes = 28000. The number is written out so that a
    // changed constant cannot change the expectation with it.
    EXPECT_EQ(bytes.size(), 28000u);
}

TEST(MapFileSerialise, ScreensThenRowsThenCharacterAndAttribute) {
    // Each cell is given a value that tells its own place: the character holds screen and row, the
    // attribute the column. The largest are 6 * 25 + 24 = 174 and 79, so both fit a byte and no
    // two cells are alike. Any swap of screens, rows, columns or the two bytes then shows.
    std::array<Screen, kScreenCount> screens{};
    for (int s = 0; s < kScreenCount; ++s)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                screens[s].cells[r][c] = {std::uint8_t(s * kRows + r), std::uint8_t(c)};
    const std::vector<std::uint8_t> bytes = Serialise(screens);
    ASSERT_EQ(bytes.size(), kFileBytes);
    for (int s = 0; s < kScreenCount; ++s)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // The strides 4000 and 160 are plain numbers, so this fails if the layout
                // constants drift from the file format.
                const std::size_t offset = std::size_t(s) * 4000 + std::size_t(r) * 160 + 2 * c;
                ASSERT_EQ(bytes[offset], s * kRows + r) << s << " " << r << " " << c;
                ASSERT_EQ(bytes[offset + 1], c) << s << " " << r << " " << c;
            }
}

TEST_F(MapFileBytes, EachScreenNamesItsOwnNumberOnlyOnce) {
    for (int screen = 1; screen <= kScreenCount; ++screen) {
        for (int named = 1; named <= kScreenCount; ++named) {
            const std::string title = "Map screen " + std::to_string(named) + " of 7";
            // Rows are counted, not occurrences, and each row is searched by itself, so a title
            // has to stand whole within one row.
            int rows = 0;
            for (int row = 0; row < kRows; ++row)
                rows += RowText(screen, row).find(title) != std::string::npos;
            EXPECT_EQ(rows, named == screen ? 1 : 0) << "screen " << screen << ": " << title;
        }
    }
}

TEST_F(MapFileBytes, AttributeChartShowsEachAttributeInItsOwnColours) {
    constexpr int kScreen = 2;
    const ChartLayout& chart = kAttributeChart;
    // The chart has one row per background and one column per foreground. Attribute 0x1E is
    // background 1, foreground 14. This one case is spelled out in literals before the loop works
    // out all 256.
    const int row = chart.Row(0x1);
    const int column = chart.Column(0xE);
    // An entry takes two cells, one for each hex digit, and both must carry the attribute they
    // name.
    EXPECT_EQ(RowText(kScreen, row).substr(column, 2), "1E");
    EXPECT_EQ(Attr(kScreen, row, column), 0x1E);
    EXPECT_EQ(Attr(kScreen, row, column + 1), 0x1E);

    const char* hex = "0123456789ABCDEF";
    for (int background = 0; background < 16; ++background)
        for (int foreground = 0; foreground < 16; ++foreground) {
            // The background is the high four bits: 1 * 16 + 14 = 30 = 0x1E.
            const int attribute = background * 16 + foreground;
            const int r = chart.Row(background);
            const int c = chart.Column(foreground);
            // ASSERT stops at the first wrong cell, since a chart shifted by one place would
            // otherwise report hundreds of failures.
            ASSERT_EQ(Char(kScreen, r, c), hex[background]) << attribute;
            ASSERT_EQ(Char(kScreen, r, c + 1), hex[foreground]) << attribute;
            ASSERT_EQ(Attr(kScreen, r, c), attribute);
            ASSERT_EQ(Attr(kScreen, r, c + 1), attribute);
        }
}

TEST_F(MapFileBytes, CharacterChartPutsEveryCodeWhereItsLabelsSay) {
    constexpr int kScreen = 3;
    const ChartLayout& chart = kCharacterChart;
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        // The labels are checked through the same Row and Column functions as the glyphs below, so
        // a label and the codes it stands for cannot drift apart unnoticed.
        EXPECT_EQ(Char(kScreen, chart.labelRow, chart.Column(i)), hex[i]) << "column label " << i;
        EXPECT_EQ(Char(kScreen, chart.Row(i), chart.labelColumn), hex[i]) << "row label " << i;
    }
    for (int high = 0; high < 16; ++high)
        for (int low = 0; low < 16; ++low) {
            const int row = chart.Row(high);
            const int column = chart.Column(low);
            // The cell holds the raw code, control codes and 0 included: high 4 and low 1 give 65,
            // the letter A.
            ASSERT_EQ(Char(kScreen, row, column), high * 16 + low);
            const std::uint8_t attribute = Attr(kScreen, row, column);
            // Equal foreground and background would draw the glyph invisibly, although its code is
            // in the file.
            EXPECT_NE(attribute & 0xF, attribute >> 4) << "glyph " << high * 16 + low << " visible";
        }
}

TEST_F(MapFileBytes, TestPatternBorderRunsAlongAllFourEdges) {
    constexpr int kScreen = 7;
    auto expectBorder = [&](int row, int column) {
        const std::uint8_t c = Char(kScreen, row, column);
        // 179 to 218 is the run of line-drawing glyphs in code page 437. Which of them stands at
        // an edge is left open, because inner lines may join the border there.
        EXPECT_TRUE(c >= 179 && c <= 218) << "row " << row << " column " << column;
        const std::uint8_t attribute = Attr(kScreen, row, column);
        EXPECT_NE(attribute & 0xF, attribute >> 4) << "row " << row << " column " << column;
    };
    for (int column = 0; column < kColumns; ++column) {
        expectBorder(0, column);
        expectBorder(kRows - 1, column);
    }
    for (int row = 0; row < kRows; ++row) {
        expectBorder(row, 0);
        expectBorder(row, kColumns - 1);
    }
    // The corners are the one place where the exact glyph is fixed: ╔ ╗ ╚ ╝ of a double frame.
    EXPECT_EQ(Char(kScreen, 0, 0), 201);
    EXPECT_EQ(Char(kScreen, 0, 79), 187);
    EXPECT_EQ(Char(kScreen, 24, 0), 200);
    EXPECT_EQ(Char(kScreen, 24, 79), 188);
}

TEST(MapFileBoxGlyph, EveryLineGlyphHasExactlyOneSetOfArms) {
    std::multiset<int> glyphs;
    for (Line vertical : {Line::Single, Line::Double})
        for (Line horizontal : {Line::Single, Line::Double})
            for (int arms = 0; arms < 16; ++arms) {
                // Each bit of arms switches one arm on, so 0 to 15 runs through every combination.
                const bool up = arms & 1, down = arms & 2, left = arms & 4, right = arms & 8;
                // A blank or a lone arm is left out because a lone arm is drawn with the glyph of
                // the straight line, which would then be counted twice.
                if (up + down + left + right < 2) continue;
                // Straight lines do not depend on the other direction's weight.
                if (!left && !right && horizontal == Line::Double) continue;
                // Same rule for a purely horizontal line. What remains is 9 joined shapes in 4
                // weight pairs plus 2 straight shapes in 2 weights: 36 + 4 = 40 glyphs.
                if (!up && !down && vertical == Line::Double) continue;
                // The arms are passed in the order up, down, left, right.
                glyphs.insert(
                    BoxGlyph({up ? vertical : Line::None, down ? vertical : Line::None,
                              left ? horizontal : Line::None, right ? horizontal : Line::None}));
            }
    std::set<int> expected;
    for (int code = 179; code <= 218; ++code)
        expected.insert(code);
    // The multiset keeps duplicates, so comparing sizes catches two arm sets that share a glyph.
    // The set comparison then shows that the 40 codes are the right ones.
    EXPECT_EQ(glyphs.size(), expected.size());
    EXPECT_EQ(std::set<int>(glyphs.begin(), glyphs.end()), expected);
}

TEST(MapFileBoxGlyph, LoneArmsAndUnevenWeights) {
    EXPECT_EQ(BoxGlyph({}), ' ');
    EXPECT_EQ(BoxGlyph({Line::Single, Line::None, Line::None, Line::None}), 179);
    EXPECT_EQ(BoxGlyph({Line::None, Line::None, Line::Double, Line::None}), 205);
    EXPECT_EQ(BoxGlyph({Line::Single, Line::Double, Line::None, Line::None}), 186)
        << "the heavier weight wins";
    // The right arm is single but the left one is double, so the whole horizontal counts as
    // double: ╪.
    EXPECT_EQ(BoxGlyph({Line::Single, Line::Single, Line::Double, Line::Single}), 216)
        << "the heavier weight wins";
}

TEST(MapFileLineDrawing, LineEndsJoinLinesDrawnLater) {
    Screen screen;
    // The arguments are row, first column, last column. VerticalLine takes column, first row, last
    // row, so the first two numbers change meaning between the calls.
    HorizontalLine(screen, 3, 5, 9, Line::Single, 0x07);
    EXPECT_EQ(screen.cells[3][5].character, 196) << "a lone end is drawn straight";
    VerticalLine(screen, 5, 3, 8, Line::Double, 0x07);
    VerticalLine(screen, 9, 0, 3, Line::Single, 0x07);
    // The cell remembers its arms: a single one to the right from the first line, a double one
    // down from the second.
    EXPECT_EQ(screen.cells[3][5].character, 214); // ╓
    EXPECT_EQ(screen.cells[3][9].character, 217); // ┘
    PutText(screen, 3, 9, "x", 0x07);
    VerticalLine(screen, 9, 3, 4, Line::Single, 0x07);
    // Had the text left the old arms in place, left and up would join the new arm down and give ┤
    // (180).
    EXPECT_EQ(screen.cells[3][9].character, 179) << "text replaces the lines under it";
}

TEST(MapFileLineDrawing, CrossingAndTouchingLinesJoin) {
    Screen screen;
    // The rectangle is top, left, height, width: rows 2 to 6 and columns 10 to 18. The lines below
    // start and end exactly on that frame, which makes them join it.
    Box(screen, {2, 10, 5, 9}, kDoubleFrame, 0x07);
    HorizontalLine(screen, 4, 10, 18, Line::Single, 0x07);
    VerticalLine(screen, 14, 2, 6, Line::Single, 0x07);
    EXPECT_EQ(screen.cells[2][10].character, 201); // ╔
    EXPECT_EQ(screen.cells[2][14].character, 209); // ╤
    EXPECT_EQ(screen.cells[4][10].character, 199); // ╟
    EXPECT_EQ(screen.cells[4][14].character, 197); // ┼
    EXPECT_EQ(screen.cells[4][18].character, 182); // ╢
    EXPECT_EQ(screen.cells[6][14].character, 207); // ╧
    EXPECT_EQ(screen.cells[6][18].character, 188); // ╝
}

TEST(MapFileDrawing, ClipsAtTheScreenEdges) {
    Screen screen;
    // The last two columns take "ab"; "c" has no column left.
    PutText(screen, 0, kColumns - 2, "abc", 0x1F);
    PutText(screen, -1, 0, "x", 0x1F);
    // The fill covers rows 24 to 27 and columns -3 to 1, of which only columns 0 and 1 of the last
    // row are on the screen. The part off the left edge must not shift the rest to the right, so
    // column 2 stays blank.
    Fill(screen, {kRows - 1, -3, 4, 5}, '#', 0x2E);
    EXPECT_EQ(screen.cells[0][kColumns - 2].character, 'a');
    EXPECT_EQ(screen.cells[0][kColumns - 1].character, 'b');
    EXPECT_EQ(screen.cells[kRows - 1][0].character, '#');
    EXPECT_EQ(screen.cells[kRows - 1][1].character, '#');
    EXPECT_EQ(screen.cells[kRows - 1][2].character, ' ');
}

} // namespace
