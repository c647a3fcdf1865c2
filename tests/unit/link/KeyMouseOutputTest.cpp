// What the keyboard and the mouse send: typed characters, function-key macros, the word under a
// left click, the carriage return of a right click.
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/LinkWindow.h"
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Click multiplies by these to turn a cell into a pixel position, so they must match the font the
// window measures with, or a click lands in another cell.
constexpr int kCellWidth = 8, kCellHeight = 16; // the test font

// The link window set up on the fake host with COM1 open, echo off, macros "F1".."F8".
class KeyMouseOutputTest : public LinkWindowTest {
protected:
    // The settings are filled before StartWindow. ClearCalls comes last, so that no test counts
    // the host calls made while starting. Each macro holds the name of its own key, so the text
    // sent tells which key was taken.
    KeyMouseOutputTest() {
        UseCom1(records.Settings.Comm);
        for (int i = 0; i < kFunctionKeys; ++i)
            SetMacro(i + 1, ("F" + std::to_string(i + 1)).c_str());
        StartWindow();
        host.ClearCalls();
    }

    // Keys count from 1 as on the keyboard, the array from 0. Nothing checks the length: text and
    // its closing null must fit in one macro.
    void SetMacro(int key, const char* text) {
        std::strcpy(records.Settings.Keys.F[key - 1], text);
    }
    void Echo(bool on) { records.Settings.Comm.LocalEcho = on; }
    // The virtual-key code is 0, so only the scan code can pick the key here.
    void PressKey(unsigned scanCode, bool repeat = false) { window.WMKeyDown(0, scanCode, repeat); }
    // Puts text on row r from column 0, blanks after it; the spare column 80 gets a letter, which
    // no word may take in.
    void PutRow(int r, const std::string& text) {
        // The row is written straight into the screen buffer, so the cursor stays where it was and
        // nothing is echoed or sent. Text may be at most kScreenColumns long; memcpy brings no
        // closing null.
        std::memset(window.ScreenChars[r], ' ', kScreenColumns);
        std::memcpy(window.ScreenChars[r], text.data(), text.size());
        window.ScreenChars[r][kScreenColumns] = 'Z';
    }
    // A left click inside cell (column, row), off its top left corner.
    void Click(int column, int row) {
        // The offsets 5 and 9 are less than a cell, so dividing by the cell size gives the cell
        // back: column 2, row 7 is pixel 21, 121, and 21 / 8 = 2, 121 / 16 = 7.
        window.WMLButtonDown({column * kCellWidth + 5, row * kCellHeight + 9});
    }
};

