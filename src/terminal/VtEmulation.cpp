/*
 * Turns the host's byte stream into calls on a screen, and answers the host's queries. The parser
 * is given this object and hands it what it finds: text to Print, controls to Execute, sequences
 * to the three Dispatch methods. Text passes through the decoder, which can hold an unfinished
 * character from one Print call to the next, so Print and Execute both check it. The pen, cursor,
 * margins and tab stops live in the screen, while the modes that concern keys, mouse, focus and
 * paste are flags here. Replies leave through the ReplySink; the bell, titles and clipboard text
 * go to the events object, which may be null.
 */
#include "terminal/VtEmulation.h"
#include "terminal/CharWidth.h"

#include <algorithm>
#include <cstring>

namespace {
// The one intermediate of a sequence, 0 for none, 0xFF for more than one.
std::uint8_t Single(const VtIntermediates& intermediates) {
    // 0xFF equals none of the intermediates tested below, so a sequence with two or more of them
    // falls through every comparison and does nothing.
    return intermediates.Count == 0 ? 0 : intermediates.Count == 1 ? intermediates[0] : 0xFF;
}

// A count or a position from 1 whose empty or 0 value means 1.
int One(const VtParams& params, int i) {
    // Parameters count from 1 and the screen from 0, so callers that pass a position subtract 1
    // from this result; without the change of 0 to 1 they would pass -1.
    const int value = params.Value(i);
    return value == 0 ? 1 : value;
}

// Tags a palette index with its kind: 208 gives 0x010000D0. The mask keeps an index above 255 out
// of the kind byte, so 256 wraps to 0.
std::uint32_t Palette(int index) {
    return ScreenCell::kPaletteColour | std::uint32_t(index & 0xFF);
}
// Components are capped, not masked: 300 becomes 255 instead of spilling into the neighbouring
// component. 255, 128, 0 gives 0x02FF8000.
std::uint32_t Rgb(int r, int g, int b) {
    return ScreenCell::kRgbColour | std::uint32_t(std::min(r, 255)) << 16 |
           std::uint32_t(std::min(g, 255)) << 8 | std::uint32_t(std::min(b, 255));
}
} // namespace

// The reply sink is held by reference and must outlive this object. Null events is allowed: the
// bell, titles and clipboard requests are then dropped.
VtEmulation::VtEmulation(int columns, int rows, ReplySink& replies, VtEvents* events,
                         ScrolledOffSink* history)
    : parser_(*this), screen_(columns, rows, history), replies_(replies), events_(events) {}

// Decoder and parser have to change together. With eight-bit controls left on in UTF-8, the second
// byte of Ü (C3 9C) would be taken for a control.
void VtEmulation::SetCharset(Charset charset) {
    decoder_.SetCharset(charset);
    // In Latin-1 0x80..0x9F are the C1 controls; in UTF-8 they are parts of characters, and
    // in code page 437 letters (Ç, ü, é...).
    parser_.SetEightBitControls(charset == Charset::Latin1);
}

// Also runs for ESC c, so the parser can be reset from inside its own dispatch of that sequence.
// The flags kept here have to be cleared one by one, since the screen's reset does not know them;
// a new mode flag belongs in this list too.
void VtEmulation::Reset() {
    parser_.Reset();
    decoder_.Reset();
    screen_.FullReset();
    applicationCursor_ = applicationKeypad_ = bracketedPaste_ = false;
    focusEvents_ = sgrMouse_ = reverseVideo_ = false;
    mouse_ = MouseMode::Off;
}

// The bytes belong to text, often a temporary, so the sink has to use or copy them before
// SendReply returns.
void VtEmulation::Reply(const std::string& text) {
    replies_.SendReply(reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size()));
}

