#include "platform/Surface.h"
#include "platform/GlyphSource.h"
#include "platform/TerminalFont.h"
#include <algorithm>
#include <cstring>

namespace {
// Turning the ring moves no pixels but must put back the rows outside the scrolled rectangle;
// worth it while those are few (a line feed scrolls all but the bottom row).
constexpr int kMaxKeptRowsDivisor = 4;

// Four pixels in one vector register: SSE2 on x86-64, NEON on ARM, plain words elsewhere. The
// operations below are then the same few instructions at every optimisation level.
typedef Pixel Pixels4 __attribute__((vector_size(16)));

constexpr Pixels4 InEveryLane(Pixel pixel) {
    return Pixels4{pixel, pixel, pixel, pixel};
}

// For each value of eight glyph pixels (a byte of a row mask, lowest bit leftmost), the eight
// pixels as select masks: all ones where the bit is ink. A pixel is then
// background ^ ((foreground ^ background) & mask): no branch and no test per pixel.
struct InkMasks {
    Pixels4 masks[256][2];
};

constexpr InkMasks MakeInkMasks() {
    InkMasks table{};
    for (int byte = 0; byte < 256; ++byte)
        for (int half = 0; half < 2; ++half) {
            auto mask = [&](int bit) { return (byte >> (4 * half + bit) & 1) ? ~Pixel(0) : 0; };
            table.masks[byte][half] = Pixels4{mask(0), mask(1), mask(2), mask(3)};
        }
    return table;
}

constexpr InkMasks kInkMasks = MakeInkMasks(); // 8 KiB, built by the compiler

// Writes the eight pixels of the low byte of bits: the foreground where a bit is set, the
// background where not. difference is foreground ^ background, in every lane as background is.
inline void ExpandByte(Pixel* out, std::uint32_t bits, Pixels4 background, Pixels4 difference) {
    const Pixels4* mask = kInkMasks.masks[bits & 0xFF];
    const Pixels4 left = background ^ (difference & mask[0]);
    const Pixels4 right = background ^ (difference & mask[1]);
    std::memcpy(out, &left, sizeof left);
    std::memcpy(out + 4, &right, sizeof right);
}

// Writes count pixels (at most 32) from the bits of row, lowest bit first.
inline void ExpandRow(Pixel* out, std::uint32_t row, int count, Pixels4 background,
                      Pixels4 difference) {
    for (; count >= 8; count -= 8, out += 8, row >>= 8)
        ExpandByte(out, row, background, difference);
    const Pixels4* mask = kInkMasks.masks[row & 0xFF];
    for (int i = 0; i < count; ++i)
        out[i] = background[0] ^ (difference[0] & mask[i / 4][i % 4]);
}

// foreground over background by coverage / 255, each channel rounded to nearest. Red and blue
// are worked on together in one word (each product fits its 16-bit lane), green alone; x / 255
// is (t + (t >> 8)) >> 8 with t = x + 128, exact for every product of two bytes.
inline Pixel Blend(Pixel foreground, Pixel background, std::uint32_t coverage) {
    const std::uint32_t rest = 255 - coverage;
    std::uint32_t redBlue = (foreground & 0xFF00FF) * coverage + (background & 0xFF00FF) * rest;
    redBlue += 0x800080;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t green = (foreground >> 8 & 0xFF) * coverage + (background >> 8 & 0xFF) * rest;
    green += 128;
    green = (green + (green >> 8)) >> 8;
    return 0xFF000000u | redBlue | green << 8;
}
} // namespace

void Surface::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    origin_ = 0;
    // New storage, untouched: each row becomes black as it is first used.
    pixels_ = {};
    pixels_.resize(std::size_t(width_) * std::size_t(height_));
    rowReady_.assign(std::size_t(height_), 0);
    spareRows_ = {};
    bands_.assign(std::size_t(height_), DrawnBand{});
    bandOf_.assign(std::size_t(height_), -1);
}

void Surface::MakeRowReady(int stored, Pixel* row) const {
    std::fill(row, row + width_, PixelFromColor(RGB(0, 0, 0)));
    rowReady_[std::size_t(stored)] = 1;
}

void Surface::DropBand(int top) {
    DrawnBand& band = bands_[std::size_t(top)];
    for (int row = top; row < top + band.height; ++row)
        bandOf_[std::size_t(row)] = -1;
    band.fontStamp = 0;
}

void Surface::ForgetStoredRows(int first, int end) {
    for (int row = first; row < end; ++row)
        if (const int top = bandOf_[std::size_t(row)]; top >= 0) DropBand(top);
}

void Surface::ForgetRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom) return;
    const int first = StoredRow(top);
    const int end = first + (bottom - top);
    if (end <= height_) {
        ForgetStoredRows(first, end);
    } else {
        ForgetStoredRows(first, height_);
        ForgetStoredRows(0, end - height_);
    }
}

