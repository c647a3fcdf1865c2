// The escape interpreter: bytes in, screen, colours, cursor and replies out.
#include "TerminalFixture.h"
#include <cstring>

namespace {

// One case: bytes fed from a given start, then what must hold. Fields left at -1 (or empty)
// are not checked.
struct AnsiCase {
    // The defaults let a row stop after the last value it cares about. Positions are given column
    // first and count from 0, the reverse of the escape sequence: ESC [10;20H is expected as 19,
    // 9.
    AnsiCase(const char* name_, std::string input_, int column_ = -1, int row_ = -1,
             int foreground_ = -1, int background_ = -1, std::string row0_ = "",
             std::string reply_ = "", int startColumn_ = 0, int startRow_ = 0)
        : name(name_), input(std::move(input_)), column(column_), row(row_),
          foreground(foreground_), background(background_), row0(std::move(row0_)),
          reply(std::move(reply_)), startColumn(startColumn_), startRow(startRow_) {}
    const char* name;
    std::string input;
    // The mark for "not checked" is -1 because 0 is a real column, row and colour.
    int column; // cursor afterwards
    int row;
    int foreground;
    int background;
    std::string row0;  // text of row 0, trailing blanks cut
    // Compared in every case, so an empty string demands that nothing was sent.
    std::string reply; // bytes sent on the line
    // May be 80, one past the last cell. The cursor report then gives column 81, and a move right
    // by 0 brings the cursor back to 79.
    int startColumn;
    int startRow;
};
void PrintTo(const AnsiCase& c, std::ostream* out) {
    *out << c.name;
}

// Every case starts from a screen whose row 0 is "0123456789", cursor at the start position.
class AnsiCases : public TerminalFixture, public ::testing::WithParamInterface<AnsiCase> {
protected:
    void Start(const AnsiCase& c) {
        // Digits make each column recognisable: after an erase from column 4, row 0 must read
        // 0123.
        Write("0123456789");
        window.GotoXY(std::int16_t(c.startColumn), std::int16_t(c.startRow));
        // Empties the record of sent bytes, so that Check sees just the replies to the case's own
        // input.
        line.TakeSent();
    }
    void Check(const AnsiCase& c) {
        if (c.column >= 0) {
            EXPECT_EQ(window.CurX, c.column) << "column";
        }
        if (c.row >= 0) {
            EXPECT_EQ(window.CurY, c.row) << "row";
        }
        if (c.foreground >= 0) {
            EXPECT_EQ(window.Foreground, c.foreground) << "foreground";
        }
        if (c.background >= 0) {
            EXPECT_EQ(window.Background, c.background) << "background";
        }
        // Holds after any input: TextAttr is the packed form of the two colours, so a sequence
        // that changes one of them without repacking fails here, whatever its case was about.
        EXPECT_EQ(window.TextAttr, TAnsiWindow::MakeAttr(window.Foreground, window.Background));
        if (!c.row0.empty()) {
            EXPECT_EQ(Text(0), c.row0) << "row 0";
        }
        EXPECT_EQ(line.TakeSent(), c.reply) << "reply";
    }
};

TEST_P(AnsiCases, InOneCall) {
    const AnsiCase& c = GetParam();
    Start(c);
    Feed(c.input);
    Check(c);
}

// The same bytes cut in two at every place, fed in two calls: the same outcome.
TEST_P(AnsiCases, SplitAcrossTwoCalls) {
    const AnsiCase& c = GetParam();
    // Both parts are always non-empty. The eight bytes of CupRowColumn give seven cuts, among them
    // one inside the number 10, so a half-read parameter has to survive between calls.
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // Each cut needs a fresh terminal, or colours, saved positions and text from the previous
        // round would leak into this one.
        window.ResetTerminal();
        Start(c);
        Feed(c.input.substr(0, cut));
        Feed(c.input.substr(cut));
        Check(c);
    }
}

const std::string E = "\x1b";

