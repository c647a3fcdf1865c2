// The main window's own handlers: focus, mouse command, clear screen, command dispatch.
#include "app/TermWindow.h"
#include "app/MenuResource.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "settings/SettingsDialogResources.h"
#include "support/KeyEvents.h"
#include "support/MainWindowTest.h"
#include "support/TempDir.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace {
class TermWindowTest : public MainWindowTest {
protected:
    // The window starts before the test body runs. A test that has to change settings ahead of the
    // start derives from MainWindowTest instead, as AnsiKeysFromProfileTest does.
    TermWindowTest() { StartWindow(); }
};

TEST_F(TermWindowTest, FocusShowsTheCaretOnlyWithAPortOpen) {
    ClosePort();
    host.DestroyCaret();
    window.GotoXY(5, 6);
    // Removed once more after GotoXY, so that a caret found below can come from WMSetFocus alone.
    host.DestroyCaret();
    window.WMSetFocus();
    EXPECT_FALSE(host.Caret().exists);

    OpenPort();
    window.WMSetFocus();
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 5 * 8);
    // Cells are 8 by 16 pixels, so column 5, row 6 begins at (40, 96). The caret sits 12 pixels
    // down in its cell, at y = 108.
    EXPECT_EQ(host.Caret().y, 6 * 16 + 12);
    EXPECT_EQ(window.CurX, 5) << "showing the caret does not move the cursor";
}

TEST_F(TermWindowTest, MouseCommandShowsTheStateJustSet) {
    ASSERT_TRUE(state.MouseEnabled);
    // Empties the call list so that the DrawMenuBar count covers this one command: one redraw for
    // one toggle.
    host.ClearCalls();
    window.WMCommand(MenuId::Mouse);
    EXPECT_FALSE(state.MouseEnabled);
    EXPECT_EQ(host.MenuText(MenuId::Mouse), "&Mouse [off]");
    EXPECT_EQ(host.CountOf(HostCall::Kind::DrawMenuBar), 1u);
    window.WMCommand(MenuId::Mouse);
    EXPECT_TRUE(state.MouseEnabled);
    EXPECT_EQ(host.MenuText(MenuId::Mouse), "&Mouse [on]");
}

TEST_F(TermWindowTest, ClearScreenKeepsTheCaretOnlyWithAPortOpen) {
    ClosePort();
    // The sequence sets a blue background before the text, so the cleared cells can be told from
    // cells reset to the default colours.
    const std::string blue = "\x1b[44mtext";
    window.AnsiBuf(std::uint16_t(blue.size()), reinterpret_cast<const std::uint8_t*>(blue.data()));
    window.WMCommand(MenuId::ClearScreen);
    EXPECT_EQ(window.ScreenChars[0][0], ' ');
    // The last cell of the 25 by 80 screen. 0x17 is background 1 (blue) with foreground 7, so the
    // clear reached the far corner and used the colours in force.
    EXPECT_EQ(window.ScreenAttrs[24][79], 0x17) << "blanked in the current colours";
    EXPECT_FALSE(host.Caret().exists);

    OpenPort();
    window.WMCommand(MenuId::ClearScreen);
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 0);
    EXPECT_EQ(line.TakeSent(), "") << "nothing goes to the host";
}