TEST_F(KeyMouseOutputTest, ALeftClickSendsTheWordUnderThePointer) {
    struct Row {
        const char* text;
        int from, to; // every column clicked, inclusive
        const char* sent;
        bool beep;
    };
    // These two strings must live as long as the table, which keeps only their c_str() pointers.
    const std::string wordAt75 = std::string(75, ' ') + "abcde";
    const std::string titleAt70 = std::string(70, ' ') + "Mr. Abcdef";
    // Columns count from 0. In "  1. word " the "1." is at 2 and 3, the joining blank at 4 and
    // "word" at 5 to 8: a click on either part sends both, but a click on the blank itself beeps.
    // In "x ab:cd" the colon is at 4: a click on it or on "cd" sends the "b" at 3, while a click
    // on "ab" sends both letters.
    const Row rows[] = {
        {"", 0, 79, "", true},                  // blank cells
        {"a - b", 2, 2, "", true},              // a character no word has
        {"  1. word ", 5, 8, "1. word", false}, // the blank after a full stop joins the two
        {"  1. word ", 2, 3, "1. word", false},
        {"  1. word ", 4, 4, "", true},
        {"ask Dr. Smith now", 8, 12, "Dr. Smith", false},
        {"ask Dr. Smith now", 4, 6, "Dr. Smith", false},
        {"see a:word here", 5, 9, "a", false}, // the ":" or the word: only the byte before ":"
        {"x ab:cd", 4, 6, "b", false},
        {"x ab:cd", 2, 3, "ab", false},
        {" (word)", 2, 5, "word", false},
        {"hello world", 0, 4, "hello", false}, // from column 0, sent whole
        {":word x", 0, 4, "word", false},      // ":" in column 0: the word from column 1
        {": word", 0, 0, "", false},           // ... or nothing, though no beep
        {"a.  b", 0, 1, "a.", false},          // two blanks do not join
        {wordAt75.c_str(), 75, 79, "abcde", false},
        {titleAt70.c_str(), 74, 79, "Mr. Abcdef", false}, // ends at column 79, not in 80
    };
    for (const Row& row : rows) {
        for (int column = row.from; column <= row.to; ++column) {
            SCOPED_TRACE(std::string("\"") + row.text + "\" column " + std::to_string(column));
            PutRow(7, row.text);
            const std::string shown = Text(7);
            // Set again for each column, as a click that sends ends the dialing.
            state.Dialing = true;
            host.ClearCalls();
            // The counter runs on through the whole test, so only its difference counts. It also
            // tells no write at all from a write of nothing, which TakeSent shows alike as "".
            const int writesBefore = line.Calls().writeComm;
            Click(column, 7);
            EXPECT_EQ(line.TakeSent(), row.sent);
            EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), row.beep ? 1u : 0u);
            // The dialing follows the beep and not the text sent: the click on the colon of ":
            // word" sends nothing, yet ends the dialing as it does not beep.
            EXPECT_EQ(state.Dialing, row.beep) << "a beep leaves the dialing alone";
            if (row.beep) {
                EXPECT_EQ(line.Calls().writeComm, writesBefore) << "nothing written";
                for (const HostCall& beep : host.CallsOf(HostCall::Kind::MessageBeep))
                    EXPECT_EQ(beep.a, 0) << "the default beep";
            }
            EXPECT_EQ(Text(7), shown) << "nothing echoed";
        }
    }
}

// One condition is taken away at a time, so each of the three is shown to stop both buttons by
// itself.
TEST_F(KeyMouseOutputTest, TheMouseActsOnlyWithAPortOpenTheMouseOnAndNoTransfer) {
    PutRow(0, "word");
    struct Row {
        bool portOpen, mouseOn, transfer;
        bool acts;
    };
    const Row rows[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.portOpen) + std::to_string(row.mouseOn) +
                     std::to_string(row.transfer));
        if (!row.portOpen) ClosePort();
        // CmPort switches the port over: it opens a closed one and closes an open one. The PortId
        // test keeps it from closing the port the row needs; it is the third row that finds the
        // port closed by the second.
        if (row.portOpen && state.PortId < 0) window.CmPort();
        state.MouseEnabled = row.mouseOn;
        state.TransferActive = row.transfer;
        state.Dialing = true;
        // After the port is set up, so that its host calls do not count as acts of the mouse.
        host.ClearCalls();
        const int writesBefore = line.Calls().writeComm;
        Click(1, 0);
        EXPECT_EQ(line.TakeSent(), row.acts ? "word" : "");
        window.WMRButtonDown({3, 3});
        EXPECT_EQ(line.TakeSent(), row.acts ? "\r" : "") << "the right click: only a return";
        EXPECT_EQ(state.Dialing, !row.acts);
        if (!row.acts) {
            EXPECT_EQ(line.Calls().writeComm, writesBefore);
            EXPECT_TRUE(host.Calls().empty()) << "not even a beep";
        }
    }
}

TEST_F(KeyMouseOutputTest, TypedCharactersGoOutOneByOneAndEchoWithoutEscapes) {
    Echo(true);
    ClosePort();
    state.Dialing = true;
    // Nine bytes. The return takes the cursor back to column 0, where the X covers the "a"; that
    // leaves "Xb" in front and the cursor in column 1.
    const std::string typed = "ab\x1b[2Jc\rX";
    const int writesBefore = line.Calls().writeComm;
    for (char c : typed)
        window.WMChar(std::uint8_t(c));
    EXPECT_EQ(Text(0), "Xb\x1b[2Jc") << "the escape shows as glyphs; the return acts";
    EXPECT_EQ(window.CurX, 1);
    EXPECT_EQ(line.Calls().writeComm, writesBefore + int(typed.size()))
        << "written, though to no port";
    EXPECT_TRUE(state.Dialing) << "with no port the dialing is not ended";

    window.CmPort();
    // Echo is still on and the cursor in column 1, so this byte covers the "b", as the last check
    // of the row shows.
    window.WMChar(0xE9);
    EXPECT_EQ(line.TakeSent(), "\xE9") << "the byte unchanged";
    EXPECT_FALSE(state.Dialing);

    Echo(false);
    window.WMChar('q');
    EXPECT_EQ(line.TakeSent(), "q");
    EXPECT_EQ(Text(0), "X\xE9\x1b[2Jc") << "no echo: the screen keeps what it had";
}

