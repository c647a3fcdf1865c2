#pragma once
#include "terminal/AnsiWindow.h"
#include <string>

// The characters of screen row r, all 80 of them.
inline std::string ScreenRow(const TAnsiWindow& window, int r) {
    return std::string(reinterpret_cast<const char*>(window.ScreenChars[r]), kScreenColumns);
}

// The text of screen row r without trailing blanks.
inline std::string ScreenText(const TAnsiWindow& window, int r) {
    std::string row = ScreenRow(window, r);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}
