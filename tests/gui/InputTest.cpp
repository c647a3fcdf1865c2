// Keyboard, mouse and focus reach the window as its messages.
#include "GuiFixture.h"

namespace gui {
namespace {

// A key as handed to GuiTest::Key, and the bytes that must reach WMChar for it; an empty list
// means that no character may arrive. The name becomes part of the test's name, so it must be
// unique in the table and hold only letters, digits and underscores.
struct TypedCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::vector<std::uint8_t> bytes;
};
// GoogleTest finds this by the argument's namespace, so it has to stay beside the type. Without it
// a failing case would be shown as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

// GoogleTest builds the fixture anew for each case, so the recorded characters start out empty.
class TypedCharacterTest : public GuiTest, public ::testing::WithParamInterface<TypedCase> {};

// Key sends a press and a release, so a single expected byte also shows that the release adds
// none. The focus is checked because Qt by itself uses Tab and Backtab to move it to another
// widget.
TEST_P(TypedCharacterTest, ArrivesAsItsByte) {
    const TypedCase& c = GetParam();
    Key(c.key, c.modifiers, c.text);
    EXPECT_EQ(window.chars, c.bytes);
    EXPECT_TRUE(Terminal().hasFocus()) << "the terminal keeps the focus";
}

// The byte does not depend on the text alone. Tab and Enter must give 9 and 13 even with no text,
// and Ctrl with A gives 1 although the text is a plain "a". Other text goes through code page 437:
// U+00E9 arrives as 0x82, while U+20AC has no place there and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedCharacterTest,
    ::testing::Values(
        TypedCase{"Letter", Qt::Key_A, Qt::NoModifier, "a", {'a'}},
        TypedCase{"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", {9}},
        TypedCase{"TabWithoutText", Qt::Key_Tab, Qt::NoModifier, "", {9}},
        TypedCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", {9}},
        TypedCase{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", {13}},
        TypedCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "", {13}},
        TypedCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", {8}},
        TypedCase{"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", {27}},
        TypedCase{"ControlCharacter", Qt::Key_C, Qt::ControlModifier, "\x03", {3}},
        TypedCase{"ControlWithPlainLetter", Qt::Key_A, Qt::ControlModifier, "a", {1}},
        TypedCase{
            "EAcuteAsCodePage437", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), {0x82}},
        TypedCase{"PoundSign", Qt::Key_sterling, Qt::NoModifier, QString(QChar(0xA3)), {0x9C}},
        TypedCase{"NotInCodePage437", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), {}},
        TypedCase{"CursorKey", Qt::Key_Left, Qt::NoModifier, "", {}},
        // X gives Delete the text DEL; an editing key still sends nothing.
        TypedCase{"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", {}},
        TypedCase{"KeypadDelete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", {}},
        TypedCase{"DeleteWithControl", Qt::Key_Delete, Qt::ControlModifier, "\x7f", {}},
        TypedCase{"Insert", Qt::Key_Insert, Qt::NoModifier, "", {}},
        TypedCase{"Home", Qt::Key_Home, Qt::NoModifier, "", {}},
        // A typed DEL character from any other key is a character like the rest.
        TypedCase{"DelCharacter", Qt::Key_unknown, Qt::NoModifier, "\x7f", {0x7F}},
        TypedCase{"FunctionKey", Qt::Key_F1, Qt::NoModifier, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class KeyDownTest : public GuiTest {};

TEST_F(KeyDownTest, FunctionKeysCarryTheirScanCodes) {
    // Qt numbers its function keys in sequence, so the sum runs from F1 to F8. The codes expected
    // rise in step: F1 is 0x70 with scan code 59, F8 is 0x77 with 66.
    for (int n = 0; n < 8; ++n)
        Key(Qt::Key_F1 + n);
    // Shift leaves both codes of F1 as they were, so this gives the same record as the first key.
    Key(Qt::Key_F1, Qt::ShiftModifier);
    // Key marks both the press and the release as repeats here, yet one record is expected: a
    // release sends no key-down.
    Key(Qt::Key_F8, Qt::NoModifier, {}, true);
    Key(Qt::Key_F9);
    Key(Qt::Key_Space, Qt::NoModifier, " ");
    // Twelve keys, twelve records, in the order sent. Space has a virtual key but scan code 0: of
    // the keys pressed here, only the function keys carry a scan code.
    const std::vector<KeyDown> expected = {
        {0x70, 59, false}, {0x71, 60, false}, {0x72, 61, false}, {0x73, 62, false},
        {0x74, 63, false}, {0x75, 64, false}, {0x76, 65, false}, {0x77, 66, false},
        {0x70, 59, false}, {0x77, 66, true},  {0x78, 67, false}, {0x20, 0, false},
    };
    EXPECT_EQ(window.keyDowns, expected);
}

// The key event the window reads: codes, modifiers, the keypad and the text typed.
struct KeyEventCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool repeat;
    // Compared as a whole, so a modifier or scan code that should not be set fails the case too.
    KeyEvent expected;
};
void PrintTo(const KeyEventCase& c, std::ostream* out) {
    *out << c.name;
}

