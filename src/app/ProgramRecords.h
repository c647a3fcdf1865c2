#pragma once
#include "app/ProgramPaths.h"
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "platform/Profile.h"
#include "terminal/MapScreens.h"

// The program-wide records, owned by the program object and handed to its parts by reference.
struct ProgramRecords {
    TermState State;
    MapScreens Maps;
    SettingsRecords Settings;
    ProgramPaths Paths;
    // The profile file as read once at start: the settings, the port devices and the map file
    // are all taken from this one reading. The save commands write the file itself.
    ProfileFile Profile;
};
