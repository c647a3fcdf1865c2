#include "platform/BoxDrawing.h"
#include <algorithm>
#include <cstdint>

namespace {

// How a box-drawing character leaves its cell on each side: 0 not, 1 light, 2 heavy, 3 double.
// The rounded corners (U+256D to U+2570) are drawn as square ones.
struct BoxArms {
    char32_t character;
    std::uint8_t up, down, left, right;
};

constexpr std::uint8_t kLight = 1, kHeavy = 2, kDouble = 3;

constexpr BoxArms kBoxArms[] = {
    {0x2500, 0, 0, 1, 1}, {0x2501, 0, 0, 2, 2}, {0x2502, 1, 1, 0, 0}, {0x2503, 2, 2, 0, 0},
    {0x250C, 0, 1, 0, 1}, {0x250D, 0, 1, 0, 2}, {0x250E, 0, 2, 0, 1}, {0x250F, 0, 2, 0, 2},
    {0x2510, 0, 1, 1, 0}, {0x2511, 0, 1, 2, 0}, {0x2512, 0, 2, 1, 0}, {0x2513, 0, 2, 2, 0},
    {0x2514, 1, 0, 0, 1}, {0x2515, 1, 0, 0, 2}, {0x2516, 2, 0, 0, 1}, {0x2517, 2, 0, 0, 2},
    {0x2518, 1, 0, 1, 0}, {0x2519, 1, 0, 2, 0}, {0x251A, 2, 0, 1, 0}, {0x251B, 2, 0, 2, 0},
    {0x251C, 1, 1, 0, 1}, {0x251D, 1, 1, 0, 2}, {0x251E, 2, 1, 0, 1}, {0x251F, 1, 2, 0, 1},
    {0x2520, 2, 2, 0, 1}, {0x2521, 2, 1, 0, 2}, {0x2522, 1, 2, 0, 2}, {0x2523, 2, 2, 0, 2},
    {0x2524, 1, 1, 1, 0}, {0x2525, 1, 1, 2, 0}, {0x2526, 2, 1, 1, 0}, {0x2527, 1, 2, 1, 0},
    {0x2528, 2, 2, 1, 0}, {0x2529, 2, 1, 2, 0}, {0x252A, 1, 2, 2, 0}, {0x252B, 2, 2, 2, 0},
    {0x252C, 0, 1, 1, 1}, {0x252D, 0, 1, 2, 1}, {0x252E, 0, 1, 1, 2}, {0x252F, 0, 1, 2, 2},
    {0x2530, 0, 2, 1, 1}, {0x2531, 0, 2, 2, 1}, {0x2532, 0, 2, 1, 2}, {0x2533, 0, 2, 2, 2},
    {0x2534, 1, 0, 1, 1}, {0x2535, 1, 0, 2, 1}, {0x2536, 1, 0, 1, 2}, {0x2537, 1, 0, 2, 2},
    {0x2538, 2, 0, 1, 1}, {0x2539, 2, 0, 2, 1}, {0x253A, 2, 0, 1, 2}, {0x253B, 2, 0, 2, 2},
    {0x253C, 1, 1, 1, 1}, {0x253D, 1, 1, 2, 1}, {0x253E, 1, 1, 1, 2}, {0x253F, 1, 1, 2, 2},
    {0x2540, 2, 1, 1, 1}, {0x2541, 1, 2, 1, 1}, {0x2542, 2, 2, 1, 1}, {0x2543, 2, 1, 2, 1},
    {0x2544, 2, 1, 1, 2}, {0x2545, 1, 2, 2, 1}, {0x2546, 1, 2, 1, 2}, {0x2547, 2, 1, 2, 2},
    {0x2548, 1, 2, 2, 2}, {0x2549, 2, 2, 2, 1}, {0x254A, 2, 2, 1, 2}, {0x254B, 2, 2, 2, 2},
    {0x2550, 0, 0, 3, 3}, {0x2551, 3, 3, 0, 0}, {0x2552, 0, 1, 0, 3}, {0x2553, 0, 3, 0, 1},
    {0x2554, 0, 3, 0, 3}, {0x2555, 0, 1, 3, 0}, {0x2556, 0, 3, 1, 0}, {0x2557, 0, 3, 3, 0},
    {0x2558, 1, 0, 0, 3}, {0x2559, 3, 0, 0, 1}, {0x255A, 3, 0, 0, 3}, {0x255B, 1, 0, 3, 0},
    {0x255C, 3, 0, 1, 0}, {0x255D, 3, 0, 3, 0}, {0x255E, 1, 1, 0, 3}, {0x255F, 3, 3, 0, 1},
    {0x2560, 3, 3, 0, 3}, {0x2561, 1, 1, 3, 0}, {0x2562, 3, 3, 1, 0}, {0x2563, 3, 3, 3, 0},
    {0x2564, 0, 1, 3, 3}, {0x2565, 0, 3, 1, 1}, {0x2566, 0, 3, 3, 3}, {0x2567, 1, 0, 3, 3},
    {0x2568, 3, 0, 1, 1}, {0x2569, 3, 0, 3, 3}, {0x256A, 1, 1, 3, 3}, {0x256B, 3, 3, 1, 1},
    {0x256C, 3, 3, 3, 3}, {0x256D, 0, 1, 0, 1}, {0x256E, 0, 1, 1, 0}, {0x256F, 1, 0, 1, 0},
    {0x2570, 1, 0, 0, 1}, {0x2574, 0, 0, 1, 0}, {0x2575, 1, 0, 0, 0}, {0x2576, 0, 0, 0, 1},
    {0x2577, 0, 1, 0, 0}, {0x2578, 0, 0, 2, 0}, {0x2579, 2, 0, 0, 0}, {0x257A, 0, 0, 0, 2},
    {0x257B, 0, 2, 0, 0}, {0x257C, 0, 0, 1, 2}, {0x257D, 1, 2, 0, 0}, {0x257E, 0, 0, 2, 1},
    {0x257F, 2, 1, 0, 0},
};

const BoxArms* FindBoxArms(char32_t character) {
    const auto* end = std::end(kBoxArms);
    const auto* found = std::lower_bound(
        std::begin(kBoxArms), end, character,
        [](const BoxArms& arms, char32_t wanted) { return arms.character < wanted; });
    return found != end && found->character == character ? found : nullptr;
}

// A coverage picture being drawn, with rectangles (right and bottom exclusive) clipped to it.
class Canvas {
public:
    explicit Canvas(AlphaGlyph& glyph) : glyph_(glyph) {
        glyph_.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
    }
    int Width() const { return glyph_.width; }
    int Height() const { return glyph_.height; }
    void Fill(int left, int top, int right, int bottom, std::uint8_t value = 255) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, Width());
        bottom = std::min(bottom, Height());
        for (int y = top; y < bottom; ++y)
            std::fill(glyph_.coverage.begin() + y * Width() + left,
                      glyph_.coverage.begin() + y * Width() + right, value);
    }
    void Set(int x, int y) { glyph_.coverage[std::size_t(y * Width() + x)] = 255; }