// Splits the bytes into runs that are all ASCII and runs for the decoder. Each pass takes at least
// one byte, so the loop ends. A character divided between two calls stays pending in the decoder
// and is completed by the next call.
void VtEmulation::Print(const std::uint8_t* bytes, std::size_t n) {
    // ASCII goes straight to the screen; anything else through the character set.
    std::size_t i = 0;
    while (i < n) {
        // While a character is unfinished even an ASCII byte must go to the decoder, which has to
        // see that the character was cut short before later text is shown.
        if (bytes[i] < 0x80 && !decoder_.HasPending()) {
            std::size_t end = i + 1;
            // Eight bytes at a time while none has its high bit set.
            while (n - end >= 8) {
                // Copied rather than read through a cast pointer, because bytes + end need not be
                // aligned for a 64-bit read.
                std::uint64_t x;
                std::memcpy(&x, bytes + end, 8);
                if (const std::uint64_t high = x & 0x8080808080808080ull; high != 0) {
                    // On a little-endian machine the lowest set bit belongs to the earliest byte.
                    // With 41 42 C3 in front, bit 23 is the lowest, and 23 / 8 = 2 steps over the
                    // two ASCII bytes.
                    end += std::size_t(__builtin_ctzll(high) / 8);
                    break;
                }
                end += 8;
            }
            // Finishes the last seven bytes or fewer, which the eight-byte steps cannot take;
            // after a high byte was found it stops at once.
            while (end < n && bytes[end] < 0x80)
                ++end;
            screen_.PrintAscii(bytes + i, end - i);
            i = end;
            continue;
        }
        // The first byte is taken whatever it is: it may be the ASCII byte that follows an
        // unfinished character.
        std::size_t end = i + 1;
        while (end < n && bytes[end] >= 0x80)
            ++end;
        decoder_.Decode(bytes + i, end - i, [this](const char32_t* points, std::size_t count) {
            PrintPoints(points, count);
        });
        i = end;
    }
}

// A negative width drops the code point. Width 0 is still passed on, so the screen gets the marks
// that take no cell of their own.
void VtEmulation::PrintPoints(const char32_t* points, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int width = CharWidth(points[i]);
        if (width >= 0) screen_.Print(points[i], width);
    }
}

void VtEmulation::Execute(std::uint8_t control) {
    // A control ends a UTF-8 character cut short.
    if (decoder_.HasPending()) {
        // The replacement is printed before the control acts, so it lands at the old cursor
        // position and not, say, on the next line after a line feed.
        char32_t replacement = 0;
        if (decoder_.Flush(&replacement) == 1) PrintPoints(&replacement, 1);
    }
    switch (control) {
    case 0x07:
        if (events_ != nullptr) events_->Bell();
        break;
    case 0x08: screen_.Backspace(); break;
    case 0x09: screen_.Tab(1); break;
    case 0x0A:
    case 0x0B:
    case 0x0C: screen_.LineFeed(); break;
    case 0x0D: screen_.CarriageReturn(); break;
    case 0x0E: screen_.ShiftIn(1); break;
    case 0x0F: screen_.ShiftIn(0); break;
    // The C1 controls, with a single-byte character set.
    case 0x84: screen_.Index(); break;
    case 0x85: screen_.NextLine(); break;
    case 0x88: screen_.SetTabStop(); break;
    case 0x8D: screen_.ReverseIndex(); break;
    default: break;
    }
}

// Carries out the escape sequences that are not CSI or OSC. Unknown finals are ignored without a
// trace on the screen.
void VtEmulation::EscDispatch(const VtIntermediates& intermediates, std::uint8_t final) {
    const std::uint8_t intermediate = Single(intermediates);
    if (intermediate == 0) {
        // D, E, H and M do the same as 0x84, 0x85, 0x88 and 0x8D in Execute, which are these
        // letters plus 0x40; a change to one form belongs in the other.
        switch (final) {
        case '7': screen_.SaveCursor(); break;
        case '8': screen_.RestoreCursor(); break;
        case 'D': screen_.Index(); break;
        case 'E': screen_.NextLine(); break;
        case 'H': screen_.SetTabStop(); break;
        case 'M': screen_.ReverseIndex(); break;
        case 'c': Reset(); break;
        case '=': applicationKeypad_ = true; break;
        case '>': applicationKeypad_ = false; break;
        default: break;
        }
        return;
    }
    if (intermediate == '#' && final == '8') {
        screen_.AlignmentTest();
        return;
    }
    // G0..G3: ( ) * +
    if (intermediate >= '(' && intermediate <= '+') {
        // The four characters are consecutive, so ')' gives 1, which is G1. ESC ) 0 puts the line
        // drawing set there, and control 0x0E then shifts it in. A final not listed leaves the set
        // as it was.
        const int set = intermediate - '(';
        if (final == '0')
            screen_.Designate(set, VtScreen::GraphicSet::DecGraphics);
        else if (final == 'A')
            screen_.Designate(set, VtScreen::GraphicSet::Uk);
        else if (final == 'B')
            screen_.Designate(set, VtScreen::GraphicSet::Ascii);
    }
}

