// The main window in the VT terminal: switching to it and back, the host's bytes shown on the
// VT screen and answered, typed keys in the character set, the macros on Alt+F1..F8, the screen
// following the window's size, and the setting kept.
#include "app/TermWindow.h"
#include "settings/SettingsDialogResources.h"
#include "support/MainWindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Feeds host output, keys, mouse events and menu commands to the main window while the VT terminal
// is chosen, and checks the screen cells, the bytes sent back, the clipboard and the painted
// pixels. The constructor starts the window and switches to VT, so Vt() can be used until a test
// goes back to ANSI, after which it is null. Receive puts bytes on the line and runs one poll, so
// their effect can be checked right after it. Bytes sent earlier stay queued, which is why tests
// call ClearSent before they check answers.
class VtWindowTest : public MainWindowTest {
protected:
    VtWindowTest() {
        StartWindow();
        window.WMCommand(MenuId::EmulationVt);
    }
    // Row r of the VT screen as ASCII text, trailing blanks cut.
    std::string VtText(int r) {
        // Vt() must not be null here, so this helper is of use only while the VT terminal runs.
        const VtScreen& screen = window.Vt()->Screen();
        std::string text;
        for (int c = 0; c < screen.Columns(); ++c) {
            const char32_t ch = screen.Row(r)[c].ch;
            // A character outside ASCII becomes a question mark, so a test about such text has to
            // look at the cells themselves.
            text += ch < 128 ? char(ch) : '?';
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void Receive(const std::string& bytes) {
        line.PeerSend(bytes);
        host.Advance(ReceivePoller::kPollIntervalMs);
    }
    // A typed character is given as text with key code 0, and a key that types nothing as a code
    // with empty text. Modifiers and the scan code are left for the test to set.
    KeyEvent Key(unsigned virtualKey, std::u32string text = {}) {
        KeyEvent key;
        key.virtualKey = virtualKey;
        key.text = std::move(text);
        return key;
    }
};

TEST_F(VtWindowTest, TheHostsBytesGoToTheVtScreenAndItsAnswersToTheHost) {
    ASSERT_NE(window.Vt(), nullptr);
    EXPECT_EQ(records.Settings.Terminal.Kind, TerminalOptions::Emulation::Vt);
    EXPECT_EQ(host.MenuChecked(MenuId::EmulationVt), true);
    EXPECT_EQ(host.MenuChecked(MenuId::EmulationAnsi), false);
    line.ClearSent();
    // The first sequence sets a mode and shows nothing, the text follows, and the last sequence
    // asks what terminal this is. The answer must go to the line and not to the screen.
    Receive("\x1b[?2004hroot@board:~# \x1b[c");
    EXPECT_EQ(VtText(0), "root@board:~#");
    EXPECT_EQ(line.TakeSent(), "\x1b[?62;22c");
    EXPECT_EQ(window.ScreenChars[0][0], ' ') << "the ANSI screen is not written";
    // Back to ANSI: its screen as new, the VT terminal gone.
    window.WMCommand(MenuId::EmulationAnsi);
    EXPECT_EQ(window.Vt(), nullptr);
    // The same mode sequence is used again so that the difference lies in the terminal alone: VT
    // swallowed it, while ANSI puts it on the screen with the x behind it.
    Receive("\x1b[?2004hx");
    EXPECT_EQ(Text(0), "\x1b[?2004hx") << "the ANSI terminal shows what it does not know";
}

TEST_F(VtWindowTest, KeysSendWhatXtermSendsInTheCharacterSet) {
    line.ClearSent();
    window.WMKey(Key(0, U"\u00e9"));
    window.WMKey(Key(VirtualKey::kUp));
    // The key comes with the text \b, but the byte sent is 0x7f: for Backspace the key decides and
    // not its text.
    window.WMKey(Key(VirtualKey::kBackspace, U"\b"));
    EXPECT_EQ(line.TakeSent(), "\xc3\xa9\x1b[A\x7f");
    // The character set decides how typed text is encoded: U+00E9 goes out as the two bytes c3 a9
    // in UTF-8 and as the single byte e9 in Latin-1.
    window.WMCommand(MenuId::CharsetLatin1);
    EXPECT_EQ(host.MenuChecked(MenuId::CharsetLatin1), true);
    window.WMKey(Key(0, U"\u00e9"));
    EXPECT_EQ(line.TakeSent(), "\xe9");
    // F1 is the host's key; Alt+F1 sends the macro.
    std::snprintf(records.Settings.Keys.F[0], kMacroCapacity, "%s", "hello|");
    KeyEvent f1 = Key(VirtualKey::kF1);
    f1.scanCode = kScanCodeF1;
    window.WMKey(f1);
    EXPECT_EQ(line.TakeSent(), "\x1bOP");
    // The same event is sent again with just alt changed, so the different result comes from Alt
    // and not from the key or its scan code.
    f1.alt = true;
    window.WMKey(f1);
    EXPECT_EQ(line.TakeSent(), "hello\r");
}

TEST_F(VtWindowTest, TheScreenFollowsTheWindowsSize) {
    const CellMetrics cell = window.Vt()->Cell();
    // The extra 3 and 5 pixels do not fill a cell, so they must not add a column or a row.
    host.SetClientSize(100 * cell.width + 3, 30 * cell.height + 5);
    EXPECT_EQ(window.Vt()->Screen().Columns(), 100);
    EXPECT_EQ(window.Vt()->Screen().Rows(), 30);
    // A size picked from the menu; the ANSI terminal has none to pick.
    window.WMCommand(MenuId::VtSizeFirst + 5);
    EXPECT_EQ(window.Vt()->Screen().Columns(), 132);
    EXPECT_EQ(window.Vt()->Screen().Rows(), 50);
    EXPECT_EQ(host.MenuEnabled(MenuId::VtSizeFirst), true);
    // A client area of one cell would give a 1 by 1 screen. The size is held at the terminal's
    // minimum instead.
    host.SetClientSize(cell.width, cell.height);
    EXPECT_EQ(window.Vt()->Screen().Columns(), VtTerminal::kMinColumns);
    EXPECT_EQ(window.Vt()->Screen().Rows(), VtTerminal::kMinRows);
}

TEST_F(VtWindowTest, APasteIsBracketedWhenTheHostAskedForIt) {
    Receive("\x1b[?2004h");
    line.ClearSent();
    // The false here and in WMPaste means the ordinary clipboard; true means the primary
    // selection, as the drag test shows.
    host.SetClipboardText(U"ls\n\u00e9", false);
    window.WMPaste(false);
    host.Advance(1000);
    // The line feed is sent as a carriage return, as Enter would be, and the accented letter in
    // UTF-8. The 200~ and 201~ sequences around the text tell the host that it was pasted and not
    // typed.
    EXPECT_EQ(line.TakeSent(), "\x1b[200~ls\r\xc3\xa9\x1b[201~");
    Receive("\x1b[?2004l");
    window.WMPaste(false);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), "ls\r\xc3\xa9");
}

