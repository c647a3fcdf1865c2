#pragma once
#include <cstdint>

// One cell of a screen as every emulation offers it to the view and the painter.
struct ScreenCell {
    // Colours: kDefaultColour, a palette index (kPaletteColour | 0..255) or a true colour
    // (kRgbColour | 0xRRGGBB).
    static constexpr std::uint32_t kDefaultColour = 0xFF000000u;
    static constexpr std::uint32_t kPaletteColour = 0x01000000u;
    static constexpr std::uint32_t kRgbColour = 0x02000000u;
    static constexpr std::uint32_t kColourKind = 0xFF000000u;

    // Attribute bits.
    enum : std::uint16_t {
        kBold = 1 << 0,
        kDim = 1 << 1,
        kItalic = 1 << 2,
        kUnderline = 1 << 3,
        kBlink = 1 << 4,
        kReverse = 1 << 5,
        kInvisible = 1 << 6,
        kStrike = 1 << 7,
        kDoubleUnderline = 1 << 8,
        // The left half of a character two cells wide, and its right half (which shows
        // nothing of its own).
        kWide = 1 << 9,
        kWideTail = 1 << 10,
        // Kept by the selective erases (DECSCA's protection); shows nothing.
        kProtected = 1 << 11,
    };

    char32_t ch = U' ';
    std::uint32_t fg = kDefaultColour;
    std::uint32_t bg = kDefaultColour;
    std::uint16_t attrs = 0;
    // A combining mark drawn over the character (0: none); further marks are not kept.
    char16_t mark = 0;

    bool operator==(const ScreenCell&) const = default;
};

// The cursor as the screen shows it.
struct ScreenCursor {
    enum class Style : std::uint8_t { Block, Underline, Bar };
    int row = 0;
    int column = 0;
    bool visible = true;
    bool blinking = true;
    Style style = Style::Block;
};

// Where the rows that scroll off the top of a screen go: the history. A screen hands over a
// row before it is reused; the cells are valid only during the call.
class ScrolledOffSink {
public:
    virtual ~ScrolledOffSink() = default;
    // columns cells of the row; wrapped: the row went on into the next one (a long line cut by
    // the right margin, not ended by the host).
    virtual void ScrolledOff(const ScreenCell* cells, int columns, bool wrapped) = 0;
    // The host asked for the history to go (erase of the saved lines).
    virtual void ClearHistory() {}
};

// What an emulation's screen offers the rest of the program: rows of cells, which rows changed
// since the last look, the cursor and the modes that decide how keys, pastes and the mouse go.
class ScreenModel {
public:
    virtual ~ScreenModel() = default;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    // Columns() cells of row 0..Rows()-1.
    virtual const ScreenCell* Row(int row) const = 0;
    virtual ScreenCursor Cursor() const = 0;
    // Whether row changed since TakeDamage last cleared it.
    virtual bool Damaged(int row) const = 0;
    virtual void TakeDamage() = 0;
    // Whether row goes on into the next one by a wrap (so copied text joins them).
    virtual bool Wrapped(int row) const {
        (void)row;
        return false;
    }
};
