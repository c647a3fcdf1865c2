// The escape interpreter: turns the host's byte stream into screen operations. Anything it does
// not understand goes to the screen as text, escape byte included.
#include "terminal/AnsiRecognizer.h"
#include "terminal/AnsiWindow.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace {
// A parameter of this many digits is not a parameter: the sequence is shown as text.
constexpr int kParamDigitLimit = 3;
// The first parameter byte, after ESC and the introducer.
constexpr std::uint8_t kFirstParamIndex = 2;

// The colour numbers of the ANSI colours black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::int16_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The cursor position report for a 1-based row and column: ESC [ rr ; cc R, two digits each.
std::array<std::uint8_t, 8> CursorPositionReport(int row, int column) {
    return {kAnsiEscape,
            '[',
            std::uint8_t('0' + row / 10),
            std::uint8_t('0' + row % 10),
            ';',
            std::uint8_t('0' + column / 10),
            std::uint8_t('0' + column % 10),
            'R'};
}
} // namespace

void TAnsiWindow::ResetTerminal() {
    ResetScreen();
    EscBuffer.Clear();
    SavedRow = -1;
    SavedCol = -1;
    Bold = false;
    Blink = false;
    Reverse = false;
}

void TAnsiWindow::AnsiString(const ShortString& text) {
    BeginBusy();
    for (std::uint8_t i = 0; i < text.Length; ++i)
        AnsiChar(text.Chars[i]);
    EndBusy();
    UpdateIfIdle();
}

void TAnsiWindow::AnsiBuf(std::uint16_t count, const std::uint8_t* bytes) {
    BeginBusy();
    for (std::uint16_t i = 0; i < count; ++i)
        AnsiChar(bytes[i]);
    EndBusy();
    UpdateIfIdle();
}

void TAnsiWindow::WritePendingAsText() {
    const ShortString text = EscBuffer;
    EscBuffer.Clear();
    WriteString(text);
}

void TAnsiWindow::WritePendingAsText(std::uint8_t extra) {
    EscBuffer.Append(extra);
    WritePendingAsText();
}

void TAnsiWindow::ShowMapScreen(int number) {
    const int screen = number - 1;
    BeforeChange(0, kLastRow);
    for (int row = 0; row < kScreenRows; ++row) {
        std::memcpy(ScreenChars[row], maps_.Chars[screen][row], kScreenColumns);
        std::memcpy(ScreenAttrs[row], maps_.Attrs[screen][row], kScreenColumns);
    }
    host_.InvalidateRect(nullptr, false);
}

void TAnsiWindow::AnsiChar(std::uint8_t b) {
    const AnsiEvent event = RecognizeAnsiByte(EscBuffer, b);
    switch (event.kind) {
    case AnsiEvent::Kind::Text: WriteChar(b); break;
    case AnsiEvent::Kind::PendingAsText: WritePendingAsText(); break;
    case AnsiEvent::Kind::Identification:
        replies_.SendReply(IdentificationAnswer.data(), int(IdentificationAnswer.size()));
        break;
    case AnsiEvent::Kind::MapScreen: ShowMapScreen(event.number); break;
    case AnsiEvent::Kind::ControlSequence:
        ControlSequence(event.finalByte);
        EscBuffer.Clear();
        break;
    case AnsiEvent::Kind::Pending:
    case AnsiEvent::Kind::Discarded: break;
    }
}

