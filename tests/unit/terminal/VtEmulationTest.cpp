// The VT emulation from the host's bytes to the screen: tables of bytes in and rows, cursor and
// modes out (each also fed a byte at a time), the answers to the host, colours and attributes,
// character sets, and what it consumes without showing.
#include "terminal/VtEmulation.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Feeds byte strings to a VtEmulation and checks what comes out on three sides: the screen, the
// bytes answered to the host and the events raised. Most tests are tables handed to RunCases,
// which gives each case a new Terminal, turns its screen into one string with Picture and compares
// that and the collected replies. Colours, modes, titles and clipboard text do not show in a
// picture, so those tests feed a Terminal themselves and read the cells, the mode getters and
// Events. Replies append, so several answers in one case are compared as one string, in order.
struct Replies : ReplySink {
    void SendReply(const std::uint8_t* bytes, int count) override {
        text.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
    }
    std::string text;
};

// Keeps the latest title and clipboard text, each call overwriting the one before, and counts
// bells and clipboard calls. The counts are needed because an event with an empty text would
// otherwise look the same as no event.
struct Events : VtEvents {
    void Bell() override { ++bells; }
    void Title(const std::u32string& t) override { title = t; }
    void ClipboardText(const std::u32string& text, bool toClipboard, bool toPrimary) override {
        clipboard = text;
        clipboardNamed = toClipboard;
        primaryNamed = toPrimary;
        ++clipboardCalls;
    }
    int bells = 0;
    std::u32string title;
    std::u32string clipboard;
    bool clipboardNamed = false;
    bool primaryNamed = false;
    int clipboardCalls = 0;
};

// The rows as UTF-8 text with their trailing blanks cut, '|' after each, then the cursor.
std::string Picture(const VtScreen& screen) {
    std::string picture;
    for (int r = 0; r < screen.Rows(); ++r) {
        std::u32string row;
        for (int c = 0; c < screen.Columns(); ++c) {
            const ScreenCell& cell = screen.Row(r)[c];
            // The second half of a wide character adds nothing, so the character stands once in
            // the picture while the cursor still counts two columns: a wide character, an accented
            // e and an x end at column 4.
            if ((cell.attrs & ScreenCell::kWideTail) != 0) continue;
            row += cell.ch;
            if (cell.mark != 0) row += char32_t(cell.mark);
        }
        // Trailing blanks are cut whatever their colours, so a picture cannot tell an erased cell
        // from a printed space; the cursor position shows the difference.
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        for (char32_t c : row) {
            std::uint8_t bytes[kMaxEncodedBytes];
            const std::size_t n = EncodeCodePoint(c, Charset::Utf8, bytes);
            picture.append(reinterpret_cast<const char*>(bytes), n);
        }
        picture += '|';
    }
    // The cursor is given from zero, row first, while the sequences count from one: CUP 2;4 ends
    // as "@1,3".
    return picture + "@" + std::to_string(screen.CursorRow()) + "," +
           std::to_string(screen.CursorColumn());
}

struct Terminal {
    Replies replies;
    Events events;
    // Must stay below replies and events: members are initialised in the order declared, and the
    // emulation is handed both of them.
    VtEmulation vt;
    explicit Terminal(int columns = 10, int rows = 3) : vt(columns, rows, replies, &events) {}
    void Feed(const std::string& bytes, bool byteByByte = false) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!byteByByte) {
            vt.Feed(p, bytes.size());
            return;
        }
        // Cuts sequences, strings and UTF-8 characters at each byte, so a case passes only if the
        // parser keeps its state from one Feed to the next.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            vt.Feed(p + i, 1);
    }
};

struct Case {
    const char* name;
    std::string bytes;
    std::string picture;
    // Left out by cases that expect no answer; RunCases then checks that nothing was sent.
    std::string replies = "";
};

void RunCases(const std::vector<Case>& cases, int columns = 10, int rows = 3) {
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", a byte at a time" : ""));
            Terminal run(columns, rows);
            run.Feed(c.bytes, byteByByte);
            EXPECT_EQ(Picture(run.vt.Screen()), c.picture);
            EXPECT_EQ(run.replies.text, c.replies);
        }
    }
}