TEST_F(VtWindowTest, TheMouseGoesToAHostThatAskedForItButNotWithShift) {
    const CellMetrics cell = window.Vt()->Cell();
    MouseEvent press;
    press.kind = MouseEvent::Kind::Press;
    press.button = MouseEvent::kLeft;
    // One pixel inside the cell at column 5, row 2, counted from 0. The host counts from 1, so the
    // report says 6;3, with 0 for the left button and M for a press.
    press.point = {5 * cell.width + 1, 2 * cell.height + 1};
    line.ClearSent();
    // A result of false means that the host did not take the event, which leaves it to the
    // window's own use, such as selecting.
    EXPECT_FALSE(window.WMMouse(press)) << "the host has not asked";
    // Mode 1000 turns on the reports of presses and mode 1006 picks their decimal form; the
    // expected answer depends on both.
    Receive("\x1b[?1000h\x1b[?1006h");
    EXPECT_TRUE(window.WMMouse(press));
    EXPECT_EQ(line.TakeSent(), "\x1b[<0;6;3M");
    press.shift = true;
    EXPECT_FALSE(window.WMMouse(press)) << "Shift keeps the mouse here";
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(VtWindowTest, TheHistoryKeepsWhatScrolledOffAndTheViewMovesThroughIt) {
    const int rows = window.Vt()->Screen().Rows();
    std::string lines;
    for (int i = 0; i < rows + 10; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    Receive(lines);
    // Each of the rows + 10 lines ends with a line feed, so the cursor stands on one more, empty
    // line. That makes rows + 11 lines, of which 11 have scrolled off.
    EXPECT_EQ(window.Vt()->History().Count(), 11);
    EXPECT_EQ(host.ScrollBar().maximum, -1) << "no bar unless chosen";
    window.WMCommand(MenuId::ScrollBar);
    EXPECT_EQ(host.ScrollBar().maximum, 11);
    window.WMVScroll(ScrollRequest::PageUp, 0);
    // A page is one row less than the screen, and the view cannot go back further than the
    // history. With 24 rows the page is 23 and the offset stops at 11; with 10 rows it would be 9.
    EXPECT_EQ(window.Vt()->ViewOffset(), 11 > rows - 1 ? rows - 1 : 11);
    KeyEvent shiftPageDown = Key(VirtualKey::kPageDown);
    shiftPageDown.shift = true;
    window.WMKey(shiftPageDown);
    EXPECT_EQ(window.Vt()->ViewOffset(), 0);
    // Back in the history, a typed key and the host's output show the live screen again.
    window.WMVScroll(ScrollRequest::Top, 0);
    EXPECT_EQ(window.Vt()->ViewOffset(), 11);
    window.WMKey(Key(0, U"x"));
    EXPECT_EQ(window.Vt()->ViewOffset(), 0);
    window.WMVScroll(ScrollRequest::Top, 0);
    Receive("more");
    EXPECT_EQ(window.Vt()->ViewOffset(), 0);
}

TEST_F(VtWindowTest, LocalEchoShowsTypedTextButNotTheSequencesOfKeys) {
    records.Settings.Comm.LocalEcho = true;
    window.WMKey(Key(0, U"\u00e9"));
    // Echoing this key's sequence would move the cursor down a row. The z in column 1 of row 0 and
    // the cursor still on row 0 show that it was not echoed.
    window.WMKey(Key(VirtualKey::kDown));
    window.WMKey(Key(0, U"z"));
    EXPECT_EQ(window.Vt()->Screen().Row(0)[0].ch, U'\u00e9');
    EXPECT_EQ(window.Vt()->Screen().Row(0)[1].ch, U'z');
    EXPECT_EQ(window.Vt()->Screen().CursorRow(), 0);
}

TEST_F(VtWindowTest, ADragSelectsAndCopyGivesTheTextInUnicode) {
    // The line holds a wide character, which takes two columns, and ends in three blanks. The
    // copied text must have the character once and lose the blanks.
    Receive("caf\xc3\xa9 \xe4\xb8\xad!   \r\nsecond line\r\n");
    const CellMetrics cell = window.Vt()->Cell();
    const auto at = [&](int row, int column) {
        return TPoint{column * cell.width + 1, row * cell.height + 1};
    };
    // The drag ends on the cell at column 5, which is the d of "second", and that cell belongs to
    // the selection. The last argument marks the end of the drag, when the text goes to the
    // primary selection.
    window.WMLButtonDrag(at(0, 0), at(1, 5), true);
    EXPECT_EQ(host.GetClipboardText(true), U"caf\u00e9 \u4e2d!\nsecond") << "the primary selection";
    EXPECT_TRUE(window.Vt()->HasSelection());
    window.WMCommand(MenuId::Copy);
    EXPECT_EQ(host.GetClipboardText(false), U"caf\u00e9 \u4e2d!\nsecond");
    // Shown in reverse: the selected blank after "caf\u00e9" paints other than a blank outside
    // the selection.
    host.UpdateWindow();
    const auto middle = [&](int row, int column) {
        return host.GetSurface().At(column * cell.width + cell.width / 2,
                                    row * cell.height + cell.height / 2);
    };
    // Both cells are blank and the cursor is at row 2, column 0, away from them, so a difference
    // in colour can come only from the selection.
    EXPECT_NE(middle(0, 4), middle(2, 4));
    // The host's output takes it away.
    Receive("x");
    EXPECT_FALSE(window.Vt()->HasSelection());
}

TEST_F(VtWindowTest, AClickSendsTheWordUnderIt) {
    Receive("dial bbs.example.org \xe2\x97\x8f now");
    line.ClearSent();
    const CellMetrics cell = window.Vt()->Cell();
    // "dial " fills columns 0 to 4, so the word covers columns 5 to 19 and column 7 is inside it.
    // The dots are part of the word. The bullet, three bytes but one cell, stands in column 21.
    window.WMLButtonDown({7 * cell.width + 1, 1});
    EXPECT_EQ(line.TakeSent(), "bbs.example.org");
    window.WMLButtonDown({21 * cell.width + 1, 1}); // the bullet is no word
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_NE(host.CountOf(HostCall::Kind::MessageBeep), 0u);
}

TEST_F(VtWindowTest, TheHostsTitleShowsInTheCaptionWhileTheVtTerminalRuns) {
    Receive("\x1b]0;root@board: ~\x07");
    EXPECT_EQ(host.HostTitle(), "root@board: ~");
    // The title can be set by sequence 0 or 2 and ended by BEL or by ESC and a backslash; the two
    // calls cover one pairing each.
    Receive("\x1b]2;caf\xc3\xa9\x1b\\");
    EXPECT_EQ(host.HostTitle(), "caf\xc3\xa9") << "in UTF-8 for the caption";
    // The title belongs to the VT terminal, so leaving it must clear the title, or the caption
    // would go on showing a host's old text.
    window.WMCommand(MenuId::EmulationAnsi);
    EXPECT_EQ(host.HostTitle(), "");
}

TEST_F(VtWindowTest, TheHostSetsTheClipboardOnlyWhenTheUserLetsIt) {
    EXPECT_EQ(host.MenuChecked(MenuId::HostClipboard), false);
    EXPECT_EQ(host.MenuEnabled(MenuId::HostClipboard), true);
    Receive("\x1b]52;c;aGVsbG8=\x07");
    EXPECT_EQ(host.GetClipboardText(false), U"");
    window.WMCommand(MenuId::HostClipboard);
    EXPECT_TRUE(records.Settings.Terminal.HostClipboard);
    EXPECT_EQ(host.MenuChecked(MenuId::HostClipboard), true);
    Receive("\x1b]52;c;aGVsbG8=\x07");
    EXPECT_EQ(host.GetClipboardText(false), U"hello");
    window.WMCommand(MenuId::HostClipboard);
    // The payload differs from the one before. If the request were obeyed the clipboard would
    // change, so finding "hello" still there proves that it was ignored.
    Receive("\x1b]52;c;d29ybGQ=\x07");
    EXPECT_EQ(host.GetClipboardText(false), U"hello") << "turned off again";
}

TEST_F(VtWindowTest, TheFontSizeIsAskedForAndTheScreenKeepsItsRowsAndColumns) {
    // The cases build on one another: a refused entry must leave the 24 set by the first. 5 and 73
    // lie just outside what is accepted, and " 6 " shows that blanks around the number are
    // allowed.
    const struct {
        const char* typed;
        int size; // the setting afterwards
        bool refused;
    } cases[] = {
        {"24", 24, false}, {"5", 24, true}, {"73", 24, true}, {"big", 24, true}, {" 6 ", 6, false},
    };
    const int columns = window.Vt()->Screen().Columns();
    const int rows = window.Vt()->Screen().Rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        host.ScriptDialog([&](FakeHost&, const DialogResource& resource, void* record) {
            EXPECT_STREQ(resource.name, "FONT_SIZE");
            // The dialog hands over its record as a void pointer, so the cast is right only for
            // this resource; the name is checked first for that reason.
            auto* text = static_cast<FontSizeText*>(record);
            std::snprintf(text->Pixels, sizeof text->Pixels, "%s", c.typed);
            return IDOK;
        });
        host.ClearCalls();
        window.WMCommand(MenuId::VtFontSize);
        EXPECT_EQ(records.Settings.Terminal.FontSize, c.size);
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), c.refused ? 1u : 0u);
        // The font size is the cell's height in pixels. Rows and columns must stay as they were,
        // so a new font has to change the window's size and not the screen's.
        EXPECT_EQ(window.Vt()->Cell().height, c.size);
        EXPECT_EQ(window.Vt()->Screen().Columns(), columns);
        EXPECT_EQ(window.Vt()->Screen().Rows(), rows);
    }
    // The VT terminal starts at the size chosen.
    window.WMCommand(MenuId::EmulationAnsi);
    records.Settings.Terminal.FontSize = 20;
    window.WMCommand(MenuId::EmulationVt);
    EXPECT_EQ(window.Vt()->Cell().height, 20);
}

