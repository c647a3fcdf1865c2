/*
 * Keeps a short byte string inline, its length in front of the bytes, so a zero byte is ordinary
 * content and no terminator is stored. Length alone marks how much of Chars counts; Clear leaves
 * the old bytes in place.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A length-prefixed byte string of fixed capacity (at most 255). Appending beyond the capacity
// drops the excess bytes.
template <std::size_t Capacity> struct PString {
    static_assert(Capacity <= 255, "the length is one byte");
    std::uint8_t Length = 0;
    std::uint8_t Chars[Capacity] = {};

    PString() = default;
    PString(std::string_view text) { Assign(text); }

    bool Empty() const { return Length == 0; }
    void Clear() { Length = 0; }
    void Assign(std::string_view text) {
        Length = 0;
        Append(text);
    }
    void Append(std::uint8_t byte) {
        if (Length < Capacity) Chars[Length++] = byte;
    }
    void Append(std::string_view text) {
        for (char c : text)
            Append(std::uint8_t(c));
    }
    // Points into this object, so the view must not outlive it.
    std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Length}; }
    std::uint8_t operator[](std::size_t i) const { return Chars[i]; }
};

using ShortString = PString<255>;