// Narrows by marker and intermediate first, and only then looks at the final byte, because the
// same final means different things: 'p' is a soft reset after '!' and a mode query after '$'.
void VtEmulation::CsiDispatch(const VtParams& params, std::uint8_t marker,
                              const VtIntermediates& intermediates, std::uint8_t final) {
    const std::uint8_t intermediate = Single(intermediates);
    if (marker == '?' && intermediate == 0) {
        switch (final) {
        case 'h': SetPrivateMode(params, true); break;
        case 'l': SetPrivateMode(params, false); break;
        case 'J': screen_.SelectiveEraseInDisplay(params.Value(0)); break;
        case 'K': screen_.SelectiveEraseInLine(params.Value(0)); break;
        case 'n':
            // The private form of the cursor report: the answer repeats the '?', which tells it
            // from the plain one below. Row 4, column 9 on the screen is reported as 5;10.
            if (params.Value(0) == 6)
                Reply("\x1b[?" + std::to_string(screen_.CursorRow() + 1) + ";" +
                      std::to_string(screen_.CursorColumn() + 1) + "R");
            break;
        default: break;
        }
        return;
    }
    if (marker == '?' && intermediate == '$' && final == 'p') {
        const int mode = params.Value(0);
        // The mode number is sent back with its state, so the host can match answers to questions:
        // with bracketed paste on, ESC [ ? 2004 $ p gets ESC [ ? 2004 ; 1 $ y.
        Reply("\x1b[?" + std::to_string(mode) + ";" + std::to_string(ModeState(mode, true)) + "$y");
        return;
    }
    if (marker == '>' && intermediate == 0 && final == 'c') {
        // A VT220-class terminal, version 10.
        Reply("\x1b[>1;10;0c");
        return;
    }
    // Sequences with any other marker stop here. Otherwise ESC [ > 4 ; 2 m, a keyboard setting,
    // would be read as underline and dim.
    if (marker != 0) return;
    if (intermediate == ' ' && final == 'q') {
        // DECSCUSR: 0-1 blinking block, 2 block, 3-4 underline, 5-6 bar.
        const int shape = params.Value(0);
        const ScreenCursor::Style style = shape <= 2   ? ScreenCursor::Style::Block
                                          : shape <= 4 ? ScreenCursor::Style::Underline
                                                       : ScreenCursor::Style::Bar;
        // Odd shapes blink and even ones are steady, except 0, which blinks like 1: 3 is a
        // blinking underline, 4 a steady one.
        screen_.SetCursorStyle(style, shape == 0 || shape % 2 == 1);
        return;
    }
    if (intermediate == '"' && final == 'q') {
        // DECSCA: 1 protects what is written from now on from DECSED and DECSEL; 0, 2 not.
        ScreenCell& pen = screen_.Pen();
        if (params.Value(0) == 1)
            pen.attrs |= ScreenCell::kProtected;
        else
            pen.attrs &= ~ScreenCell::kProtected;
        return;
    }
    if (intermediate == '!' && final == 'p') {
        // Milder than Reset: of the flags kept here only the two keypad and cursor key ones are
        // cleared, while mouse, focus, paste and reverse video stay as they are.
        screen_.SoftReset();
        applicationCursor_ = applicationKeypad_ = false;
        return;
    }
    if (intermediate == '$' && final == 'p') {
        const int mode = params.Value(0);
        Reply("\x1b[" + std::to_string(mode) + ";" + std::to_string(ModeState(mode, false)) + "$y");
        return;
    }
    // An intermediate not handled above must not reach the plain finals: ESC [ 5 space A would
    // otherwise move the cursor up five rows.
    if (intermediate != 0) return;
    switch (final) {
    // Negative counts go up, left or back a tab stop; positive ones go down, right or forward.
    case 'A': screen_.MoveRows(-One(params, 0)); break;
    case 'B':
    case 'e': screen_.MoveRows(One(params, 0)); break;
    case 'C':
    case 'a': screen_.MoveColumns(One(params, 0)); break;
    case 'D': screen_.MoveColumns(-One(params, 0)); break;
    case 'E':
        screen_.MoveRows(One(params, 0));
        screen_.CarriageReturn();
        break;
    case 'F':
        screen_.MoveRows(-One(params, 0));
        screen_.CarriageReturn();
        break;
    case 'G':
    case '`': screen_.MoveToColumn(One(params, 0) - 1); break;
    case 'd': screen_.MoveToRow(One(params, 0) - 1); break;
    case 'H':
    // Row first, then column: ESC [ 5 ; 10 H goes to row 4, column 9, and ESC [ H to the top left
    // corner.
    case 'f': screen_.MoveTo(One(params, 0) - 1, One(params, 1) - 1); break;
    case 'J': screen_.EraseInDisplay(params.Value(0)); break;
    case 'K': screen_.EraseInLine(params.Value(0)); break;
    case 'L': screen_.InsertLines(One(params, 0)); break;
    case 'M': screen_.DeleteLines(One(params, 0)); break;
    case '@': screen_.InsertCharacters(One(params, 0)); break;
    case 'P': screen_.DeleteCharacters(One(params, 0)); break;
    case 'X': screen_.EraseCharacters(One(params, 0)); break;
    case 'b': screen_.Repeat(One(params, 0)); break;
    case 'S': screen_.ScrollUp(One(params, 0)); break;
    case 'T':
        // With more than one parameter this is xterm's mouse tracking start: not carried out.
        if (params.Count() <= 1) screen_.ScrollDown(One(params, 0));
        break;
    case 'I': screen_.Tab(One(params, 0)); break;
    case 'Z': screen_.Tab(-One(params, 0)); break;
    case 'g':
        if (params.Value(0) == 0)
            screen_.ClearTabStop();
        else if (params.Value(0) == 3)
            screen_.ClearAllTabStops();
        break;
    case 'r':
        // The bottom cannot go through One, since its empty value means the last row and not 1.
        // ESC [ 5 ; 20 r gives rows 4 to 19; ESC [ r gives the whole screen.
        screen_.SetScrollingRegion(One(params, 0) - 1,
                                   params.Value(1) == 0 ? screen_.Rows() - 1 : params.Value(1) - 1);
        break;
    case 's': screen_.SaveCursor(); break;
    case 'u': screen_.RestoreCursor(); break;
    case 'm': SelectGraphicRendition(params); break;
    case 'h': SetMode(params, true); break;
    case 'l': SetMode(params, false); break;
    case 'n':
        if (params.Value(0) == 5) Reply("\x1b[0n");
        if (params.Value(0) == 6)
            Reply("\x1b[" + std::to_string(screen_.CursorRow() + 1) + ";" +
                  std::to_string(screen_.CursorColumn() + 1) + "R");
        break;
    case 'c':
        // A VT220 with colour.
        if (params.Value(0) == 0) Reply("\x1b[?62;22c");
        break;
    default: break;
    }
}

