#pragma once
#include "platform/GlyphSource.h"

// Box drawing (U+2500 to U+257F, less the dashed and diagonal lines) and block elements
// (U+2580 to U+259F) drawn on the cell grid of a scalable font, so that they join cell to cell
// at any size: lines run through the centre of the cell to its edges at a thickness that grows
// with the cell, heavy lines about twice as thick, double lines two thin lines a gap apart;
// blocks are exact fractions of the cell, and the shades an even partial coverage.
//
// Draws ch into glyph, whose width and height are set, and returns true; returns false, leaving
// glyph as it was, for any other character.
bool DrawBoxCharacter(char32_t ch, AlphaGlyph& glyph);
