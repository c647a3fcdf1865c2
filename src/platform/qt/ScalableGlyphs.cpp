/*
 * Turns characters into coverage bitmaps that fill one or two terminal cells, and caches them. A
 * lookup packs the character and its style into a key; on a miss the box-drawing code is tried
 * first, and what it declines is painted with the font. Cell size, font size and cache belong
 * together: a resize renews all three, so a glyph reference does not outlive it.
 */
#include "platform/qt/ScalableGlyphs.h"
#include "platform/BoxDrawing.h"
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// DejaVu Sans Mono from the font database, or, where the database does not know it, from the
// file Debian installs; failing both, whatever the system gives for a fixed-pitch font.
QFont FindFace() {
    QFont font(QString::fromLatin1(kFamily));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // QFontInfo reports the font actually matched, while QFont::family() would only repeat the
    // name asked for.
    if (QFontInfo(font).family() == QString::fromLatin1(kFamily)) return font;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontPath));
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            font.setFamily(families.first());
            return font;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// Fields do not overlap: the character takes bits 0 to 20, the mark 21 to 36, the flags 37 to 39.
// Bold U+0041 without a mark gives 0x41 + 2^37.
std::uint64_t KeyOf(char32_t ch, char16_t mark, bool bold, bool italic, bool wide) {
    return std::uint64_t(ch & 0x1FFFFF) | std::uint64_t(mark) << 21 | std::uint64_t(bold) << 37 |
           std::uint64_t(italic) << 38 | std::uint64_t(wide) << 39;
}

} // namespace

ScalableGlyphSource::ScalableGlyphSource() : font_(FindFace()) {
    // Measures the cell at once, so Cell() is valid before any resize.
    Resized();
}

void ScalableGlyphSource::Resized() {
    glyphs_.clear();
    font_.setPixelSize(DrawnPixelSize());
    const QFontMetrics metrics(font_);
    cell_.width = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    cell_.height = std::max(1, metrics.ascent() + metrics.descent());
    cell_.ascent = metrics.ascent();
}

const AlphaGlyph& ScalableGlyphSource::Glyph(char32_t ch, char16_t mark, bool bold, bool italic,
                                             bool wide) {
    // References into an unordered_map survive later insertions, so adding glyphs leaves those
    // handed out earlier valid.
    auto [place, made] = glyphs_.try_emplace(KeyOf(ch, mark, bold, italic, wide));
    AlphaGlyph& glyph = place->second;
    if (!made) return glyph;
    // The size is set before drawing because Render takes its buffer and image dimensions from it.
    glyph.width = cell_.width * (wide ? 2 : 1);
    glyph.height = cell_.height;
    if (!DrawBoxCharacter(ch, glyph)) Render(glyph, ch, mark, bold, italic);
    return glyph;
}

void ScalableGlyphSource::Render(AlphaGlyph& glyph, char32_t ch, char16_t mark, bool bold,
                                 bool italic) const {
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
    glyph.blank = true;
    if (ch == 0 || ch == U' ') {
        // An empty cell stays all zero and blank; with a mark, the mark is drawn over a space.
        if (mark == 0) return;
        ch = U' ';
    }
    QString text = QString::fromUcs4(&ch, 1);
    if (mark != 0) text += QChar(mark);
    QFont font = font_;
    font.setBold(bold);
    font.setItalic(italic);

    // Drawn on a transparent image, whose alpha is the coverage. Qt falls back to other fonts
    // for characters this one lacks; a glyph of another advance is centred in its cells.
    QImage image(glyph.width, glyph.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    // Rounded to a whole pixel: 20 wide with an advance of 17 starts at 2. A wider glyph starts
    // left of zero and is clipped by the image.
    const qreal x = std::round((glyph.width - advance) / 2);
    painter.drawText(QPointF(x, cell_.ascent), text);
    painter.end();

    for (int y = 0; y < glyph.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Coverage rows are packed, one byte a pixel, without the image's line stride.
        std::uint8_t* out = glyph.coverage.data() + std::size_t(y) * std::size_t(glyph.width);
        for (int px = 0; px < glyph.width; ++px)
            out[px] = std::uint8_t(qAlpha(line[px]));
    }
    glyph.MeasureBlank();
}
