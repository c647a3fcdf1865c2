/*
 * Dials through the modem by writing command text to the open port and reading the replies as
 * text. StartDialing only arms the redial timer; RedialStep then picks an entry and sends its
 * command, and MatchAnswers either arms the timer again or ends the dialing. The Dialing flag and
 * RedialIndex carry the progress between these calls.
 */
#include "link/Dialer.h"
#include "link/LineText.h"
#include "platform/DialogHost.h" // IDOK
#include <cstdio>
#include <cstring>

Dialer::Dialer(TimerHost& timers, CommDriver& comm, TermState& state,
               const SettingsRecords& settings)
    : timers_(timers), comm_(comm), state_(state), settings_(settings) {}

void Dialer::MatchAnswers(const std::uint8_t* bytes, int count) {
    // A zero byte ends the matching for the rest of the read, as the end of the text would.
    for (int i = 0; i < count && state_.Dialing && bytes[i] != 0; ++i) {
        if (answerLength_ < kTextCapacity) {
            ModemAnswer[answerLength_++] = char(bytes[i]);
            ModemAnswer[answerLength_] = 0;
        }
        // The whole line so far is compared after each byte: "CONNECT 2400" already matches at its
        // T, while BUSY matches only once its line feed is in, so the reset must come after.
        if (std::strcmp(ModemAnswer, "BUSY\r\n") == 0 ||
            std::strcmp(ModemAnswer, "NO ANSWER\r\n") == 0)
            timers_.SetTimer(TimerId::Redial, kRedialDelayMs);
        else if (std::strcmp(ModemAnswer, "CONNECT") == 0)
            state_.Dialing = false;
        if (bytes[i] == '\n') {
            answerLength_ = 0;
            ModemAnswer[0] = 0;
        }
    }
}

void Dialer::RedialStep() {
    timers_.KillTimer(TimerId::Redial);
    const DialDirectory& directory = settings_.Directory;
    bool found = false;
    for (int tries = 0; tries < kDirectoryEntries && !found; ++tries) {
        // Entries count from 1: 0 gives 1, and 8 wraps to 1. The last try returns to the entry
        // dialed last, so a single selected one is dialed again.
        RedialIndex = std::uint16_t(RedialIndex % kDirectoryEntries + 1);
        found = directory.Selected[RedialIndex - 1] != 0;
    }
    if (!found) {
        state_.Dialing = false;
        return;
    }
    const ModemStrings& modem = settings_.Modem;
    char joined[3 * kMacroCapacity];
    // The precisions bound how much is read from each field.
    std::snprintf(joined, sizeof joined, "%.*s%.*s%.*s", int(kMacroCapacity - 1), modem.DialPrefix,
                  int(kEntryCapacity - 1), directory.PhoneNumber[RedialIndex - 1],
                  int(kMacroCapacity - 1), modem.DialSuffix);
    const std::size_t length = ToLineText(joined, DialCommand, sizeof DialCommand);
    comm_.WriteComm(state_.PortId, reinterpret_cast<const std::uint8_t*>(DialCommand), int(length));
}

void Dialer::StartDialing(int result) {
    if (result != IDOK || state_.PortId < 0 || state_.Dialing) return;
    // Zero makes the first RedialStep begin at entry 1.
    RedialIndex = 0;
    answerLength_ = 0;
    ModemAnswer[0] = 0;
    state_.Dialing = true;
    timers_.SetTimer(TimerId::Redial, kRedialDelayMs);
}

void Dialer::StopDialing() {
    state_.Dialing = false;
}

void Dialer::SendModemInit() {
    if (!state_.InitModem) return;
    char text[kMacroCapacity + 1];
    const std::size_t length = ToLineText(settings_.Modem.InitString, text, sizeof text);
    if (state_.PortId >= 0)
        comm_.WriteComm(state_.PortId, reinterpret_cast<const std::uint8_t*>(text), int(length));
}

void Dialer::DialAtStart(const std::string& target) {
    if (state_.PortId < 0) return;
    // Dialing is not set here, so a BUSY to this command arms no redial.
    const std::string command = "ATDT" + target + "\r";
    comm_.WriteComm(state_.PortId, reinterpret_cast<const std::uint8_t*>(command.data()),
                    int(command.size()));
}
