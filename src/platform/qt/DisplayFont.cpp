#include "platform/qt/DisplayFont.h"
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans Mono";
constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Sizes the fallback can be drawn at: below this nothing is legible, above it the loaders refuse.
constexpr int kMinCellWidth = 4;
constexpr int kMinCellHeight = 6;

// The ink of an antialiased pixel (0-255) from which it counts as set.
constexpr int kInkThreshold = 128;

// ---- Line drawing and blocks, drawn on the cell grid so that they join cell to cell ----

// How a box-drawing character leaves its cell on each side: 0 not, 1 single line, 2 double.
struct BoxArms {
    char32_t character;
    std::uint8_t up, down, left, right;
};

constexpr BoxArms kBoxArms[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0},
    {0x2514, 1, 0, 0, 1}, {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2},
    {0x2551, 2, 2, 0, 0}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1}, {0x2554, 0, 2, 0, 2},
    {0x2555, 0, 1, 2, 0}, {0x2556, 0, 2, 1, 0}, {0x2557, 0, 2, 2, 0}, {0x2558, 1, 0, 0, 2},
    {0x2559, 2, 0, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x255B, 1, 0, 2, 0}, {0x255C, 2, 0, 1, 0},
    {0x255D, 2, 0, 2, 0}, {0x255E, 1, 1, 0, 2}, {0x255F, 2, 2, 0, 1}, {0x2560, 2, 2, 0, 2},
    {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0}, {0x2563, 2, 2, 2, 0}, {0x2564, 0, 1, 2, 2},
    {0x2565, 0, 2, 1, 1}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1},
    {0x2569, 2, 0, 2, 2}, {0x256A, 1, 1, 2, 2}, {0x256B, 2, 2, 1, 1}, {0x256C, 2, 2, 2, 2},
};

const BoxArms* FindBoxArms(char32_t character) {
    for (const BoxArms& arms : kBoxArms)
        if (arms.character == character) return &arms;
    return nullptr;
}

// A boolean picture of one cell.
class CellMask {
public:
    CellMask(int width, int height)
        : width_(width), height_(height), bits_(std::size_t(width * height), false) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool At(int x, int y) const { return Inside(x, y) && bits_[std::size_t(y * width_ + x)]; }
    void Set(int x, int y) {
        if (Inside(x, y)) bits_[std::size_t(y * width_ + x)] = true;
    }
    void FillRect(int left, int top, int right, int bottom) { // inclusive corners
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                Set(x, y);
    }

private:
    int width_, height_;
    std::vector<bool> bits_;
};

// Single lines run through the centre row and column; double lines one pixel either side of
// them. The double lines are drawn as the outline of the "road" their arms cover, which gives
// the outer and inner corners of every junction; single lines run from the cell edge up to that
// road, or straight through it where they leave on both sides.
void DrawBox(const BoxArms& arms, int code, TerminalFont& font) {
    const int width = font.Width(), height = font.Height();
    const int cx = (width - 1) / 2, cy = (height - 1) / 2;
    const bool doubleAcross = arms.left == 2 || arms.right == 2;
    const bool doubleUpright = arms.up == 2 || arms.down == 2;

    CellMask road(width, height);
    // A double arm covers the centre square when it meets another double line, otherwise it
    // stops at the centre line where single lines cross it.
    const int reachX = doubleUpright ? 1 : 0, reachY = doubleAcross ? 1 : 0;
    if (arms.left == 2) road.FillRect(0, cy - 1, cx + reachX, cy + 1);
    if (arms.right == 2) road.FillRect(cx - reachX, cy - 1, width - 1, cy + 1);
    if (arms.up == 2) road.FillRect(cx - 1, 0, cx + 1, cy + reachY);
    if (arms.down == 2) road.FillRect(cx - 1, cy - reachY, cx + 1, height - 1);

    CellMask ink(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!road.At(x, y)) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = road.Inside(x + dx, y + dy) && !road.At(x + dx, y + dy);
            if (edge) ink.Set(x, y);
        }

    // Draws a single line from the cell edge at (x, y) inwards: right through the cell when it
    // leaves on both sides, otherwise up to the centre or to the double lines' outline.
    auto singleLine = [&](int x, int y, int stepX, int stepY, bool through) {
        for (; ink.Inside(x, y); x += stepX, y += stepY) {
            if (!through && road.At(x, y)) break;
            ink.Set(x, y);
            if (!through && x == cx && y == cy) break;
        }
    };
    const bool throughAcross = arms.left == 1 && arms.right == 1;
    const bool throughUpright = arms.up == 1 && arms.down == 1;
    if (arms.left == 1) singleLine(0, cy, 1, 0, throughAcross);
    if (arms.right == 1) singleLine(width - 1, cy, -1, 0, throughAcross);
    if (arms.up == 1) singleLine(cx, 0, 0, 1, throughUpright);
    if (arms.down == 1) singleLine(cx, height - 1, 0, -1, throughUpright);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            font.SetPixel(std::uint8_t(code), x, y, ink.At(x, y));
}