// Hands bytes straight to the ANSI terminal, past the line and the poll. The length is cast to 16
// bits, so one call can carry at most 65535 bytes.
void Feed(TTermWindow& window, std::string_view bytes) {
    window.AnsiBuf(std::uint16_t(bytes.size()),
                   reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

TEST_F(TermWindowTest, TheHistoryHasItsDefaultSizeAndATypedKeyShowsTheLiveScreen) {
    EXPECT_EQ(window.History().Limit(), 10000);
    EXPECT_EQ(host.ScrollBar().maximum, -1) << "no bar at first: the window is the screen's size";
    window.WMCommand(MenuId::ScrollBar);
    EXPECT_EQ(host.ScrollBar().maximum, 0) << "the bar shows once chosen";
    EXPECT_EQ(records.Settings.View.ScrollBar, 1);
    EXPECT_EQ(host.MenuChecked(MenuId::ScrollBar), true);
    // Thirty rows with their line ends take up 31 lines, the last one empty. The screen holds 25,
    // so 6 rows move into the history, which is the offset the cases below start from.
    for (int i = 0; i < 30; ++i)
        Feed(window, "row " + std::to_string(i) + "\r\n");
    line.ClearSent();
    // live tells whether the key must bring the view back to the live screen. Modifier and lock
    // keys alone must not, or a key combination would lose the reader's place before its last key
    // arrives.
    const struct {
        const char* name;
        std::function<void()> act;
        bool live;
    } cases[] = {
        {"a typed character", [&] { window.WMChar('a'); }, true},
        {"a function key", [&] { window.WMKeyDown(0x70, kScanCodeF1, false); }, true},
        {"a cursor key", [&] { window.WMKeyDown(0x26, 0, false); }, true},
        {"Shift alone", [&] { window.WMKeyDown(0, 0, false); }, false},
        // As the window system gives them: a key of their own, with their modifier held.
        {"Shift pressed", [&] { window.WMKey(KeyWith(VirtualKey::kShift, kShiftHeld)); }, false},
        {"Ctrl and Shift pressed for Ctrl+Shift+C",
         [&] {
             // Two separate presses, in the order a user makes them; the second reports both
             // modifiers as held.
             window.WMKey(KeyWith(VirtualKey::kControl, kCtrlHeld));
             window.WMKey(KeyWith(VirtualKey::kShift, kCtrlHeld | kShiftHeld));
         },
         false},
        {"Caps Lock", [&] { window.WMKey(KeyWith(VirtualKey::kCapsLock, 0)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the view at offset 6 for each case. A page is longer than the history, so the
        // scroll stops at the oldest row, also when the case before left the view there.
        window.WMVScroll(ScrollRequest::PageUp, 0);
        ASSERT_EQ(window.ViewOffset(), 6);
        c.act();
        EXPECT_EQ(window.ViewOffset() == 0, c.live);
    }
}

// Shift+Page Up, let go, and again: each goes a page further back, in both terminals.
TEST_F(TermWindowTest, ShiftPageUpPressedAgainGoesFurtherBack) {
    for (const unsigned emulation : {MenuId::EmulationAnsi, MenuId::EmulationVt}) {
        SCOPED_TRACE(emulation);
        window.WMCommand(emulation);
        // In the ANSI terminal 100 rows leave 76 in the history, enough for three presses of up to
        // 25 rows each without meeting the top.
        for (int i = 0; i < 100; ++i) {
            const std::string row = "row " + std::to_string(i) + "\r\n";
            // Vt() is null while the ANSI terminal is in use, so this test picks the terminal that
            // has to receive the rows.
            if (window.Vt() != nullptr)
                window.Vt()->HostBytes(reinterpret_cast<const std::uint8_t*>(row.data()),
                                       int(row.size()));
            else
                Feed(window, row);
        }
        int page = 0;
        for (int press = 1; press <= 3; ++press) {
            // Shift is pressed anew each time. If that press alone went back to the live screen,
            // every Page Up would end at the same offset instead of a page further.
            window.WMKey(KeyWith(VirtualKey::kShift, kShiftHeld));
            window.WMKey(KeyWith(VirtualKey::kPageUp, kShiftHeld));
            // The page length is measured at the first press and not assumed; the second and third
            // must then reach two and three times that.
            if (press == 1) page = window.TerminalView().Offset();
            EXPECT_EQ(window.TerminalView().Offset(), press * page) << press;
        }
        // With a page of 0 the comparisons above would hold without any scrolling, so this check
        // gives them their meaning.
        EXPECT_GT(page, 0);
    }
}

TEST_F(TermWindowTest, AClickInTheHistoryPicksTheWordShownThere) {
    for (int i = 0; i < 30; ++i)
        Feed(window, "word" + std::to_string(i) + "\r\n");
    window.WMVScroll(ScrollRequest::Top, 0);
    line.ClearSent();
    // Makes a selection beforehand, so that the last check can show the click ending it.
    window.SelectCells({0, 0}, {20, 0});
    // x = 11 lies in column 1 and y = 37 in view row 2. With the view at the top, that row is the
    // third oldest, "word2", and not what the live screen has in the same place.
    window.WMLButtonDown({8 + 3, 2 * 16 + 5}); // view row 2: "word2"
    EXPECT_EQ(line.TakeSent(), "word2");
    EXPECT_EQ(window.ViewOffset(), 0) << "then the live screen, where the answer comes";
    EXPECT_FALSE(window.HasSelection()) << "a click ends the selection";
}

TEST_F(TermWindowTest, CopyPutsTheSelectionOnTheClipboardAndPasteSendsIt) {
    // The byte 0xb0 is a shade character in the PC character set and must reach the clipboard as
    // U+2591, not as the raw byte value.
    Feed(window, "hello \xb0 world");
    host.ClearCalls();
    window.WMCommand(MenuId::Copy);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 1u) << "nothing selected";
    EXPECT_EQ(host.Clipboard(false), U"");

    // x = 57 is one pixel into column 7, and the selection takes columns 0 to 6: "hello", the
    // blank and the shade. The last argument tells whether the button has been let go.
    window.WMLButtonDrag({0, 5}, {7 * 8 + 1, 5}, false);
    EXPECT_EQ(host.Clipboard(true), U"") << "not until the button is let go";
    window.WMLButtonDrag({0, 5}, {7 * 8 + 1, 5}, true);
    EXPECT_EQ(host.Clipboard(true), U"hello \u2591") << "the primary selection";
    // The drag filled the primary selection, Clipboard(true). The menu command fills the other
    // one, Clipboard(false).
    window.WMCommand(MenuId::Copy);
    EXPECT_EQ(host.Clipboard(false), U"hello \u2591");

    line.ClearSent();
    // The two hold different texts so the bytes sent show which one was pasted. The line feed goes
    // out as a carriage return, as the Enter key would send it.
    host.Clipboard(false) = U"from the clipboard\n";
    host.Clipboard(true) = U"primary";
    window.WMCommand(MenuId::Paste);
    // The paste is sent from a timer, so time has to pass before the bytes are on the line.
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "from the clipboard\r");
    window.WMPaste(true);
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "primary");
    window.WMPaste(false);
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "from the clipboard\r");

    window.WMCommand(MenuId::Mouse); // off: the middle button sends nothing, Shift+Insert does
    window.WMPaste(true);
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "");
    window.WMPaste(false);
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "from the clipboard\r");
}

