// A window's default answer to a key: the key-down and typed-character messages, the history's
// scroll and the paste, as the terminal has always had them.
#include "platform/Window.h"
#include "platform/fake/FakeHost.h"
#include "support/KeyEvents.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Records the messages the default WMKey gives, one word each.
class RecordingWindow : public TWindow {
public:
    using TWindow::TWindow;
    // Each override appends one word and a trailing space, so a case's log string checks which
    // messages came and also their order. None of them calls the base class, so the log shows the
    // messages alone and not what TWindow would do with them.
    void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool repeat) override {
        log += "down(" + std::to_string(virtualKey) + "," + std::to_string(scanCode) +
               (repeat ? ",repeat) " : ") ");
    }
    void WMChar(std::uint8_t character) override {
        log += "char(" + std::to_string(character) + ") ";
    }
    void WMVScroll(ScrollRequest request, int position) override {
        (void)position;
        // Every request other than PageUp is logged as "pagedown ", so the test tells only these
        // two apart.
        log += request == ScrollRequest::PageUp ? "pageup " : "pagedown ";
    }
    void WMPaste(bool primarySelection) override {
        log += primarySelection ? "primary " : "paste ";
    }
    std::string log;
};

// The scan code defaults to 0, which is why most expected logs read like "down(65,0)". Only the
// function key rows pass a real one.
KeyEvent Key(unsigned virtualKey, unsigned modifiers, std::u32string text = {},
             unsigned scanCode = 0, bool repeat = false) {
    return KeyWith(virtualKey, modifiers, std::move(text), scanCode, repeat);
}

struct DefaultCase {
    const char* name;
    KeyEvent key;
    // What WMKey must return. In the table false goes with an empty log: a key that is not taken
    // must give no message either.
    bool taken;
    std::string log;
};
void PrintTo(const DefaultCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowKeyTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(WindowKeyTest, GivesTheOldMessages) {
    const DefaultCase& c = GetParam();
    // Host and window are built anew for each case, so the log starts empty and no key state
    // carries over.
    FakeHost host{FakeHost::TestFont()};
    RecordingWindow window{host};
    EXPECT_EQ(window.WMKey(c.key), c.taken);
    EXPECT_EQ(window.log, c.log);
}

using namespace VirtualKey;

// The text is sent as code page 437 bytes: U+00E9 becomes 130, while U+20AC has no place there and
// gives the key-down alone. Ctrl turns a plain letter into its control character, so "a" (97)
// becomes 1, but leaves the digit 2 as 50. The shifted scroll and paste keys work only with Shift
// alone; adding Ctrl, Meta or the keypad flag gives an ordinary key-down.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTest,
    ::testing::Values(
        DefaultCase{"Letter", Key('A', 0, U"a"), true, "down(65,0) char(97) "},
        DefaultCase{"EAcuteAsCodePage437", Key(0, 0, U"\u00e9"), true, "down(0,0) char(130) "},
        DefaultCase{"NotInCodePage437", Key(0, 0, U"\u20ac"), true, "down(0,0) "},
        DefaultCase{"EachCharacter", Key(0, 0, U"a\u00e9"), true, "down(0,0) char(97) char(130) "},
        DefaultCase{"CtrlWithPlainLetter", Key('A', kCtrlHeld, U"a"), true, "down(65,0) char(1) "},
        DefaultCase{"CtrlWithControlCharacter", Key('C', kCtrlHeld, U"\x03"), true,
                    "down(67,0) char(3) "},
        DefaultCase{"CtrlWithDigitStaysItself", Key('2', kCtrlHeld, U"2"), true,
                    "down(50,0) char(50) "},
        DefaultCase{"CursorKeyTypesNothing", Key(kUp, 0), true, "down(38,0) "},
        DefaultCase{"FunctionKey", Key(kF1, 0, {}, kScanCodeF1), true, "down(112,59) "},
        DefaultCase{"Repeat", Key(kF1 + 7, 0, {}, kScanCodeF1 + 7, true), true,
                    "down(119,66,repeat) "},
        DefaultCase{"ShiftAlone", Key(kShift, kShiftHeld), true, "down(16,0) "},
        DefaultCase{"AltIsTheMenus", Key('F', kAltHeld, U"f"), false, ""},
        DefaultCase{"AltAloneIsTheMenus", Key(kAlt, kAltHeld), false, ""},
        DefaultCase{"ShiftPageUpScrolls", Key(kPageUp, kShiftHeld), true, "pageup "},
        DefaultCase{"ShiftPageDownScrolls", Key(kPageDown, kShiftHeld), true, "pagedown "},
        DefaultCase{"ShiftInsertPastes", Key(kInsert, kShiftHeld), true, "paste "},
        DefaultCase{"PageUpAlone", Key(kPageUp, 0), true, "down(33,0) "},
        DefaultCase{"CtrlShiftPageUp", Key(kPageUp, kShiftHeld | kCtrlHeld), true, "down(33,0) "},
        DefaultCase{"ShiftKeypadPageUp", Key(kPageUp, kShiftHeld | kOnKeypad), true, "down(33,0) "},
        DefaultCase{"MetaShiftInsert", Key(kInsert, kShiftHeld | kMetaHeld), true, "down(45,0) "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
