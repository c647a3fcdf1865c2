#pragma once
#include <string>

// Where the profile and the help file are: beside the program file, with its name; and, for a
// program directory its user cannot write, the user's own profile and data directory.
struct ProgramPaths {
    std::string ProfilePath; // the profile read at start and written by the save commands
    std::string HelpPath;
    std::string ProgramDirectory; // where the program file is ("" when unknown)
    // When ProfilePath is the user's own: the program directory's profile, read in its place
    // while the user's does not exist, and copied whole by the first save, which then changes
    // the copy. "" when the profile is the program directory's.
    std::string SharedProfilePath;
    // Where downloads and logs go while the profile names no current directory; "" for the
    // directory the program was started in.
    std::string DataDirectory;
};

// The program file's path without its file name's extension, then ".INI" and ".HLP":
// /opt/kvtw/kvtw gives /opt/kvtw/kvtw.INI, /opt/term.v1/KVTW.EXE gives /opt/term.v1/KVTW.INI.
// A dot in a directory name, or a file name's leading dot, is no extension. A file name without
// an extension gets the two appended.
ProgramPaths DeriveProgramPaths(const std::string& programFilePath);

// The user's directories for configuration and data, as the XDG base directory rules name
// them: $XDG_CONFIG_HOME and $XDG_DATA_HOME where they are absolute paths, otherwise
// home/.config and home/.local/share; "" for each that cannot be named (no home).
struct UserDirectories {
    std::string configHome;
    std::string dataHome;
};
UserDirectories UserDirectoriesFrom(const char* xdgConfigHome, const char* xdgDataHome,
                                    const char* home);

// The paths for a user of program: a program directory the user can write (a single-user
// install) keeps everything as it is. Otherwise (a system-wide install) the profile is the
// user's own, under the configuration directory's kvtw/ with the program's profile name
// (~/.config/kvtw/kvtw.INI), the program directory's profile gives its defaults, and downloads
// and logs go to the data directory's kvtw/ (~/.local/share/kvtw) while the profile names no
// other. Without user directories nothing changes either.
ProgramPaths PathsForUser(ProgramPaths program, bool programDirectoryWritable,
                          const UserDirectories& user);

// Whether the program can create and replace files in directory (its own profile among them).
bool DirectoryWritable(const std::string& directory);
