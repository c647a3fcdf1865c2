/*
 * Resets both planes bytewise, as each cell is one byte.
 */
#include "terminal/MapScreens.h"
#include <cstring>

void MapScreens::Blank() {
    std::memset(Chars, ' ', sizeof Chars);
    std::memset(Attrs, 0, sizeof Attrs);
}
