// The bytes a key sends in the VT emulation: what xterm sends for it.
#include "link/VtKeys.h"
#include "support/KeyEvents.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A key; F1..F10 carry their scan codes.
KeyEvent Key(unsigned virtualKey, unsigned modifiers = 0, std::u32string text = {}) {
    // The range is half open: F10 is kF1 + 9 and is the last to pass, so F11 and F12 are built
    // with scan code 0.
    const bool function = virtualKey >= VirtualKey::kF1 && virtualKey < VirtualKey::kF1 + 10;
    // The scan code runs in step with the virtual key: F3 is kF1 + 2 and gets kScanCodeF1 + 2. The
    // text came in by value, so it can be moved on.
    return KeyWith(virtualKey, modifiers, std::move(text),
                   function ? kScanCodeF1 + (virtualKey - VirtualKey::kF1) : 0);
}
// A key that types text: a letter or digit has its upper-case code, the rest none.
KeyEvent Typed(std::u32string text, unsigned modifiers = 0) {
    // Zero stands for a key with no virtual code. It stays for text such as "+" or "é" and for
    // text of two characters, so in those cases the expected bytes have to come from the text
    // alone.
    unsigned virtualKey = 0;
    if (text.size() == 1) {
        const char32_t c = text[0];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) virtualKey = unsigned(c);
        // 'a' gives 'a' - 'a' + 'A', the code of 'A'. U"a" and U"A" are therefore the same key and
        // differ only in their text and in the modifiers the case passes.
        if (c >= 'a' && c <= 'z') virtualKey = unsigned(c - 'a' + 'A');
        if (c == ' ') virtualKey = VirtualKey::kSpace;
    }
    return Key(virtualKey, modifiers, std::move(text));
}
// Counts from 1 as the key caps do, so F(5) is kF1 + 4. It relies on the function keys having
// consecutive virtual codes, and n must be at least 1.
KeyEvent F(int n, unsigned modifiers = 0) {
    return Key(VirtualKey::kF1 + unsigned(n - 1), modifiers);
}

// Works on its own copy, so the press passed in is left as it was; the result differs from it in
// the repeat flag alone.
KeyEvent Repeated(KeyEvent key) {
    key.repeat = true;
    return key;
}

// The defaults the cases build on: cursor keys send CSI, the keypad types its characters and
// Backspace sends 0x7f. Each constant below changes one field and leaves the others at these
// defaults.
constexpr VtKeyModes kNormal{};
constexpr VtKeyModes kCursorApp{.applicationCursor = true};
constexpr VtKeyModes kKeypadApp{.applicationKeypad = true};
// Swaps the two Backspace bytes: the plain key then sends 0x08 and Ctrl with it sends 0x7f, the
// reverse of kNormal.
constexpr VtKeyModes kBackspaceBs{.backspaceSendsDelete = false};

// One row of the tables below. The rows are filled in by position, so the order of the fields
// matters, and charset comes last so that a row for UTF-8 can leave it out.
struct KeyCase {
    const char* name;
    KeyEvent key;
    VtKeyModes modes;
    // A std::string because some keys send a NUL byte. Those rows write std::string(1, '\0'); a
    // plain "\0" literal would become the empty string, which here means that the key sends
    // nothing.
    std::string bytes;
    Charset charset = Charset::Utf8;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failure would show the parameter as a dump of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class VtKeysTest : public ::testing::TestWithParam<KeyCase> {};

// The single test body behind all the tables; each INSTANTIATE_TEST_SUITE_P below runs it once per
// row. The whole string is compared, so a stray extra byte fails as well as a missing one.
TEST_P(VtKeysTest, SendsWhatXtermSends) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(VtKeyBytes(c.key, c.modes, c.charset), c.bytes);
}

using namespace VirtualKey;