// One sequence may name several modes, so each parameter is applied in turn; numbers not listed
// are passed over.
void VtEmulation::SetMode(const VtParams& params, bool on) {
    for (int i = 0; i < params.Count(); ++i) {
        if (params.Value(i) == 4) screen_.SetInsertMode(on);
        if (params.Value(i) == 20) screen_.SetNewLineMode(on);
    }
}

// Parameters are applied in the order given, which matters where two of them touch the same state.
void VtEmulation::SetPrivateMode(const VtParams& params, bool on) {
    for (int i = 0; i < params.Count(); ++i) {
        switch (params.Value(i)) {
        case 1: applicationCursor_ = on; break;
        case 5: reverseVideo_ = on; break;
        case 6: screen_.SetOriginMode(on); break;
        case 7: screen_.SetAutoWrap(on); break;
        // Changes the blinking alone; the shape is read back and set again unchanged.
        case 12: screen_.SetCursorStyle(screen_.Cursor().style, on); break;
        case 25: screen_.SetCursorVisible(on); break;
        // The mouse modes share one field, so the last one set wins, and resetting any of them
        // turns reporting off: after 1002 on and 1000 off the mode is Off.
        case 9: mouse_ = on ? MouseMode::Press : MouseMode::Off; break;
        case 1000: mouse_ = on ? MouseMode::PressRelease : MouseMode::Off; break;
        case 1002: mouse_ = on ? MouseMode::ButtonMotion : MouseMode::Off; break;
        case 1003: mouse_ = on ? MouseMode::AnyMotion : MouseMode::Off; break;
        case 1004: focusEvents_ = on; break;
        case 1006: sgrMouse_ = on; break;
        case 47: screen_.UseAlternateScreen(on, false, false); break;
        case 1047: screen_.UseAlternateScreen(on, true, false); break;
        case 1048:
            // The same saved cursor calls as ESC 7 and ESC 8.
            if (on)
                screen_.SaveCursor();
            else
                screen_.RestoreCursor();
            break;
        case 1049: screen_.UseAlternateScreen(on, false, true); break;
        case 2004: bracketedPaste_ = on; break;
        case 66: applicationKeypad_ = on; break;
        default: break; // not carried out, and not shown
        }
    }
}

