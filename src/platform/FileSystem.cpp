/*
 * Thin wrappers over POSIX and Linux calls that hold no state of their own: a failed query comes
 * back as an empty string or false, and a rename as one of three results.
 */
#include "platform/FileSystem.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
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
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, std::size_t(length));
}

RenameResult RenameWithoutReplacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST) return RenameResult::Taken;
    // EINVAL is how a file system rejects the flag and ENOSYS how a kernel lacks the call; only
    // these two go on to the link fallback.
    if (errno != EINVAL && errno != ENOSYS) return RenameResult::Failed;
    // A file system without the no-replace rename: a second link fails on any existing name,
    // then the old name goes.
    if (link(from, to) != 0) return errno == EEXIST ? RenameResult::Taken : RenameResult::Failed;
    // Until this call both names refer to the same file, so its contents are never without a name.
    unlink(from);
    return RenameResult::Renamed;
}