Surface::DrawnBand& Surface::BandAt(int top, const TerminalFont& font, int x) {
    const int cellWidth = font.Width();
    const int gridLeft = (x % cellWidth + cellWidth) % cellWidth;
    DrawnBand& band = bands_[std::size_t(top)];
    const std::uint64_t stamp = font.Stamp();
    if (bandOf_[std::size_t(top)] == top && band.fontStamp == stamp &&
        band.height == font.Height() && band.cellWidth == cellWidth && band.gridLeft == gridLeft)
        return band;
    ForgetStoredRows(top, top + font.Height());
    band.fontStamp = stamp;
    band.height = font.Height();
    band.cellWidth = cellWidth;
    band.gridLeft = gridLeft;
    const int cells = std::max(0, (width_ - gridLeft + cellWidth - 1) / cellWidth);
    band.cells.assign(std::size_t(cells), DrawnCell{});
    for (int row = top; row < top + band.height; ++row)
        bandOf_[std::size_t(row)] = top;
    return band;
}

int Surface::Slices(int top, int bottom, Slice slices[2]) const {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom || width_ <= 0) return 0;
    // Whoever reads the slices reads the storage itself: the rows are made ready first.
    for (int y = top; y < bottom; ++y)
        (void)Row(y);
    // Logical rows from height_ - origin_ on wrap round to the start of the storage.
    const int wrap = height_ - origin_;
    if (bottom <= wrap || top >= wrap) {
        slices[0] = {top, bottom, Row(top)};
        return 1;
    }
    slices[0] = {top, wrap, Row(top)};
    slices[1] = {wrap, bottom, Row(wrap)};
    return 2;
}

void Surface::Fill(const TRect& rect, Pixel colour) {
    const TRect area = IntersectRect(rect, Bounds());
    ForgetRows(area.top, area.bottom);
    FillPixels(area, colour);
}

void Surface::FillPixels(const TRect& area, Pixel colour) {
    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* row = MutableRow(y);
        std::fill(row + area.left, row + area.right, colour);
    }
}