TEST_F(KeyMouseOutputTest, FunctionKeysSendTheirMacrosByScanCode) {
    // Scan codes 59 to 66 are F1 to F8, so the macro number is the scan code less 58.
    for (unsigned scanCode = 59; scanCode <= 66; ++scanCode) {
        PressKey(scanCode);
        EXPECT_EQ(line.TakeSent(), "F" + std::to_string(scanCode - 58));
    }
    // 58 and 67 lie just outside the macro keys, one on each side, and catch a range that is off
    // by one.
    for (unsigned scanCode : {58u, 67u, 68u, 87u, 72u, 0u})
        PressKey(scanCode);
    EXPECT_EQ(line.TakeSent(), "") << "F9, F10, F11, the cursor keys and others send nothing";

    // The bar stands for a carriage return, put in when the macro is sent. The stored text must
    // keep its bar, or later presses and the saved settings would differ from what was entered.
    SetMacro(3, "abc|");
    PressKey(61);
    PressKey(61, true);
    PressKey(61, true);
    EXPECT_EQ(line.TakeSent(), "abc\rabc\rabc\r") << "each repeat sends again";
    EXPECT_STREQ(records.Settings.Keys.F[2], "abc|");

    SetMacro(8, "");
    PressKey(66);
    EXPECT_EQ(line.TakeSent(), "") << "an empty macro sends nothing";
}

// The cursor and editing keys and F9..F12 by virtual-key code and scan code, with what each
// sends once the ANSI keys are on.
struct AnsiKeyCase {
    const char* name;
    unsigned virtualKey, scanCode;
    const char* sequence;
};
// The cursor and editing keys have scan code 0 here, so the virtual-key code alone must find them.
// F9 to F12 carry real scan codes, all outside the macro range of 59 to 66. The sequences skip
// number 22 between F10 and F11, as is usual on such terminals.
constexpr AnsiKeyCase kAnsiKeyCases[] = {
    {"Up", 0x26, 0, "\x1b[A"},      {"Down", 0x28, 0, "\x1b[B"},
    {"Right", 0x27, 0, "\x1b[C"},   {"Left", 0x25, 0, "\x1b[D"},
    {"Home", 0x24, 0, "\x1b[H"},    {"End", 0x23, 0, "\x1b[F"},
    {"Insert", 0x2D, 0, "\x1b[2~"}, {"Delete", 0x2E, 0, "\x1b[3~"},
    {"PageUp", 0x21, 0, "\x1b[5~"}, {"PageDown", 0x22, 0, "\x1b[6~"},
    {"F9", 0x78, 67, "\x1b[20~"},   {"F10", 0x79, 68, "\x1b[21~"},
    {"F11", 0x7A, 87, "\x1b[23~"},  {"F12", 0x7B, 88, "\x1b[24~"},
};

