#pragma once
#include "platform/TerminalFont.h"
#include <string>

// The font the terminal shows: the CP437 console font when it can be read, otherwise the 256
// glyphs rasterised from DejaVu Sans Mono into 8 x 16 cells. notice says which was taken and,
// for the fallback, why. fellBack, when given, is set to whether the font first asked for (the
// one KVTW_FONT names, otherwise the console font) was not the one taken.
TerminalFont LoadDisplayFont(std::string& notice, bool* fellBack = nullptr);

// The 256 CP437 glyphs rasterised from DejaVu Sans Mono (through the CP437-to-Unicode table)
// into cells of the given size.
TerminalFont RasteriseFallbackFont(int cellWidth = 8, int cellHeight = 16);
