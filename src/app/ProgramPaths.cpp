/*
 * Works out the profile, help and data paths as plain strings; only DirectoryWritable asks the
 * system, and no directory is created here. PathsForUser takes the paths DeriveProgramPaths builds
 * and redirects profile and data, leaving the help path beside the program.
 */
#include "app/ProgramPaths.h"
#include <unistd.h>

namespace {
// The folder of the user's directories that holds the program's files.
constexpr const char* kUserFolder = "/kvtw";

// An XDG variable counts only with an absolute path; a relative one is ignored, as the rules
// say.
std::string BaseDirectory(const char* variable, const char* home, const char* underHome) {
    if (variable && variable[0] == '/') return variable;
    if (home && home[0] == '/') return std::string(home) + underHome;
    return "";
}
} // namespace

ProgramPaths DeriveProgramPaths(const std::string& programFilePath) {
    const std::size_t nameStart = programFilePath.rfind('/') + 1; // npos + 1 is 0
    const std::size_t dot = programFilePath.rfind('.');
    std::string base = programFilePath;
    // In /opt/term.v1/kvtw the last dot is at 9 and the name starts at 13, so nothing is cut;
    // .kvtw has both at 0 and stays whole too.
    if (dot != std::string::npos && dot > nameStart) base.erase(dot);
    return {base + ".INI", base + ".HLP", programFilePath.substr(0, nameStart), "", ""};
}

UserDirectories UserDirectoriesFrom(const char* xdgConfigHome, const char* xdgDataHome,
                                    const char* home) {
    return {BaseDirectory(xdgConfigHome, home, "/.config"),
            BaseDirectory(xdgDataHome, home, "/.local/share")};
}

ProgramPaths PathsForUser(ProgramPaths program, bool programDirectoryWritable,
                          const UserDirectories& user) {
    if (programDirectoryWritable || user.configHome.empty()) return program;
    const std::size_t nameStart = program.ProfilePath.rfind('/') + 1;
    // Must come before ProfilePath is overwritten, or the program directory's profile would be
    // lost.
    program.SharedProfilePath = program.ProfilePath;
    program.ProfilePath =
        user.configHome + kUserFolder + "/" + program.ProfilePath.substr(nameStart);
    if (!user.dataHome.empty()) program.DataDirectory = user.dataHome + kUserFolder;
    return program;
}

bool DirectoryWritable(const std::string& directory) {
    // A bare program name gives an empty directory, which access would reject, so "." stands in.
    // Creating entries needs search permission as well as write.
    return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}