TEST_F(TermWindowTest, HistorySizeTakesANumberOfRowsAndRefusesAnythingElse) {
    for (int i = 0; i < 40; ++i)
        Feed(window, "row " + std::to_string(i) + "\r\n");
    // Forty rows with their line ends make 41 lines; 25 stay on the screen and 16 go to the
    // history.
    ASSERT_EQ(window.History().Count(), 16);
    // The cases run in order on one window, so rows carries over: after 100000 is accepted, each
    // refused or cancelled entry leaves that value in place. Both ends of the range, 0 and 100000,
    // are accepted, and blanks around the number are allowed.
    const struct {
        const char* typed;
        int answer;
        int rows;     // the setting afterwards
        bool refused; // with a message
    } cases[] = {
        {" 5 ", IDOK, 5, false},         {"0", IDOK, 0, false},
        {"100000", IDOK, 100000, false}, {"100001", IDOK, 100000, true},
        {"-1", IDOK, 100000, true},      {"ten", IDOK, 100000, true},
        {"", IDOK, 100000, true},        {"7", IDCANCEL, 100000, false},
        {"12", IDOK, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shown;
        // Plays the user: it notes what the field shows, types the new text into the record and
        // answers with a button. It captures locals by reference, which works because the dialog
        // runs inside the WMCommand call below.
        host.ScriptDialog([&](FakeHost&, const DialogResource& resource, void* record) {
            EXPECT_STREQ(resource.name, "HISTORY_SIZE");
            EXPECT_TRUE(state.ModalActive);
            auto* text = static_cast<HistorySizeText*>(record);
            shown = text->Rows;
            std::snprintf(text->Rows, sizeof text->Rows, "%s", c.typed);
            return c.answer;
        });
        host.ClearCalls();
        window.WMCommand(MenuId::HistorySize);
        // ModalActive was set while the dialog was up and must be cleared again on each way out,
        // whether accepted, refused or cancelled.
        EXPECT_FALSE(state.ModalActive);
        EXPECT_EQ(records.Settings.Terminal.Scrollback, c.rows);
        EXPECT_EQ(window.History().Limit(), c.rows);
        EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), c.refused ? 1u : 0u);
        // Only the first case starts with the default size and a filled history, so these checks
        // fit no other.
        if (&c == &cases[0]) {
            EXPECT_EQ(shown, "10000") << "the field shows the size in use";
            ASSERT_EQ(window.History().Count(), 5) << "the newest rows kept";
            // Of rows 0 to 15 the newest five, 11 to 15, remain. Row(4) is the last of them, and
            // column 4 of "row 15" is the 1.
            EXPECT_EQ(window.History().Row(4)[4].ch, U'1'); // "row 15"
        }
    }
    // The second case set the limit to 0, which emptied the history. Raising it to 100000
    // afterwards does not bring the rows back.
    EXPECT_EQ(window.History().Count(), 0) << "0 let the rows go";
}