TEST(VtEmulationTest, WhatItDoesNotCarryOutIsNeverShown) {
    // The first prompt is ten characters on ten columns, so the cursor rests on column 9 with the
    // wrap pending. In the CAN case "x" lands in column 0, the second ESC drops the unfinished
    // CSI, and CUF 2 moves from column 1 to 3, where "y" goes.
    RunCases({
        {"bracketed paste before a prompt", "\x1b[?2004hroot@b:~# ", "root@b:~#|||@0,9"},
        {"cursor visibility, unknown private modes, window operations",
         "\x1b[?25l\x1b[?9999h\x1b[8;50;132t\x1b[>4;1mok", "ok|||@0,2"},
        {"OSC, DCS, APC and PM strings",
         "a\x1b]0;t\x07"
         "b\x1bP1$qm\x1b\\c\x1b_x\x1b\\\x1b^y\x1b\\d",
         "abcd|||@0,4"},
        {"CAN aborts a sequence, ESC restarts one", "\x1b[1\x18x\x1b[\x1b[2Cy", "x  y|||@0,4"},
        {"an unknown ESC and a CSI with too many intermediates", "\x1bZ\x1b[1$%&zq", "q|||@0,1"},
    });
}

TEST(VtEmulationTest, CursorMotionAndEditing) {
    // Literals are split where a hex digit follows \x1b, since \x takes in as many hex digits as
    // it finds. In the region case, row 3 under origin mode is held to the region's last row.
    // DECRC brings back that position and the mode, "z" joins "x", and two line feeds scroll "xz"
    // out of the region without moving "y" on row 0.
    RunCases({
        {"CUP, HVP, CHA, VPA, CUU/CUD/CUF/CUB",
         "\x1b[2;3Ha\x1b[1;1fb\x1b[5Gc\x1b[3dd\x1b[Ae\x1b[2Df\x1b[Bg\x1b[Ch",
         "b   c|  a  fe|     dg h|@2,9"},
        {"CNL, CPL, HPA, HPR, VPR", "\x1b[3;5H\x1b[Fa\x1b[Eb\x1b[7`c\x1b[2ad\x1b[1;1H\x1b[ee",
         "|e|b     c  d|@1,1"},
        {"ED and EL", "abcdefghij\r\nklmnopqrst\r\nuvwxyz\x1b[2;5H\x1b[K\x1b[1J", "||uvwxyz|@1,4"},
        {"IL, DL, ICH, DCH, ECH, REP",
         "1\r\n2\r\n3\x1b[2H\x1b[L\x1b[3H\x1b[M\x1b[1;1Habc\x1b[1G\x1b[2@\x1b[P\x1b[2X\x1b[5G"
         "z\x1b[2b",
         "  bczzz|||@0,7"},
        {"a scrolling region, origin mode, DECSC/DECRC",
         "\x1b[2;3r\x1b[?6h\x1b[3Hx\x1b"
         "7\x1b[?6l\x1b[Hy\x1b"
         "8z\r\n\r\nw",
         "y||w|@2,1"},
        {"tabs: HT, HTS, TBC, CHT, CBT",
         "\ta\x1b[3g\x1b[1G\ta\x1b[4G\x1bH\x1b[1G\tb\x1b[2Ic\x1b[Zd", "   d    ac|||@0,4"},
        {"HT and CHT with the wrap pending leave it pending", "0123456789\tA\x1b[2;10HZ\x1b[IB",
         "0123456789|A        Z|B|@2,1"},
        {"autowrap off and on", "\x1b[?7l0123456789AB\x1b[?7h\r\nabcdefghijXY",
         "012345678B|abcdefghij|XY|@2,2"},
        {"DECALN fills with E", "\x1b#8", "EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE|@0,0"},
        {"DECSCA protects from DECSED and DECSEL, not from ED; SGR 0 keeps it",
         "ab\x1b[1\"q\x1b[0mcd\x1b[0\"qef\r\ngh\x1b[1\"qij\x1b[2\"qkl\x1b[1;5H\x1b[?K\x1b[2;4H\x1b["
         "?1J",
         "  cd|  ijkl||@1,3"},
        {"DECSED 2 keeps protected cells on every row", "\x1b[1\"qp\x1b[0\"qq\r\nr\x1b[?2J",
         "p|||@1,1"},
        {"ED 2 takes protected cells too", "\x1b[1\"qp\r\nr\x1b[2J", "|||@1,1"},
    });
}

