// The VT emulation against an independent one, libvterm, on what real programs wrote to a
// terminal (the recordings in tests/data/vt, made by record.py there). Both get the same bytes
// in the same chunks; every cell (character, width, bold, underline, italic, blink, reverse,
// strike, colours) and the cursor are compared every few kilobytes and at the end. Replies
// either emulation makes are dropped. Where libvterm is the one that differs from xterm, the
// case is listed in tests/data/vt/DIFFERENCES.md and masked below, narrowly.
#include "terminal/VtEmulation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <vterm.h>
}

namespace {
// Bytes fed at a time: one, a few, one receive poll, a large read.
constexpr std::size_t kChunks[] = {1, 61, 511, 4093};
constexpr std::size_t kCheckEvery = 4096; // bytes between two comparisons
constexpr int kMaxReported = 12;          // differing cells told per comparison

// Where libvterm does not do what xterm does (DIFFERENCES.md), libvterm gets more bytes right
// after the sequence, so that its screen is xterm's:
// - DECALN (ESC # 8): xterm homes the cursor, libvterm leaves it: CUP follows.
// - DECRC (ESC 8): xterm restores the character sets G0..G3 and the shift DECSC (ESC 7) saved,
//   libvterm keeps the current ones: their designations as of the last ESC 7 follow.
// And where KVTW does not carry out what both do:
// - double-width and double-height lines (ESC # 3, 4, 6): KVTW writes such a row as single
//   width; libvterm is made to do the same (ESC # 5), so that the rest compares.
// Returns the bytes for libvterm, and for every offset of the recording the offset in them
// where the same point is.
std::string Corrected(const std::string& bytes, std::vector<std::size_t>& offsets) {
    std::string out;
    offsets.assign(bytes.size() + 1, 0);
    std::string sets = "BBBB", savedSets;
    char shift = '\x0f', savedShift = '\x0f';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        offsets[i] = out.size();
        const char b = bytes[i];
        out += b;
        const char before = i >= 1 ? bytes[i - 1] : 0, twoBefore = i >= 2 ? bytes[i - 2] : 0;
        if (b == '\x0e' || b == '\x0f') shift = b;
        if (twoBefore == '\x1b' && before >= '(' && before <= '+') sets[before - '('] = b;
        if (before == '\x1b' && b == '7') savedSets = sets, savedShift = shift;
        if (before == '\x1b' && b == '8' && !savedSets.empty()) {
            for (int g = 0; g < 4; ++g)
                out += std::string("\x1b") + char('(' + g) + savedSets[std::size_t(g)];
            out += savedShift;
            sets = savedSets, shift = savedShift;
        }
        if (twoBefore == '\x1b' && before == '#' && b == '8') out += "\x1b[H";
        if (twoBefore == '\x1b' && before == '#' && (b == '3' || b == '4' || b == '6'))
            out.back() = '5';
    }
    offsets[bytes.size()] = out.size();
    return out;
}

// Where a write to libvterm ends, for a chunk that ends at end (DIFFERENCES.md): a terminal
// reading a line never sees where the reads fall, libvterm does in two cases.
// - A UTF-8 character cut by the end of a write, after other text in it, becomes U+FFFD: the
//   write ends before the cut character, whose bytes start the next one.
// - A combining mark (U+0300..U+036F) at the start of a write, after a character written in the
//   last column, is not joined to it and wraps: the write ends before that character.
std::size_t LibvtermWriteEnd(const std::string& bytes, std::size_t end) {
    const auto at = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
    // The start of the character that ends before i.
    const auto previous = [&](std::size_t i) {
        std::size_t lead = i - 1;
        while (lead > 0 && i - lead < 4 && (at(lead) & 0xC0) == 0x80)
            --lead;
        return lead;
    };
    if (end == 0 || end == bytes.size()) return end;
    const std::size_t lead = previous(end);
    const std::uint8_t b = at(lead);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::size_t cut = length > end - lead ? lead : end;
    const bool mark = cut > 0 && cut + 1 < bytes.size() &&
                      (at(cut) == 0xCC || (at(cut) == 0xCD && at(cut + 1) < 0xB0));
    return mark ? previous(cut) : cut;
}

struct DroppedReplies : ReplySink {
    void SendReply(const std::uint8_t*, int) override {}
};

void DropOutput(const char*, std::size_t, void*) {}

// What both emulations show in one cell, in a form that compares.
struct Seen {
    char32_t ch = U' ';
    char32_t mark = 0;
    int width = 1; // 2: the left half of a wide character, 0: its right half
    bool bold = false, italic = false, blink = false, reverse = false, strike = false;
    int underline = 0; // 1 single, 2 double
    std::uint32_t fg = ScreenCell::kDefaultColour;
    std::uint32_t bg = ScreenCell::kDefaultColour;
    bool operator==(const Seen&) const = default;
};

