#pragma once
#include "common/PString.h"
#include <cstdint>
#include <cstring>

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

// The recogniser's helpers. Everything here is inline: the interpreter asks for every byte.
namespace AnsiRecognition {
// A sequence longer than this (ESC, the introducer and 48 parameter bytes) turns into text.
inline constexpr std::uint8_t kMaxPendingSequence = 50;

inline bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

inline bool IsFinalLetter(std::uint8_t b) {
    return std::memchr(kAnsiFinalLetters, b, sizeof kAnsiFinalLetters - 1) != nullptr;
}

inline bool IsSequenceChar(std::uint8_t b) {
    return IsDigit(b) || b == ';' || IsFinalLetter(b);
}

inline bool IsMapDigit(std::uint8_t b) {
    return b >= '1' && b <= '7';
}

inline AnsiEvent Event(AnsiEvent::Kind kind) {
    return AnsiEvent{kind};
}

// The pending sequence and byte go to the screen together.
inline AnsiEvent AsText(ShortString& pending, std::uint8_t byte) {
    pending.Append(byte);
    return Event(AnsiEvent::Kind::PendingAsText);
}
} // namespace AnsiRecognition

// Recognises byte against the pending sequence (ESC first; empty: none pending) and updates
// it: a byte that continues the sequence is appended; a byte that ends it leaves the sequence
// for the caller to act on (ControlSequence, PendingAsText: the byte is appended) or clears it
// (Discarded, Identification, MapScreen). Anything it does not understand turns into text.
inline AnsiEvent RecognizeAnsiByte(ShortString& pending, std::uint8_t b) {
    using namespace AnsiRecognition;
    using Kind = AnsiEvent::Kind;
    if (pending.Empty()) {
        if (b != kAnsiEscape) return Event(Kind::Text);
        pending.Append(b);
        return Event(Kind::Pending);
    }
    // A second ESC does not start a new sequence: both go to the screen.
    if (b == kAnsiEscape) return AsText(pending, b);
    if (pending.Length == 1) {
        if (b == '[' || b == 'M') {
            pending.Append(b);
            return Event(Kind::Pending);
        }
        if (b == 'Q') {
            pending.Clear();
            return Event(Kind::Discarded);
        }
        if (b == kAnsiIdentify) {
            pending.Clear();
            return Event(Kind::Identification);
        }
        return AsText(pending, b);
    }
    if (b == '[' || !IsSequenceChar(b)) return AsText(pending, b);
    // Looked at before the introducer: after ESC M a final letter acts as after ESC [.
    if (IsFinalLetter(b)) return AnsiEvent{Kind::ControlSequence, b, 0};
    // A digit or a semicolon.
    if (pending[1] == 'M') {
        if (!IsMapDigit(b)) return AsText(pending, b);
        pending.Clear();
        return AnsiEvent{Kind::MapScreen, 0, b - '0'};
    }
    pending.Append(b);
    if (pending.Length > kMaxPendingSequence) return Event(Kind::PendingAsText);
    return Event(Kind::Pending);
}