TEST_F(TermWindowTest, CommandsOutsideTheTableDoNothing) {
    host.ClearCalls();
    // An unknown id must leave no trace at the host: no message, no beep and no menu change.
    for (unsigned id : {0u, 100u, 111u, 600u, 640u, 12345u})
        window.WMCommand(id);
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(TermWindowTest, AnsiKeysCommandTogglesTheSettingAndItsCheckMark) {
    ASSERT_FALSE(records.Settings.Terminal.AnsiKeys) << "off unless turned on";
    // nullopt means that no check mark was ever set through the host, so the menu still looks as
    // its resource defines it.
    EXPECT_EQ(host.MenuChecked(MenuId::AnsiKeys), std::nullopt) << "the resource shows it off";
    window.WMCommand(MenuId::AnsiKeys);
    EXPECT_TRUE(records.Settings.Terminal.AnsiKeys);
    EXPECT_EQ(host.MenuChecked(MenuId::AnsiKeys), true);
    // 0x26 is the virtual key code of the up arrow. It sends ESC [ A while the setting is on and
    // nothing once it is off.
    window.WMKeyDown(0x26, 0, false);
    EXPECT_EQ(line.TakeSent(), "\x1b[A") << "at once, no save needed";
    window.WMCommand(MenuId::AnsiKeys);
    EXPECT_FALSE(records.Settings.Terminal.AnsiKeys);
    EXPECT_EQ(host.MenuChecked(MenuId::AnsiKeys), false);
    window.WMKeyDown(0x26, 0, false);
    EXPECT_EQ(line.TakeSent(), "");
}

// Does not start the window by itself, so the test can change the records first. Under
// TermWindowTest the window would already have taken up the default.
class AnsiKeysFromProfileTest : public MainWindowTest {};

TEST_F(AnsiKeysFromProfileTest, TheLoadedSettingIsCheckedAtStart) {
    records.Settings.Terminal.AnsiKeys = true;
    StartWindow();
    EXPECT_EQ(host.MenuChecked(MenuId::AnsiKeys), true);
}

TEST_F(TermWindowTest, SendBreakIsEnabledOnlyWithAPortOpenAndNoTransfer) {
    OpenPort();
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), true);
    window.WMCommand(MenuId::SendBreak);
    EXPECT_EQ(line.BreaksSent(), 1);

    ClosePort();
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), false);
    window.WMCommand(MenuId::SendBreak);
    // Counts the requests made to the driver, not the breaks that went out. It still shows the one
    // from the open port above, so the command stopped before reaching the driver.
    EXPECT_EQ(line.Calls().sendBreak, 1) << "no port: no break asked for";

    OpenPort();
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), true);
    window.WMCommand(MenuId::Download); // Ymodem: starts at once, without a dialog
    ASSERT_TRUE(state.TransferActive);
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), false);
    window.WMCommand(MenuId::SendBreak);
    EXPECT_EQ(line.Calls().sendBreak, 1) << "none during a transfer";
    // The end of the transfer must enable the entry by itself, as the port stayed open and no open
    // or close will do it.
    window.EndTransfer();
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), true);
    window.WMCommand(MenuId::SendBreak);
    EXPECT_EQ(line.BreaksSent(), 2);
    // The two commands that were refused above did so silently.
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 0u);
}