// Bold adds 8 to the foreground (red 4 becomes 12) and blink adds 8 to the background (blue 1
// becomes 9). Reverse swaps the colours again at each rendition sequence while it is on: ESC [7m
// turns 7 on 0 into 0 on 7, then ESC [31m sets 4 on 7 and swaps to 7 on 4. A three-digit number is
// shown as text, and a move still runs with its default: ESC [100A draws six glyphs, from column
// 10 to 16, then goes up one row.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiCases,
    ::testing::Values(
        // Cursor position.
        AnsiCase{"CupRowColumn", E + "[10;20H", 19, 9},
        AnsiCase{"CupHomeEmpty", E + "[H", 0, 0, -1, -1, "", "", 30, 10},
        AnsiCase{"CupHomeSemicolon", E + "[;H", 0, 0, -1, -1, "", "", 30, 10},
        AnsiCase{"CupHomeZeros", E + "[0;0H", 0, 0, -1, -1, "", "", 30, 10},
        AnsiCase{"CupColumnOnly", E + "[;5H", 4, 0, -1, -1, "", "", 30, 10},
        AnsiCase{"CupRowOnly", E + "[5H", 0, 4}, AnsiCase{"CupLeadingZeros", E + "[05;07f", 6, 4},
        AnsiCase{"CupRowBeyondIgnored", E + "[26;1H", 30, 10, -1, -1, "", "", 30, 10},
        AnsiCase{"CupColumnBeyondIgnored", E + "[1;81H", 30, 10, -1, -1, "", "", 30, 10},
        AnsiCase{"CupLastCell", E + "[25;80H", 79, 24},
        // Relative moves.
        AnsiCase{"UpClampsAtTop", E + "[5A", 3, 0, -1, -1, "", "", 3, 2},
        AnsiCase{"UpZeroStays", E + "[0A", 3, 2, -1, -1, "", "", 3, 2},
        AnsiCase{"UpDefaultOne", E + "[A", 3, 1, -1, -1, "", "", 3, 2},
        AnsiCase{"DownClamps", E + "[99B", 3, 24, -1, -1, "", "", 3, 2},
        AnsiCase{"RightClamps", E + "[99C", 79, 2, -1, -1, "", "", 3, 2},
        AnsiCase{"RightZeroFrom80", E + "[0C", 79, 2, -1, -1, "", "", 80, 2},
        AnsiCase{"LeftClamps", E + "[9D", 0, 2, -1, -1, "", "", 3, 2},
        AnsiCase{"LeftTwo", E + "[2D", 1, 2, -1, -1, "", "", 3, 2},
        // Rendition.
        AnsiCase{"BoldRed", E + "[1;31m", -1, -1, 12, 0},
        AnsiCase{"BlinkBlueBackground", E + "[5;44m", -1, -1, 7, 9},
        AnsiCase{"ResetAll", E + "[1;5;7;32m" + E + "[0m", -1, -1, 7, 0},
        AnsiCase{"EmptyResetsNothing", E + "[32;41m" + E + "[m", -1, -1, 2, 4},
        AnsiCase{"BoldStaysForLaterColour", E + "[1m" + E + "[32m", -1, -1, 10, 0},
        AnsiCase{"ReverseSwaps", E + "[7m", -1, -1, 0, 7},
        AnsiCase{"ReverseAgainOnEachSequence", E + "[7m" + E + "[31m", -1, -1, 7, 4},
        AnsiCase{"ReverseEmptySwapsBack", E + "[7m" + E + "[m", -1, -1, 7, 0},
        AnsiCase{"UnknownCodesIgnored", E + "[2;38;49;99m", -1, -1, 7, 0},
        AnsiCase{"AllColours", E + "[37;40m" + E + "[33;46m", -1, -1, 6, 3},
        // Erase.
        AnsiCase{"EraseDisplayHomes", E + "[2J", 0, 0, -1, -1, "", "", 5, 5},
        AnsiCase{"EraseDisplayNoParamDoesNothing", E + "[J", 5, 0, -1, -1, "0123456789", "", 5},
        AnsiCase{"EraseDisplay3DoesNothing", E + "[3J", 5, 0, -1, -1, "0123456789", "", 5},
        AnsiCase{"EraseDisplayFromCursorRow", E + "[0J", 5, 0, -1, -1, "", "", 5},
        AnsiCase{"EraseLine", E + "[K", 4, 0, -1, -1, "0123", "", 4},
        AnsiCase{"EraseLine1ActsAs0", E + "[1K", 4, 0, -1, -1, "0123", "", 4},
        AnsiCase{"EraseLine2ActsAs0", E + "[2K", 4, 0, -1, -1, "0123", "", 4},
        // Reports and private sequences.
        AnsiCase{"CursorReport", E + "[6n", 0, 3, -1, -1, "", E + "[04;01R", 0, 3},
        AnsiCase{"CursorReportAt80", E + "[6n", 80, 24, -1, -1, "", E + "[25;81R", 80, 24},
        AnsiCase{"OtherStatusIsText", E + "[5n", 14, 0, -1, -1, "0123456789" + E + "[5n", "", 10},
        AnsiCase{"StatusWithoutParamIsText", E + "[n", 13, 0, -1, -1, "0123456789" + E + "[n", "",
                 10},
        AnsiCase{"Identification", E + "\xff", 10, 0, -1, -1, "0123456789",
                 std::string(reinterpret_cast<const char*>(IdentificationAnswer.data()), 2), 10},
        AnsiCase{"EscQSwallowed", E + "Qx", 11, 0, -1, -1, "0123456789x", "", 10},
        AnsiCase{"SaveRestore", E + "[s" + E + "[20;30H" + E + "[u", 4, 2, -1, -1, "", "", 4, 2},
        AnsiCase{"RestoreOnlyOnce", E + "[s" + E + "[u" + E + "[20;30H" + E + "[u", 29, 19, -1, -1,
                 "", "", 4, 2},
        AnsiCase{"RestoreWithoutSave", E + "[u", 4, 2, -1, -1, "", "", 4, 2},
        AnsiCase{"MapFinalLetterActsAsCsi", E + "MH", 0, 0, -1, -1, "", "", 30, 10},
        // Text fallbacks.
        AnsiCase{"UnknownAfterEsc", E + "x", 12, 0, -1, -1, "0123456789" + E + "x", "", 10},
        AnsiCase{"BracketInsideSequence", E + "[[", 13, 0, -1, -1, "0123456789" + E + "[[", "", 10},
        AnsiCase{"MapDigitOutOfRange", E + "M8", 13, 0, -1, -1, "0123456789" + E + "M8", "", 10},
        AnsiCase{"MapSemicolon", E + "M;", 13, 0, -1, -1, "0123456789" + E + "M;", "", 10},
        AnsiCase{"NonSequenceByte", E + "[12x", 15, 0, -1, -1, "0123456789" + E + "[12x", "", 10},
        AnsiCase{"EscEscThenBracketIsText", E + E + "[", 13, 0, -1, -1, "0123456789" + E + E + "[",
                 "", 10},
        AnsiCase{"ThreeDigitsShownThenDefault", E + "[100A", 16, 1, -1, -1, "", "", 10, 2},
        AnsiCase{"ThreeDigitColourShown", E + "[1m" + E + "[123m", 16, 0, 15, 0,
                 "0123456789" + E + "[123m", "", 10},
        AnsiCase{"ThreeDigitStatusShownOnce", E + "[123n", 16, 0, -1, -1,
                 "0123456789" + E + "[123n", "", 10},
        AnsiCase{"CarriageReturnInsideSequence", E + "[1\r", 0, 0, -1, -1, "012" + E + "[16789", "",
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

// For what a table row cannot express: checks on the pending buffer, the stored screens, the
// host's call log and direct calls to the window's methods.
class InterpreterTest : public TerminalFixture {};

TEST_F(InterpreterTest, OverLongSequenceTurnsIntoText) {
    // With ESC and [ these make 50 bytes, the most that stay pending. The next byte, though a
    // valid digit, turns all 51 into glyphs, itself included.
    const std::string digits48(48, '1');
    Feed(E + "[" + digits48);
    EXPECT_EQ(window.EscBuffer.Length, 50) << "48 parameter bytes stay pending";
    EXPECT_EQ(Text(0), "");
    Feed("2");
    EXPECT_TRUE(window.EscBuffer.Empty());
    EXPECT_EQ(Text(0), E + "[" + digits48 + "2");
    // A bracket right after the fallback must be plain text; if any part of the old sequence were
    // still pending, it would not show up here.
    Feed("[");
    EXPECT_EQ(Text(0), E + "[" + digits48 + "2[") << "back in ground state";
}

TEST_F(InterpreterTest, EscEscShowsTwoGlyphsAndReturnsToGround) {
    // The second ESC does not start a new sequence. It ends the first one, and both are drawn.
    Feed(E + E);
    EXPECT_TRUE(window.EscBuffer.Empty());
    EXPECT_EQ(Row(0).substr(0, 2), E + E);
}

TEST_F(InterpreterTest, EraseDisplayUsesCurrentBackground) {
    Feed(E + "[44m" + E + "[2J");
    // Samples rows 0, 8, 16 and 24, which includes the first and the last. 0x17 is foreground 7 on
    // background 1, so erased cells take the blue set just before.
    for (int r = 0; r < kScreenRows; r += 8)
        EXPECT_EQ(Attr(40, r), 0x17);
}

TEST_F(InterpreterTest, MapScreenReplacesWholeScreenKeepingCursorAndColours) {
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            // Characters and attributes follow different formulas, so mixed-up rows, columns or
            // arrays are noticed. Row 1, column 2 gets d and attribute 12; the cast wraps larger
            // sums, so row 24, column 79 gets 319 - 256 = 63.
            maps.Chars[2][r][c] = std::uint8_t('a' + (r + c) % 26);
            maps.Attrs[2][r][c] = std::uint8_t(r * 10 + c);
        }
    // The digit in the sequence counts from 1 and the arrays from 0: M2 shows index 1 and M3 index
    // 2.
    maps.Chars[1][0][0] = 219;
    maps.Attrs[1][0][0] = 14;
    // Moves cursor and colour away from their defaults, so the later checks can tell "kept" from
    // "reset": column 5, row 4, attribute 4.
    Feed(E + "[31m" + E + "[5;6H");
    // Drops the calls made by the setup, so the one invalidation counted below belongs to M3.
    host.ClearCalls();
    Feed(E + "M3");
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            ASSERT_EQ(window.ScreenChars[r][c], maps.Chars[2][r][c]);
            ASSERT_EQ(window.ScreenAttrs[r][c], maps.Attrs[2][r][c]);
        }
    EXPECT_EQ(window.CurX, 5);
    EXPECT_EQ(window.CurY, 4);
    EXPECT_EQ(window.TextAttr, 4);
    auto invalidations = host.CallsOf(HostCall::Kind::InvalidateRect);
    // The screen is replaced in one step: a single invalidation of the whole client area, without
    // erasing the background first.
    ASSERT_EQ(invalidations.size(), 1u);
    EXPECT_EQ(invalidations[0].rect, host.GetClientRect());
    EXPECT_FALSE(invalidations[0].flag);

    Feed(E + "M2");
    EXPECT_EQ(window.ScreenChars[0][0], 219);
    EXPECT_EQ(window.ScreenAttrs[0][0], 14);
}