TEST(VtEmulationTest, CharactersOfUtf8AndTheLineDrawingSet) {
    // In the malformed case the lead byte before "(" gives one replacement and the "(" is kept;
    // the two bytes of a character cut off by "z" give one replacement together, so the cursor
    // ends at 6.
    RunCases({
        {"systemd's bullet and a dash", "\xe2\x97\x8f a \xe2\x80\x94", "● a —|||@0,5"},
        {"wide characters take two cells, marks join",
         "\xe4\xb8\xad"
         "e\xcc\x81"
         "x",
         "中e\xcc\x81x|||@0,4"},
        {"a malformed byte is one replacement and the text goes on", "a\xc3(b\xe2\x82z",
         "a\xef\xbf\xbd(b\xef\xbf\xbdz|||@0,6"},
        {"DEC special graphics by G0 and by SO/SI", "\x1b(0lqk\x1b(B\x1b)0\x0eq\x0fq",
         "┌─┐─q|||@0,5"},
    });
}

TEST(VtEmulationTest, TheAlternateScreenWith1049) {
    // In the first case the second 1049l finds the main screen already showing, yet still moves
    // the cursor from after "c" back to the saved 0,2. Modes 47 and 1047 must not do that, so
    // there "c" leaves it at 1,1.
    RunCases({
        {"1049l restores the cursor also on the main screen (dialog leaves twice)",
         "ab\x1b[?1049h\x1b[?1049l\x1b[3;1Hc\x1b[?1049l", "ab||c|@0,2"},
        {"1049h on the alternate screen saves the cursor there and clears it",
         "\x1b[?1049hxy\x1b[2;2H\x1b[?1049hz", "| z||@1,2"},
        {"47 and 1047 on the screen they name change nothing", "ab\x1b[?47l\x1b[?1047l\x1b[2;1Hc",
         "ab|c||@1,1"},
    });
}

TEST(VtEmulationTest, AnswersToTheHost) {
    // A cursor report counts from one, and the private request gets its answer with the "?" too.
    // In the DECRQM answers 1 means set, 2 reset and 0 a mode not known; the cursor's mode 25 is
    // set from the start.
    RunCases({
        {"DA1, DA2, DSR 5 and 6", "\x1b[c\x1b[>c\x1b[5n\x1b[2;4H\x1b[6n\x1b[?6n", "|||@1,3",
         "\x1b[?62;22c\x1b[>1;10;0c\x1b[0n\x1b[2;4R\x1b[?2;4R"},
        {"DECRQM", "\x1b[?2004h\x1b[?2004$p\x1b[?25$p\x1b[?1234$p\x1b[4$p", "|||@0,0",
         "\x1b[?2004;1$y\x1b[?25;1$y\x1b[?1234;0$y\x1b[4;2$y"},
    });
}

TEST(VtEmulationTest, ColoursAndAttributes) {
    Terminal run;
    // The colon form has an empty colour space field before 10:20:30, which must not be taken for
    // red. In 4:2 the 2 belongs to the underline and must not turn on dim. Codes 97 and 104 are
    // the bright colours 8 + 7 and 8 + 4.
    run.Feed("\x1b[1;3;4;31;42ma\x1b[22;23;24;39;49mb\x1b[38;5;196;48;2;1;2;3mc"
             "\x1b[38:2::10:20:30;4:2md\x1b[0;97;104;7;9me\x1b[38;5mf");
    const ScreenCell* row = run.vt.Screen().Row(0);
    EXPECT_EQ(row[0].attrs, ScreenCell::kBold | ScreenCell::kItalic | ScreenCell::kUnderline);
    EXPECT_EQ(row[0].fg, ScreenCell::kPaletteColour | 1);
    EXPECT_EQ(row[0].bg, ScreenCell::kPaletteColour | 2);
    EXPECT_EQ(row[1].attrs, 0);
    EXPECT_EQ(row[1].fg, ScreenCell::kDefaultColour);
    EXPECT_EQ(row[2].fg, ScreenCell::kPaletteColour | 196);
    EXPECT_EQ(row[2].bg, ScreenCell::kRgbColour | 0x010203);
    EXPECT_EQ(row[3].fg, ScreenCell::kRgbColour | 0x0A141E);
    EXPECT_EQ(row[3].attrs, ScreenCell::kDoubleUnderline);
    EXPECT_EQ(row[4].fg, ScreenCell::kPaletteColour | 15);
    EXPECT_EQ(row[4].bg, ScreenCell::kPaletteColour | 12);
    EXPECT_EQ(row[4].attrs, ScreenCell::kReverse | ScreenCell::kStrike);
    // A colour cut short changes nothing after it.
    EXPECT_EQ(row[5].fg, ScreenCell::kPaletteColour | 15);
}

