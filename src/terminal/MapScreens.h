#pragma once
#include "terminal/ScreenGeometry.h"
#include <cstdint>

// The seven stored screens the host can call up, numbered 1 to 7 (index 0 is screen 1): a plane
// of characters and a plane of attribute bytes each. Blank (space on black) until loaded.
struct MapScreens {
    static constexpr int kCount = 7;
    std::uint8_t Chars[kCount][kScreenRows][kScreenColumns];
    std::uint8_t Attrs[kCount][kScreenRows][kScreenColumns];

    MapScreens() { Blank(); }
    // Every cell of every screen a space (32) with attribute 0 (black on black).
    void Blank();
};