std::string Describe(const Seen& s) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << std::uint32_t(s.ch);
    if (s.mark != 0) out << "+U+" << std::uint32_t(s.mark);
    out << std::dec << " w" << s.width << (s.bold ? " bold" : "") << (s.italic ? " italic" : "")
        << (s.blink ? " blink" : "") << (s.reverse ? " reverse" : "")
        << (s.strike ? " strike" : "");
    if (s.underline != 0) out << " ul" << s.underline;
    out << std::hex << " fg " << s.fg << " bg " << s.bg;
    return out.str();
}

Seen FromKvtw(const ScreenCell& cell) {
    Seen s;
    s.ch = cell.ch;
    s.mark = cell.mark;
    s.width = (cell.attrs & ScreenCell::kWide) != 0  ? 2
              : (cell.attrs & ScreenCell::kWideTail) ? 0
                                                     : 1;
    if (s.width == 0) return Seen{.width = 0}; // a right half shows nothing of its own
    s.bold = (cell.attrs & ScreenCell::kBold) != 0;
    s.italic = (cell.attrs & ScreenCell::kItalic) != 0;
    s.blink = (cell.attrs & ScreenCell::kBlink) != 0;
    s.reverse = (cell.attrs & ScreenCell::kReverse) != 0;
    s.strike = (cell.attrs & ScreenCell::kStrike) != 0;
    s.underline = (cell.attrs & ScreenCell::kDoubleUnderline) != 0 ? 2
                  : (cell.attrs & ScreenCell::kUnderline) != 0     ? 1
                                                                   : 0;
    s.fg = cell.fg;
    s.bg = cell.bg;
    return s;
}

std::uint32_t FromVtermColour(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return ScreenCell::kDefaultColour;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return ScreenCell::kPaletteColour | colour.indexed.idx;
    return ScreenCell::kRgbColour | std::uint32_t(colour.rgb.red) << 16 |
           std::uint32_t(colour.rgb.green) << 8 | colour.rgb.blue;
}

// libvterm's cell; previousWide: the cell to the left is a wide character's left half.
Seen FromVterm(const VTermScreenCell& cell, bool previousWide) {
    Seen s;
    s.ch = cell.chars[0] == 0 || cell.chars[0] == std::uint32_t(-1) ? U' ' : cell.chars[0];
    s.mark = cell.chars[0] != 0 ? cell.chars[1] : 0;
    s.width = previousWide ? 0 : cell.width;
    if (s.width == 0) return Seen{.width = 0}; // a right half shows nothing of its own
    s.bold = cell.attrs.bold != 0;
    s.italic = cell.attrs.italic != 0;
    s.blink = cell.attrs.blink != 0;
    s.reverse = cell.attrs.reverse != 0;
    s.strike = cell.attrs.strike != 0;
    // 3 (curly) shows as a plain underline here.
    s.underline = cell.attrs.underline == 3 ? 1 : int(cell.attrs.underline);
    s.fg = FromVtermColour(cell.fg, true);
    s.bg = FromVtermColour(cell.bg, false);
    return s;
}

// Characters of the DEC special graphics that libvterm shows as other code points than xterm
// (and KVTW) do: 0x5F a blank, not '_'; 0x79 and 0x7A less- and greater-than-or-equal, not
// their slanted forms.
constexpr std::pair<char32_t, char32_t> kOtherGraphics[] = {
    {U'\u00A0', U'_'}, {U'\u2264', U'\u2A7D'}, {U'\u2265', U'\u2A7E'}};

// Whether two cells look the same. On a blank only the background shows (and the foreground,
// reversed): xterm's erase keeps the colours and drops the rest, libvterm's keeps the pen.
bool Same(Seen a, Seen b) {
    for (const auto& [xterm, libvterm] : kOtherGraphics)
        if (a.ch == xterm && b.ch == libvterm) b.ch = a.ch;
    for (Seen* s : {&a, &b})
        if (s->ch == U' ' && s->mark == 0 && s->width == 1) {
            s->bold = s->italic = s->blink = s->strike = false;
            if (!s->reverse) s->fg = ScreenCell::kDefaultColour;
        }
    return a == b;
}

struct Recording {
    std::string name;
    std::filesystem::path path;
    int columns = 80;
    int rows = 24;
};

std::vector<Recording> Recordings() {
    std::vector<Recording> found;
    for (const auto& entry : std::filesystem::directory_iterator(KVTW_VT_RECORDINGS)) {
        if (entry.path().extension() != ".bin") continue;
        Recording r;
        r.path = entry.path();
        r.name = entry.path().stem().string();
        // name[.COLUMNSxROWS].TERM
        int columns = 0, rows = 0;
        for (std::size_t dot = r.name.find('.'); dot != std::string::npos;
             dot = r.name.find('.', dot + 1))
            if (std::sscanf(r.name.c_str() + dot, ".%dx%d.", &columns, &rows) == 2) {
                r.columns = columns;
                r.rows = rows;
                break;
            }
        std::replace_if(
            r.name.begin(), r.name.end(), [](char c) { return !std::isalnum((unsigned char)c); },
            '_');
        found.push_back(r);
    }
    std::sort(found.begin(), found.end(),
              [](const Recording& a, const Recording& b) { return a.name < b.name; });
    return found;
}