void Surface::Scroll(const TRect& rect, int dx, int dy) {
    const TRect area = IntersectRect(rect, Bounds());
    if (area.IsEmpty()) return;
    const TRect target =
        IntersectRect({area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, area);
    if (target.IsEmpty()) return;
    const int keptRows = area.top + (height_ - area.bottom);
    if (dx == 0 && area.left == 0 && area.right == width_ &&
        keptRows <= height_ / kMaxKeptRowsDivisor)
        RotateRows(area, dy);
    else
        MovePixels(target, dx, dy);
}

void Surface::RotateRows(const TRect& area, int dy) {
    const std::size_t rowBytes = std::size_t(width_) * sizeof(Pixel);
    auto forEachKept = [&](auto&& visit) {
        for (int y = 0; y < area.top; ++y)
            visit(y);
        for (int y = area.bottom; y < height_; ++y)
            visit(y);
    };
    // Turning the ring by dy rows makes row y show what row y - dy showed, which is stored where
    // row (y - dy) mod height is now. The rows outside area keep their pixels: each is copied to
    // the stored row it is about to show.
    const int turn = ((-dy) % height_ + height_) % height_;
    auto destination = [&](int y) { return (y + turn) % height_; };
    bool direct = true;
    forEachKept([&](int y) {
        const int to = destination(y);
        if (to < area.top || to >= area.bottom) direct = false;
    });
    const std::size_t spareSize = std::size_t(width_) * std::size_t(height_ / kMaxKeptRowsDivisor);
    if (spareRows_.size() < spareSize) spareRows_.resize(spareSize);
    Pixel* spare = spareRows_.data();
    if (direct) {
        MoveKnownBands(area, turn);
        // No kept row lands on another (a line feed's bottom row goes where the top row was, which
        // scrolls away), so each is copied there at once.
        forEachKept([&](int y) { std::memcpy(MutableRow(destination(y)), Row(y), rowBytes); });
    } else {
        forEachKept([&](int y) {
            std::memcpy(spare, Row(y), rowBytes);
            spare += width_;
        });
    }
    origin_ = ((origin_ - dy) % height_ + height_) % height_;
    if (!direct) {
        forEachKept([&](int y) { ForgetRows(y, y + 1); });
        spare = spareRows_.data();
        forEachKept([&](int y) {
            std::memcpy(MutableRow(y), spare, rowBytes);
            spare += width_;
        });
    }
}

void Surface::MoveKnownBands(const TRect& area, int turn) {
    // Bands that lie wholly among the kept rows above or below area, and land in one piece.
    struct Move {
        int from, to;
    };
    constexpr int kMaxMoves = 8;
    Move moves[kMaxMoves];
    int count = 0;
    auto noteBands = [&](int first, int end) {
        for (int y = first; y < end && count < kMaxMoves; ++y) {
            const int from = StoredRow(y);
            if (bandOf_[std::size_t(from)] != from) continue;
            const int height = bands_[std::size_t(from)].height;
            const int to = StoredRow((y + turn) % height_);
            if (y + height > end || to + height > height_) continue;
            moves[count++] = {from, to};
            y += height - 1;
        }
    };
    noteBands(0, area.top);
    noteBands(area.bottom, height_);
    // The destinations are rows scrolled away: nothing kept lies there.
    for (int y = 0; y < area.top; ++y)
        ForgetRows((y + turn) % height_, (y + turn) % height_ + 1);
    for (int y = area.bottom; y < height_; ++y)
        ForgetRows((y + turn) % height_, (y + turn) % height_ + 1);
    for (int i = 0; i < count; ++i) {
        const DrawnBand& from = bands_[std::size_t(moves[i].from)];
        if (from.fontStamp == 0) continue; // forgotten on the way (it overlapped a destination)
        DrawnBand& to = bands_[std::size_t(moves[i].to)];
        to.fontStamp = from.fontStamp;
        to.height = from.height;
        to.cellWidth = from.cellWidth;
        to.gridLeft = from.gridLeft;
        to.cells.assign(from.cells.begin(), from.cells.end());
        for (int row = moves[i].to; row < moves[i].to + to.height; ++row)
            bandOf_[std::size_t(row)] = moves[i].to;
    }
}

void Surface::MovePixels(const TRect& target, int dx, int dy) {
    ForgetRows(target.top, target.bottom);
    const std::size_t bytes = std::size_t(target.Width()) * sizeof(Pixel);
    auto copyRow = [&](int y) {
        std::memmove(MutableRow(y) + target.left, Row(y - dy) + (target.left - dx), bytes);
    };
    // Copy in the order that never reads a row already overwritten.
    if (dy <= 0) {
        for (int y = target.top; y < target.bottom; ++y)
            copyRow(y);
    } else {
        for (int y = target.bottom - 1; y >= target.top; --y)
            copyRow(y);
    }
}

void Surface::DrawGlyphs(int x, int y, const TerminalFont& font, const std::uint8_t* codes,
                         int count, Pixel foreground, Pixel background, const TRect& clip) {
    const int cellWidth = font.Width();
    const int cellHeight = font.Height();
    if (cellWidth <= 0 || count <= 0) return;
    const TRect area =
        IntersectRect(IntersectRect({x, y, x + count * cellWidth, y + cellHeight}, clip), Bounds());
    if (area.IsEmpty()) return;
    const int top = StoredRow(area.top);
    if (area.top != y || area.bottom != y + cellHeight || top + cellHeight > height_) {
        // Not a whole band in one piece: drawn as it comes, and nothing is known of it.
        ForgetRows(area.top, area.bottom);
        PaintCells(x, y, font, codes, area, foreground, background);
        return;
    }
    DrawnBand& band = BandAt(top, font, x);
    const int firstCell = (area.left - x) / cellWidth;
    const int endCell = (area.right - x + cellWidth - 1) / cellWidth;
    const DrawnCell blank{0, background, kBlankCell};
    // Runs of cells that do not show what they should yet are painted; a cell the area cuts is
    // painted and not known afterwards.
    int runStart = -1;
    auto paintRun = [&](int end) {
        if (runStart < 0) return;
        const TRect run{std::max(area.left, x + runStart * cellWidth), area.top,
                        std::min(area.right, x + end * cellWidth), area.bottom};
        PaintCells(x, y, font, codes, run, foreground, background);
        runStart = -1;
    };
    for (int cell = firstCell; cell < endCell; ++cell) {
        const int cellLeft = x + cell * cellWidth;
        const bool whole = cellLeft >= area.left && cellLeft + cellWidth <= area.right;
        bool paint = true;
        if (cellLeft >= band.gridLeft) {
            DrawnCell& known = band.cells[std::size_t((cellLeft - band.gridLeft) / cellWidth)];
            if (whole) {
                const DrawnCell wanted = font.IsBlank(codes[cell])
                                             ? blank
                                             : DrawnCell{foreground, background, codes[cell]};
                paint = !(known == wanted);
                known = wanted;
            } else {
                known = DrawnCell{};
            }
        }
        if (!paint) {
            paintRun(cell);
        } else if (runStart < 0) {
            runStart = cell;
        }
    }
    paintRun(endCell);
}

void Surface::PaintCells(int x, int y, const TerminalFont& font, const std::uint8_t* codes,
                         const TRect& area, Pixel foreground, Pixel background) {
    const int cellWidth = font.Width();
    const int cellHeight = font.Height();
    const int firstCell = (area.left - x) / cellWidth;
    const int endCell = (area.right - x + cellWidth - 1) / cellWidth;
    // A run of blanks (the empty row a scroll brings in, a cleared line) is a fill.
    int blank = firstCell;
    while (blank < endCell && font.IsBlank(codes[blank]))
        ++blank;
    if (blank == endCell) {
        FillPixels(area, background);
        return;
    }
    // Cells firstWhole to endWhole lie wholly inside the area; it cuts at most one more at each
    // end, which takes the longer way.
    const int firstWhole = (area.left - x + cellWidth - 1) / cellWidth;
    const int endWhole = (area.right - x) / cellWidth;
    const Pixels4 backgrounds = InEveryLane(background);
    const Pixels4 differences = InEveryLane(foreground ^ background);
    const std::size_t glyphStride = std::size_t(cellHeight);
    for (int py = area.top; py < area.bottom; ++py) {
        Pixel* row = MutableRow(py);
        // Row py - y of every glyph, glyphStride words apart.
        const std::uint32_t* glyphRows = font.GlyphRows(0) + (py - y);
        auto cutCell = [&](int cell) {
            const int cellLeft = x + cell * cellWidth;
            const int from = std::max(cellLeft, area.left);
            const int to = std::min(cellLeft + cellWidth, area.right);
            // A cell cut by the area's left edge starts that many pixels into its row.
            const std::uint32_t bits = glyphRows[codes[cell] * glyphStride] >> (from - cellLeft);
            ExpandRow(row + from, bits, to - from, backgrounds, differences);
        };
        for (int cell = firstCell; cell < std::min(firstWhole, endCell); ++cell)
            cutCell(cell);
        if (firstWhole < endWhole) {
            Pixel* out = row + (x + firstWhole * cellWidth);
            if (cellWidth == 8) { // the console fonts: one byte of mask a cell row
                for (int cell = firstWhole; cell < endWhole; ++cell, out += 8)
                    ExpandByte(out, glyphRows[codes[cell] * glyphStride], backgrounds, differences);
            } else {
                for (int cell = firstWhole; cell < endWhole; ++cell, out += cellWidth)
                    ExpandRow(out, glyphRows[codes[cell] * glyphStride], cellWidth, backgrounds,
                              differences);
            }
        }
        for (int cell = std::max(endWhole, firstWhole); cell < endCell; ++cell)
            cutCell(cell);
    }
}

const Pixel* Surface::ColouredPixels(const AlphaGlyph& glyph, Pixel foreground, Pixel background) {
    if (colouredGlyphs_.empty()) colouredGlyphs_.resize(kColouredGlyphSlots);
    const std::uint64_t stamp = glyph.Stamp();
    std::uint64_t hash = stamp * 0x9E3779B97F4A7C15ull;
    hash ^= (std::uint64_t(foreground) << 32 | background) * 0xC2B2AE3D27D4EB4Full;
    ColouredGlyph& slot = colouredGlyphs_[std::size_t(hash >> 40) % kColouredGlyphSlots];
    if (slot.stamp == stamp && slot.foreground == foreground && slot.background == background)
        return slot.pixels.data();
    slot.stamp = stamp;
    slot.foreground = foreground;
    slot.background = background;
    slot.pixels.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
    Pixel* out = slot.pixels.data();
    for (std::size_t i = 0, count = slot.pixels.size(); i < count; ++i) {
        const std::uint32_t alpha = glyph.coverage[i];
        out[i] = alpha == 0     ? background
                 : alpha == 255 ? foreground
                                : Blend(foreground, background, alpha);
    }
    return out;
}

void Surface::DrawAlphaGlyph(int x, int y, const AlphaGlyph& glyph, Pixel foreground,
                             Pixel background, const TRect& clip) {
    const TRect area =
        IntersectRect(IntersectRect({x, y, x + glyph.width, y + glyph.height}, clip), Bounds());
    if (area.IsEmpty()) return;
    ForgetRows(area.top, area.bottom);
    if (glyph.blank) {
        FillPixels(area, background);
        return;
    }
    // The glyph's rows in these colours, each copied whole: no test or blend per pixel.
    const Pixel* pixels = ColouredPixels(glyph, foreground, background);
    const std::size_t bytes = std::size_t(area.Width()) * sizeof(Pixel);
    for (int py = area.top; py < area.bottom; ++py)
        std::memcpy(MutableRow(py) + area.left,
                    pixels + std::size_t(py - y) * std::size_t(glyph.width) + (area.left - x),
                    bytes);
}