// The scan code and repeat flag keep their defaults, so this suits keys that have neither; a
// function key needs RepeatedFunctionKey. Virtual key 0 is for a key that has no code, such as the
// keypad's plus. The flags are positional: a keypad key passes four false values before its true.
KeyEvent Expected(unsigned virtualKey, std::u32string text, bool shift = false, bool ctrl = false,
                  bool alt = false, bool meta = false, bool keypad = false) {
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.shift = shift;
    key.ctrl = ctrl;
    key.alt = alt;
    key.meta = meta;
    key.keypad = keypad;
    key.text = std::move(text);
    return key;
}

// The text and modifiers stay at their defaults, since a function key types nothing. F5 is the
// fourth key after F1, hence 0x74 and 63.
KeyEvent RepeatedFunctionKey(unsigned virtualKey, unsigned scanCode) {
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.repeat = true;
    return key;
}

class KeyEventTest : public GuiTest, public ::testing::WithParamInterface<KeyEventCase> {};

// The recording window notes the event before passing it on to TTermWindow, so this sees what the
// host delivered, whatever the terminal window then makes of it.
TEST_P(KeyEventTest, ReachesTheWindowWhole) {
    const KeyEventCase& c = GetParam();
    Key(c.key, c.modifiers, c.text, c.repeat);
    // A list of exactly one event: the release that Key sends as well must not show up as a
    // second.
    EXPECT_EQ(window.keys, std::vector<KeyEvent>{c.expected});
}

// Unlike the bytes above, the text here is not turned into control codes: Ctrl with A keeps "a"
// and sets the ctrl flag. Missing text is filled in for Enter and Tab. Backtab is no key of its
// own but Tab, 0x09, with shift set.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEventTest,
    ::testing::Values(KeyEventCase{"EAcute", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)),
                                   false, Expected(0, U"\u00e9")},
                      KeyEventCase{"ShiftedLetter", Qt::Key_A, Qt::ShiftModifier, "A", false,
                                   Expected('A', U"A", true)},
                      KeyEventCase{"CtrlLetterKeepsItsText", Qt::Key_A, Qt::ControlModifier, "a",
                                   false, Expected('A', U"a", false, true)},
                      KeyEventCase{"MetaLetter", Qt::Key_A, Qt::MetaModifier, "a", false,
                                   Expected('A', U"a", false, false, false, true)},
                      KeyEventCase{"AltCursorKey", Qt::Key_Up, Qt::AltModifier, "", false,
                                   Expected(0x26, U"", false, false, true)},
                      KeyEventCase{"CtrlShiftCursorKey", Qt::Key_Left,
                                   Qt::ControlModifier | Qt::ShiftModifier, "", false,
                                   Expected(0x25, U"", true, true)},
                      KeyEventCase{"KeypadDigit", Qt::Key_5, Qt::KeypadModifier, "5", false,
                                   Expected('5', U"5", false, false, false, false, true)},
                      KeyEventCase{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, "+", false,
                                   Expected(0, U"+", false, false, false, false, true)},
                      KeyEventCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "", false,
                                   Expected(0x0D, U"\r", false, false, false, false, true)},
                      // X gives Delete the text DEL; an editing key types nothing.
                      KeyEventCase{"DeleteTypesNothing", Qt::Key_Delete, Qt::NoModifier, "\x7f",
                                   false, Expected(0x2E, U"")},
                      KeyEventCase{"TabWithoutText", Qt::Key_Tab, Qt::NoModifier, "", false,
                                   Expected(0x09, U"\t")},
                      KeyEventCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", false,
                                   Expected(0x09, U"\t", true)},
                      KeyEventCase{"RepeatedFunctionKey", Qt::Key_F5, Qt::NoModifier, "", true,
                                   RepeatedFunctionKey(0x74, 63)}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test on a fixture that also serves parameterized ones, so GetParam must not be called