TEST(VtEmulationTest, ModesTitleBellAndReset) {
    Terminal run;
    run.Feed("\x1b[?1h\x1b=\x1b[?1000h\x1b[?1006h\x1b[?1004h\x1b[?2004h\x1b]2;my \x1b title\x07\a");
    EXPECT_TRUE(run.vt.ApplicationCursorKeys());
    EXPECT_TRUE(run.vt.ApplicationKeypad());
    EXPECT_EQ(run.vt.Mouse(), VtEmulation::MouseMode::PressRelease);
    EXPECT_TRUE(run.vt.SgrMouse());
    EXPECT_TRUE(run.vt.FocusEvents());
    EXPECT_TRUE(run.vt.BracketedPaste());
    // ESC inside an OSC string ends it: what follows is no title (ESC space t is a sequence of
    // its own, "itle" text) and its BEL rings.
    EXPECT_EQ(run.events.bells, 2);
    EXPECT_EQ(run.events.title, U"my ");
    // A title that is too long is cut to the limit, not dropped.
    run.Feed("\x1b]0;" + std::string(1000, 'x') + "\x1b\\");
    EXPECT_EQ(run.events.title.size(), VtEmulation::kMaxTitle);
    // ESC c clears the text, homes the cursor and turns off the modes set above.
    run.Feed("text\x1b"
             "c");
    EXPECT_FALSE(run.vt.ApplicationCursorKeys());
    EXPECT_EQ(run.vt.Mouse(), VtEmulation::MouseMode::Off);
    EXPECT_EQ(Picture(run.vt.Screen()), "|||@0,0");
    // The alternate screen comes and goes with the main one kept.
    run.Feed("main\x1b[?1049halt\x1b[?1049l");
    EXPECT_EQ(Picture(run.vt.Screen()), "main|||@0,4");
}

TEST(VtEmulationTest, TheHostsClipboardTextIsDecodedAndNeverAnswered) {
    struct Case {
        const char* osc; // after OSC, before ST
        const char32_t* text;
        bool clipboard, primary;
        int calls;
    };
    const Case cases[] = {
        {"52;c;aGVsbG8=", U"hello", true, false, 1},
        {"52;;w6nkuK0=", U"\u00e9\u4e2d", false, true, 1},         // no selection: the primary
        {"52;pc;aGkbWzJKCW9rCg==", U"hi[2J\tok\n", true, true, 1}, // no controls but tab, LF
        {"52;c;eP8=", U"x\uFFFD", true, false, 1},                 // ends inside a character
        {"52;c;?", U"", false, false, 0},                          // a query: no answer
        {"52;c;a*b=", U"", false, false, 0},                       // not base64
        {"52;c", U"", false, false, 0},
        {"52;c;", U"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osc);
        Terminal run;
        run.Feed(std::string("\x1b]") + c.osc + "\x1b\\");
        // The count tells a sequence that is ignored from one that delivers an empty text, as the
        // recorded text is empty in both.
        EXPECT_EQ(run.events.clipboardCalls, c.calls);
        EXPECT_EQ(run.events.clipboard, c.text);
        EXPECT_EQ(run.events.clipboardNamed, c.clipboard);
        EXPECT_EQ(run.events.primaryNamed, c.primary);
        EXPECT_EQ(run.replies.text, "") << "nothing of the clipboard goes to the host";
        EXPECT_EQ(Picture(run.vt.Screen()), "|||@0,0");
    }
}

} // namespace
