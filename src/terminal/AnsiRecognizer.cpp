#include "terminal/AnsiRecognizer.h"
#include <cstring>

namespace {
// A sequence longer than this (ESC, the introducer and 48 parameter bytes) turns into text.
constexpr std::uint8_t kMaxPendingSequence = 50;

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

bool IsFinalLetter(std::uint8_t b) {
    return std::memchr(kAnsiFinalLetters, b, sizeof kAnsiFinalLetters - 1) != nullptr;
}

bool IsSequenceChar(std::uint8_t b) {
    return IsDigit(b) || b == ';' || IsFinalLetter(b);
}

bool IsMapDigit(std::uint8_t b) {
    return b >= '1' && b <= '7';
}

AnsiEvent Event(AnsiEvent::Kind kind) {
    return AnsiEvent{kind};
}

// The pending sequence and byte go to the screen together.
AnsiEvent AsText(ShortString& pending, std::uint8_t byte) {
    pending.Append(byte);
    return Event(AnsiEvent::Kind::PendingAsText);
}
} // namespace

AnsiEvent RecognizeAnsiByte(ShortString& pending, std::uint8_t b) {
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
