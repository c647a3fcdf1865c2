#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "settings/SettingsRecords.h"
#include <cstdint>

class TTermWindow;

// The receive poll every 50 ms, the modem's answers while dialing, the redial one second after
// BUSY or NO ANSWER, and the modem's initialisation string at start.
class ReceivePoller {
public:
    static constexpr unsigned kPollIntervalMs = TimerInterval::ReceivePoll;
    static constexpr unsigned kRedialDelayMs = TimerInterval::Redial;
    // One poll reads at most this much; more stays queued for the next ticks.
    static constexpr int kMaxRead = 511;
    // ModemAnswer and DialCommand hold at most this many characters.
    static constexpr std::size_t kTextCapacity = 81;

    ReceivePoller(TTermWindow& window, Host& host, CommDriver& comm, TermState& state,
                  const SettingsRecords& settings);

    // Timer 1: reads what the port holds, shows it, and matches the modem's answers while
    // dialing.
    void ReceivePoll();
    // Timer 2: dials the next selected directory entry after the one dialed last.
    void RedialStep();
    // After the dialing-directory dialog ended with result: starts a dialing when it ended with
    // OK, a port is open and no dialing runs.
    void StartDialing(int result);
    // At start: the initialisation string, "|" as carriage return, unless "/o" was given.
    void SendModemInit();

    // The modem's output since the last line feed while dialing.
    char ModemAnswer[kTextCapacity + 1] = "";
    // The dial command sent last.
    char DialCommand[kTextCapacity + 1] = "";
    // The directory entry (1..8) dialed last; 0 when a dialing starts.
    std::uint16_t RedialIndex = 0;

private:
    void MatchAnswers(const std::uint8_t* bytes, int count);

    TTermWindow& window_;
    Host& host_;
    CommDriver& comm_;
    TermState& state_;
    const SettingsRecords& settings_;
    std::size_t answerLength_ = 0;
};
