#pragma once
// A program directory for a test: a blank map file in it, so that set-up finds one and shows no
// message box, and the paths the program derives from a program file "kvtw" there.
#include "app/ProgramPaths.h"
#include "app/ProgramRecords.h"
#include "support/TempDir.h"
#include "terminal/MapFile.h"
#include <fstream>
#include <string>

// Writes a blank map file quv.clr (every byte 0) into directory and returns the paths of a
// program file kvtw there: profile kvtw.INI and help kvtw.HLP beside it, neither written.
inline ProgramPaths MakeProgramDirectory(const std::string& directory) {
    std::ofstream(directory + "/quv.clr", std::ios::binary) << std::string(kMapFileSize, '\0');
    return DeriveProgramPaths(directory + "/kvtw");
}

// Records whose program directory is files, with a blank map file and no profile.
inline ProgramRecords RecordsWithMapFile(const TempDir& files) {
    ProgramRecords records;
    records.Paths = MakeProgramDirectory(files.Path());
    return records;
}