TEST_F(VtWindowTest, TheCursorAndBlinkingTextBlinkAndOutputShowsTheCursorAgain) {
    // The blinking B is at row 0, column 0. The attribute is reset before the line feed, so the
    // cursor's cell at row 1, column 0 is empty and what blinks there is the cursor.
    Receive("\x1b[5mB\x1b[m\r\n");
    const CellMetrics cell = window.Vt()->Cell();
    // The middle of a cell, painted.
    const auto middle = [&](int row, int column) {
        // Paints before sampling, since otherwise the surface could still show the state before
        // the last change.
        host.UpdateWindow();
        return host.GetSurface().At(column * cell.width + cell.width / 2,
                                    row * cell.height + cell.height / 2);
    };
    const auto cursorLit = middle(1, 0);
    const auto textLit = middle(0, 0);
    host.Advance(TimerInterval::Blink);
    EXPECT_NE(middle(1, 0), cursorLit);
    EXPECT_NE(middle(0, 0), textLit);
    host.Advance(TimerInterval::Blink);
    EXPECT_EQ(middle(1, 0), cursorLit);
    EXPECT_EQ(middle(0, 0), textLit);
    // The third interval brings the dark phase again, so the cursor must be hidden when the output
    // arrives; otherwise the next check would prove nothing.
    host.Advance(TimerInterval::Blink);
    Receive("\x1b[C\x1b[D"); // there and back
    EXPECT_EQ(middle(1, 0), cursorLit) << "the host's output shows the cursor at once";
    // A steady cursor (DECSCUSR 2) does not blink; the text goes on blinking.
    Receive("\x1b[2 q");
    host.Advance(TimerInterval::Blink);
    EXPECT_EQ(middle(1, 0), cursorLit);
}

