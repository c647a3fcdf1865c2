#pragma once
#include "platform/GlyphSource.h"
#include <QFont>
#include <cstdint>
#include <unordered_map>

// The VT emulation's font on Qt: DejaVu Sans Mono (or, where it is missing, the system's
// monospace font) at the glyph source's size, each glyph rendered antialiased by QPainter on
// first use, with Qt's font fallback for characters the face lacks, and kept. The cell is the
// face's advance of M by its ascent plus descent.
//
// Box drawing (U+2500 to U+257F) and block elements (U+2580 to U+259F) are not the font's: they
// are drawn as lines and rectangles over the whole cell, so that they join cell to cell without
// gaps at any size.
class ScalableGlyphSource : public GlyphSource {
public:
    // Needs the application object (QGuiApplication) for the font database.
    ScalableGlyphSource();

    CellMetrics Cell() const override { return cell_; }
    const AlphaGlyph& Glyph(char32_t ch, char16_t mark, bool bold, bool italic, bool wide) override;
    // The face taken ("DejaVu Sans Mono" where it is installed).
    QString Family() const { return font_.family(); }

protected:
    void Resized() override;

private:
    void Render(AlphaGlyph& glyph, char32_t ch, char16_t mark, bool bold, bool italic) const;

    QFont font_;
    CellMetrics cell_;
    std::unordered_map<std::uint64_t, AlphaGlyph> glyphs_;
};