// The block elements of the PC set; false for any other character.
bool DrawBlock(char32_t character, int code, TerminalFont& font) {
    const int width = font.Width(), height = font.Height();
    auto fill = [&](auto inked) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                font.SetPixel(std::uint8_t(code), x, y, inked(x, y));
    };
    // The shades are fixed patterns on the cell grid, so neighbouring cells continue them.
    auto lightShade = [](int x, int y) { return x % 4 == (y % 2 == 0 ? 3 : 1); };
    switch (character) {
    case 0x2588: fill([](int, int) { return true; }); return true;
    case 0x2580: fill([&](int, int y) { return y < height / 2; }); return true;
    case 0x2584: fill([&](int, int y) { return y >= height / 2; }); return true;
    case 0x258C: fill([&](int x, int) { return x < width / 2; }); return true;
    case 0x2590: fill([&](int x, int) { return x >= width / 2; }); return true;
    case 0x2591: fill(lightShade); return true;
    case 0x2592: fill([](int x, int y) { return (x + y) % 2 == 1; }); return true;
    case 0x2593: fill([&](int x, int y) { return !lightShade(x, y); }); return true;
    default: return false;
    }
}

// A hollow box for a character the font cannot show, so that it is visibly missing rather than
// silently blank or borrowed from another font.
void DrawPlaceholder(int code, TerminalFont& font) {
    const int right = font.Width() - 2;
    const int top = std::max(font.Height() / 8, 0);
    const int bottom = std::max(font.Height() * 3 / 4, top + 2);
    for (int y = top; y <= bottom; ++y)
        for (int x = 1; x <= right; ++x)
            font.SetPixel(std::uint8_t(code), x, y,
                          x == 1 || x == right || y == top || y == bottom);
}

// ---- Outline glyphs from DejaVu Sans Mono ----

// The face the fallback glyphs come from, sized to the cell.
struct OutlineFace {
    QFont font;   // hinted, drawn without antialiasing: clean one-bit strokes
    QRawFont raw; // the same face, for asking which characters it has
    int baseline = 0;
};

// DejaVu Sans Mono from the font database, or, where the database does not know it, from the
// file Debian installs. Font merging is off and the family is checked, so neither a substitute
// family nor another font's glyphs can stand in for it.
bool FindFallbackFace(OutlineFace& face) {
    const QString family = QString::fromLatin1(kFallbackFamily);
    face.font = QFont(family);
    face.font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoAntialias));
    face.font.setHintingPreference(QFont::PreferFullHinting);
    auto isDejaVu = [&] {
        face.raw = QRawFont::fromFont(face.font);
        return face.raw.isValid() && face.raw.familyName() == family;
    };
    if (isDejaVu()) return true;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFallbackFontPath));
    if (id < 0) return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    face.font.setFamily(families.first());
    return isDejaVu();
}

// Sets the largest whole pixel size whose advance and line height fit the cell, and the
// baseline that centres the line in it.
void FitToCell(OutlineFace& face, int cellWidth, int cellHeight) {
    for (int size = cellHeight; size >= 1; --size) {
        face.font.setPixelSize(size);
        const QFontMetricsF metrics(face.font);
        const qreal lineHeight = metrics.ascent() + metrics.descent();
        if (size == 1 || (metrics.horizontalAdvance(QLatin1Char('M')) <= cellWidth + 0.01 &&
                          lineHeight <= cellHeight + 0.01)) {
            face.raw = QRawFont::fromFont(face.font);
            face.baseline = int(std::floor((cellHeight - lineHeight) / 2 + metrics.ascent() + 0.5));
            return;
        }
    }
}