void PrintTo(const Recording& recording, std::ostream* out) {
    *out << recording.name;
}

class VtReferenceTest : public testing::TestWithParam<Recording> {};

// The differences between the two screens at one point; empty when they agree.
std::string Differences(const VtEmulation& ours, VTerm* vt, std::size_t offset) {
    const VtScreen& screen = ours.Screen();
    VTermScreen* reference = vterm_obtain_screen(vt);
    std::ostringstream out;
    int count = 0;
    VTermState* state = vterm_obtain_state(vt);
    for (int r = 0; r < screen.Rows(); ++r) {
        bool previousWide = false, staleHalf = false;
        for (int c = 0; c < screen.Columns(); ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(reference, VTermPos{r, c}, &cell);
            Seen theirs = FromVterm(cell, previousWide);
            Seen mine = FromKvtw(screen.Row(r)[c]);
            // A narrow character written over a wide one's left half: libvterm keeps the cell
            // two wide (and the right half), xterm blanks the right half.
            if (theirs.width == 2 && mine.width == 1 && theirs.ch == mine.ch &&
                c + 1 < screen.Columns() && FromKvtw(screen.Row(r)[c + 1]).ch == U' ')
                theirs.width = 1, staleHalf = true;
            else if (std::exchange(staleHalf, false))
                continue; // libvterm's stale right half, a blank here
            previousWide = theirs.width == 2;
            // libvterm folds the screen's reverse video (?5) into every cell.
            if (ours.ReverseVideo() && mine.width != 0) mine.reverse = !mine.reverse;
            if (Same(mine, theirs)) continue;
            if (count++ < kMaxReported)
                out << "  row " << r << " column " << c << ": kvtw " << Describe(mine)
                    << " | libvterm " << Describe(theirs) << "\n";
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    // After a wide character in the last two columns xterm's cursor is in the last column,
    // libvterm's on the character's left half (both with the wrap pending).
    const bool wideAtMargin = screen.WrapPending() && cursor.row == screen.CursorRow() &&
                              cursor.col == screen.Columns() - 2 &&
                              (screen.Row(cursor.row)[cursor.col].attrs & ScreenCell::kWide) != 0;
    if ((cursor.row != screen.CursorRow() || cursor.col != screen.CursorColumn()) && !wideAtMargin)
        out << "  cursor: kvtw " << screen.CursorRow() << "," << screen.CursorColumn()
            << " | libvterm " << cursor.row << "," << cursor.col << "\n";
    if (count > kMaxReported) out << "  ... " << count - kMaxReported << " more cells\n";
    if (out.tellp() == 0) return {};
    return "after " + std::to_string(offset) + " bytes:\n" + out.str();
}

// Feeds the recording to both in chunks of chunk bytes and compares every checkEvery bytes
// and at the end; the first difference, or nothing.
std::string FirstDifference(const std::string& bytes, const Recording& recording, std::size_t chunk,
                            std::size_t checkEvery) {
    std::vector<std::size_t> offsets;
    const std::string corrected = Corrected(bytes, offsets);
    DroppedReplies replies;
    VtEmulation ours(recording.columns, recording.rows, replies);
    VTerm* vt = vterm_new(recording.rows, recording.columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, DropOutput, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);

    std::string differences;
    std::size_t nextCheck = checkEvery;
    std::size_t fed = 0; // what libvterm has had
    for (std::size_t at = 0; at < bytes.size() && differences.empty(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        ours.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), n);
        const std::size_t end = LibvtermWriteEnd(bytes, at + n);
        vterm_input_write(vt, corrected.data() + offsets[fed], offsets[end] - offsets[fed]);
        fed = end;
        // Compared where both have had the same bytes.
        const bool settled = fed == at + n;
        if ((at + n < nextCheck || !settled) && at + n < bytes.size()) continue;
        nextCheck += checkEvery;
        differences = Differences(ours, vt, at + n);
    }
    vterm_free(vt);
    return differences;
}

TEST_P(VtReferenceTest, SameScreensAsLibvterm) {
    const Recording& recording = GetParam();
    std::ifstream in(recording.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << recording.path;
    // KVTW_VTREF_STEP=1 feeds and compares a byte at a time, to find where a difference starts.
    if (const char* step = std::getenv("KVTW_VTREF_STEP"); step != nullptr) {
        const std::size_t n = std::size_t(std::max(std::atoi(step), 1));
        EXPECT_EQ(FirstDifference(bytes, recording, n, n), "");
        return;
    }
    for (const std::size_t chunk : kChunks) {
        SCOPED_TRACE(recording.path.filename().string() + " in chunks of " + std::to_string(chunk));
        EXPECT_EQ(FirstDifference(bytes, recording, chunk, kCheckEvery), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, VtReferenceTest, testing::ValuesIn(Recordings()),
                         [](const testing::TestParamInfo<Recording>& info) {
                             return info.param.name;
                         });

} // namespace