TEST_F(KeyMouseOutputTest, AnsiKeysSendTheirSequencesOnlyWhenTurnedOn) {
    for (const AnsiKeyCase& key : kAnsiKeyCases) {
        SCOPED_TRACE(key.name);
        // The setting is changed while the window runs: it must be read at each key press, not
        // once at the start.
        records.Settings.Terminal.AnsiKeys = false;
        window.WMKeyDown(key.virtualKey, key.scanCode, false);
        EXPECT_EQ(line.TakeSent(), "") << "off: the key sends nothing, as before";
        records.Settings.Terminal.AnsiKeys = true;
        window.WMKeyDown(key.virtualKey, key.scanCode, false);
        window.WMKeyDown(key.virtualKey, key.scanCode, true);
        EXPECT_EQ(line.TakeSent(), std::string(key.sequence) + key.sequence)
            << "on: the sequence, again on each repeat";
        // The lookup goes by the virtual-key code alone.
        EXPECT_STREQ(AnsiKeySequence(key.virtualKey), key.sequence);
    }
    // F1..F8 keep their macros, other keys send nothing.
    PressKey(59);
    // Nothing goes out on the key-down of A or Esc. Characters are sent by WMChar, so sending here
    // too would double them.
    window.WMKeyDown('A', 30, false);
    window.WMKeyDown(0x1B, 1, false);
    EXPECT_EQ(line.TakeSent(), "F1");
}

TEST_F(KeyMouseOutputTest, AnsiKeysAreNotEchoedAndSendNothingDuringATransfer) {
    records.Settings.Terminal.AnsiKeys = true;
    Echo(true);
    PutRow(0, "word");
    // Away from column 0, so that an echo would overwrite "rd" and a move of the cursor would
    // show.
    window.CurX = 2;
    state.Dialing = true;
    window.WMKeyDown(0x26, 0, false);  // Up
    window.WMKeyDown(0x78, 67, false); // F9
    EXPECT_EQ(line.TakeSent(), "\x1b[A\x1b[20~");
    EXPECT_EQ(Text(0), "word") << "neither shown nor acted on locally";
    EXPECT_EQ(window.CurX, 2);
    EXPECT_EQ(window.CurY, 0);
    EXPECT_FALSE(state.Dialing) << "a key sent ends the dialing";

    state.TransferActive = true;
    window.WMKeyDown(0x28, 0, false);
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(KeyMouseOutputTest, AnEchoedMacroGoesThroughTheInterpreter) {
    Echo(true);
    ClosePort();
    SetMacro(1, "abc|");
    // Rows and columns in the sequence count from 1, so 5;10 is row 4, column 9: "h", "i" and "!"
    // land in columns 9, 10 and 11. Only the "!" follows the colour sequence; its 44 is a blue
    // background, the 1 in the high half of 0x17. Typed characters, in contrast, are echoed as
    // glyphs.
    SetMacro(2, "\x1b[5;10Hhi\x1b[44m!");
    PressKey(59);
    EXPECT_EQ(Text(0), "abc");
    EXPECT_EQ(window.CurX, 0) << "the bar acted as a return";
    PressKey(60);
    EXPECT_EQ(Text(4), std::string(9, ' ') + "hi!");
    EXPECT_EQ(window.ScreenAttrs[4][10], 0x07);
    EXPECT_EQ(window.ScreenAttrs[4][11], 0x17) << "the colour sequence took effect";
    EXPECT_EQ(window.CurY, 4);
}

// Echo is on and the port open, so the transfer alone holds back the four kinds of input.
TEST_F(KeyMouseOutputTest, NothingHappensDuringATransfer) {
    Echo(true);
    PutRow(0, "word");
    state.TransferActive = true;
    state.Dialing = true;
    host.ClearCalls();
    window.WMChar('a');
    PressKey(59);
    Click(1, 0);
    window.WMRButtonDown({0, 0});
    // Zero and not a difference: nothing has been written since the window started, as PutRow does
    // not send.
    EXPECT_EQ(line.Calls().writeComm, 0);
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(Text(0), "word");
    EXPECT_TRUE(state.Dialing);
}

TEST_F(KeyMouseOutputTest, SendingEndsADialingOnlyWithAPortOpen) {
    // Column 2 is inside the word and column 5 is the "-", which no word has: one click sends, the
    // other beeps.
    PutRow(0, "word -");
    // F1 is empty to show that pressing a macro key ends the dialing even when there is nothing to
    // send.
    SetMacro(1, "");
    struct Row {
        const char* what;
        std::function<void()> act;
        bool endsWithPort;
    };
    const Row rows[] = {
        {"typed character", [this] { window.WMChar('a'); }, true},
        {"F2", [this] { PressKey(60); }, true},
        {"empty macro", [this] { PressKey(59); }, true},
        {"F9", [this] { PressKey(67); }, false},
        {"word click", [this] { Click(2, 0); }, true},
        {"beep click", [this] { Click(5, 0); }, false},
        {"right click",
         [this] {
             window.WMRButtonDown({0, 0});
         },
         true},
    };
    // The open port comes first, as the rows do not open it again once ClosePort has run.
    for (bool portOpen : {true, false}) {
        if (!portOpen) ClosePort();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (portOpen ? " port open" : " no port"));
            state.Dialing = true;
            row.act();
            // Without a port every row must leave the dialing on, also those that would end it
            // with one.
            EXPECT_EQ(state.Dialing, !(portOpen && row.endsWithPort));
        }
    }
}
// A paste on a line of the given speed.
class PasteTest : public KeyMouseOutputTest {
protected:
    // Needs an open port. The settings are read first, so only the speed changes. A failed ASSERT
    // leaves just this helper; the test itself goes on.
    void Speed(std::uint32_t baud) {
        DCB dcb;
        ASSERT_EQ(line.GetCommState(state.PortId, dcb), 0);
        dcb.BaudRate = baud;
        ASSERT_EQ(line.SetCommState(dcb), 0);
    }
};

