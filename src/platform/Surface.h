#pragma once
#include "platform/Color.h"
#include "platform/Geometry.h"
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

class TerminalFont;
struct AlphaGlyph;

// The window's picture: an RGB image the host keeps. Painting draws into it, scrolling moves its
// pixels, and the Qt widget only copies it to the screen.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { Resize(width, height); }

    // New size; the picture becomes black.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    TRect Bounds() const { return {0, 0, width_, height_}; }

    Pixel At(int x, int y) const { return Row(y)[x]; }
    // The pixels of row y, left to right.
    const Pixel* Row(int y) const { return StoredPixels(StoredRow(y)); }

    // Rows are stored as a ring, so that scrolling whole rows moves no pixels: the rows top to
    // bottom - 1 lie in at most two runs that are contiguous in memory, each with a stride of
    // Width() pixels.
    struct Slice {
        int top;
        int bottom;
        const Pixel* firstRow;
    };
    // Fills slices with the runs of rows [top, bottom) and returns how many there are (0 to 2).
    int Slices(int top, int bottom, Slice slices[2]) const;
    // All Height() stored rows in storage order, Width() pixels apart; a slice's firstRow lies
    // among them. Moves only when the surface is resized, so a view of it can be kept.
    const Pixel* Storage() const { return pixels_.data(); }

    // Fills the part of rect inside the surface.
    void Fill(const TRect& rect, Pixel colour);
    // Moves the pixels of rect by (dx, dy); what falls outside rect is lost. The part of rect
    // that the moved pixels no longer cover holds undefined pixels: the caller repaints it.
    void Scroll(const TRect& rect, int dx, int dy);
    // Draws count glyphs from x, y, each cell filled with background and inked with foreground,
    // clipped to clip. A whole cell that already shows that glyph in those colours (what was
    // drawn there last, and nothing has changed its pixels since) is left as it is: a row
    // painted again after a scroll, or a blank row painted blank, costs no pixels.
    void DrawGlyphs(int x, int y, const TerminalFont& font, const std::uint8_t* codes, int count,
                    Pixel foreground, Pixel background, const TRect& clip);
    // Draws a glyph of a scalable font with its top left at x, y: its whole rectangle filled
    // with background and foreground blended in by the glyph's coverage, clipped to clip. What
    // was known of the rows it touches (the cells DrawGlyphs drew) is forgotten.
    void DrawAlphaGlyph(int x, int y, const AlphaGlyph& glyph, Pixel foreground, Pixel background,
                        const TRect& clip);

private:
    int StoredRow(int y) const {
        const int row = origin_ + y;
        return row >= height_ ? row - height_ : row;
    }
    Pixel* MutableRow(int y) { return StoredPixels(StoredRow(y)); }
    // The pixels of a stored row, black if nothing has been drawn in it since the last Resize.
    // Storage is taken from the system as zero pages that hold no memory until written, and a
    // row is made black when first used: a surface far larger than what is drawn of it (the
    // largest window, the screen) costs only the rows drawn.
    Pixel* StoredPixels(int stored) const {
        Pixel* row = pixels_.data() + std::size_t(stored) * std::size_t(width_);
        if (!rowReady_[std::size_t(stored)]) MakeRowReady(stored, row);
        return row;
    }
    void MakeRowReady(int stored, Pixel* row) const;
    void FillPixels(const TRect& area, Pixel colour);
    // Draws the cells of the run at x, y that lie in area (inside the surface and the run).
    void PaintCells(int x, int y, const TerminalFont& font, const std::uint8_t* codes,
                    const TRect& area, Pixel foreground, Pixel background);
    void MovePixels(const TRect& target, int dx, int dy);
    void RotateRows(const TRect& area, int dy);

    // What whole cells of glyphs show, where DrawGlyphs drew them: for a band of rows one run
    // covered from its top to its bottom (contiguous in storage, so named by its first stored
    // row), the glyph and colours of each cell. Any other change to a band's pixels forgets it.
    static constexpr std::uint16_t kUnknownCell = 0xFFFF;
    static constexpr std::uint16_t kBlankCell = 0x100; // the background only
    struct DrawnCell {
        Pixel foreground = 0;
        Pixel background = 0;
        std::uint16_t code = kUnknownCell;
        bool operator==(const DrawnCell&) const = default;
    };
    struct DrawnBand {
        std::uint64_t fontStamp = 0; // 0: no band starts at this stored row
        int height = 0;
        int cellWidth = 0;
        int gridLeft = 0; // the x of the first cell, less than cellWidth
        std::vector<DrawnCell> cells;
    };
    // The band of the run's font that starts at stored row top with cells on the grid of x,
    // made afresh (nothing known) unless it is there already.
    DrawnBand& BandAt(int top, const TerminalFont& font, int x);
    void DropBand(int top);
    // Forgets what the stored rows [first, end) show.
    void ForgetStoredRows(int first, int end);
    // Forgets what the rows [top, bottom) show.
    void ForgetRows(int top, int bottom);
    // Before kept rows are copied to where the ring turns them: what is known of each whole band
    // among them goes with it, and what the destination rows showed is forgotten.
    void MoveKnownBands(const TRect& area, int turn);

    // Scalable glyphs as drawn in a foreground over a background, kept so that drawing one
    // again is a copy of its rows: slots chosen by the glyph's stamp and the colours, each
    // holding the last glyph drawn there. A slot's pixels are reused as it takes another.
    static constexpr std::size_t kColouredGlyphSlots = 512;
    struct ColouredGlyph {
        std::uint64_t stamp = 0; // 0: empty
        Pixel foreground = 0;
        Pixel background = 0;
        std::vector<Pixel> pixels; // the glyph's width x height, rows top to bottom
    };
    // The pixels of glyph in these colours, made now unless its slot holds them.
    const Pixel* ColouredPixels(const AlphaGlyph& glyph, Pixel foreground, Pixel background);

    int width_ = 0;
    int height_ = 0;
    int origin_ = 0; // the stored row that is row 0
    // An allocator whose memory comes zeroed from calloc and is not written again when a
    // vector grows: large storage stays untouched zero pages until used.
    template <class T> struct UntouchedAllocator {
        using value_type = T;
        UntouchedAllocator() = default;
        template <class U> UntouchedAllocator(const UntouchedAllocator<U>&) {}
        T* allocate(std::size_t count) {
            void* memory = std::calloc(count, sizeof(T));
            if (memory == nullptr && count > 0) throw std::bad_alloc();
            return static_cast<T*>(memory);
        }
        void deallocate(T* pointer, std::size_t) { std::free(pointer); }
        template <class U> void construct(U*) {} // left as calloc made it
        template <class U, class... Args> void construct(U* pointer, Args&&... args) {
            ::new (static_cast<void*>(pointer)) U(std::forward<Args>(args)...);
        }
        bool operator==(const UntouchedAllocator&) const { return true; }
    };
    mutable std::vector<Pixel, UntouchedAllocator<Pixel>> pixels_;
    mutable std::vector<std::uint8_t> rowReady_; // by stored row: made black or drawn in
    std::vector<Pixel, UntouchedAllocator<Pixel>> spareRows_; // rows kept aside as the ring turns
    std::vector<DrawnBand> bands_;                            // by the stored row each starts at
    std::vector<int> bandOf_; // for each stored row, where its band starts; -1: none
    std::vector<ColouredGlyph> colouredGlyphs_; // kColouredGlyphSlots, made at the first use
};