private:
    AlphaGlyph& glyph_;
};

// A boolean picture of the cell, for the double lines' road.
class CellMask {
public:
    CellMask(int width, int height)
        : width_(width), height_(height), bits_(std::size_t(width * height), false) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool At(int x, int y) const { return Inside(x, y) && bits_[std::size_t(y * width_ + x)]; }
    void Fill(int left, int top, int right, int bottom) {
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
                bits_[std::size_t(y * width_ + x)] = true;
    }

private:
    int width_, height_;
    std::vector<bool> bits_;
};

// The thickness of a light line: one pixel in a cell up to 14 pixels wide, growing with it.
int LightThickness(int cellWidth) {
    return std::max(1, (cellWidth + 5) / 10);
}

int Thickness(int weight, int light) {
    return weight == kHeavy ? std::max(light + 1, 2 * light) : weight == 0 ? 0 : light;
}

// Where a band of the given thickness starts so that it is centred in extent, on the middle
// pixel (extent / 2) whatever its thickness, so that bands of every weight share it.
int BandStart(int extent, int thickness) {
    return extent / 2 - thickness / 2;
}

// Light and heavy lines: each arm a rectangle from its edge of the cell to across the centre,
// far enough to cover the thickest line it meets there, so corners and junctions are solid.
void DrawLines(const BoxArms& arms, Canvas& canvas, int light) {
    const int width = canvas.Width(), height = canvas.Height();
    const int up = Thickness(arms.up, light), down = Thickness(arms.down, light);
    const int left = Thickness(arms.left, light), right = Thickness(arms.right, light);
    const int upright = std::max(up, down), across = std::max(left, right);
    // The centre square the arms meet in.
    const int squareLeft = BandStart(width, upright ? upright : across);
    const int squareRight = squareLeft + (upright ? upright : across);
    const int squareTop = BandStart(height, across ? across : upright);
    const int squareBottom = squareTop + (across ? across : upright);
    if (left) canvas.Fill(0, BandStart(height, left), squareRight, BandStart(height, left) + left);
    if (right)
        canvas.Fill(squareLeft, BandStart(height, right), width, BandStart(height, right) + right);
    if (up) canvas.Fill(BandStart(width, up), 0, BandStart(width, up) + up, squareBottom);
    if (down) canvas.Fill(BandStart(width, down), squareTop, BandStart(width, down) + down, height);
}

