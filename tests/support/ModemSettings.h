#pragma once
// Settings for tests that run the main window against a modem on COM1.
#include "common/SettingsRecords.h"
#include <cstring>

// COM1 at 2400 baud, 8 data bits, no parity, 1 stop bit, no flow control. The flags are set on
// records that start all zero, so each group ends with exactly this one set.
inline void UseCom1(CommSettings& comm) {
    comm.Port1 = comm.Baud2400 = comm.ParityNone = 1;
    comm.DataBits8 = comm.StopBits1 = comm.FlowNone = 1;
}

// The usual dial strings, "ATDT" before the number and a return after it; directory entry n has
// the number "nnn" and none is selected.
inline void UseDialingDirectory(SettingsRecords& settings) {
    std::strcpy(settings.Modem.DialPrefix, "ATDT");
    std::strcpy(settings.Modem.DialSuffix, "|");
    for (int i = 0; i < kDirectoryEntries; ++i)
        std::memset(settings.Directory.PhoneNumber[i], '1' + i, 3);
}

// COM1 as UseCom1 sets it, the dialing directory as UseDialingDirectory sets it, and the usual
// initialisation string.
inline void UseModemOnCom1(SettingsRecords& settings) {
    UseCom1(settings.Comm);
    std::strcpy(settings.Modem.InitString, "ATQ0V1X3|");
    UseDialingDirectory(settings);
}
