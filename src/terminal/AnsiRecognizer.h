#pragma once
#include "common/PString.h"
#include <cstdint>

// What one received byte means to the escape interpreter, given the escape sequence pending
// before it.
struct AnsiEvent {
    enum class Kind {
        Text,            // the byte goes to the screen (printable or a control byte)
        Pending,         // the byte was added to the pending sequence
        PendingAsText,   // the pending sequence, this byte included, goes to the screen as text
        Discarded,       // ESC Q: the sequence ends and nothing happens
        Identification,  // ESC 255: the host asks who the terminal is
        MapScreen,       // ESC M and a digit 1..7: show stored screen number
        ControlSequence, // a final letter after ESC [ (or ESC M): act on finalByte; the pending
                         // sequence still holds the parameter bytes, for GetParam
    };
    Kind kind = Kind::Text;
    std::uint8_t finalByte = 0; // ControlSequence: the final letter
    int number = 0;             // MapScreen: 1..7
};

// The escape byte, and the byte after it that asks for identification.
inline constexpr std::uint8_t kAnsiEscape = 27;
inline constexpr std::uint8_t kAnsiIdentify = 255;
// The final letters of the control sequences the interpreter acts on.
inline constexpr char kAnsiFinalLetters[] = "ABCDHJKfmnsu";

// Recognises byte against the pending sequence (ESC first; empty: none pending) and updates
// it: a byte that continues the sequence is appended; a byte that ends it leaves the sequence
// for the caller to act on (ControlSequence, PendingAsText: the byte is appended) or clears it
// (Discarded, Identification, MapScreen). Anything it does not understand turns into text.
AnsiEvent RecognizeAnsiByte(ShortString& pending, std::uint8_t byte);