// Lines with a double arm. The double arms cover a "road" three light lines wide, whose
// outline (a light line thick) gives the two lines and the outer and inner corners of every
// junction; single lines run from the edge of the cell up to the road, or straight through the
// cell where they leave it on both sides.
void DrawDoubleLines(const BoxArms& arms, Canvas& canvas, int light) {
    const int width = canvas.Width(), height = canvas.Height();
    const int road = 3 * light;
    const int roadLeft = BandStart(width, road), roadTop = BandStart(height, road);
    const int singleLeft = BandStart(width, light), singleTop = BandStart(height, light);
    const bool doubleAcross = arms.left == kDouble || arms.right == kDouble;
    const bool doubleUpright = arms.up == kDouble || arms.down == kDouble;
    // A double arm covers the centre square when it meets another double line, otherwise it
    // reaches over the single line that crosses it there.
    const int acrossFrom = doubleUpright ? roadLeft : singleLeft;
    const int acrossTo = doubleUpright ? roadLeft + road : singleLeft + light;
    const int uprightFrom = doubleAcross ? roadTop : singleTop;
    const int uprightTo = doubleAcross ? roadTop + road : singleTop + light;

    CellMask mask(width, height);
    if (arms.left == kDouble) mask.Fill(0, roadTop, acrossTo, roadTop + road);
    if (arms.right == kDouble) mask.Fill(acrossFrom, roadTop, width, roadTop + road);
    if (arms.up == kDouble) mask.Fill(roadLeft, 0, roadLeft + road, uprightTo);
    if (arms.down == kDouble) mask.Fill(roadLeft, uprightFrom, roadLeft + road, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!mask.At(x, y)) continue;
            bool edge = false;
            for (int dy = -light; dy <= light && !edge; ++dy)
                for (int dx = -light; dx <= light && !edge; ++dx)
                    edge = mask.Inside(x + dx, y + dy) && !mask.At(x + dx, y + dy);
            if (edge) canvas.Set(x, y);
        }

    // A single arm stops where it meets the road (the middle of its band is enough to test).
    const bool throughAcross = arms.left == kLight && arms.right == kLight;
    const bool throughUpright = arms.up == kLight && arms.down == kLight;
    const int midX = singleLeft + light / 2, midY = singleTop + light / 2;
    if (throughAcross) {
        canvas.Fill(0, singleTop, width, singleTop + light);
    } else {
        if (arms.left == kLight) {
            int end = 0;
            while (end < width && !mask.At(end, midY) && end < singleLeft + light)
                ++end;
            canvas.Fill(0, singleTop, end, singleTop + light);
        }
        if (arms.right == kLight) {
            int start = width;
            while (start > 0 && !mask.At(start - 1, midY) && start > singleLeft)
                --start;
            canvas.Fill(start, singleTop, width, singleTop + light);
        }
    }
    if (throughUpright) {
        canvas.Fill(singleLeft, 0, singleLeft + light, height);
    } else {
        if (arms.up == kLight) {
            int end = 0;
            while (end < height && !mask.At(midX, end) && end < singleTop + light)
                ++end;
            canvas.Fill(singleLeft, 0, singleLeft + light, end);
        }
        if (arms.down == kLight) {
            int start = height;
            while (start > 0 && !mask.At(midX, start - 1) && start > singleTop)
                --start;
            canvas.Fill(singleLeft, start, singleLeft + light, height);
        }
    }
}