TEST_F(InterpreterTest, BlankMapScreenPaintsBlack) {
    // The test stores nothing in screen 7, so its cells have attribute 0, black on black, and not
    // the usual 7. They must also replace the text drawn just before.
    Feed("text" + E + "M7");
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(Attr(0, 0), 0);
}

TEST_F(InterpreterTest, RepliesAreLostWithNoPortOpen) {
    line.CloseComm(state.PortId);
    // A port number of -1 stands for no open port. Both requests are still consumed as sequences,
    // which is why row 0 stays empty as well.
    state.PortId = -1;
    Feed(E + "[6n" + E + "\xff");
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_EQ(Text(0), "");
}

TEST_F(InterpreterTest, EmptyBufferChangesNothing) {
    Feed("ab");
    host.ClearCalls();
    // A length of 0 goes with a null pointer. The call still ends with its one UpdateWindow, but
    // no cell is marked for repainting.
    window.AnsiBuf(0, nullptr);
    EXPECT_EQ(Text(0), "ab");
    EXPECT_EQ(host.CountOf(HostCall::Kind::InvalidateRect), 0u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::UpdateWindow), 1u);
}

TEST_F(InterpreterTest, AnsiBufIsOneRepaintBatch) {
    Feed("ab" + E + "[31mcd" + E + "[5Cef");
    // Text, a colour change and a cursor move share one update at the end of the call. BusyCount
    // back at 0 shows that each start of a batch was matched by its end; a leftover count would
    // mean the batch never closed.
    EXPECT_EQ(host.CountOf(HostCall::Kind::UpdateWindow), 1u);
    EXPECT_EQ(window.BusyCount, 0);
}