void TAnsiWindow::ControlSequence(std::uint8_t b) {
    // A cursor movement's count: its parameter, 1 when there is none. Taken before the cursor
    // is read, since a parameter shown as text moves the cursor.
    const auto count = [&] {
        const std::int16_t p = GetParam(b);
        return p == -1 ? 1 : int(p);
    };
    switch (b) {
    case 'A': {
        const int n = count();
        GotoXY(CurX, std::int16_t(std::max(CurY - n, 0)));
        break;
    }
    case 'B': {
        const int n = count();
        GotoXY(CurX, std::int16_t(std::min(CurY + n, int(kLastRow))));
        break;
    }
    case 'C': {
        const int n = count();
        GotoXY(std::int16_t(std::min(CurX + n, int(kLastColumn))), CurY);
        break;
    }
    case 'D': {
        const int n = count();
        GotoXY(std::int16_t(std::max(CurX - n, 0)), CurY);
        break;
    }
    case 'H':
    case 'f': {
        const std::int16_t rowParam = GetParam(b);
        const std::int16_t columnParam = GetParam(b);
        const int row = std::max(rowParam - 1, 0);
        const int column = std::max(columnParam - 1, 0);
        if (column <= kLastColumn && row <= kLastRow)
            GotoXY(std::int16_t(column), std::int16_t(row));
        break;
    }
    case 'J':
        switch (GetParam(b)) {
        case 0: ClearFromCursorRow(); break;
        case 1: ClearToCursorRow(); break;
        case 2: ClearScreen(); break;
        default: break; // no parameter is not 0: nothing happens
        }
        break;
    case 'K': ClearToEol(); break;
    case 'm': SelectGraphicRendition(b); break;
    case 'n': DeviceStatusReport(b); break;
    case 's':
        SavedRow = CurY;
        SavedCol = CurX;
        break;
    case 'u':
        if (SavedCol >= 0) {
            GotoXY(SavedCol, SavedRow);
            SavedRow = -1;
            SavedCol = -1;
        }
        break;
    default: break;
    }
}

void TAnsiWindow::DeviceStatusReport(std::uint8_t finalByte) {
    const ShortString received = EscBuffer;
    if (GetParam(finalByte) == 6) {
        const std::array<std::uint8_t, 8> report = CursorPositionReport(CurY + 1, CurX + 1);
        replies_.SendReply(report.data(), int(report.size()));
    } else if (!EscBuffer.Empty()) {
        // Shown whole, as it arrived, not less the parameter just taken out. (A three-digit
        // parameter has already put the whole sequence on the screen.)
        EscBuffer = received;
        WritePendingAsText(finalByte);
    }
}

std::int16_t TAnsiWindow::GetParam(std::uint8_t finalByte) {
    const std::uint8_t length = EscBuffer.Length;
    bool anyDigit = false;
    for (std::uint8_t i = kFirstParamIndex; i < length; ++i)
        anyDigit = anyDigit || AnsiRecognition::IsDigit(EscBuffer[i]);
    if (!anyDigit) return -1;

    auto removeParamBytes = [this](std::uint8_t count) {
        std::memmove(EscBuffer.Chars + kFirstParamIndex, EscBuffer.Chars + kFirstParamIndex + count,
                     EscBuffer.Length - kFirstParamIndex - count);
        EscBuffer.Length = std::uint8_t(EscBuffer.Length - count);
    };

    if (EscBuffer[kFirstParamIndex] == ';') {
        removeParamBytes(1);
        return 0;
    }
    int digits = 0;
    int value = 0;
    while (kFirstParamIndex + digits < length && digits < kParamDigitLimit &&
           AnsiRecognition::IsDigit(EscBuffer[kFirstParamIndex + digits])) {
        value = value * 10 + (EscBuffer[kFirstParamIndex + digits] - '0');
        ++digits;
    }
    if (digits == kParamDigitLimit) {
        WritePendingAsText(finalByte);
        return -1;
    }
    std::uint8_t removed = std::uint8_t(digits);
    if (kFirstParamIndex + removed < length && EscBuffer[kFirstParamIndex + removed] == ';')
        ++removed;
    removeParamBytes(removed);
    return std::int16_t(value);
}

void TAnsiWindow::SelectGraphicRendition(std::uint8_t finalByte) {
    for (std::int16_t code = GetParam(finalByte); code != -1; code = GetParam(finalByte)) {
        if (code == 0) {
            SetForeground(DefaultForeground);
            SetBackground(DefaultBackground);
            Bold = Blink = Reverse = false;
        } else if (code == 1) {
            Bold = true;
        } else if (code == 5) {
            Blink = true;
        } else if (code == 7) {
            Reverse = true;
        } else if (code >= 30 && code <= 37) {
            SetForeground(kAnsiColour[code - 30]);
        } else if (code >= 40 && code <= 47) {
            SetBackground(kAnsiColour[code - 40]);
        }
    }
    // The flags stay set until code 0 and are applied anew after every m sequence.
    if (Bold) SetForeground(std::int16_t(Foreground | 8));
    if (Blink) SetBackground(std::int16_t(Background | 8));
    if (Reverse) {
        std::swap(Foreground, Background);
        UpdateAttr();
    }
}
