#pragma once
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "platform/TimerHost.h"
#include <cstddef>
#include <cstdint>
#include <string>

// The modem side of the link: the initialisation string at start, dialing the selected
// directory entries, the modem's answers while dialing, and the redial one second after BUSY
// or NO ANSWER. It alone sets and clears Dialing.
class Dialer {
public:
    static constexpr unsigned kRedialDelayMs = TimerInterval::Redial;
    // ModemAnswer and DialCommand hold at most this many characters.
    static constexpr std::size_t kTextCapacity = 81;

    Dialer(TimerHost& timers, CommDriver& comm, TermState& state, const SettingsRecords& settings);

    // After the dialing-directory dialog ended with result: starts a dialing when it ended with
    // OK, a port is open and no dialing runs.
    void StartDialing(int result);
    // Timer 2: dials the next selected directory entry after the one dialed last.
    void RedialStep();
    // The received bytes while dialing: BUSY or NO ANSWER sets the redial, CONNECT ends it.
    void MatchAnswers(const std::uint8_t* bytes, int count);
    // The user sent something: a dialing in progress ends (a redial already set still fires).
    void StopDialing();
    // At start: the initialisation string, "|" as carriage return, unless "/o" was given.
    void SendModemInit();
    // At start, for a host named on the command line: the virtual modem on the open port is
    // told to dial target ("ATDT" target, a carriage return). Nothing without an open port.
    void DialAtStart(const std::string& target);

    // The modem's output since the last line feed while dialing.
    char ModemAnswer[kTextCapacity + 1] = "";
    // The dial command sent last.
    char DialCommand[kTextCapacity + 1] = "";
    // The directory entry (1..8) dialed last; 0 when a dialing starts.
    std::uint16_t RedialIndex = 0;

private:
    TimerHost& timers_;
    CommDriver& comm_;
    TermState& state_;
    const SettingsRecords& settings_;
    std::size_t answerLength_ = 0;
};