TEST_F(TermWindowTest, CancelPasteStopsThePasteUnderWay) {
    window.WMCommand(MenuId::CancelPaste); // none runs: nothing happens
    EXPECT_EQ(line.TakeSent(), "");
    // Long enough that 100 ms cannot send it all, so there is a rest to cancel.
    host.Clipboard(false) = std::u32string(5000, U'p');
    window.WMCommand(MenuId::Paste);
    EXPECT_EQ(host.MenuEnabled(MenuId::CancelPaste), true);
    host.Advance(100);
    // TakeSent also empties the record of sent bytes, so the last check sees only what would go
    // out after the cancel.
    const std::size_t sent = line.TakeSent().size();
    EXPECT_GT(sent, 0u);
    window.WMCommand(MenuId::CancelPaste);
    EXPECT_EQ(host.MenuEnabled(MenuId::CancelPaste), false);
    // The waiting characters are dropped at once, not merely held back.
    EXPECT_EQ(window.Output.PastePending(), 0u);
    host.Advance(5000);
    EXPECT_EQ(line.TakeSent(), "") << "what went stays sent, the rest never goes";
}

TEST_F(TermWindowTest, TheLogNotesThePortsLossAndReturn) {
    OpenPort();
    TempDir files;
    LogOptions options;
    options.Text = 1;
    std::string error;
    ASSERT_TRUE(window.Log.Start(files / "s.log", options, error)) << error;
    line.SetDeviceFailed(true);
    // Time for the program to notice the failure by itself; a negative PortId is the sign that it
    // did.
    host.Advance(1000);
    ASSERT_LT(state.PortId, 0);
    line.SetDeviceFailed(false);
    // Two retry periods, so at least one attempt to reopen falls after the device works again.
    host.Advance(2 * SerialLink::kRetryMs);
    ASSERT_GE(state.PortId, 0);
    // The log is ended before the file is read, so that its contents are complete.
    window.Log.Stop();
    const std::string logged = ReadAll(files / "s.log");
    // What may follow the device name is left open here, while the note of the return must end its
    // line right after it.
    EXPECT_NE(logged.find("*** COM1 lost: /dev/ttyUSB0"), std::string::npos) << logged;
    EXPECT_NE(logged.find("*** COM1 back: /dev/ttyUSB0\n"), std::string::npos) << logged;
}

TEST_F(TermWindowTest, APortLostGraysSendBreak) {
    OpenPort();
    line.SetDeviceFailed(true);
    // Nobody closes the port here: the entry must turn gray through the loss alone.
    host.Advance(1000);
    ASSERT_LT(state.PortId, 0);
    EXPECT_EQ(host.MenuEnabled(MenuId::SendBreak), false);
}

// Alt and a letter must reach one entry: on the bar and in every popup, no two entries share a
// mnemonic (in any letter case).
TEST(MainMenuResource, EveryMenusMnemonicsAreUnique) {
    // A std::function and not auto, because the lambda calls itself by name for the popups.
    std::function<void(std::span<const MenuEntry>, const std::string&)> check =
        [&](std::span<const MenuEntry> entries, const std::string& where) {
            // One map for each menu, so a letter may be used again in a popup without clashing
            // with the menu above it.
            std::map<char, std::string> taken;
            for (const MenuEntry& entry : entries) {
                if (entry.kind == MenuEntry::Kind::Popup) check(entry.items, entry.text);
                const char* amp = std::strchr(entry.text, '&');
                // Entries without a mnemonic have nothing to compare and are passed over.
                if (amp == nullptr || amp[1] == '\0') continue;
                // The cast comes first because tolower is undefined for negative values other than
                // EOF, which a plain char can hold.
                const char letter = char(std::tolower(static_cast<unsigned char>(amp[1])));
                // emplace keeps the entry already there when the letter is taken, so place->second
                // names the earlier owner in the message.
                const auto [place, fresh] = taken.emplace(letter, entry.text);
                EXPECT_TRUE(fresh) << where << ": \"" << entry.text << "\" and \"" << place->second
                                   << "\" share " << letter;
            }
        };
    check(MainMenu(), "the bar");
}

