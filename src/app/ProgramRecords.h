#pragma once
#include "app/ProgramPaths.h"
#include "common/TermState.h"
#include "settings/SettingsRecords.h"
#include "terminal/MapScreens.h"

// The program-wide records, owned by the program object and handed to its parts by reference.
struct ProgramRecords {
    TermState State;
    MapScreens Maps;
    SettingsRecords Settings;
    ProgramPaths Paths;
};