// The state as a mode report gives it: 1 set, 2 reset, 0 not recognised. For the mouse modes only
// the one in force counts as set, since they share a field.
int VtEmulation::ModeState(int mode, bool isPrivate) const {
    const auto state = [](bool on) { return on ? 1 : 2; };
    if (!isPrivate) {
        if (mode == 4) return state(screen_.InsertMode());
        if (mode == 20) return state(screen_.NewLineMode());
        return 0;
    }
    switch (mode) {
    case 1: return state(applicationCursor_);
    case 5: return state(reverseVideo_);
    case 6: return state(screen_.OriginMode());
    case 7: return state(screen_.AutoWrap());
    case 25: return state(screen_.Cursor().visible);
    case 1000: return state(mouse_ == MouseMode::PressRelease);
    case 1002: return state(mouse_ == MouseMode::ButtonMotion);
    case 1003: return state(mouse_ == MouseMode::AnyMotion);
    case 1004: return state(focusEvents_);
    case 1006: return state(sgrMouse_);
    case 1049: return state(screen_.OnAlternateScreen());
    case 2004: return state(bracketedPaste_);
    default: return 0;
    }
}

// Applies the parameters from left to right to the screen's pen, which is changed in place.
// Colours take several parameters, so the index also moves on inside the loop.
void VtEmulation::SelectGraphicRendition(const VtParams& params) {
    ScreenCell& pen = screen_.Pen();
    // ESC [ m has no parameters but means a reset, so the body runs at least once, with the value
    // 0.
    const int count = std::max(params.Count(), 1);
    for (int i = 0; i < count; ++i) {
        const int value = params.Value(i);
        // 38, 48: a colour of the palette or a true colour, with ':' (38:5:n, 38:2::r:g:b or
        // 38:2:r:g:b) or with ';' (38;5;n, 38;2;r;g;b).
        if (value == 38 || value == 48 || value == 58) {
            std::uint32_t colour = 0;
            bool found = false;
            if (params.HasSubParams(i)) {
                int sub[6] = {};
                int subs = 0;
                // Every subparameter is stepped over, even past the sixth, so none is read
                // afterwards as an attribute. Only the first six are kept.
                while (params.IsSubParam(i + 1)) {
                    ++i;
                    if (subs < 6) sub[subs++] = params.Value(i);
                }
                // For 38:2::r:g:b the list is 2, empty, r, g, b, five entries with red at index 2;
                // 38:2:r:g:b has four, with red at index 1. The count tells the two apart.
                if (subs >= 2 && sub[0] == 5) {
                    colour = Palette(sub[1]), found = true;
                } else if (subs >= 5 && sub[0] == 2) {
                    colour = Rgb(sub[2], sub[3], sub[4]), found = true;
                } else if (subs == 4 && sub[0] == 2) {
                    colour = Rgb(sub[1], sub[2], sub[3]), found = true;
                }
            } else if (params.Value(i + 1) == 5 && i + 2 < params.Count()) {
                colour = Palette(params.Value(i + 2)), found = true;
                // The loop's own step adds the third: 38;5;208;1 continues at the 1, which turns
                // on bold.
                i += 2;
            } else if (params.Value(i + 1) == 2 && i + 4 < params.Count()) {
                colour = Rgb(params.Value(i + 2), params.Value(i + 3), params.Value(i + 4));
                found = true;
                i += 4;
            } else {
                break; // a colour cut short: the rest means nothing
            }
            // Underline colour goes through the same reading so that its arguments are used up: in
            // 58;5;1 the 5 and the 1 would otherwise turn on blink and bold.
            if (found && value == 38) pen.fg = colour;
            if (found && value == 48) pen.bg = colour;
            continue; // 58 (underline colour) is read and not shown
        }
        // Passes over what is left of a parameter such as 4:3, whose 3 is an underline style and
        // would otherwise turn on italic.
        if (params.IsSubParam(i)) continue;
        switch (value) {
        case 0:
            pen.fg = pen.bg = ScreenCell::kDefaultColour;
            pen.attrs &= ScreenCell::kProtected; // DECSCA's, not SGR's
            break;
        case 1: pen.attrs |= ScreenCell::kBold; break;
        case 2: pen.attrs |= ScreenCell::kDim; break;
        case 3: pen.attrs |= ScreenCell::kItalic; break;
        case 4:
            // Both bits go first, so a new style replaces the old one and 4:0 ends with neither.
            pen.attrs &= ~(ScreenCell::kUnderline | ScreenCell::kDoubleUnderline);
            // 4:0 is none, 4:2 double; the other styles show as a plain underline.
            if (params.HasSubParams(i)) {
                const int style = params.Value(i + 1);
                if (style == 2)
                    pen.attrs |= ScreenCell::kDoubleUnderline;
                else if (style != 0)
                    pen.attrs |= ScreenCell::kUnderline;
            } else {
                pen.attrs |= ScreenCell::kUnderline;
            }
            break;
        case 5:
        case 6: pen.attrs |= ScreenCell::kBlink; break;
        case 7: pen.attrs |= ScreenCell::kReverse; break;
        case 8: pen.attrs |= ScreenCell::kInvisible; break;
        case 9: pen.attrs |= ScreenCell::kStrike; break;
        case 21: pen.attrs |= ScreenCell::kDoubleUnderline; break;
        case 22: pen.attrs &= ~(ScreenCell::kBold | ScreenCell::kDim); break;
        case 23: pen.attrs &= ~ScreenCell::kItalic; break;
        case 24: pen.attrs &= ~(ScreenCell::kUnderline | ScreenCell::kDoubleUnderline); break;
        case 25: pen.attrs &= ~ScreenCell::kBlink; break;
        case 27: pen.attrs &= ~ScreenCell::kReverse; break;
        case 28: pen.attrs &= ~ScreenCell::kInvisible; break;
        case 29: pen.attrs &= ~ScreenCell::kStrike; break;
        case 39: pen.fg = ScreenCell::kDefaultColour; break;
        case 49: pen.bg = ScreenCell::kDefaultColour; break;
        default:
            // 31 gives index 1. The bright colours follow the first eight in the palette, so 91
            // gives 9.
            if (value >= 30 && value <= 37) pen.fg = Palette(value - 30);
            if (value >= 40 && value <= 47) pen.bg = Palette(value - 40);
            if (value >= 90 && value <= 97) pen.fg = Palette(value - 90 + 8);
            if (value >= 100 && value <= 107) pen.bg = Palette(value - 100 + 8);
            break;
        }
    }
}