TEST(MainMenuResource, BarInOrderWithCommandsAndPopups) {
    std::vector<std::string> bar;
    for (const MenuEntry& entry : MainMenu())
        bar.push_back(entry.text);
    // The checks below reach into the bar by position: 0 Settings, 2 Mouse, 5 File Transfer, 6
    // Edit, 7 View. A new entry on the bar means adjusting those indexes too.
    EXPECT_EQ(bar, (std::vector<std::string>{"&Settings", "&Directory", "&Mouse [on]", "&Port [on]",
                                             "&Clear Screen", "&File Transfer", "&Edit", "&View",
                                             "&Help"}));
    EXPECT_EQ(MainMenu()[2].kind, MenuEntry::Kind::Command);
    EXPECT_EQ(MainMenu()[2].id, 300u);
    const auto& protocol = MainMenu()[5].items[5];
    ASSERT_EQ(protocol.kind, MenuEntry::Kind::Popup);
    EXPECT_FALSE(protocol.items[0].checked);
    EXPECT_TRUE(protocol.items[1].checked) << "Ymodem checked at start";
    const auto& settings = MainMenu()[0].items;
    // The sizes are asserted, not just expected, because the fixed indexes that follow would
    // otherwise run past the end of a shorter menu.
    ASSERT_EQ(settings.size(), 10u);
    EXPECT_EQ(settings[7].kind, MenuEntry::Kind::Separator);
    EXPECT_EQ(settings[8].id, MenuId::AnsiKeys);
    EXPECT_TRUE(settings[8].checkable);
    EXPECT_FALSE(settings[8].checked);
    EXPECT_EQ(settings[9].id, MenuId::HistorySize);
    EXPECT_STREQ(settings[9].text, "&History Size...");
    // View / Terminal: the ANSI terminal checked at start, then the character sets.
    const auto& view = MainMenu()[7].items;
    // The Terminal popup is found as the last entry of View, so anything added to View has to go
    // before it.
    ASSERT_EQ(view.back().kind, MenuEntry::Kind::Popup);
    const auto& terminal = view.back().items;
    ASSERT_EQ(terminal.size(), 16u);
    EXPECT_EQ(terminal[0].id, MenuId::EmulationAnsi);
    EXPECT_TRUE(terminal[0].checked);
    EXPECT_EQ(terminal[1].id, MenuId::EmulationVt);
    EXPECT_FALSE(terminal[1].checked);
    EXPECT_EQ(terminal[3].id, MenuId::CharsetUtf8);
    EXPECT_TRUE(terminal[3].checked);
    EXPECT_EQ(terminal[15].id, MenuId::HostClipboard);
    EXPECT_FALSE(terminal[15].checked) << "the host may not set the clipboard unless chosen";
    const auto& edit = MainMenu()[6].items;
    ASSERT_EQ(edit.size(), 7u);
    EXPECT_EQ(edit[0].id, MenuId::Copy);
    EXPECT_STREQ(edit[0].text, "&Copy\tCtrl+Shift+C");
    EXPECT_EQ(edit[1].id, MenuId::Paste);
    EXPECT_STREQ(edit[1].text, "&Paste\tCtrl+Shift+V");
    EXPECT_EQ(edit[2].id, MenuId::CancelPaste);
    EXPECT_STREQ(edit[2].text, "Cancel Pa&ste\tEsc");
    EXPECT_TRUE(edit[2].grayed) << "no paste runs at start";
    EXPECT_EQ(edit[3].kind, MenuEntry::Kind::Separator);
    EXPECT_EQ(edit[4].id, MenuId::SendBreak);
    EXPECT_STREQ(edit[4].text, "Send &Break");
    EXPECT_EQ(edit[5].kind, MenuEntry::Kind::Separator);
    EXPECT_EQ(edit[6].id, MenuId::Log);
    EXPECT_STREQ(edit[6].text, "Start &Log...");
    // In the resource Cancel Paste alone starts out gray. Send Break is enabled here and grayed
    // later by the running window when no port is open.
    for (const MenuEntry& entry : edit) {
        if (entry.id != MenuId::CancelPaste) {
            EXPECT_FALSE(entry.grayed) << entry.text;
        }
    }
}
} // namespace
