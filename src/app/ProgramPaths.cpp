/*
 * Works on the path text alone, without asking the file system.
 */
#include "app/ProgramPaths.h"

ProgramPaths DeriveProgramPaths(const std::string& programFilePath) {
    const std::size_t nameStart = programFilePath.rfind('/') + 1; // npos + 1 is 0
    const std::size_t dot = programFilePath.rfind('.');
    std::string base = programFilePath;
    // The strict > keeps a leading dot: in /a/.x both positions are 3.
    if (dot != std::string::npos && dot > nameStart) base.erase(dot);
    return {base + ".INI", base + ".HLP", programFilePath.substr(0, nameStart)};
}
