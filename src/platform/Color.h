#pragma once
#include <cstdint>

// A colour reference: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) {
    return std::uint8_t(c);
}
constexpr std::uint8_t GetGValue(COLORREF c) {
    return std::uint8_t(c >> 8);
}
constexpr std::uint8_t GetBValue(COLORREF c) {
    return std::uint8_t(c >> 16);
}

// A surface pixel: 0xFFRRGGBB, the layout of a 32-bit RGB image, so the Qt host can show the
// surface without converting it.
using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF c) {
    return 0xFF000000u | (Pixel(GetRValue(c)) << 16) | (Pixel(GetGValue(c)) << 8) | GetBValue(c);
}