void VtEmulation::FocusChanged(bool focused) {
    // Sent only while the host has mode 1004 on; a host that did not ask would take these bytes
    // for typed input.
    if (focusEvents_) Reply(focused ? "\x1b[I" : "\x1b[O");
}

void VtEmulation::OscDispatch(const std::uint8_t* data, std::size_t n, bool) {
    // "0;title", "1;name" (the icon's, not shown), "2;title", "52;selections;text". Anything
    // else is not carried out.
    std::size_t i = 0;
    int command = 0;
    // The bound keeps a long run of digits from overflowing: at most four are taken, and a fifth
    // then fails the test for ';' and the command is ignored.
    while (i < n && data[i] >= '0' && data[i] <= '9' && command < 1000)
        command = command * 10 + (data[i++] - '0');
    if (i >= n || data[i] != ';' || events_ == nullptr) return;
    ++i;
    if (command == 52) {
        SetSelections(data + i, n - i);
        return;
    }
    if (command != 0 && command != 2) return;
    // A decoder of its own, with the same character set, so the title neither disturbs nor picks
    // up a character pending in the printed text.
    CharsetDecoder decoder(decoder_.GetCharset());
    std::u32string title;
    decoder.Decode(data + i, n - i, [&](const char32_t* points, std::size_t count) {
        // The length is checked for every code point, as the decoder may deliver several at once.
        // Control characters are left out and do not count towards the limit.
        for (std::size_t k = 0; k < count && title.size() < kMaxTitle; ++k)
            if (points[k] >= 0x20 && points[k] != 0x7F && (points[k] < 0x80 || points[k] > 0x9F))
                title += points[k];
    });
    events_->Title(title);
}