// n eighths of extent, rounded to the nearest pixel.
int Eighths(int extent, int n) {
    return (extent * n + 4) / 8;
}

// The block elements; false for any other character.
bool DrawBlock(char32_t ch, Canvas& canvas) {
    const int width = canvas.Width(), height = canvas.Height();
    // Every edge lies on one of the lines k eighths of the way across or down the cell, so a
    // block and the one that completes it tile it.
    const int midX = Eighths(width, 4), midY = Eighths(height, 4);
    if (ch >= 0x2581 && ch <= 0x2588) { // lower one eighth to full block
        canvas.Fill(0, Eighths(height, 8 - int(ch - 0x2580)), width, height);
        return true;
    }
    if (ch >= 0x2589 && ch <= 0x258F) { // left seven eighths to left one eighth
        canvas.Fill(0, 0, Eighths(width, int(0x2590 - ch)), height);
        return true;
    }
    // The quadrants, as bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
    auto quadrants = [&](int bits) {
        if (bits & 1) canvas.Fill(0, 0, midX, midY);
        if (bits & 2) canvas.Fill(midX, 0, width, midY);
        if (bits & 4) canvas.Fill(0, midY, midX, height);
        if (bits & 8) canvas.Fill(midX, midY, width, height);
        return true;
    };
    switch (ch) {
    case 0x2580: canvas.Fill(0, 0, width, midY); return true;
    case 0x2590: canvas.Fill(midX, 0, width, height); return true;
    // The shades as an even coverage: neighbouring cells continue them without a seam.
    case 0x2591: canvas.Fill(0, 0, width, height, 64); return true;
    case 0x2592: canvas.Fill(0, 0, width, height, 128); return true;
    case 0x2593: canvas.Fill(0, 0, width, height, 192); return true;
    case 0x2594: canvas.Fill(0, 0, width, Eighths(height, 1)); return true;
    case 0x2595: canvas.Fill(Eighths(width, 7), 0, width, height); return true;
    case 0x2596: return quadrants(4);
    case 0x2597: return quadrants(8);
    case 0x2598: return quadrants(1);
    case 0x2599: return quadrants(1 | 4 | 8);
    case 0x259A: return quadrants(1 | 8);
    case 0x259B: return quadrants(1 | 2 | 4);
    case 0x259C: return quadrants(1 | 2 | 8);
    case 0x259D: return quadrants(2);
    case 0x259E: return quadrants(2 | 4);
    case 0x259F: return quadrants(2 | 4 | 8);
    default: return false;
    }
}

} // namespace

bool DrawBoxCharacter(char32_t ch, AlphaGlyph& glyph) {
    if (ch < 0x2500 || ch > 0x259F || glyph.width <= 0 || glyph.height <= 0) return false;
    const BoxArms* arms = FindBoxArms(ch);
    if (!arms && ch < 0x2580) return false;
    AlphaGlyph drawn;
    drawn.width = glyph.width;
    drawn.height = glyph.height;
    Canvas canvas(drawn);
    if (arms) {
        const int light = LightThickness(glyph.width);
        const bool anyDouble = arms->up == kDouble || arms->down == kDouble ||
                               arms->left == kDouble || arms->right == kDouble;
        if (anyDouble)
            DrawDoubleLines(*arms, canvas, light);
        else
            DrawLines(*arms, canvas, light);
    } else if (!DrawBlock(ch, canvas)) {
        return false;
    }
    drawn.MeasureBlank();
    glyph = std::move(drawn);
    return true;
}
