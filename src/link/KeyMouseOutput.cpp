#include "link/KeyMouseOutput.h"
#include "common/MenuIds.h"
#include "common/ProgramMessage.h"
#include "common/Timers.h"
#include "link/LineText.h"
#include "link/WordPick.h"
#include "platform/TerminalFont.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEscape = 27;
constexpr unsigned kLastFunctionKeyScanCode = kScanCodeF1 + kFunctionKeys - 1;

struct AnsiKey {
    unsigned virtualKey;
    const char* sequence;
};

// The sequences of the cursor and editing keys and F9..F12, as xterm and the VT220 send them
// (cursor keys in their normal, not their application, mode).
constexpr AnsiKey kAnsiKeys[] = {
    {0x26, "\x1b[A"},   // Up
    {0x28, "\x1b[B"},   // Down
    {0x27, "\x1b[C"},   // Right
    {0x25, "\x1b[D"},   // Left
    {0x24, "\x1b[H"},   // Home
    {0x23, "\x1b[F"},   // End
    {0x2D, "\x1b[2~"},  // Insert
    {0x2E, "\x1b[3~"},  // Delete
    {0x21, "\x1b[5~"},  // Page Up
    {0x22, "\x1b[6~"},  // Page Down
    {0x78, "\x1b[20~"}, // F9
    {0x79, "\x1b[21~"}, // F10
    {0x7A, "\x1b[23~"}, // F11
    {0x7B, "\x1b[24~"}, // F12
};
} // namespace

const char* AnsiKeySequence(unsigned virtualKey) {
    for (const AnsiKey& key : kAnsiKeys)
        if (key.virtualKey == virtualKey) return key.sequence;
    return nullptr;
}

KeyMouseOutput::KeyMouseOutput(TAnsiWindow& terminal, Dialer& dialer, const SerialLink& link,
                               HostParts host, CommDriver& comm, const TermState& state,
                               const SettingsRecords& settings)
    : terminal_(terminal), dialer_(dialer), link_(link), host_(host), comm_(comm), state_(state),
      settings_(settings) {}

void KeyMouseOutput::Send(const std::uint8_t* bytes, int count) {
    comm_.WriteComm(state_.PortId, bytes, count);
}

void KeyMouseOutput::WMChar(std::uint8_t character) {
    const bool cancelsPaste = character == kEscape && !paste_.empty();
    if (settings_.Comm.LocalEcho && !cancelsPaste && !state_.TransferActive)
        terminal_.WriteChar(character);
    SendKeyBytes(&character, 1);
}

void KeyMouseOutput::SendKeyBytes(const std::uint8_t* bytes, int count) {
    // A host that reads nothing would otherwise hold the keyboard until the paste is through.
    if (count == 1 && bytes[0] == kEscape && !paste_.empty()) {
        CancelPaste();
        return;
    }
    if (state_.TransferActive || count <= 0) return;
    if (state_.PortId >= 0) dialer_.StopDialing();
    Send(bytes, count);
}