namespace {
// The value of a base64 digit, or -1.
int Base64Digit(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

// Takes "selections;base64", decodes it to bytes, then to text in the terminal's character set.
// Nothing is handed on until all of it has been read, so bad input leaves the selections alone.
// OscDispatch has already made sure that events_ is not null.
void VtEmulation::SetSelections(const std::uint8_t* data, std::size_t n) {
    std::size_t i = 0;
    bool clipboard = false, primary = false;
    // Several letters may be given and both flags may end up set; letters other than c, p and s
    // are passed over.
    for (; i < n && data[i] != ';'; ++i) {
        if (data[i] == 'c') clipboard = true;
        if (data[i] == 'p' || data[i] == 's') primary = true;
    }
    if (i >= n) return;
    ++i;
    // No selection named: the one xterm takes then, the primary selection.
    if (!clipboard && !primary) primary = true;
    // "?" asks for the selection's contents: never answered, the clipboard is the user's.
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (; i < n; ++i) {
        if (data[i] == '=') break;
        const int digit = Base64Digit(data[i]);
        if (digit < 0) return; // not base64 (a query among it): nothing is taken
        // Six bits come in per digit and a byte goes out once eight are waiting. "aGk=" starts
        // with 26 and 6: 26 * 64 + 6 = 1670, shifted right by the 4 bits left over gives 104, 'h'.
        // Old bits running off the top do no harm, since only the lowest ones are used.
        bits = (bits << 6) | unsigned(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char((bits >> count) & 0xFF);
        }
    }
    // Empty data changes nothing; it does not clear the selection.
    if (bytes.empty()) return;
    std::u32string text;
    CharsetDecoder decoder(decoder_.GetCharset());
    decoder.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                   [&](const char32_t* points, std::size_t k) {
                       for (std::size_t j = 0; j < k; ++j) {
                           const char32_t c = points[j];
                           const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
                           // Tabs and line feeds stay, other controls go, so a carriage return and
                           // line feed pair becomes a single line feed.
                           if (!control || c == U'\t' || c == U'\n') text += c;
                       }
                   });
    // However much was left unfinished, it becomes one replacement character.
    char32_t rest[4];
    if (decoder.Flush(rest) > 0) text += U'\uFFFD'; // the text ended inside a character
    events_->ClipboardText(text, clipboard, primary);
}
