#include "link/UserOutput.h"
#include "app/TermWindow.h"
#include "link/ModemText.h"

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr unsigned kLastFunctionKeyScanCode = kScanCodeF1 + kFunctionKeys - 1;

bool IsWordChar(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.';
}
bool IsPickChar(std::uint8_t b) {
    return IsWordChar(b) || b == ':';
}
} // namespace

PickedWord PickWord(const std::uint8_t* s, int c) {
    if (c < 0 || c >= kScreenColumns || !IsPickChar(s[c])) return {0, 0, true};
    // Back to the start of the word.
    bool scanning = true;
    while (c > 0 && scanning) {
        if (IsWordChar(s[c])) {
            --c;
        } else if (s[c] == ' ') {
            if (s[c - 1] == '.') {
                --c; // a blank after a full stop belongs to the word
            } else {
                if (c < kScreenColumns - 1) ++c;
                scanning = false;
            }
        } else if (s[c] == ':') {
            return {c - 1, c, false}; // the single byte before the colon
        } else {
            ++c;
            scanning = false;
        }
    }
    if (c == 0 && !IsWordChar(s[0])) c = 1;
    const int start = c;
    // On to its end.
    scanning = true;
    while (c < kScreenColumns && scanning) {
        if (IsWordChar(s[c]))
            ++c;
        else if (s[c] == ' ' && c < kScreenColumns - 1 && s[c - 1] == '.' && IsWordChar(s[c + 1]))
            ++c;
        else
            scanning = false;
    }
    return {start, c, false};
}

UserOutput::UserOutput(TTermWindow& window, Host& host, CommDriver& comm, TermState& state,
                       const SettingsRecords& settings)
    : window_(window), host_(host), comm_(comm), state_(state), settings_(settings) {}

void UserOutput::Send(const std::uint8_t* bytes, int count) {
    comm_.WriteComm(state_.PortId, bytes, count);
}

void UserOutput::WMChar(std::uint8_t character) {
    if (state_.TransferActive) return;
    if (settings_.Comm.LocalEcho) window_.WriteChar(character);
    if (state_.PortId >= 0) state_.Dialing = false;
    Send(&character, 1);
}

void UserOutput::WMKeyDown(unsigned scanCode) {
    if (state_.TransferActive) return;
    if (scanCode < kScanCodeF1 || scanCode > kLastFunctionKeyScanCode) return;
    char text[kMacroCapacity + 1];
    const std::size_t length =
        ToLineText(settings_.Keys.F[scanCode - kScanCodeF1], text, sizeof text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    if (settings_.Comm.LocalEcho) window_.AnsiBuf(std::uint16_t(length), bytes);
    if (state_.PortId >= 0) state_.Dialing = false;
    Send(bytes, int(length));
}

void UserOutput::WMLButtonDown(TPoint point) {
    if (state_.TransferActive || state_.PortId < 0 || !state_.MouseEnabled) return;
    if (window_.CharWidth <= 0 || window_.CharHeight <= 0) return;
    const int column = point.x / window_.CharWidth;
    const int row = point.y / window_.CharHeight;
    // A click outside the 80 x 25 cells (the window may be larger than its limit allows on
    // some desktops) finds no character there.
    if (point.x < 0 || point.y < 0 || column >= kScreenColumns || row >= kScreenRows) {
        host_.MessageBeep(0);
        return;
    }
    const PickedWord word = PickWord(window_.ScreenChars[row], column);
    if (word.beep) {
        host_.MessageBeep(0);
        return;
    }
    state_.Dialing = false;
    Send(&window_.ScreenChars[row][word.start], word.end - word.start);
}

void UserOutput::WMRButtonDown() {
    if (state_.TransferActive || state_.PortId < 0 || !state_.MouseEnabled) return;
    state_.Dialing = false;
    const std::uint8_t carriageReturn = kCarriageReturn;
    Send(&carriageReturn, 1);
}
