#pragma once
#include <string>

// Where the profile and the help file are: beside the program file, with its name.
struct ProgramPaths {
    std::string ProfilePath;
    std::string HelpPath;
    std::string ProgramDirectory; // where the program file is ("" when unknown)
};

// The program file's path without its file name's extension, then ".INI" and ".HLP":
// /opt/kvtw/kvtw gives /opt/kvtw/kvtw.INI, /opt/term.v1/KVTW.EXE gives /opt/term.v1/KVTW.INI.
// A dot in a directory name, or a file name's leading dot, is no extension. A file name without
// an extension gets the two appended.
ProgramPaths DeriveProgramPaths(const std::string& programFilePath);