TEST_F(VtWindowTest, ADragPastTheTopScrollsBackAsInTheAnsiTerminal) {
    const int rows = window.Vt()->Screen().Rows();
    std::string lines;
    for (int i = 0; i < rows + 4; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    Receive(lines); // "line 0".."line 4" scrolled off; "line 5" on the top row
    const CellMetrics cell = window.Vt()->Cell();
    const TPoint anchor{3 * cell.width + 1, 1 * cell.height + 1}; // "e" of "line 6"
    window.WMLButtonDrag(anchor, {1, 1}, false);
    window.WMLButtonDrag(anchor, {1, -5}, false); // above the view: a row back
    // The same point is sent again because each drag event above the view scrolls one row: two
    // make the offset 2, and the one that ends the drag makes it 3.
    window.WMLButtonDrag(anchor, {1, -5}, false);
    EXPECT_EQ(window.Vt()->ViewOffset(), 2);
    window.WMLButtonDrag(anchor, {1, -5}, true);
    EXPECT_EQ(window.Vt()->ViewOffset(), 3);
    EXPECT_EQ(host.GetClipboardText(true), U"line 2\nline 3\nline 4\nline 5\nline")
        << "from the cell where it began";
    window.WMCommand(MenuId::Copy);
    EXPECT_EQ(host.GetClipboardText(false), host.GetClipboardText(true));
}

TEST_F(VtWindowTest, AHostThatAskedHearsOfTheFocusAndTheCursorShowsIt) {
    const CellMetrics cell = window.Vt()->Cell();
    const auto cursorMiddle = [&] {
        host.UpdateWindow();
        return host.GetSurface().At(cell.width / 2, cell.height / 2);
    };
    const auto focused = cursorMiddle();
    line.ClearSent();
    window.WMKillFocus();
    EXPECT_EQ(line.TakeSent(), "") << "a host that did not ask hears nothing";
    // The middle of the cell is sampled because an outline leaves it in the background's colour
    // while a full block covers it.
    EXPECT_NE(cursorMiddle(), focused) << "the block cursor is an outline";
    window.WMSetFocus();
    EXPECT_EQ(cursorMiddle(), focused);
    Receive("\x1b[?1004h");
    window.WMKillFocus();
    window.WMKillFocus(); // no change, nothing more to tell
    window.WMSetFocus();
    EXPECT_EQ(line.TakeSent(), "\x1b[O\x1b[I");
}

} // namespace