TEST_F(PasteTest, TextGoesOutAsCodePage437WithEveryLineEndACarriageReturn) {
    Speed(115200);
    // CR LF gives one return, a lone LF or CR one each, and the tab stays. The euro sign and the
    // emoji have no place in code page 437 and give one "?" each, as each is a single element of
    // the UTF-32 text.
    window.Output.Paste(U"caf\u00e9 \u2591\r\nnext\nlast\rtab\tend \u20ac\U0001F600");
    // Each line end closes a step, so the four lines need the step made at once and three more of
    // 10 ms; 100 ms is ample.
    host.Advance(100);
    EXPECT_EQ(line.TakeSent(), "caf\x82 \xb0\rnext\rlast\rtab\tend ??");
    EXPECT_EQ(window.Output.PastePending(), 0u);
    EXPECT_FALSE(host.TimerSet(TimerId::Paste)) << "the timer goes with the last byte";
}

TEST_F(PasteTest, APasteGoesAtTheLinesSpeedAndWaitsForTheLineToTakeIt) {
    // A byte takes ten bits on the line with its start and stop bit. 9.6 bytes a step are rounded
    // down, so 100 steps send 900 and not 960.
    Speed(9600); // 960 bytes a second: 9 a step of 10 ms
    const std::u32string text(4000, U'x');
    window.Output.Paste(text);
    EXPECT_EQ(line.TakeSent().size(), 9u) << "the first step at once";
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent().size(), 900u) << "a second's worth, no more";

    line.SetOutputQueued(500); // the line has not taken what went before
    host.Advance(200);
    EXPECT_EQ(line.TakeSent(), "");
    line.SetOutputQueued(0);
    window.Output.Paste(U"yz"); // a second paste follows the first
    // 3091 characters of the first paste and 2 of the second are left. At 9 a step that is 344
    // steps, about 3.4 seconds.
    host.Advance(5000);
    const std::string rest = line.TakeSent();
    EXPECT_EQ(rest.size(), 4000u - 909u + 2u);
    EXPECT_EQ(rest.substr(rest.size() - 3), "xyz");
}

TEST_F(PasteTest, EachLineEndsAStep) {
    Speed(115200);
    // At this speed a step has room for 115 bytes, more than the whole text, so only the line ends
    // can split it.
    window.Output.Paste(U"ab\ncd\nef");
    EXPECT_EQ(line.TakeSent(), "ab\r");
    host.Advance(10);
    EXPECT_EQ(line.TakeSent(), "cd\r");
    host.Advance(10);
    EXPECT_EQ(line.TakeSent(), "ef");
}