// here; it has a value only in a TEST_P.
TEST_F(KeyEventTest, AnAltCombinationIsLeftToTheMenu) {
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(window.keys.size(), 1u) << "the window is asked";
    EXPECT_TRUE(window.keyDowns.empty());
    EXPECT_TRUE(window.chars.empty());
}

// Four keys, two characters: the accented letter and Ctrl with C give both a key-down and a byte,
// F2 and Delete only a key-down. The accented letter has no virtual key, so its key-down carries
// 0.
TEST_F(KeyEventTest, TheAnsiWindowGetsTheMessagesItAlwaysGot) {
    Key(Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
    Key(Qt::Key_C, Qt::ControlModifier, "c");
    Key(Qt::Key_F2);
    Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    EXPECT_EQ(window.chars, (std::vector<std::uint8_t>{0x82, 0x03}));
    const std::vector<KeyDown> downs = {
        {0, 0, false}, {'C', 0, false}, {0x71, 60, false}, {0x2E, 0, false}};
    EXPECT_EQ(window.keyDowns, downs);
}

class MouseAndFocusTest : public GuiTest {};

// The points are given in the terminal widget's own coordinates and must arrive unchanged. The
// middle click may appear in neither list, and the one entry in each shows that the pointer's move
// and the release are not taken for clicks.
TEST_F(MouseAndFocusTest, ClicksArriveInClientPixels) {
    Click(Terminal(), Qt::LeftButton, {20, 40});
    Click(Terminal(), Qt::RightButton, {5, 7});
    Click(Terminal(), Qt::MiddleButton, {1, 1});
    EXPECT_EQ(window.leftClicks, (std::vector<TPoint>{{20, 40}}));
    EXPECT_EQ(window.rightClicks, (std::vector<TPoint>{{5, 7}}));
}

TEST_F(MouseAndFocusTest, GainingTheFocusTellsTheWindow) {
    // At least one, not exactly one: showing the window may give the focus more than once, so the
    // test counts on from the number found here.
    EXPECT_GE(window.focusCount, 1) << "focus on show";
    const int before = window.focusCount;
    // Qt sends no focus event to a widget that already has the focus, so it must be given up
    // first. Losing it must not count, hence one more and not two.
    Terminal().clearFocus();
    Terminal().setFocus();
    Settle();
    EXPECT_EQ(window.focusCount, before + 1);
}

// SetCursor returns the cursor it replaces, which lets a caller put it back afterwards. The second
// pair of checks therefore depends on the first having set Wait.
TEST_F(MouseAndFocusTest, HourglassCursorOnTheTerminal) {
    EXPECT_EQ(host.SetCursor(WindowClass::Cursor::Wait), WindowClass::Cursor::Arrow);
    EXPECT_EQ(Terminal().cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(host.SetCursor(WindowClass::Cursor::Arrow), WindowClass::Cursor::Wait);
    EXPECT_EQ(Terminal().cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace gui
