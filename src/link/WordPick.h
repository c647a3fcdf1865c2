#pragma once
#include "terminal/ScreenGeometry.h"
#include <cstdint>

// The span of a row that a click on a column picks: bytes [start, end) are sent, unless only
// beep is set.
struct PickedWord {
    int start = 0;
    int end = 0;
    bool beep = false;
};

// The word under a click on column of row (columns bytes, 80 unless given): letters, digits
// and full stops, a blank after a full stop joining two parts, or the single byte before a ":".
PickedWord PickWord(const std::uint8_t* row, int column, int columns = kScreenColumns);