TEST_F(PasteTest, EchoedLikeTypingAndNothingWithoutAPortOrDuringATransfer) {
    Speed(115200);
    Echo(true);
    window.Output.Paste(U"hi \u2591");
    EXPECT_EQ(Text(0), "hi \xb0") << "the bytes, not interpreted";
    EXPECT_EQ(line.TakeSent(), "hi \xb0");

    Echo(false);
    // Far more than the 115 bytes of the first step, so a rest is waiting when the transfer
    // starts.
    window.Output.Paste(std::u32string(3000, U'a'));
    ASSERT_GT(window.Output.PastePending(), 0u);
    state.TransferActive = true; // the rest is dropped when a transfer starts
    // The clock has to move: it is a later step of the paste that finds the transfer and drops the
    // rest.
    host.Advance(100);
    EXPECT_EQ(window.Output.PastePending(), 0u);
    // Removes what the first step sent, so that the next check sees only the refused paste.
    line.ClearSent();
    host.ClearCalls();
    window.Output.Paste(U"x");
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 1u);
    // Ended before the port is closed, so that the second refusal comes from the closed port
    // alone.
    state.TransferActive = false;

    window.CmPort(); // the port closed
    host.ClearCalls();
    window.Output.Paste(U"x");
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 1u);
}

// Esc while a paste runs only stops it: a host that reads nothing cannot hold the keyboard.
// Without a paste Esc goes out as typed.
TEST_F(PasteTest, EscCancelsAPasteAndIsNotSentThen) {
    Speed(9600);
    Echo(true);
    window.Output.Paste(std::u32string(4000, U'x'));
    EXPECT_EQ(line.TakeSent(), "xxxxxxxxx");
    EXPECT_EQ(host.MenuEnabled(MenuId::CancelPaste), true);
    line.SetOutputQueued(500); // the host reads nothing

    window.WMChar(27);
    EXPECT_EQ(window.Output.PastePending(), 0u);
    EXPECT_FALSE(host.TimerSet(TimerId::Paste));
    EXPECT_EQ(host.MenuEnabled(MenuId::CancelPaste), false);
    // The line takes bytes again, so silence now proves that the rest is gone and not merely held
    // back.
    line.SetOutputQueued(0);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), "") << "neither the rest nor the Esc";
    EXPECT_EQ(Text(0), std::string(9, 'x')) << "the Esc is not echoed either";
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);

    // The same key again, now with no paste pending: the cancelling must not leave Esc blocked.
    window.WMChar(27);
    EXPECT_EQ(line.TakeSent(), "\x1b");
}

// A paste the port drops: when the port was lost, a message box says so, as only the caption
// tells of the loss; when the user closed the port or a transfer began, the user knows why.
TEST_F(PasteTest, APasteALostPortDropsIsSaid) {
    // stop is what ends the paste; messages holds the texts of all the boxes expected, and is
    // empty where none may appear.
    struct Case {
        const char* what;
        std::function<void()> stop;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"lost",
         [&] { line.SetDeviceFailed(true); },
         {"The paste was stopped: COM1 was lost, and 3991 characters of it were not sent."}},
        {"closed", [&] { window.CmPort(); }, {}},
        {"transfer", [&] { state.TransferActive = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case undoes what the one before it left: a closed port, a transfer or a failed
        // device. The port must be open before Speed, which reads its settings.
        if (state.PortId < 0) window.CmPort();
        state.TransferActive = false;
        line.SetDeviceFailed(false);
        Speed(9600);
        line.SetOutputQueued(0);
        window.Output.Paste(std::u32string(4000, U'x'));
        ASSERT_EQ(line.TakeSent().size(), 9u);
        line.SetOutputQueued(500); // nothing more goes: the count left is known
        // From here on only what the stop brings about is recorded.
        host.ClearCalls();

        c.stop();
        host.Advance(1000);
        EXPECT_EQ(window.Output.PastePending(), 0u);
        EXPECT_FALSE(host.TimerSet(TimerId::Paste));
        EXPECT_EQ(host.MenuEnabled(MenuId::CancelPaste), false);
        std::vector<std::string> shown;
        for (const HostCall& call : host.CallsOf(HostCall::Kind::MessageBox))
            shown.push_back(call.text);
        // Comparing the whole list also catches a message shown twice during the second that
        // passes.
        EXPECT_EQ(shown, c.messages);
    }
}

} // namespace