// Renders one character into the cell; false when the face has no glyph for it.
bool DrawOutlineGlyph(const OutlineFace& face, char32_t character, int code, TerminalFont& font) {
    if (!face.raw.supportsCharacter(uint(character))) return false;
    const QString text = QString::fromUcs4(&character, 1);
    const int width = font.Width(), height = font.Height();
    auto render = [&](const QFont& drawFont) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(drawFont);
        painter.setPen(Qt::black);
        const qreal advance = QFontMetricsF(drawFont).horizontalAdvance(text);
        painter.drawText(QPointF(std::round((width - advance) / 2), face.baseline), text);
        painter.end();
        return image;
    };
    auto strongest = [&](const QImage& image) {
        int alpha = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    QImage image = render(face.font);
    int peak = strongest(image);
    if (peak == 0) {
        // Hinting can drop a very small mark (a dot) entirely; the antialiased rendering keeps
        // its strongest pixels instead.
        QFont smooth = face.font;
        smooth.setStyleStrategy(QFont::NoFontMerging);
        image = render(smooth);
        peak = strongest(image);
    }
    const int threshold = std::min(kInkThreshold, std::max(peak / 2, 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            font.SetPixel(std::uint8_t(code), x, y, qAlpha(image.pixel(x, y)) >= threshold);
    return true;
}

bool BlankByDesign(char32_t character) {
    return character == 0x0000 || character == 0x0020 || character == 0x00A0;
}

} // namespace

TerminalFont RasteriseFallbackFont(int cellWidth, int cellHeight) {
    cellWidth = std::clamp(cellWidth, kMinCellWidth, TerminalFont::kMaxWidth);
    cellHeight = std::clamp(cellHeight, kMinCellHeight, TerminalFont::kMaxHeight);
    TerminalFont font(cellWidth, cellHeight, 0);

    // Text rendering needs the application's font database; without it only the line drawing
    // and the placeholders can be drawn.
    OutlineFace face;
    const bool haveFace = QGuiApplication::instance() && FindFallbackFace(face);
    if (haveFace) FitToCell(face, cellWidth, cellHeight);

    for (int code = 0; code < TerminalFont::kGlyphCount; ++code) {
        const char32_t character = kCp437ToUnicode[std::size_t(code)];
        if (BlankByDesign(character)) continue;
        if (const BoxArms* arms = FindBoxArms(character)) {
            DrawBox(*arms, code, font);
            continue;
        }
        if (DrawBlock(character, code, font)) continue;
        if (!haveFace || !DrawOutlineGlyph(face, character, code, font))
            DrawPlaceholder(code, font);
    }
    font.SetAscent(font.MeasureCapitalBaseline());
    font.SetSource(haveFace ? kFallbackFamily : "line drawing only (DejaVu Sans Mono not found)");
    return font;
}

// The console font is looked for first in the file named by the environment variable
// KVTW_FONT, when set (any PSF1 or PSF2 font of 256 glyphs or more, gzip-compressed or plain),
// then in the Debian console font; failing both, DejaVu Sans Mono is rasterised.
TerminalFont LoadDisplayFont(std::string& notice, bool* fellBack) {
    TerminalFont font;
    std::string error;
    std::string reasons;
    if (fellBack) *fellBack = false;
    if (const char* chosen = std::getenv("KVTW_FONT"); chosen && *chosen) {
        if (LoadPsfFont(chosen, font, error)) {
            notice = std::string("console font ") + chosen + " (from KVTW_FONT)";
            return font;
        }
        reasons = "KVTW_FONT: " + error + "; ";
        if (fellBack) *fellBack = true;
    }
    if (LoadPsfFont(kDefaultConsoleFontPath, font, error)) {
        notice = reasons + "console font " + kDefaultConsoleFontPath;
        return font;
    }
    font = RasteriseFallbackFont();
    notice = reasons + "console font not found (" + error + "); using " + font.Source();
    if (fellBack) *fellBack = true;
    return font;
}