void KeyMouseOutput::WMKeyDown(unsigned virtualKey, unsigned scanCode) {
    if (state_.TransferActive) return;
    if (settings_.Terminal.AnsiKeys) {
        if (const char* sequence = AnsiKeySequence(virtualKey)) {
            // Not echoed: the key types no text, and the far end moves its own cursor.
            if (state_.PortId >= 0) dialer_.StopDialing();
            Send(reinterpret_cast<const std::uint8_t*>(sequence), int(std::strlen(sequence)));
            return;
        }
    }
    if (scanCode < kScanCodeF1 || scanCode > kLastFunctionKeyScanCode) return;
    char text[kMacroCapacity + 1];
    const std::size_t length =
        ToLineText(settings_.Keys.F[scanCode - kScanCodeF1], text, sizeof text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    if (settings_.Comm.LocalEcho) terminal_.AnsiBuf(std::uint16_t(length), bytes);
    if (state_.PortId >= 0) dialer_.StopDialing();
    Send(bytes, int(length));
}

void KeyMouseOutput::WMLButtonDown(TPoint point) {
    if (state_.TransferActive || state_.PortId < 0 || !state_.MouseEnabled) return;
    if (terminal_.CharWidth <= 0 || terminal_.CharHeight <= 0) return;
    const int column = point.x / terminal_.CharWidth;
    const int row = point.y / terminal_.CharHeight;
    // A click outside the 80 x 25 cells (the window may be larger than its limit allows on
    // some desktops) finds no character there.
    if (point.x < 0 || point.y < 0 || column >= kScreenColumns || row >= kScreenRows) {
        host_.desktop.MessageBeep(0);
        return;
    }
    const std::uint8_t* chars = terminal_.ShownChars(row);
    const PickedWord word = PickWord(chars, column);
    if (word.beep) {
        host_.desktop.MessageBeep(0);
        return;
    }
    dialer_.StopDialing();
    Send(&chars[word.start], word.end - word.start);
}

void KeyMouseOutput::WMRButtonDown() {
    if (state_.TransferActive || state_.PortId < 0 || !state_.MouseEnabled) return;
    dialer_.StopDialing();
    const std::uint8_t carriageReturn = kCarriageReturn;
    Send(&carriageReturn, 1);
}

void KeyMouseOutput::Paste(const std::u32string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t character = text[i];
        if (character == U'\r' || character == U'\n') {
            bytes += char(kCarriageReturn);
            if (character == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            continue;
        }
        bytes += char(Cp437CodeFor(character).value_or(std::uint8_t('?')));
    }
    PasteBytes(bytes);
}

void KeyMouseOutput::PasteBytes(const std::string& bytes) {
    if (state_.TransferActive || state_.PortId < 0) {
        host_.desktop.MessageBeep(0);
        return;
    }
    const bool wasIdle = paste_.empty();
    paste_.insert(paste_.end(), bytes.begin(), bytes.end());
    if (wasIdle && !paste_.empty()) {
        host_.timers.SetTimer(TimerId::Paste, TimerInterval::Paste);
        host_.desktop.EnableMenuItem(MenuId::CancelPaste, true);
        PasteStep(); // the first bytes go at once
    }
}

void KeyMouseOutput::DropPaste() {
    paste_.clear();
    host_.timers.KillTimer(TimerId::Paste);
    host_.desktop.EnableMenuItem(MenuId::CancelPaste, false);
}

void KeyMouseOutput::CancelPaste() {
    if (!paste_.empty()) DropPaste();
}

void KeyMouseOutput::PasteStep() {
    if (paste_.empty() || state_.TransferActive || state_.PortId < 0) {
        // The user who closed the port or started a transfer knows why the paste stops; a
        // lost port shows only in the caption, which is easily missed.
        const std::size_t unsent = paste_.size();
        const bool lost = unsent > 0 && state_.PortId < 0 && link_.Lost();
        DropPaste();
        if (lost)
            ShowProgramMessage(host_.dialogs, std::string("The paste was stopped: ") +
                                                  link_.DeviceName + " was lost, and " +
                                                  std::to_string(unsent) +
                                                  " characters of it were not sent.");
        return;
    }
    // As many bytes as the line carries in a step (ten bits a byte), at least one; none while
    // the line has not yet taken what went before.
    DCB dcb;
    const std::uint32_t baud = comm_.GetCommState(state_.PortId, dcb) == 0 ? dcb.BaudRate : 9600;
    const int step = std::max(1, int(std::uint64_t(baud) * TimerInterval::Paste / 10000));
    if (comm_.TransmitQueued(state_.PortId) > step) return;
    std::uint8_t bytes[512];
    int count = 0;
    const int most = std::min(step, int(sizeof bytes));
    // A line ends its step: the host gets its time to take the line in.
    while (count < most && !paste_.empty()) {
        bytes[count++] = paste_.front();
        paste_.pop_front();
        if (bytes[count - 1] == kCarriageReturn) break;
    }
    if (settings_.Comm.LocalEcho) {
        if (pasteEcho_ != nullptr)
            pasteEcho_->HostBytes(bytes, count);
        else
            terminal_.WriteBuf(std::int16_t(count), bytes);
    }
    dialer_.StopDialing();
    Send(bytes, count);
    if (paste_.empty()) DropPaste();
}