// Keys that type text. The character set decides the bytes: é is C3 A9, E9 or 82, and a character
// the set lacks, such as the euro in Latin-1, becomes "?". Alt puts one ESC before the encoded
// text, however many bytes that has. The lambda at the end names each test after its row, so names
// must be unique within one table and hold only letters and digits; "Enter" can appear in two
// tables because their prefixes differ.
INSTANTIATE_TEST_SUITE_P(
    Text, VtKeysTest,
    ::testing::Values(
        KeyCase{"Letter", Typed(U"a"), kNormal, "a"},
        KeyCase{"ShiftedLetter", Typed(U"A", kShiftHeld), kNormal, "A"},
        KeyCase{"Space", Typed(U" "), kNormal, " "},
        KeyCase{"EAcuteInUtf8", Typed(U"\u00e9"), kNormal, "\xc3\xa9"},
        KeyCase{"EAcuteInLatin1", Typed(U"\u00e9"), kNormal, "\xe9", Charset::Latin1},
        KeyCase{"EAcuteInCodePage437", Typed(U"\u00e9"), kNormal, "\x82", Charset::Cp437},
        KeyCase{"EuroInUtf8", Typed(U"\u20ac"), kNormal, "\xe2\x82\xac"},
        KeyCase{"EuroNotInLatin1", Typed(U"\u20ac"), kNormal, "?", Charset::Latin1},
        KeyCase{"BeyondTheBmp", Typed(U"\U0001F600"), kNormal, "\xf0\x9f\x98\x80"},
        KeyCase{"TwoCharacters", Typed(U"a\u00e9"), kNormal, "a\xc3\xa9"},
        KeyCase{"MetaChangesNothing", Typed(U"a", kMetaHeld), kNormal, "a"},
        KeyCase{"AltPrefixesEscape", Typed(U"x", kAltHeld), kNormal, "\x1bx"},
        KeyCase{"AltWithAccented", Typed(U"\u00e9", kAltHeld), kNormal, "\x1b\xc3\xa9"},
        KeyCase{"ShiftAloneSendsNothing", Key(kShift, kShiftHeld), kNormal, ""},
        KeyCase{"CtrlAloneSendsNothing", Key(kControl, kCtrlHeld), kNormal, ""},
        KeyCase{"AltAloneSendsNothing", Key(kAlt, kAltHeld), kNormal, ""},
        KeyCase{"CapsLockSendsNothing", Key(kCapsLock), kNormal, ""},
        KeyCase{"PauseSendsNothing", Key(kPause), kNormal, ""},
        KeyCase{"UnknownKeyWithoutText", Key(0), kNormal, ""},
        KeyCase{"KeypadDigitInNumericMode", Typed(U"7", kOnKeypad), kNormal, "7"},
        KeyCase{"KeypadPlusInNumericMode", Typed(U"+", kOnKeypad), kNormal, "+"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Control, VtKeysTest,
    ::testing::Values(
        KeyCase{"CtrlA", Typed(U"a", kCtrlHeld), kNormal, "\x01"},
        KeyCase{"CtrlAAlreadyMade", Key('A', kCtrlHeld, U"\x01"), kNormal, "\x01"},
        KeyCase{"CtrlZ", Typed(U"z", kCtrlHeld), kNormal, "\x1a"},
        KeyCase{"CtrlShiftA", Typed(U"A", kCtrlHeld | kShiftHeld), kNormal, "\x01"},
        KeyCase{"CtrlSpace", Typed(U" ", kCtrlHeld), kNormal, std::string(1, '\0')},
        KeyCase{"CtrlAt", Typed(U"@", kCtrlHeld | kShiftHeld), kNormal, std::string(1, '\0')},
        KeyCase{"Ctrl2", Typed(U"2", kCtrlHeld), kNormal, std::string(1, '\0')},
        KeyCase{"CtrlLeftBracket", Typed(U"[", kCtrlHeld), kNormal, "\x1b"},
        KeyCase{"CtrlBackslash", Typed(U"\\", kCtrlHeld), kNormal, "\x1c"},
        KeyCase{"CtrlRightBracket", Typed(U"]", kCtrlHeld), kNormal, "\x1d"},
        KeyCase{"CtrlCaret", Typed(U"^", kCtrlHeld | kShiftHeld), kNormal, "\x1e"},
        KeyCase{"CtrlUnderscore", Typed(U"_", kCtrlHeld | kShiftHeld), kNormal, "\x1f"},
        KeyCase{"Ctrl3", Typed(U"3", kCtrlHeld), kNormal, "\x1b"},
        KeyCase{"Ctrl7", Typed(U"7", kCtrlHeld), kNormal, "\x1f"},
        KeyCase{"Ctrl8", Typed(U"8", kCtrlHeld), kNormal, "\x7f"},
        KeyCase{"CtrlSlash", Typed(U"/", kCtrlHeld), kNormal, "\x1f"},
        KeyCase{"Ctrl1StaysItself", Typed(U"1", kCtrlHeld), kNormal, "1"},
        KeyCase{"CtrlAccentedStaysItself", Typed(U"\u00e9", kCtrlHeld), kNormal, "\xc3\xa9"},
        KeyCase{"CtrlAltA", Typed(U"a", kCtrlHeld | kAltHeld), kNormal, "\x1b\x01"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the virtual key decides and not the text: Enter without text still sends CR, and Backspace
// carries 0x08 as its text but sends 0x7f in the default mode. Shift changes Tab into CSI Z but
// leaves Backspace alone. Alt puts ESC before whatever byte the key sends.
INSTANTIATE_TEST_SUITE_P(
    ControlKeys, VtKeysTest,
    ::testing::Values(
        KeyCase{"Enter", Key(kEnter, 0, U"\r"), kNormal, "\r"},
        KeyCase{"EnterWithoutText", Key(kEnter), kNormal, "\r"},
        KeyCase{"AltEnter", Key(kEnter, kAltHeld, U"\r"), kNormal, "\x1b\r"},
        KeyCase{"Tab", Key(kTab, 0, U"\t"), kNormal, "\t"},
        KeyCase{"ShiftTab", Key(kTab, kShiftHeld, U"\t"), kNormal, "\x1b[Z"},
        KeyCase{"AltTab", Key(kTab, kAltHeld, U"\t"), kNormal, "\x1b\t"},
        KeyCase{"Escape", Key(kEscape, 0, U"\x1b"), kNormal, "\x1b"},
        KeyCase{"AltEscape", Key(kEscape, kAltHeld, U"\x1b"), kNormal, "\x1b\x1b"},
        KeyCase{"Backspace", Key(kBackspace, 0, U"\b"), kNormal, "\x7f"},
        KeyCase{"BackspaceAsBs", Key(kBackspace, 0, U"\b"), kBackspaceBs, "\b"},
        KeyCase{"CtrlBackspace", Key(kBackspace, kCtrlHeld, U"\b"), kNormal, "\b"},
        KeyCase{"CtrlBackspaceAsBs", Key(kBackspace, kCtrlHeld, U"\b"), kBackspaceBs, "\x7f"},
        KeyCase{"ShiftBackspace", Key(kBackspace, kShiftHeld, U"\b"), kNormal, "\x7f"},
        KeyCase{"AltBackspace", Key(kBackspace, kAltHeld, U"\b"), kNormal, "\x1b\x7f"}),
    [](const auto& info) { return std::string(info.param.name); });

// A modifier adds a parameter of 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so Shift+Ctrl+Home
// is 1 + 1 + 4 = 6 and sends CSI 1;6H. Meta counts for nothing. Application mode turns CSI into
// SS3 for the arrows, Home and End, but only without modifiers: Ctrl+Left sends the same in both
// modes. Insert, Delete and the page keys keep their number and tilde in either mode and put the
// modifier second, as in CSI 3;5~. Delete ignores the 0x7f it may carry as text.
INSTANTIATE_TEST_SUITE_P(
    CursorAndEditingKeys, VtKeysTest,
    ::testing::Values(
        KeyCase{"Up", Key(kUp), kNormal, "\x1b[A"}, KeyCase{"Down", Key(kDown), kNormal, "\x1b[B"},
        KeyCase{"Right", Key(kRight), kNormal, "\x1b[C"},
        KeyCase{"Left", Key(kLeft), kNormal, "\x1b[D"},
        KeyCase{"Home", Key(kHome), kNormal, "\x1b[H"},
        KeyCase{"End", Key(kEnd), kNormal, "\x1b[F"},
        KeyCase{"UpApplication", Key(kUp), kCursorApp, "\x1bOA"},
        KeyCase{"DownApplication", Key(kDown), kCursorApp, "\x1bOB"},
        KeyCase{"RightApplication", Key(kRight), kCursorApp, "\x1bOC"},
        KeyCase{"LeftApplication", Key(kLeft), kCursorApp, "\x1bOD"},
        KeyCase{"HomeApplication", Key(kHome), kCursorApp, "\x1bOH"},
        KeyCase{"EndApplication", Key(kEnd), kCursorApp, "\x1bOF"},
        KeyCase{"ShiftUp", Key(kUp, kShiftHeld), kNormal, "\x1b[1;2A"},
        KeyCase{"AltDown", Key(kDown, kAltHeld), kNormal, "\x1b[1;3B"},
        KeyCase{"ShiftAltRight", Key(kRight, kShiftHeld | kAltHeld), kNormal, "\x1b[1;4C"},
        KeyCase{"CtrlLeft", Key(kLeft, kCtrlHeld), kNormal, "\x1b[1;5D"},
        KeyCase{"CtrlLeftApplication", Key(kLeft, kCtrlHeld), kCursorApp, "\x1b[1;5D"},
        KeyCase{"ShiftCtrlHome", Key(kHome, kShiftHeld | kCtrlHeld), kNormal, "\x1b[1;6H"},
        KeyCase{"AltCtrlEnd", Key(kEnd, kAltHeld | kCtrlHeld), kNormal, "\x1b[1;7F"},
        KeyCase{"ShiftAltCtrlUp", Key(kUp, kShiftHeld | kAltHeld | kCtrlHeld), kNormal,
                "\x1b[1;8A"},
        KeyCase{"MetaUp", Key(kUp, kMetaHeld), kNormal, "\x1b[A"},
        KeyCase{"Insert", Key(kInsert), kNormal, "\x1b[2~"},
        KeyCase{"Delete", Key(kDelete), kNormal, "\x1b[3~"},
        KeyCase{"DeleteWithItsText", Key(kDelete, 0, U"\x7f"), kNormal, "\x1b[3~"},
        KeyCase{"PageUp", Key(kPageUp), kNormal, "\x1b[5~"},
        KeyCase{"PageDown", Key(kPageDown), kNormal, "\x1b[6~"},
        KeyCase{"DeleteUnderDecckm", Key(kDelete), kCursorApp, "\x1b[3~"},
        KeyCase{"ShiftInsert", Key(kInsert, kShiftHeld), kNormal, "\x1b[2;2~"},
        KeyCase{"CtrlDelete", Key(kDelete, kCtrlHeld), kNormal, "\x1b[3;5~"},
        KeyCase{"ShiftPageUp", Key(kPageUp, kShiftHeld), kNormal, "\x1b[5;2~"},
        KeyCase{"AltPageDown", Key(kPageDown, kAltHeld), kNormal, "\x1b[6;3~"},
        // The keypad with Num Lock off gives the cursor and editing keys, in either keypad mode.
        KeyCase{"KeypadUp", Key(kUp, kOnKeypad), kKeypadApp, "\x1b[A"},
        KeyCase{"KeypadHomeApplication", Key(kHome, kOnKeypad), kCursorApp, "\x1bOH"},
        KeyCase{"KeypadDelete", Key(kDelete, kOnKeypad, U"\x7f"), kKeypadApp, "\x1b[3~"}),
    [](const auto& info) { return std::string(info.param.name); });

// F1 to F4 send SS3 with P to S whatever the cursor mode, and change to CSI 1;n with the same
// letter once a modifier is held. From F5 on a number and a tilde are sent. The numbers skip 16
// and 22, so they cannot be had by adding the key's number to a constant. A repeated key sends the
// same bytes as its first press.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, VtKeysTest,
    ::testing::Values(
        KeyCase{"F1", F(1), kNormal, "\x1bOP"}, KeyCase{"F2", F(2), kNormal, "\x1bOQ"},
        KeyCase{"F3", F(3), kNormal, "\x1bOR"}, KeyCase{"F4", F(4), kNormal, "\x1bOS"},
        KeyCase{"F5", F(5), kNormal, "\x1b[15~"}, KeyCase{"F6", F(6), kNormal, "\x1b[17~"},
        KeyCase{"F7", F(7), kNormal, "\x1b[18~"}, KeyCase{"F8", F(8), kNormal, "\x1b[19~"},
        KeyCase{"F9", F(9), kNormal, "\x1b[20~"}, KeyCase{"F10", F(10), kNormal, "\x1b[21~"},
        KeyCase{"F11", F(11), kNormal, "\x1b[23~"}, KeyCase{"F12", F(12), kNormal, "\x1b[24~"},
        KeyCase{"F1Application", F(1), kCursorApp, "\x1bOP"},
        KeyCase{"ShiftF1", F(1, kShiftHeld), kNormal, "\x1b[1;2P"},
        KeyCase{"CtrlF4", F(4, kCtrlHeld), kNormal, "\x1b[1;5S"},
        KeyCase{"ShiftF5", F(5, kShiftHeld), kNormal, "\x1b[15;2~"},
        KeyCase{"AltF8", F(8, kAltHeld), kNormal, "\x1b[19;3~"},
        KeyCase{"CtrlShiftF12", F(12, kCtrlHeld | kShiftHeld), kNormal, "\x1b[24;6~"},
        KeyCase{"Repeated", Repeated(F(5)), kNormal, "\x1b[15~"}),
    [](const auto& info) { return std::string(info.param.name); });

// In application mode the letter after SS3 is the character's code plus 0x40: '5' is 0x35 and
// gives 'u', '+' is 0x2b and gives 'k', CR gives 'M'. The equals sign is the exception and sends
// 'X'. Only kOnKeypad tells these keys from the main ones, and Shift or Alt brings back the plain
// text. The last expected string is split in two because a hex escape takes in every hex digit
// after it, so "\x1b1" would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    Keypad, VtKeysTest,
    ::testing::Values(KeyCase{"Digit0", Typed(U"0", kOnKeypad), kKeypadApp, "\x1bOp"},
                      KeyCase{"Digit1", Typed(U"1", kOnKeypad), kKeypadApp, "\x1bOq"},
                      KeyCase{"Digit5", Typed(U"5", kOnKeypad), kKeypadApp, "\x1bOu"},
                      KeyCase{"Digit9", Typed(U"9", kOnKeypad), kKeypadApp, "\x1bOy"},
                      KeyCase{"Enter", Key(kEnter, kOnKeypad, U"\r"), kKeypadApp, "\x1bOM"},
                      KeyCase{"Plus", Typed(U"+", kOnKeypad), kKeypadApp, "\x1bOk"},
                      KeyCase{"Minus", Typed(U"-", kOnKeypad), kKeypadApp, "\x1bOm"},
                      KeyCase{"Times", Typed(U"*", kOnKeypad), kKeypadApp, "\x1bOj"},
                      KeyCase{"Divide", Typed(U"/", kOnKeypad), kKeypadApp, "\x1bOo"},
                      KeyCase{"Decimal", Typed(U".", kOnKeypad), kKeypadApp, "\x1bOn"},
                      KeyCase{"Comma", Typed(U",", kOnKeypad), kKeypadApp, "\x1bOl"},
                      KeyCase{"Equals", Typed(U"=", kOnKeypad), kKeypadApp, "\x1bOX"},
                      KeyCase{"EnterInNumericMode", Key(kEnter, kOnKeypad, U"\r"), kNormal, "\r"},
                      KeyCase{"DigitUnderDecckmOnly", Typed(U"5", kOnKeypad), kCursorApp, "5"},
                      KeyCase{"MainDigitRowIsNoKeypad", Typed(U"5"), kKeypadApp, "5"},
                      KeyCase{"MainEnterIsNoKeypad", Key(kEnter, 0, U"\r"), kKeypadApp, "\r"},
                      KeyCase{"ShiftedKeypadTypesItsText", Typed(U"+", kOnKeypad | kShiftHeld),
                              kKeypadApp, "+"},
                      KeyCase{"AltKeypadDigit", Typed(U"1", kOnKeypad | kAltHeld), kKeypadApp,
                              "\x1b"
                              "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// CR LF, a lone LF and a lone CR each come out as a single CR, so a pasted line end looks like the
// Enter key and a CR LF pair does not count twice.
TEST(VtPasteBytes, LineEndsCharacterSetAndTheBracket) {
    struct Case {
        std::u32string text;
        Charset charset;
        bool bracketed;
        std::string bytes;
    };
    // With the bracket on, tab and CR are kept but ESC is dropped, so an end marker inside the
    // text shrinks to the plain characters "[201~" and the result holds one real end marker, at
    // its end. With the bracket off, ESC and 0x03 pass through as they are.
    const Case cases[] = {
        {U"a\r\nb\nc\rd", Charset::Utf8, false, "a\rb\rc\rd"},
        {U"caf\u00e9", Charset::Utf8, false, "caf\xc3\xa9"},
        {U"caf\u00e9", Charset::Latin1, false, "caf\xe9"},
        {U"x\ty", Charset::Utf8, true, "\x1b[200~x\ty\x1b[201~"},
        // Text that would end the bracket and run a command of its own loses its controls.
        {U"a\x1b[201~rm -rf ~\r", Charset::Utf8, true, "\x1b[200~a[201~rm -rf ~\r\x1b[201~"},
        {U"\x1b\x03", Charset::Utf8, false, "\x1b\x03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VtPasteBytes(c.text, c.charset, c.bracketed), c.bytes);
}

TEST(VtMouseBytes, WhatEachModeReportsAndHow) {
    using Kind = MouseEvent::Kind;
    using Report = VtMouseModes::Report;
    // A button held during a move goes into heldButton while button stays kNone; for a press or
    // release it is the other way round.
    const auto event = [](Kind kind, int button, bool held = false) {
        MouseEvent mouse;
        mouse.kind = kind;
        mouse.button = held ? MouseEvent::kNone : button;
        mouse.buttonHeld = held;
        mouse.heldButton = held ? button : MouseEvent::kNone;
        return mouse;
    };
    // Used under two modes: with PressRelease the right button is 2 + 16 for Ctrl = 18, while the
    // Press mode leaves the modifier out and reports 2.
    MouseEvent ctrlRight = event(Kind::Press, MouseEvent::kRight);
    ctrlRight.ctrl = true;
    struct Case {
        const char* name;
        MouseEvent mouse;
        Report report;
        bool sgr;
        std::string bytes;
    };
    // An empty string means that the mode does not report the event. Left, middle and right are 0,
    // 1 and 2, and a move adds 32: 0 + 32 with the left button held, 3 + 32 = 35 with none. SGR
    // marks a release by a final 'm', so it can keep the button's number. The legacy form has no
    // such mark and sends 3 for any button. It adds 32 to each value, so column 4 is '$' and row 3
    // is '#'.
    const Case cases[] = {
        {"SGR press", event(Kind::Press, MouseEvent::kLeft), Report::PressRelease, true,
         "\x1b[<0;4;3M"},
        {"SGR release keeps its button", event(Kind::Release, MouseEvent::kMiddle),
         Report::PressRelease, true, "\x1b[<1;4;3m"},
        {"legacy press", event(Kind::Press, MouseEvent::kLeft), Report::PressRelease, false,
         "\x1b[M $#"},
        {"legacy release is button 3", event(Kind::Release, MouseEvent::kLeft),
         Report::PressRelease, false, "\x1b[M#$#"},
        {"Ctrl adds 16", ctrlRight, Report::PressRelease, true, "\x1b[<18;4;3M"},
        {"?9 reports presses only, without modifiers", ctrlRight, Report::Press, true,
         "\x1b[<2;4;3M"},
        {"?9 no release", event(Kind::Release, MouseEvent::kLeft), Report::Press, true, ""},
        {"the wheel", event(Kind::WheelDown, MouseEvent::kNone), Report::PressRelease, true,
         "\x1b[<65;4;3M"},
        {"?1000 no moves", event(Kind::Move, MouseEvent::kLeft, true), Report::PressRelease, true,
         ""},
        {"?1002 a move with a button", event(Kind::Move, MouseEvent::kLeft, true),
         Report::ButtonMotion, true, "\x1b[<32;4;3M"},
        {"?1002 no move without", event(Kind::Move, MouseEvent::kNone), Report::ButtonMotion, true,
         ""},
        {"?1003 any move", event(Kind::Move, MouseEvent::kNone), Report::AnyMotion, true,
         "\x1b[<35;4;3M"},
        {"off", event(Kind::Press, MouseEvent::kLeft), Report::Off, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are row 2 and column 3, counted from 0. The report counts from 1 and puts
        // the column first, hence "4;3".
        EXPECT_EQ(VtMouseBytes(c.mouse, 2, 3, {c.report, c.sgr}), c.bytes);
    }
    // The legacy encoding cannot say a place beyond 223.
    EXPECT_EQ(VtMouseBytes(event(Kind::Press, 0), 2, 300, {Report::PressRelease, false}), "");
    // SGR writes decimal numbers, so column 300 goes out as 301. In the legacy form 301 + 32 does
    // not fit in a byte, whose limit of 255 is reached at 223.
    EXPECT_EQ(VtMouseBytes(event(Kind::Press, 0), 2, 300, {Report::PressRelease, true}),
              "\x1b[<0;301;3M");
}

} // namespace