TEST_F(InterpreterTest, AnsiStringActsLikeAnsiBuf) {
    window.AnsiString(ShortString(E + "[2;3Hx"));
    EXPECT_EQ(window.ScreenChars[1][2], 'x');
}

// GetParam cuts the first number off the pending sequence and returns it, so repeated calls walk
// through the parameters. With no digit anywhere it returns -1 and leaves the buffer as it was. An
// empty place before a later number counts as 0: ESC [;5 gives 0 and leaves ESC [5.
TEST_F(InterpreterTest, GetParamRules) {
    struct Case {
        std::string pending;
        std::int16_t value;
        std::string left;
    };
    const Case cases[] = {
        {E + "[", -1, E + "["},        {E + "[;;", -1, E + "[;;"}, {E + "[;5", 0, E + "[5"},
        {E + "[7;8", 7, E + "[8"},     {E + "[07", 7, E + "["},    {E + "[99;", 99, E + "["},
        {E + "[12;;3", 12, E + "[;3"},
    };
    for (const Case& c : cases) {
        window.EscBuffer.Assign(c.pending);
        // The argument is the final byte, which the pending buffer does not hold. In these cases
        // it has no effect; it matters when the sequence must be shown as text. The messages leave
        // out the leading ESC.
        EXPECT_EQ(window.GetParam('m'), c.value) << c.pending.substr(1);
        EXPECT_EQ(window.EscBuffer.View(), c.left) << c.pending.substr(1);
    }
    // Three digits are too many: the call returns -1, empties the buffer and draws the whole
    // sequence, with the H passed in as its last glyph. The remaining 4 is dropped as a parameter
    // too.
    window.EscBuffer.Assign(E + "[123;4");
    EXPECT_EQ(window.GetParam('H'), -1);
    EXPECT_TRUE(window.EscBuffer.Empty());
    EXPECT_EQ(Text(0), E + "[123;4H");
}

TEST_F(InterpreterTest, ResetTerminalReturnsToGround) {
    // Leaves everything the reset must undo: three rendition flags, a saved position and an
    // unfinished sequence.
    Feed(E + "[1;5;7m" + E + "[s" + E + "[12");
    window.ResetTerminal();
    EXPECT_TRUE(window.EscBuffer.Empty());
    // -1 marks that no position is saved; a 0 would be a real row or column.
    EXPECT_EQ(window.SavedRow, -1);
    EXPECT_EQ(window.SavedCol, -1);
    EXPECT_FALSE(window.Bold || window.Blink || window.Reverse);
    EXPECT_EQ(window.TextAttr, 7);
}
} // namespace
