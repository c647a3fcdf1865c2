#include "platform/FileSystem.h"
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

std::string GetCurrentDirectory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

bool SetCurrentDirectory(const char* path) {
    return path && *path && chdir(path) == 0;
}

bool FileExists(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool NameExists(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0;
}

bool PlainFileExists(const char* path) {
    struct stat info;
    return path && lstat(path, &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, std::size_t(length));
}
